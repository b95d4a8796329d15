#!/usr/bin/env bash
# Installs the Debian packages the project needs to build and test, if any are missing.
# Usage: scripts/setup-debian.sh [build|test]   (test adds what the test suite uses)
set -euo pipefail
want=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev
      libbenchmark-dev libpng-dev libx11-dev libxext-dev libxfixes-dev
      libx11-xcb-dev libxcb-shm0-dev file)
if [ "${1:-build}" = test ]; then
  want+=(xvfb xdotool x11-apps xclip imagemagick xterm clang libclang-rt-dev netpbm python3-pil lintian)
fi
missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "missing Debian packages: ${missing[*]} (run this script as root to install them)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"

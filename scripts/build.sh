#!/usr/bin/env bash
# Configures and builds into build/ (or build-asan/ with W16_SANITIZE=1).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir="$top/build"
flags=()
if [ "${W16_SANITIZE:-0}" = 1 ]; then
  dir="$top/build-asan"
  flags+=(-DW16_SANITIZE=ON)
fi
# Build output goes to standard error; the build directory is printed on standard output.
# Installed to /usr as a Debian package is, so that the suite checks that layout.
cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr "${flags[@]}" >&2
ninja -C "$dir" >&2
echo "$dir"

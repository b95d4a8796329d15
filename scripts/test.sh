#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite (W16_SANITIZE=1: the sanitizer build).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup-debian.sh" test
dir=$("$top/scripts/build.sh")
cd "$dir"
ctest --output-on-failure -j "$(nproc)" --timeout 300

#!/bin/bash
# Builds the viewer's fuzz target with clang and runs it for a bounded time, seeded with
# the PCX fixtures and the crafted files.
#   tests/viewer/fuzz/run_fuzz.sh [SECONDS [WORKERS]]      (default 60 seconds, 1 worker)
# The build and the corpus go to $FUZZ_BUILD_DIR (default build-fuzz-viewer at the top of
# the repository). Exits non-zero when the fuzzer finds a fault; the input that causes it
# is left in the build directory as crash-*, leak-*, timeout-* or oom-*.
set -euo pipefail

seconds=${1:-60}
workers=${2:-1}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz-viewer}

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" pcx_fuzzer >/dev/null

corpus=$build/corpus
mkdir -p "$corpus"
cp "$root"/tests/data/pcx/*.pcx "$root"/tests/data/pcx/bad/*.pcx "$corpus"/

extra=()
if [ "$workers" -gt 1 ]; then extra=(-fork="$workers"); fi
"$build/pcx_fuzzer" "$corpus" -max_total_time="$seconds" -max_len=65536 -timeout=20 \
    -rss_limit_mb=2560 -artifact_prefix="$build/" -print_final_stats=1 "${extra[@]}"

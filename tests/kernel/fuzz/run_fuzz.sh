#!/bin/sh
# Builds the fuzz targets for input scripts and the launcher's options with clang and
# runs each for the given number of seconds (default 60). The build and the grown
# corpora go to $BUILD_DIR (default build-fuzz-kernel at the top of the repository).
# Exits non-zero when a target finds a fault; the input that causes it is left in the
# build directory as crash-*, leak-*, timeout-* or oom-*.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
out=${BUILD_DIR:-$root/build-fuzz-kernel}
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S "$here" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$out" script_fuzz options_fuzz >/dev/null
for target in script options; do
    corpus="$out/corpus-$target"
    mkdir -p "$corpus"
    "$out/${target}_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=30 -artifact_prefix="$out/" \
        "$corpus" "$here/seeds/$target"
done

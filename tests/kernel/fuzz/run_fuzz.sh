#!/bin/sh
# Builds the fuzz targets for input scripts and the launcher's options with clang and
# runs each for the given number of seconds (default 60). The build and the grown
# corpora go to $BUILD_DIR (default build-fuzz-kernel at the top of the repository).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
out=${BUILD_DIR:-$root/build-fuzz-kernel}
seconds=${1:-60}
mkdir -p "$out"
flags="-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined"
includes="-I$root/platform -I$root/platform/include -I$root"
CXX=${CXX:-clang++}
$CXX $flags $includes "$here/script_fuzz.cpp" "$root/platform/screen/script.cpp" \
    "$root/platform/screen/keys.cpp" -o "$out/script_fuzz"
$CXX $flags $includes "$here/options_fuzz.cpp" "$root/launcher/options.cpp" -o "$out/options_fuzz"
for target in script options; do
    corpus="$out/corpus-$target"
    mkdir -p "$corpus"
    "$out/${target}_fuzz" -max_total_time="$seconds" -max_len=4096 -artifact_prefix="$out/" \
        "$corpus" "$here/seeds/$target"
done

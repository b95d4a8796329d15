#!/usr/bin/env bash
# vcat on NUL-dense data ("ab" and a NUL, over and over) against plain text, run side
# by side: seconds per megabyte of each and their ratio (below 1: the NUL-dense file is
# quicker per byte).
#   bench/session/vcat_nul_bench.sh BUILD_DIR [NUL_MB [TEXT_MB]]    (default 6 and 100)
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [NUL_MB [TEXT_MB]]}
nul_mb=${2:-6}
text_mb=${3:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# yes ends by SIGPIPE when head has enough, which is no failure.
{ yes ab || true; } | head -c $((nul_mb * 1048576)) | tr '\n' '\0' > "$work/nul.bin"
{ yes 'The quick brown fox jumps over the lazy dog, 0123456789 abcdefghij.' || true; } |
    head -c $((text_mb * 1048576)) > "$work/text.txt"

# Milliseconds for vcat to show the whole file, headless, without waiting after it.
milliseconds() {
    local start end
    start=$(date +%s%N)
    "$build/w16" --backend headless --time 0 vcat "$1" > /dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

# Starting and ending the session is the same for both and is taken off: the best of
# three runs on an empty file.
: > "$work/empty.txt"
base_ms=999999
for _ in 1 2 3; do
    ms=$(milliseconds "$work/empty.txt")
    if [ "$ms" -lt "$base_ms" ]; then base_ms=$ms; fi
done
nul_ms=$(milliseconds "$work/nul.bin")
text_ms=$(milliseconds "$work/text.txt")
awk -v b="$base_ms" -v n="$nul_ms" -v t="$text_ms" -v nm="$nul_mb" -v tm="$text_mb" 'BEGIN {
    n -= b; t -= b
    if (n < 1) n = 1
    printf "start and end of a session: %.2f s (taken off below)\n", b / 1000
    printf "NUL-dense: %d MB in %.2f s (%.4f s/MB)\n", nm, n / 1000, n / 1000 / nm
    printf "text:      %d MB in %.2f s (%.4f s/MB)\n", tm, t / 1000, t / 1000 / tm
    printf "per byte, NUL-dense / text: %.2f\n", (n / nm) / (t / tm)
}'

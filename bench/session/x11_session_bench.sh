#!/usr/bin/env bash
# Whole programs on a private Xvfb, side by side with xterm:
#  1. idle CPU of `w16 tamble2` over 10 s against an idle xterm (CPU s per wall s each,
#     and their ratio where xterm used any);
#  2. 100,000 lines of 80 characters shown by vcat (painting on) against `xterm -e cat`,
#     each timed from start to the last line shown: the ratio w16 / xterm.
# Usage: bench/session/x11_session_bench.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
w16="$build/w16"
[ -x "$w16" ] || { echo "no $w16; build first" >&2; exit 2; }
for tool in Xvfb xterm; do
    command -v "$tool" >/dev/null || { echo "needs $tool (Debian xvfb, xterm)" >&2; exit 2; }
done
work=$(mktemp -d)
cleanup() { kill "$xvfb" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
display=:$((200 + RANDOM % 500))
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
sleep 1

hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
idle_cpu() {  # command... -> CPU seconds per wall second over 10 s, after 1 s to settle
    "$@" >/dev/null 2>&1 &
    local pid=$! a b
    sleep 1
    a=$(ticks "$pid")
    sleep 10
    b=$(ticks "$pid")
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    awk -v a="$a" -v b="$b" -v hz="$hz" 'BEGIN { printf "%.6f", (b - a) / hz / 10 }'
}
w16_idle=$(idle_cpu "$w16" --backend x11 tamble2)
xterm_idle=$(idle_cpu xterm -geometry 80x24)
echo "idle CPU per wall second: w16 tamble2 $w16_idle, xterm $xterm_idle (target: w16 <= xterm)"
awk -v w="$w16_idle" -v x="$xterm_idle" 'BEGIN { if (x > 0) printf "idle ratio w16 / xterm: %.3f\n", w / x }'

python3 - "$work/lines.txt" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    for i in range(100000):
        f.write(("%06d " % i + "abcdefghijklmnopqrstuvwxyz" * 3)[:80] + "\n")
PY
now() { date +%s.%N; }
t0=$(now)
"$w16" --backend x11 --time 0 vcat "$work/lines.txt" >/dev/null 2>&1
t1=$(now)
xterm -geometry 80x24 -e cat "$work/lines.txt" >/dev/null 2>&1
t2=$(now)
awk -v a="$t0" -v b="$t1" -v c="$t2" \
    'BEGIN { printf "100,000 lines shown, time ratio w16 vcat / xterm -e cat: %.3f (target <= 1.0)\n", (b - a) / (c - b) }'

#!/usr/bin/env bash
# Whole programs on a private Xvfb, side by side with xterm:
#  1. idle over 10 s, after 2 s to settle: wake-ups per second (the times a thread of the
#     process went to sleep, summed over its threads, so a pass between the session and
#     a task counts too) and CPU microseconds per wall second (the scheduler's own
#     nanosecond count), for w16 with a caret blinking (vecho waiting in gets), without
#     one (VORMIC showing a picture), an idle xterm, and the floor of this machine: a
#     process that only wakes twice a second and writes one request to another, and
#     the ratio of w16 with a caret to that floor, which tells what part is w16's own;
#  2. tamble3 headless through 10,000 s of session time: what each of its 10,000 timer
#     ticks costs in wall and CPU time, the run without ticks taken off;
#  3. 100,000 and 1,000,000 lines of 80 characters shown by vcat (painting on) against
#     `xterm -e cat`, each timed from start to the last line shown, on a 640x480 screen
#     against an 80x24 xterm and on 1920x1080 against 180x50: the ratio w16 / xterm,
#     the median of paired runs.
# Usage: bench/session/x11_session_bench.sh [BUILD_DIR] [RUNS] [PARTS]
#   RUNS default 3; PARTS, of "idle ticks lines", the ones to run (default all)
set -euo pipefail
build=${1:-build}
runs=${2:-3}
parts=" ${3:-idle ticks lines} "
w16="$build/w16"
[ -x "$w16" ] || { echo "no $w16; build first" >&2; exit 2; }
[ -x "$build/bench/session/wake_reference" ] || { echo "no wake_reference in $build; build first" >&2; exit 2; }
for tool in Xvfb xterm; do
    command -v "$tool" >/dev/null || { echo "needs $tool (Debian xvfb, xterm)" >&2; exit 2; }
done
work=$(mktemp -d)
cleanup() { kill "$xvfb" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
display=:$((200 + RANDOM % 500))
Xvfb "$display" -screen 0 2048x1152x24 >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
sleep 1

# CPU nanoseconds and voluntary context switches of a process, summed over its threads.
usage() {
    local cpu=0 switches=0 t run v
    for t in /proc/"$1"/task/*; do
        read -r run _ < "$t/schedstat" || continue
        v=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$t/status") || continue
        cpu=$((cpu + run))
        switches=$((switches + v))
    done
    echo "$cpu $switches"
}
# Runs the commands side by side, each given as LABEL COMMAND... and separated by --:
# after 2 s to settle, measures them over the same 10 s and prints a line for each,
# wake-ups per second and CPU microseconds per wall second; the CPU figures are left in
# idle_cpu, in the same order.
idle() {
    local labels=() pids=() c0=() s0=() words=() i c s t0 t1
    while (($#)); do
        labels+=("$1")
        shift
        words=()
        while (($#)) && [ "$1" != -- ]; do
            words+=("$1")
            shift
        done
        (($#)) && shift
        "${words[@]}" >/dev/null 2>&1 &
        pids+=($!)
    done
    sleep 2
    for i in "${!pids[@]}"; do read -r "c0[$i]" "s0[$i]" < <(usage "${pids[$i]}" 2>/dev/null || echo 0 0); done
    t0=$(date +%s%N)
    sleep 10
    t1=$(date +%s%N)
    idle_cpu=()
    for i in "${!pids[@]}"; do
        if ! kill -0 "${pids[$i]}" 2>/dev/null; then
            printf "  %-34s ended before it was measured\n" "${labels[$i]}"
            idle_cpu+=(0)
            continue
        fi
        read -r c s < <(usage "${pids[$i]}")
        idle_cpu+=("$(awk -v c=$((c - c0[i])) -v t=$((t1 - t0)) 'BEGIN { printf "%.1f", c / 1e3 / (t / 1e9) }')")
        awk -v l="${labels[$i]}" -v s=$((s - s0[i])) -v t=$((t1 - t0)) -v c="${idle_cpu[$i]}" \
            'BEGIN { printf "  %-34s %8.2f wake-ups/s %10.1f us CPU/s\n", l, s / (t / 1e9), c }'
    done
    for i in "${!pids[@]}"; do
        kill "${pids[$i]}" 2>/dev/null || true
        wait "${pids[$i]}" 2>/dev/null || true
    done
}
picture=$(dirname "$0")/../../tests/data/pcx/indexed8_33x9.pcx
if [[ $parts == *" idle "* ]]; then
echo "idle over 10 s (targets for w16: at most 2 wake-ups/s with a caret, none without;"
echo "at most 100 us CPU/s):"
# w16 with a caret and the floor run side by side, so that their ratio compares the two
# under the same load; three times, as the load of a shared machine varies.
caret_cpu=() floor_cpu=()
for _ in 1 2 3; do
    idle "w16 vecho (caret, in gets)" "$w16" --backend x11 vecho -- \
         "floor: 2 wake-ups/s, a write each" "$build/bench/session/wake_reference"
    caret_cpu+=("${idle_cpu[0]}")
    floor_cpu+=("${idle_cpu[1]}")
done
idle "w16 VORMIC (no caret)" "$w16" --backend x11 VORMIC "$picture" -- "xterm 80x24" xterm -geometry 80x24
awk -v a="${caret_cpu[*]}" -v b="${floor_cpu[*]}" 'BEGIN {
    n = split(a, w, " "); split(b, f, " ")
    # A floor that measured nothing (it ended early, as said above) gives no ratio.
    for (i = 1; i <= n; ++i) {
        if (f[i] > 0) { cw += w[i]; cf += f[i]; ++m; r = r sprintf(" %.2f", w[i] / f[i]) } else r = r " -"
    }
    if (cf > 0) printf "  w16 with a caret / floor: %.2f (pairs:%s); w16 above the floor: %.1f us CPU/s\n", cw / cf, r, (cw - cf) / m
    else print "  w16 with a caret / floor: no floor measured"
}'
fi

tick_cost() {  # session ms -> "wall CPU" microseconds of a headless tamble3 run, best of 3
    local best_wall=999999999 best_cpu=999999999 a b wall cpu
    for _ in 1 2 3; do
        a=$(date +%s%N)
        cpu=$( { TIMEFORMAT='%3U %3S'; time "$w16" --backend headless --time "$1" tamble3 >/dev/null; } 2>&1 |
            awk '{ printf "%d", ($1 + $2) * 1e6 }')
        b=$(date +%s%N)
        wall=$(((b - a) / 1000))
        ((wall < best_wall)) && best_wall=$wall
        ((cpu < best_cpu)) && best_cpu=$cpu
    done
    echo "$best_wall $best_cpu"
}
if [[ $parts == *" ticks "* ]]; then
read -r none_wall none_cpu < <(tick_cost 500)
read -r ticks_wall ticks_cpu < <(tick_cost 10000500)
awk -v a="$none_wall" -v b="$ticks_wall" -v c="$none_cpu" -v d="$ticks_cpu" \
    'BEGIN { printf "tamble3 headless, per timer tick: %.1f us of wall time, %.1f us of CPU\n", (b - a) / 10000, (d - c) / 10000 }'
fi
[[ $parts == *" lines "* ]] || exit 0

python3 - "$work" <<'PY'
import sys
line = lambda i: ("%06d " % (i % 1000000) + "abcdefghijklmnopqrstuvwxyz" * 3)[:80] + "\n"
for name, count in (("lines100k.txt", 100000), ("lines1m.txt", 1000000)):
    with open(sys.argv[1] + "/" + name, "w") as f:
        f.writelines(line(i) for i in range(count))
PY
now() { date +%s.%N; }
# One pair: w16 vcat at SCREEN, then xterm of GEOMETRY, on FILE; prints the ratio.
pair() {
    local screen=$1 geometry=$2 file=$3 t0 t1 t2
    t0=$(now)
    "$w16" --backend x11 --screen "$screen" --time 0 vcat "$file" >/dev/null 2>&1
    t1=$(now)
    xterm -geometry "$geometry" -e cat "$file" >/dev/null 2>&1
    t2=$(now)
    awk -v a="$t0" -v b="$t1" -v c="$t2" 'BEGIN { printf "%.3f\n", (b - a) / (c - b) }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for lines in 100k 1m; do
    for setting in "640x480 80x24 0.5" "1920x1080 180x50 0.6"; do
        set -- $setting
        ratios=$(for ((i = 0; i < runs; i++)); do pair "$1" "$2" "$work/lines$lines.txt"; done)
        m=$(echo "$ratios" | awk '{ print $1 }' | median)
        echo "$lines lines, w16 vcat at $1 / xterm $2 -e cat: median $m of $runs (target <= $3)" \
             "(runs:$(echo "$ratios" | awk '{ printf " %s", $1 }'))"
    done
done

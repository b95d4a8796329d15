#!/usr/bin/env bash
# The same input against sessions of 10 and of 60 console programs, run side by side:
# what a script command costs as the programs and windows grow, and the ratio (1 is
# flat; the session's own start and the programs' starts are taken off).
#   bench/session/many_programs_bench.sh BUILD_DIR [COMMANDS]    (default 1200)
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [COMMANDS]}
commands=${2:-1200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

RANDOM=1
starts() { for _ in $(seq "$1"); do echo "start vecho"; done; echo "wait 100"; }
steps() {
    for _ in $(seq $((commands / 3))); do
        echo "click $((RANDOM % 600)) $((RANDOM % 440))"
        echo "move $((RANDOM % 300)) $((RANDOM % 200))"
        echo 'type ab\n'
    done
}
steps > "$work/steps.txt"

best_ms() {
    local best=999999 start end ms
    for _ in 1 2 3; do
        start=$(date +%s%N)
        "$build/w16" --backend headless --text --script "$1" tamble2 > /dev/null
        end=$(date +%s%N)
        ms=$(((end - start) / 1000000))
        ((ms < best)) && best=$ms
    done
    echo "$best"
}

declare -A per_command
for n in 10 60; do
    starts "$n" > "$work/start$n.txt"
    cat "$work/start$n.txt" "$work/steps.txt" > "$work/run$n.txt"
    base=$(best_ms "$work/start$n.txt")
    run=$(best_ms "$work/run$n.txt")
    per_command[$n]=$(awk -v r="$run" -v b="$base" -v c="$commands" 'BEGIN { printf "%.1f", (r - b) * 1000 / c }')
    echo "$n programs: ${per_command[$n]} us a command"
done
awk -v a="${per_command[60]}" -v b="${per_command[10]}" 'BEGIN { printf "60 programs against 10: %.2fx a command\n", a / b }'

#!/bin/bash
# The viewer's benchmarks, each printing ratios against the other programs measured in
# the same run:   bench/viewer/run.sh BUILD_DIR [REPEATS]
# Needs Debian's netpbm (ppmtopcx, pcxtoppm) and python3-pil (for /usr/bin/python3).
set -euo pipefail
build=${1:?usage: run.sh BUILD_DIR [REPEATS]}
repeats=${2:-9}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/make_big_pcx.py" | ppmtopcx -quiet > "$work/noise_4096.pcx"
/usr/bin/python3 "$here/make_big_pcx.py" 640 480 | ppmtopcx -quiet > "$work/noise_640x480.pcx"
/usr/bin/python3 "$here/make_big_pcx.py" 8 8 | ppmtopcx -quiet > "$work/noise_8x8.pcx"
echo "noise_4096.pcx: $(stat -c %s "$work/noise_4096.pcx") bytes"
"$build/bench/viewer/bench_viewer_decode" "$work/noise_4096.pcx" "$repeats"
"$build/bench/viewer/bench_viewer_paint" "$work/noise_640x480.pcx" "$work/noise_4096.pcx" \
    "$work/noise_8x8.pcx" 200

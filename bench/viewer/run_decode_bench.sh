#!/bin/bash
# Makes a 4096 x 4096 16-colour PCX file with ppmtopcx (Debian's netpbm) and times the
# viewer's decoding and converting of it against Pillow (Debian's python3-pil) and
# pcxtoppm.   bench/viewer/run_decode_bench.sh BUILD_DIR [REPEATS]
set -euo pipefail
build=${1:?usage: run_decode_bench.sh BUILD_DIR [REPEATS]}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/make_big_pcx.py" | ppmtopcx -quiet > "$work/noise16.pcx"
echo "$(stat -c %s "$work/noise16.pcx") bytes of PCX"
"$build/bench/viewer/bench_viewer_decode" "$work/noise16.pcx" "${2:-9}"

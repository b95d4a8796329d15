#!/usr/bin/env bash
# Sets up, builds and runs the main job headless: tamble2's report, as text.
# Any arguments go to w16 in place of the default program (e.g. `ostrid`).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup-debian.sh" build
dir=$("$top/scripts/build.sh")
if [ $# -eq 0 ]; then set -- tamble2; fi
exec "$dir/w16" --backend headless --text "$@"

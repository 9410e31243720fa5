#!/usr/bin/env bash
# Wall time and peak memory of `map --attach syft-json=REPORT` over a generated package inventory of 100,000
# artifacts (about 17 MB) joined to a small directory, side by side with python's json.load of the same report.
# The join must take at most 4 times python's load, with a peak of at most 3 times the size of the map it writes;
# the exit status is 1 when either bound is broken. With BEFORE set to another tovrik binary, that one joins the
# same report too, side by side, and the two maps must be byte-identical.
#
#   [BEFORE=OTHER_BINARY] bench/syft_attach.sh [TOVRIK_BINARY] [ARTIFACTS]    (defaults: build/release/tovrik, 100000)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build/release/tovrik}
count=${2:-100000}
[ -x "$bin" ] || { echo "no tovrik binary at $bin (build the release target first)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The report, and the small npm workspace its artifacts are found in.
python3 "$here/syft_inventory.py" "$work/syft.json" "$count" "$work/repo"

measure() {  # measure NAME COMMAND...: prints NAME, wall seconds and peak MB; sets secs and kb
  local name=$1; shift
  /usr/bin/time -f '%e %M' -o "$work/$name.time" "$@" > "$work/$name.out"
  read -r secs kb < "$work/$name.time"
  printf '%-12s %10.2f %10.1f\n' "$name" "$secs" "$(echo "$kb / 1024" | bc -l)"
}

in_bytes=$(stat -c %s "$work/syft.json")
printf 'report: %d artifacts, %d bytes\n' "$count" "$in_bytes"
printf '%-12s %10s %10s\n' run wall_s peak_MB
status=0
measure python python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$work/syft.json"
python_secs=$secs
if [ -n "${BEFORE:-}" ]; then
  measure before "$BEFORE" map --json --attach "syft-json=$work/syft.json" "$work/repo"
fi
measure tovrik "$bin" map --json --attach "syft-json=$work/syft.json" "$work/repo"
map_bytes=$(stat -c %s "$work/tovrik.out")
wall_ratio=$(echo "$secs / $python_secs" | bc -l)
peak_ratio=$(echo "$kb * 1024 / $map_bytes" | bc -l)
printf 'map: %d bytes (%.2f x the report); wall %.2f x python; peak %.2f x the map\n' "$map_bytes" \
  "$(echo "$map_bytes / $in_bytes" | bc -l)" "$wall_ratio" "$peak_ratio"
if [ "$(echo "$wall_ratio > 4" | bc -l)" = 1 ] || [ "$(echo "$peak_ratio > 3" | bc -l)" = 1 ]; then
  echo "  over the bound: wall at most 4x python's json.load and peak at most 3x the map are required" >&2
  status=1
fi
if [ -n "${BEFORE:-}" ] && ! cmp -s "$work/before.out" "$work/tovrik.out"; then
  echo "  the maps of $BEFORE and $bin differ" >&2
  status=1
fi
exit $status

#!/usr/bin/env bash
# SARIF location annotation at scale: a generated Git repository of 10,000 npm packages (p/N/package.json with a
# source file beside it and one below it) is mapped once, and a SARIF 2.1.0 log of 1,000,000 result locations
# (125,000 results of 8 locations each, spread over every package, the root and paths no component owns; about
# 63 MB, under the 64 MiB input limit) is annotated against that map with `map locate`, once as the annotated log and
# once with --summary. A log of 400,000 of those locations (the join reads at most 32 MiB) is then joined with
# `map --attach sarif=` (its run lists the 10,000 files as artifacts). Each row: wall and CPU time (user + system)
# and peak resident memory (/usr/bin/time -v) and the output's size.
# Fails unless `map locate` takes at most 5 s and its peak memory stays below 3 times the size of what it writes
# plus what it reads (the log and the map). With a second binary, the same commands run with it on the same inputs
# (rows marked "before"), and the run fails unless every output is byte-identical to the first binary's.
#
#   bench/sarif_annotate.sh [TOVRIK_BINARY [BEFORE_BINARY]]     (default: build/release/tovrik)
#   PACKAGES (default 10000) and LOCATIONS (default 1000000) scale the inputs; KEEP=1 keeps them (the path is printed).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
bin=$(realpath "${1:-$here/../build/release/tovrik}")
[ -x "$bin" ] || { echo "no tovrik binary at $bin (build the release target first)" >&2; exit 2; }
before=""
if [ $# -ge 2 ]; then
  before=$(realpath "$2")
  [ -x "$before" ] || { echo "no tovrik binary at $before" >&2; exit 2; }
fi
packages=${PACKAGES:-10000}
locations=${LOCATIONS:-1000000}
work=$(mktemp -d)
isolated_git "$work"
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT

repo="$work/repo"
python3 - "$repo" "$packages" << 'PY'
import os, sys
repo, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    d = os.path.join(repo, "p", str(i))
    os.makedirs(os.path.join(d, "s"))
    with open(os.path.join(d, "package.json"), "w") as f:
        f.write('{"name":"p%d","version":"1.0.0"}\n' % i)
    with open(os.path.join(d, "a"), "w") as f:
        f.write("x\n")
    with open(os.path.join(d, "s", "b"), "w") as f:
        f.write("y\n")
with open(os.path.join(repo, "README.md"), "w") as f:
    f.write("# repo\n")
PY
git -C "$repo" init -q
git -C "$repo" add -A
git -C "$repo" commit -q -m packages
commit=$(git -C "$repo" rev-parse HEAD)

"$bin" map --json "$repo" > "$work/map.json"

# log FILE LOCATIONS: the SARIF log.
log() {
  python3 - "$1" "$packages" "$2" "$commit" << 'PY'
import sys
out, n, total, commit = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
per = 8
def uri(k):
    i = k % n
    # Mostly files of one package; every 97th a deeper file, every 101st the root README, every 103rd a path that
    # no component owns.
    if k % 103 == 0:
        return "q/%d" % i
    if k % 101 == 0:
        return "README.md"
    if k % 97 == 0:
        return "p/%d/s/b" % i
    return "p/%d/a" % i
results, k = [], 0
while k < total:
    locs = []
    for _ in range(min(per, total - k)):
        locs.append('{"physicalLocation":{"artifactLocation":{"uri":"%s"}}}' % uri(k))
        k += 1
    results.append('{"locations":[' + ",".join(locs) + "]}")
artifacts = ",".join('{"location":{"uri":"p/%d/a"}}' % i for i in range(n))
with open(out, "w") as f:
    f.write('{"version":"2.1.0","runs":[{"tool":{"driver":{"name":"bench","version":"1"}},'
            '"versionControlProvenance":[{"repositoryUri":"file:///repo","revisionId":"%s"}],'
            '"artifacts":[%s],"results":[%s]}]}\n' % (commit, artifacts, ",".join(results)))
PY
}
log "$work/log.sarif" "$locations"
# The join reads reports of at most 32 MiB: its log holds 400,000 of the locations.
log "$work/join.sarif" $((locations * 2 / 5))
log_bytes=$(stat -c %s "$work/log.sarif")
map_bytes=$(stat -c %s "$work/map.json")
printf 'map: %d packages, %d bytes; log: %d locations, %d bytes\n' "$packages" "$map_bytes" "$locations" "$log_bytes"

# measure NAME OUTPUT COMMAND...: runs COMMAND once under /usr/bin/time -v into OUTPUT; prints a row and sets
# wall_s and peak_kb.
measure() {
  local name=$1 output=$2
  shift 2
  /usr/bin/time -v "$@" > "$output" 2> "$work/$name.time" || { cat "$work/$name.time" >&2; exit 1; }
  peak_kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/$name.time")
  wall_s=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/$name.time" |
    awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
  cpu_s=$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' "$work/$name.time")
  printf '%-23s wall %6.2f s  cpu %6.2f s  peak %8.1f MB  output %8.1f MB\n' "$name" "$wall_s" "$cpu_s" \
    "$(echo "$peak_kb / 1024" | bc -l)" "$(echo "$(stat -c %s "$output") / 1048576" | bc -l)"
}

status=0
check() {
  local output=$1
  local bound_kb=$((3 * ($(stat -c %s "$output") + log_bytes + map_bytes) / 1024))
  if [ "$(echo "$wall_s > 5" | bc -l)" = 1 ] || [ "$peak_kb" -gt "$bound_kb" ]; then
    echo "  over the bound: at most 5 s and a peak below 3x (output + log + map)" >&2
    status=1
  fi
}
measure "locate" "$work/located.sarif" "$bin" map locate "$work/map.json" "$work/log.sarif"
check "$work/located.sarif"
measure "locate --summary" "$work/summary.json" "$bin" map locate --summary "$work/map.json" "$work/log.sarif"
check "$work/summary.json"
python3 -c 'import json, sys; print("  resolutions:", json.load(open(sys.argv[1]))["resolutions"])' "$work/summary.json"
measure "map --attach" "$work/attached.json" "$bin" map --json --attach "sarif=$work/join.sarif" "$repo"
if [ -n "$before" ]; then
  measure "before locate" "$work/before.located.sarif" "$before" map locate "$work/map.json" "$work/log.sarif"
  measure "before locate --summary" "$work/before.summary.json" "$before" map locate --summary "$work/map.json" \
    "$work/log.sarif"
  measure "before map --attach" "$work/before.attached.json" "$before" map --json --attach "sarif=$work/join.sarif" \
    "$repo"
  for output in located.sarif summary.json attached.json; do
    if cmp -s "$work/$output" "$work/before.$output"; then
      echo "  $output: identical"
    else
      echo "  $output: DIFFERENT from the before binary's" >&2
      status=1
    fi
  done
fi
[ "${KEEP:-0}" = 1 ] && echo "inputs kept in $work"
exit $status

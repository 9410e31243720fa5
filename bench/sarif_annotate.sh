#!/usr/bin/env bash
# SARIF location annotation at scale: a generated Git repository of 4,096 npm packages (p/N/package.json with a
# source file beside it and one below it) is mapped once, and a SARIF 2.1.0 log of 1,000,000 result locations
# (125,000 results of 8 locations each, spread over every package, the root and paths no component owns; about
# 63 MB, under the 64 MiB input limit) is annotated against that map with `map locate`, once as the annotated log and
# once with --summary. A log of 400,000 of those locations (the join reads at most 32 MiB) is then joined with
# `map --attach sarif=` (its run lists the packages' files as artifacts). Each row: wall and CPU time (user +
# system) and peak resident memory (/usr/bin/time -v) and the output's size.
# The map keeps at most 4,096 manifests (the lexically first; the components question then says
# "bounded_declaration_catalog"), so 4,096 packages is the most that all become components. With more packages
# (PACKAGES=10000), the map that `map locate` reads is the map of the repository with a component node added for
# each package past those (made as the map makes them: same members, same content-derived id), and the join below
# runs against the repository's own map. The run stops unless every package is a component of the map read.
# Fails unless `map locate` takes at most 5 s and its peak memory stays below 3 times the size of what it writes
# plus what it reads (the log and the map), 2 times for the sparse log below. With a second binary, the same
# commands run with it on the same inputs (rows marked "before"), and the run fails unless every output is
# byte-identical to the first binary's.
#
#   bench/sarif_annotate.sh [TOVRIK_BINARY [BEFORE_BINARY]]     (default: build/release/tovrik)
#   PACKAGES (default 4096; any number) and LOCATIONS (default 1000000) scale the inputs; KEEP=1 keeps them (the path is printed).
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
packages=${PACKAGES:-4096}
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
git -C "$repo" -c gc.auto=0 commit -q -m packages
commit=$(git -C "$repo" rev-parse HEAD)

"$bin" map --json "$repo" > "$work/map.json"
if [ "$packages" -gt 4096 ]; then
  python3 - "$work/map.json" "$packages" << 'PY'
import copy, hashlib, json, sys
path, n = sys.argv[1], int(sys.argv[2])
doc = json.load(open(path))
def stable_id(prefix, parts):
    h = hashlib.sha256()
    for p in [prefix] + parts:
        b = p.encode()
        h.update(str(len(b)).encode() + b":" + b)
    return prefix + ":" + h.hexdigest()[:32]
template = next(x for x in doc["nodes"] if x["kind"] == "component" and x["name"] == "p0")
have = {x["properties"]["root"] for x in doc["nodes"] if x["kind"] == "component"}
for i in range(n):
    root = "p/%d" % i
    if root in have:
        continue
    c = copy.deepcopy(template)
    c["name"] = "p%d" % i
    c["paths"] = sorted([root, root + "/package.json"])
    c["evidence"][0]["path"] = root + "/package.json"
    c["properties"]["root"] = root
    c["id"] = stable_id("component", c["paths"] + [c["discriminator"]])
    doc["nodes"].append(c)
doc["nodes"].sort(key=lambda x: x["id"].encode())
with open(path, "w") as f:
    json.dump(doc, f, indent=2, ensure_ascii=False)
    f.write("\n")
PY
fi
components=$(python3 -c 'import json, sys
print(sum(1 for n in json.load(open(sys.argv[1]))["nodes"] if n["kind"] == "component"
          and n.get("properties", {}).get("root", "").startswith("p/")))' "$work/map.json")
if [ "$components" != "$packages" ]; then
  echo "the map holds $components of the $packages packages as components (its manifest bound is 4,096)" >&2
  exit 2
fi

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
# A log of about the same size with few locations (1,000, in 125 results): the rest is its run's artifact list,
# which passes through. Its annotated log is about its own size, and its peak must stay below twice what it reads
# and writes.
python3 - "$work/sparse.sarif" "$packages" "$commit" << 'PY'
import sys
out, n, commit = sys.argv[1], int(sys.argv[2]), sys.argv[3]
results = ",".join('{"locations":[%s]}' % ",".join(
    '{"physicalLocation":{"artifactLocation":{"uri":"p/%d/a"}}}' % ((r * 8 + j) % n) for j in range(8))
    for r in range(125))
pad = "x" * 120
artifacts = ",".join('{"location":{"uri":"p/%d/a"},"description":{"text":"%s"}}' % (i % n, pad)
                     for i in range(360000))
with open(out, "w") as f:
    f.write('{"version":"2.1.0","runs":[{"tool":{"driver":{"name":"bench","version":"1"}},'
            '"versionControlProvenance":[{"repositoryUri":"file:///repo","revisionId":"%s"}],'
            '"artifacts":[%s],"results":[%s]}]}\n' % (commit, artifacts, results))
PY
# The join reads reports of at most 32 MiB: its log holds 400,000 of the locations.
log "$work/join.sarif" $((locations * 2 / 5))
log_bytes=$(stat -c %s "$work/log.sarif")
map_bytes=$(stat -c %s "$work/map.json")
printf 'map: %d packages (each a component), %d bytes; log: %d locations, %d bytes\n' "$packages" "$map_bytes" "$locations" "$log_bytes"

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
  printf '%-27s wall %6.2f s  cpu %6.2f s  peak %8.1f MB  output %8.1f MB\n' "$name" "$wall_s" "$cpu_s" \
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
measure "locate (sparse log)" "$work/sparse.located.sarif" "$bin" map locate "$work/map.json" "$work/sparse.sarif"
sparse_bytes=$(stat -c %s "$work/sparse.sarif")
if [ "$peak_kb" -gt $((2 * ($(stat -c %s "$work/sparse.located.sarif") + sparse_bytes + map_bytes) / 1024)) ]; then
  echo "  over the bound: a peak below 2x (output + log + map) for a log with few locations" >&2
  status=1
fi
python3 -c 'import json, sys; print("  resolutions:", json.load(open(sys.argv[1]))["resolutions"])' "$work/summary.json"
measure "map --attach" "$work/attached.json" "$bin" map --json --attach "sarif=$work/join.sarif" "$repo"
if [ -n "$before" ]; then
  measure "before locate" "$work/before.located.sarif" "$before" map locate "$work/map.json" "$work/log.sarif"
  measure "before locate --summary" "$work/before.summary.json" "$before" map locate --summary "$work/map.json" \
    "$work/log.sarif"
  measure "before locate (sparse log)" "$work/before.sparse.located.sarif" "$before" map locate "$work/map.json" \
    "$work/sparse.sarif"
  measure "before map --attach" "$work/before.attached.json" "$before" map --json --attach "sarif=$work/join.sarif" \
    "$repo"
  for output in located.sarif summary.json sparse.located.sarif attached.json; do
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

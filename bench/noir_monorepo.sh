#!/usr/bin/env bash
# `map --json --attach noir=REPORT` on a generated npm monorepo of 2,000 packages (npm_monorepo in bench/lib.sh),
# with the default limits, over endpoint inventories whose every endpoint names its own file and 300 code paths:
# "spread" puts each code path in another package (300 packages per endpoint), "few" puts them in 3 packages.
# Rows: 10, 100 and 2,000 endpoints spread, 2,000 few. Each row gives the report's size, the map's size and what the
# report adds to the map mapped without it, the peak resident memory (/usr/bin/time -v), the wall time, and the
# cut: the code paths the map dropped ("dropped_code_paths" on the report's tool-run node) and the endpoints it
# marked cut. Fails unless 100 endpoints add at most 60 MB to the map, 2,000 endpoints peak at most 600 MB, every
# cut is recorded (each endpoint that lost code paths has partial coverage with "attachment_record_limit_reached",
# the dropped count is what the report gives less what the map keeps, and the ledger entry names the limit) and
# every `exposes` edge from a package carries only that package's files.
#
#   [BEFORE=OTHER_BINARY [BEFORE_MAX=N]] bench/noir_monorepo.sh [TOVRIK_BINARY]     (default: build/release/tovrik)
#
# With BEFORE set, that binary maps the reports of at most BEFORE_MAX endpoints (default 100) too, its figures on a
# line of their own (a binary whose map grows with the square of the code paths takes tens of GB at 2,000).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
bin=${1:-$here/../build/release/tovrik}
[ -x "$bin" ] || { echo "no tovrik binary at $bin (build the release target first)" >&2; exit 2; }
before_max=${BEFORE_MAX:-100}
work=$(mktemp -d)
isolated_git "$work"
trap 'rm -rf "$work"' EXIT
packages=2000
npm_monorepo "$work/repo" "$packages"

# report NAME ENDPOINTS SPREAD: endpoint i serves /api/e<i> from packages/pkg-<i mod 2000 + 1>/index.js and names
# 300 code paths, in the 300 packages after its own (SPREAD 1) or in the 3 after it (SPREAD 0).
report() {
  python3 - "$work/$1.json" "$2" "$3" "$packages" << 'PY'
import json, sys
out, n, spread, packages = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "1", int(sys.argv[4])
endpoints = []
for i in range(n):
    own = i % packages + 1
    paths = [{"path": "packages/pkg-%d/index.js" % ((own - 1 + (k if spread else k % 3 + 1)) % packages + 1),
              "line": k} for k in range(1, 301)]
    endpoints.append({"method": "GET", "path": "/api/e%d" % i, "file": "packages/pkg-%d/index.js" % own, "line": 3,
                      "details": {"technology": "express", "code_paths": paths}})
with open(out, "w") as f:
    json.dump({"version": "0.19.1", "endpoints": endpoints}, f, separators=(",", ":"))
PY
}

# measure BINARY OUT [REPORT]: maps the monorepo (with the report attached when given) into OUT; sets peak_mb
# and wall.
measure() {
  local attach=()
  [ -n "${3:-}" ] && attach=(--attach "noir=$3")
  /usr/bin/time -v "$1" map --json "${attach[@]}" "$work/repo" > "$2" 2> "$work/time" ||
    { cat "$work/time" >&2; return 1; }
  peak_mb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time" | awk '{printf "%.1f", $1 / 1024}')
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time" |
    awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
}

# check MAP REPORT: prints "DROPPED CUT_ENDPOINTS" and fails when a cut is not recorded or an exposes edge from a
# package carries a file outside it.
check() {
  python3 - "$1" "$2" << 'PY'
import json, sys
doc, report = json.load(open(sys.argv[1])), json.load(open(sys.argv[2]))
problems = []
tools = [n for n in doc["nodes"] if n["kind"] == "tool_run" and n["name"] == "noir"]
dropped = int(tools[0]["properties"].get("dropped_code_paths", "0"))
nodes = {n["discriminator"]: n for n in doc["nodes"] if n["kind"] == "interface"}
given = kept = cut = 0
for e in report["endpoints"]:
    n = nodes.get("noir:GET:" + e["path"])
    if n is None:
        problems.append("no interface node for " + e["path"])
        continue
    have = len(n["evidence"]) - 1  # the endpoint's own file is the last item
    given, kept = given + len(e["details"]["code_paths"]), kept + have
    if have < len(e["details"]["code_paths"]):
        cut += 1
        if n["coverage"]["status"] != "partial" or "attachment_record_limit_reached" not in n["coverage"]["reasons"]:
            problems.append("%s lost code paths without a mark: %s" % (e["path"], n["coverage"]))
if dropped != given - kept:
    problems.append("dropped_code_paths %d, but %d of %d code paths are missing" % (dropped, given - kept, given))
entry = [l for l in doc["coverage_ledger"] if l["tool"] == "noir"][0]
if dropped and entry["reason"] != "attachment_record_limit_reached":
    problems.append("the ledger entry's reason is %r" % entry["reason"])
roots = {n["id"]: n["properties"]["root"] for n in doc["nodes"]
         if n["kind"] == "component" and n["properties"].get("root", ".") != "."}
for x in doc["edges"]:
    if x["type"] == "exposes" and x["from"] in roots:
        outside = [v["path"] for v in x["evidence"] if not v["path"].startswith(roots[x["from"]] + "/")]
        if outside:
            problems.append("exposes edge from %s carries %s" % (roots[x["from"]], outside[:3]))
            break
for p in problems[:10]:
    print("  " + p, file=sys.stderr)
print(dropped, cut)
sys.exit(1 if problems else 0)
PY
}

measure "$bin" "$work/plain.map"
plain_bytes=$(stat -c %s "$work/plain.map")
printf 'the monorepo alone: map %.1f MB, peak %s MB, wall %s s\n' "$(echo "$plain_bytes / 1048576" | bc -l)" \
  "$peak_mb" "$wall"
if [ -n "${BEFORE:-}" ]; then
  measure "$BEFORE" "$work/plain.before.map"
  printf 'the monorepo alone: map %.1f MB, peak %s MB, wall %s s  (before)\n' \
    "$(echo "$(stat -c %s "$work/plain.before.map") / 1048576" | bc -l)" "$peak_mb" "$wall"
fi

status=0
printf '%-7s %9s %10s %10s %10s %10s %8s %10s %8s\n' paths endpoints report_MB map_MB added_MB peak_MB wall_s \
  dropped cut
# row LABEL BINARY MAP REPORT ENDPOINTS [SUFFIX]: one row of figures; sets added_mb.
row() {
  measure "$2" "$3" "$4"
  added_mb=$(echo "($(stat -c %s "$3") - $plain_bytes) / 1048576" | bc -l)
  local recorded="- -"
  if [ -z "${6:-}" ]; then recorded=$(check "$3" "$4") || { echo "  the cut is not recorded" >&2; status=1; }; fi
  read -r dropped cut <<< "$recorded"
  printf '%-7s %9d %10.1f %10.1f %10.1f %10.1f %8.2f %10s %8s%s\n' "$1" "$5" \
    "$(echo "$(stat -c %s "$4") / 1048576" | bc -l)" "$(echo "$(stat -c %s "$3") / 1048576" | bc -l)" "$added_mb" \
    "$peak_mb" "$wall" "$dropped" "$cut" "${6:-}"
}
for case in "spread 10 1" "spread 100 1" "spread 2000 1" "few 2000 0"; do
  set -- $case
  report "$1-$2" "$2" "$3"
  if [ -n "${BEFORE:-}" ] && [ "$2" -le "$before_max" ]; then
    row "$1" "$BEFORE" "$work/$1-$2.before.map" "$work/$1-$2.json" "$2" "  (before)" || status=1
    rm -f "$work/$1-$2.before.map"
  fi
  row "$1" "$bin" "$work/$1-$2.map" "$work/$1-$2.json" "$2" || { status=1; continue; }
  rm -f "$work/$1-$2.map"
  if [ "$2" = 100 ] && [ "$(echo "$added_mb > 60" | bc -l)" = 1 ]; then
    echo "  100 endpoints add more than 60 MB to the map" >&2
    status=1
  fi
  if [ "$2" = 2000 ] && [ "$(echo "$peak_mb > 600" | bc -l)" = 1 ]; then
    echo "  2,000 endpoints peak above 600 MB" >&2
    status=1
  fi
done
exit $status

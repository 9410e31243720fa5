#!/usr/bin/env bash
# Peak memory, wall time and map size of `map --attach noir=REPORT` over generated HTTP endpoint inventories: two
# reports of many endpoints, each with many parameters and many code paths (about 191 KB and 756 KB), and one of
# 100,000 plain endpoints (about 8.4 MB). Each run must stay below 300 MB peak resident memory (/usr/bin/time -v) and
# give a map of at most 20 times the report's size. With BEFORE set to another tovrik binary, that one maps each
# report too (its figures on a line of its own) and the two maps must be byte-identical.
#
#   [BEFORE=OTHER_BINARY] bench/noir_attach.sh [TOVRIK_BINARY]     (default: build/release/tovrik)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build/release/tovrik}
[ -x "$bin" ] || { echo "no tovrik binary at $bin (build the release target first)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A small Go service the endpoints live in.
mkdir -p "$work/repo/src"
printf 'module example.com/svc\n\ngo 1.21\n' > "$work/repo/go.mod"
for i in $(seq 0 9); do printf 'package src\n\nfunc H%d() {}\n' "$i" > "$work/repo/src/h$i.go"; done

# report NAME TARGET_BYTES PARAMS CODE_PATHS [COUNT]: endpoints are added until the report reaches TARGET_BYTES, or
# COUNT endpoints when given.
report() {
  python3 - "$work/$1.json" "$2" "$3" "$4" "${5:-0}" << 'PY'
import json, sys
out, target, params, paths, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
endpoints, size, i = [], 40, 0
while (i < count) if count else (size < target):
    e = {"method": "GET", "path": "/api/v1/items/%d" % i, "file": "src/h%d.go" % (i % 10), "line": 3,
         "protocol": "http"}
    if params or paths:
        e["params"] = [{"name": "p%d" % k, "type": "string", "param_type": "query"} for k in range(params)]
        e["details"] = {"technology": "go_gin",
                        "code_paths": [{"path": "src/h%d.go" % (k % 10), "line": k + 1} for k in range(paths)]}
    text = json.dumps(e, separators=(",", ":"))
    endpoints.append(text)
    size += len(text) + 1
    i += 1
with open(out, "w") as f:
    f.write('{"version":"0.19.1","endpoints":[' + ",".join(endpoints) + "]}")
print(i)
PY
}

# run NAME BINARY OUT: maps the report NAME with BINARY into OUT and prints the figures (last argument: a label).
run() {
  /usr/bin/time -v "$2" map --json --attach "noir=$work/$1.json" "$work/repo" > "$3" 2> "$work/$1.time" ||
    { cat "$work/$1.time" >&2; return 1; }
  peak_kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/$1.time")
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/$1.time" |
    awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
  map_bytes=$(stat -c %s "$3")
  ratio=$(echo "$map_bytes / $in_bytes" | bc -l)
  printf '%-8s %10d %10d %8d %12.1f %8.2f %12.1f %7.2f%s\n' "$1" "$n" "$in_bytes" "$params" \
    "$(echo "$peak_kb / 1024" | bc -l)" "$wall" "$(echo "$map_bytes / 1048576" | bc -l)" "$ratio" "$4"
}

status=0
printf '%-8s %10s %10s %8s %12s %8s %12s %7s\n' report endpoints bytes params peak_MB wall_s map_MB ratio
for sizes in "small 195584 30 30" "large 774144 60 60" "plain 0 0 0 100000"; do
  set -- $sizes
  n=$(report "$@")
  params=$3
  in_bytes=$(stat -c %s "$work/$1.json")
  if [ -n "${BEFORE:-}" ]; then
    run "$1" "$BEFORE" "$work/$1.before.map" "  (before)" || { status=1; continue; }
  fi
  run "$1" "$bin" "$work/$1.map" "" || { status=1; continue; }
  if [ "$peak_kb" -ge $((300 * 1024)) ] || [ "$(echo "$ratio > 20" | bc -l)" = 1 ]; then
    echo "  over the bound: peak below 300 MB and map at most 20x the report are required" >&2
    status=1
  fi
  if [ -n "${BEFORE:-}" ] && ! cmp -s "$work/$1.before.map" "$work/$1.map"; then
    echo "  the maps of $BEFORE and $bin differ" >&2
    status=1
  fi
done
exit $status

#!/usr/bin/env bash
# The report comparison on two saved profiles of just under 32 MiB each (about 13,000 language rows with file
# lists; the head changes, drops and adds rows): the time of one comparison in the library and of the whole
# `tovrik compare --json` run with its peak memory, against python3 loading both files and matching their
# language rows by name (a naive diff that neither digests nor bounds anything).
#   bench/reportdiff.sh [BUILD_DIR]   (a Release build dir, default build/release)
set -euo pipefail
build=${1:-build/release}
rounds=${ROUNDS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/lib.sh"

"$build/bench/bench_reportdiff" --make 33554000 "$work/base.json" "$work/head.json"
echo "library: $("$build/bench/bench_reportdiff" --compare "$work/base.json" "$work/head.json" "$rounds")"
/usr/bin/time -f "%e %M" -o "$work/time" "$build/tovrik" compare --json "$work/base.json" "$work/head.json" \
  > "$work/out.json"
read -r wall kib < "$work/time"
echo "tovrik compare --json: wall_s $wall peak_rss_mib $((kib / 1024)) output_bytes $(wc -c < "$work/out.json")"
peer=$(stats "$rounds" python3 -c '
import json, sys
b = {r["name"]: r for r in json.load(open(sys.argv[1]))["languages"]}
h = {r["name"]: r for r in json.load(open(sys.argv[2]))["languages"]}
print(sum(1 for k in b.keys() | h.keys() if b.get(k) != h.get(k)))' "$work/base.json" "$work/head.json")
ours=$(stats "$rounds" "$build/tovrik" compare --json "$work/base.json" "$work/head.json")
echo "median wall/cpu s: tovrik compare ${ours}, python3 json diff ${peer}"
echo "ratio (tovrik compare / python3 json diff, wall): $(ratio "${ours%% *}" "${peer%% *}")"

#!/usr/bin/env bash
# The map document benchmarks against peers on the same 64 MiB map text: python3's json.loads (a generic parse)
# (best of 5, timed in the interpreter) and jq . (parse and re-print; the median of 5 runs after a warm-up).
#   bench/mapdoc.sh [BUILD_DIR]   (a Release build dir holding bench/bench_mapdoc; default build/release)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
build=${1:-build/release}
bench="$build/bench/bench_mapdoc"
[ -x "$bench" ] || { echo "build $bench first (Release configuration)" >&2; exit 1; }
command -v jq > /dev/null || { echo "jq is needed for the peer figure (apt-get install jq)" >&2; exit 1; }
doc=$(mktemp)
trap 'rm -f "$doc"' EXIT
"$bench" --write-doc="$doc"
bytes=$(stat -c %s "$doc")
# python: timed inside the interpreter (best of 5), so its start-up does not count
py=$(python3 - "$doc" <<'PY'
import json, sys, time
data = open(sys.argv[1], 'rb').read()
best = None
for _ in range(5):
    t = time.perf_counter()
    json.loads(data)
    dt = time.perf_counter() - t
    best = dt if best is None or dt < best else best
print(best)
PY
)
jqt=$(median 5 sh -c 'jq . "$1" > /dev/null' sh "$doc")
printf 'python3 json.loads: %6.0f ms  %6.1f MB/s\n' "$(echo "$py * 1000" | bc -l)" "$(echo "$bytes / $py / 1000000" | bc -l)"
printf 'jq .:               %6.0f ms  %6.1f MB/s\n' "$(echo "$jqt * 1000" | bc -l)" "$(echo "$bytes / $jqt / 1000000" | bc -l)"
"$bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

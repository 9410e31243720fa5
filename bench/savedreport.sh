#!/usr/bin/env bash
# The saved-report loader: a 32 MiB saved profile loaded ROUNDS times (time per load and peak memory, against
# python3's json.load of the same bytes), then the round trip of real profiles: for each REPO (a bare Git directory
# or a checkout, read in Git mode) every profiler that needs no extra input writes its profile, and the loader must
# give it back byte for byte.
#   bench/savedreport.sh [BUILD_DIR] [REPO...]   (a Release build dir, default build/release)
set -euo pipefail
build=${1:-build/release}
shift $(($# < 1 ? $# : 1))
rounds=${ROUNDS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench="$build/bench/bench_savedreport"

"$bench" --make 33554000 "$work/big.json"
ours=$("$bench" --load "$work/big.json" "$rounds")
echo "loader: $ours"
peer=$(python3 - "$work/big.json" "$rounds" <<'PY'
import json, resource, sys, time
data = open(sys.argv[1], "rb").read()
times = []
for _ in range(int(sys.argv[2])):
    t = time.perf_counter()
    json.loads(data)
    times.append((time.perf_counter() - t) * 1000)
times.sort()
print("best_ms %.1f peak_rss_mib %.1f" % (times[0], resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024))
PY
)
echo "python3 json.loads: $peer"
python3 - "$ours" "$peer" <<'PY'
import sys
def best(s): return float(s.split("best_ms ")[1].split()[0])
print("ratio (loader / json.loads, best time): %.2f" % (best(sys.argv[1]) / best(sys.argv[2])))
PY

profilers=(discovery formats registries metrics projects declarations graph environments lockfiles availability
  assessment all)
n=0
for repo in "$@"; do
  name=$(basename "$(dirname "$repo")")
  for p in "${profilers[@]}"; do
    out="$work/$name-$p.json"
    if "$build/tovrik" analyze "$p" --json --source git "$repo" > "$out" 2> "$work/err"; then
      n=$((n + 1))
    else
      echo "$name $p: the profiler failed: $(head -c 200 "$work/err")"
      rm -f "$out"
    fi
  done
done
if ((n > 0)); then
  "$bench" --roundtrip "$work"/*-*.json | grep -v ': identical$'
fi

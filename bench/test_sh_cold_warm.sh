#!/usr/bin/env bash
# The whole ./test.sh (deps check, configure, build, every test) as CI runs it (CI=true), cold and warm, or the
# whole of CI's own script with SCRIPT=.ci/run (the gates, ./test.sh, the thread sanitizer's set and the release
# binary's tests):
#   [SCRIPT=.ci/run] bench/test_sh_cold_warm.sh [PROCESSORS [REV]]   (default: 2 processors, HEAD, test.sh)
# PROCESSORS is a count N (the first N processors) or a list for taskset (6,7 or 4-7): test.sh's `nproc` then
# gives -j N to the build and to ctest. Cold is a fresh clone of REV with an empty compiler cache of its own;
# warm is a second fresh clone of the same commit, in another folder (at another depth, with another name), with
# the cache the cold run filled. The report gives each run's wall time and CPU time (user+system of everything it
# ran), its parts (ctest's own total, and the rest: deps check, configure and build), the compiler cache's hits
# and misses, and ctest's summary line; each run's log and ccache's statistics stay in the scratch folder.
# ctest's time is the sum over every ctest the script ran. Goal: ./test.sh cold at most 35 minutes and warm at
# most 8, .ci/run cold at most 60, on 2 processors. Meant for a quiet machine: wall time is the figure.
set -euo pipefail
processors=${1:-2}
rev=${2:-HEAD}
script=${SCRIPT:-test.sh}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work=${TOVRIK_BENCH_DIR:-$(mktemp -d /tmp/test_sh_cold_warm.XXXXXX)}
mkdir -p "$work"
commit=$(git -C "$here" rev-parse "$rev")
echo "scratch folder $work (removed only by hand), commit $(git -C "$here" log -1 --format='%h %s' "$commit"), $script"
if [[ $processors =~ ^[0-9]+$ ]]; then
  cpus="0-$((processors - 1))"
else
  cpus=$processors
fi
echo "processors $cpus ($(taskset -c "$cpus" nproc) of them)"
export CCACHE_DIR="$work/ccache" CI=true
declare -A checkout=([cold]="$work/cold" [warm]="$work/warm/second/clone")
for run in cold warm; do
  dir=${checkout[$run]}
  git clone --quiet --no-local "$here" "$dir"
  git -C "$dir" checkout --quiet --detach "$commit"
  ccache --zero-stats > /dev/null
  rc=0
  /usr/bin/time -f '%e %U %S' -o "$work/$run.time" taskset -c "$cpus" bash "$dir/$script" < /dev/null > "$work/$run.log" 2>&1 || rc=$?
  ccache --print-stats > "$work/$run.ccache"
  read -r wall user sys < <(tail -1 "$work/$run.time")
  summary=$(grep -E 'tests passed|tests failed' "$work/$run.log" | paste -sd ';' || true)
  tests=$(sed -n 's/^Total Test time (real) = *\([0-9.]*\) sec.*/\1/p' "$work/$run.log" | awk '{s += $1} END {print s + 0}')
  python3 - "$run" "$wall" "$user" "$sys" "$rc" "$summary" "${tests:-0}" "$work/$run.ccache" << 'PY'
import sys
run, wall, user, sys_, rc, summary, tests, stats = sys.argv[1:9]
wall, cpu, tests = float(wall), float(user) + float(sys_), float(tests)
s = dict(line.split("\t") for line in open(stats).read().splitlines() if "\t" in line)
hits = int(s.get("direct_cache_hit", 0)) + int(s.get("preprocessed_cache_hit", 0))
misses = int(s.get("cache_miss", 0))
print("%s: %.1f min wall (%.1f min deps, configure and build; %.1f min ctest), %.1f CPU min, "
      "ccache %d hits %d misses, exit %s: %s" % (run, wall / 60, (wall - tests) / 60, tests / 60, cpu / 60, hits,
                                                 misses, rc, summary))
PY
done

#!/usr/bin/env bash
# The whole ./test.sh (deps check, configure, build, every test) on a given number of processors, cold and warm:
#   bench/test_sh_cold_warm.sh [PROCESSORS [REV]]      (default: 2 processors, HEAD of this checkout)
# Cold is a fresh clone of REV with an empty compiler cache of its own; warm is a second fresh clone of the same
# commit, in another folder, with the cache the cold run filled. Each run is pinned to the first PROCESSORS
# processors (taskset), so test.sh's `nproc` gives -j PROCESSORS to the build and to ctest. The report gives each
# run's wall time and CPU time (user+system of everything it ran) and ctest's summary line.
# Goal: cold at most 35 minutes, warm at most 8, on 2 processors. Meant for a quiet machine: wall time is the figure.
set -euo pipefail
processors=${1:-2}
rev=${2:-HEAD}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work=${TOVRIK_BENCH_DIR:-$(mktemp -d /tmp/test_sh_cold_warm.XXXXXX)}
mkdir -p "$work"
commit=$(git -C "$here" rev-parse "$rev")
echo "scratch folder $work (removed only by hand), commit $(git -C "$here" log -1 --format='%h %s' "$commit")"
cpus="0-$((processors - 1))"
export CCACHE_DIR="$work/ccache"
for run in cold warm; do
  git clone --quiet --no-local "$here" "$work/$run"
  git -C "$work/$run" checkout --quiet --detach "$commit"
  rc=0
  /usr/bin/time -f '%e %U %S' -o "$work/$run.time" taskset -c "$cpus" "$work/$run/test.sh" > "$work/$run.log" 2>&1 || rc=$?
  read -r wall user sys < <(tail -1 "$work/$run.time")
  summary=$(grep -E 'tests passed|tests failed' "$work/$run.log" | tail -1 || true)
  python3 -c 'import sys; w,u,s=map(float,sys.argv[2:5]); print("%s: %.1f min wall, %.1f CPU min, exit %s: %s" % (sys.argv[1], w/60, (u+s)/60, sys.argv[5], sys.argv[6]))' \
    "$run" "$wall" "$user" "$sys" "$rc" "$summary"
done

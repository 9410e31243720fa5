#!/usr/bin/env bash
# Whether `tovrik map --json` keeps to its processor setting: on each repository's Git directory, the median wall
# and CPU time (user + system, every thread) of RUNS runs (default 5, after one warm-up) and their ratio, CPU time ÷
# wall time, for the default run, `--cpu-limit 1`, `--cpu-limit 2`, and `--cpu-limit 1 --workers 1`; with the
# peak number of threads the run had at once (from /proc, sampled every millisecond).
#   bench/cpu_limit.sh [BUILD_DIR] REPO...   (a Release build dir, default build/release; REPO: a bare Git
#                                             directory (a mirror) or a checked-out folder)
# A run that keeps to N processors has a ratio of at most N. Every run continues past blobs a mirror lacks
# (--on-error continue).
set -euo pipefail
. "$(dirname "$0")/lib.sh"
bin=$(realpath "${1:-build/release}")/tovrik
shift $(($# < 1 ? $# : 1))

# threads COMMAND...: the most threads one run of COMMAND had at once.
threads() {
  python3 - "$@" << 'PY'
import os, subprocess, sys, time
p = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
most = 0
while p.poll() is None:
    try:
        most = max(most, len(os.listdir(f"/proc/{p.pid}/task")))
    except OSError:
        pass
    time.sleep(0.001)
print(most)
PY
}

for repo in "$@"; do
  echo "$repo"
  for flags in "" "--cpu-limit 1" "--cpu-limit 2" "--cpu-limit 1 --workers 1"; do
    # shellcheck disable=SC2206 # the flags are words without blanks
    cmd=("$bin" map --json --on-error continue --source git $flags "$repo")
    read -r wall cpu < <(stats "${RUNS:-5}" "${cmd[@]}")
    printf '  %-26s wall %7.3f s  cpu %7.3f s  cpu/wall %5s  threads %3s\n' "${flags:-default}" "$wall" "$cpu" \
      "$(ratio "$cpu" "$wall")" "$(threads "${cmd[@]}")"
  done
done

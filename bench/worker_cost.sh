#!/usr/bin/env bash
# What more workers cost in Git mode, split into work done again and dearer instructions.
#
#   bench/worker_cost.sh BUILD_DIR GIT_DIR...
#
# For each GIT_DIR (a bare Git directory whose HEAD git can archive), with `tovrik --json --source git`:
#   1. instructions (valgrind callgrind, every thread counted) at --workers 1 and --workers 8: equal counts mean
#      the workers repeat no work;
#   2. CPU time (user + system, median of RUNS, default 5) at --workers 1 and 8, and their ratio;
#   3. the same ratio for processes that share nothing: the CPU time of one --workers 1 run alone, against the
#      median CPU time of eight such runs started together (and the same for `git archive HEAD`). What the machine
#      itself adds when every processor is busy shows there, without any lock, cache line or memory shared.
# BUILD_DIR is a Release build (BUILD_DIR/tovrik). Instruction counts are exact; CPU times need a quiet machine.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

build=${1:?usage: bench/worker_cost.sh BUILD_DIR GIT_DIR...}
shift
[ $# -gt 0 ] || { echo "usage: bench/worker_cost.sh BUILD_DIR GIT_DIR..." >&2; exit 2; }
bin=$(realpath "$build/tovrik")
runs=${RUNS:-5}
need_peer valgrind
export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# together N COMMAND...: the median CPU time (user + system) of N copies of COMMAND started at once.
together() {
  python3 - "$@" << 'EOF'
import os, statistics, subprocess, sys
n, cmd = int(sys.argv[1]), sys.argv[2:]
def wave():
    procs = [subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for _ in range(n)]
    cpu = []
    for p in procs:
        _, _, usage = os.wait4(p.pid, 0)
        cpu.append(usage.ru_utime + usage.ru_stime)
    return statistics.median(cpu)
wave()
print("%.3f" % statistics.median(wave() for _ in range(3)))
EOF
}

for git_dir in "$@"; do
  git_dir=$(cd "$git_dir" && pwd)
  echo "$(real_name "$git_dir"): $(nproc) processors; load $(cut -d' ' -f1-3 /proc/loadavg)"
  i1=$(instructions "$scratch" "$bin" --json --source git --workers 1 "$git_dir")
  i8=$(instructions "$scratch" "$bin" --json --source git --workers 8 "$git_dir")
  printf '  instructions, --workers 1 / 8: %s / %s (%s)\n' "$i1" "$i8" "$(ratio "$i8" "$i1")"
  c1=$(stats "$runs" "$bin" --json --source git --workers 1 "$git_dir")
  c8=$(stats "$runs" "$bin" --json --source git --workers 8 "$git_dir")
  printf '  cpu, --workers 1 / 8: %s / %s s (%s)\n' "${c1##* }" "${c8##* }" "$(ratio "${c8##* }" "${c1##* }")"
  alone=$(stats "$runs" "$bin" --json --source git --workers 1 "$git_dir")
  eight=$(together 8 "$bin" --json --source git --workers 1 "$git_dir")
  printf '  cpu of one --workers 1 run, alone / each of 8 at once: %s / %s s (%s)\n' "${alone##* }" "$eight" \
    "$(ratio "$eight" "${alone##* }")"
  archive=(sh -c "git --git-dir='$git_dir' archive HEAD > /dev/null")
  galone=$(stats "$runs" "${archive[@]}")
  geight=$(together 8 "${archive[@]}")
  printf '  cpu of git archive HEAD, alone / each of 8 at once: %s / %s s (%s)\n' "${galone##* }" "$geight" \
    "$(ratio "$geight" "${galone##* }")"
done

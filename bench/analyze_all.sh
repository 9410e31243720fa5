#!/usr/bin/env bash
# `analyze all` with every section that needs no input, in Git mode, against `git archive HEAD > /dev/null` on real
# repositories (bare Git directories whose HEAD git can archive), on the same machine with a warm page cache.
#
#   bench/analyze_all.sh BUILD_DIR GIT_DIR...
#
# BUILD_DIR is a Release build (BUILD_DIR/tovrik). For each repository: the median wall and CPU time (user + sys)
# of RUNS runs (default 5) after a warm-up, as ratios to git archive's, of the default command and of `analyze all`
# without and with `--lockfiles` (its cost over the run without it in percent), each at WORKERS workers (default 8);
# then the peak resident memory of each. BEFORE=BINARY adds the rows of another tovrik (the one before a change).
# The goals: `analyze all` at most 1.5x git archive's wall time, `--lockfiles` at most 10% over the run without it.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

build=${1:?usage: bench/analyze_all.sh BUILD_DIR GIT_DIR...}
shift
[ $# -ge 1 ] || { echo "usage: bench/analyze_all.sh BUILD_DIR GIT_DIR..." >&2; exit 2; }
bin=$build/tovrik
[ -x "$bin" ] || { echo "build $bin first (Release configuration)" >&2; exit 1; }
runs=${RUNS:-5}
workers=${WORKERS:-8}
export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
sections=(--discovery --formats --projects --graph --registries --availability --declarations --environments
  --metrics)

# row LABEL "wall cpu" "peer wall cpu" PEAK_KIB: the figures, their ratios to the peer's, and the peak memory.
row() {
  local w c pw pc
  read -r w c <<< "$2"
  read -r pw pc <<< "$3"
  printf '  %-44s wall %7.3f s (%sx)  cpu %7.3f s (%sx)  peak %s KiB\n' "$1" "$w" "$(ratio "$w" "$pw")" "$c" \
    "$(ratio "$c" "$pc")" "$4"
}

# measure LABEL BINARY GIT_DIR PEER: the default command and analyze all without and with --lockfiles.
measure() {
  local label=$1 tovrik=$2 git_dir=$3 peer=$4 default without with
  local common=(--json --source git --on-error continue --workers "$workers")
  default=$(stats "$runs" "$tovrik" "${common[@]}" "$git_dir")
  without=$(stats "$runs" "$tovrik" analyze all "${common[@]}" "${sections[@]}" "$git_dir")
  with=$(stats "$runs" "$tovrik" analyze all "${common[@]}" "${sections[@]}" --lockfiles "$git_dir")
  row "${label}default command" "$default" "$peer" "$(peak_kib "$tovrik" "${common[@]}" "$git_dir")"
  row "${label}analyze all" "$without" "$peer" \
    "$(peak_kib "$tovrik" analyze all "${common[@]}" "${sections[@]}" "$git_dir")"
  row "${label}analyze all --lockfiles" "$with" "$peer" \
    "$(peak_kib "$tovrik" analyze all "${common[@]}" "${sections[@]}" --lockfiles "$git_dir")"
  printf '  %-44s wall %+.1f%%  cpu %+.1f%%\n' "${label}--lockfiles over analyze all" \
    "$(echo "(${with%% *} / ${without%% *} - 1) * 100" | bc -l)" \
    "$(echo "(${with##* } / ${without##* } - 1) * 100" | bc -l)"
}

for git_dir in "$@"; do
  git_dir=$(cd "$git_dir" && pwd)
  echo "$(real_name "$git_dir"): $(git --git-dir="$git_dir" ls-tree -r HEAD | wc -l) entries at HEAD;" \
    "$(nproc) processors; $workers workers; load $(cut -d' ' -f1-3 /proc/loadavg)"
  git_stats=$(stats "$runs" sh -c "git --git-dir='$git_dir' archive HEAD > /dev/null")
  row "git archive HEAD" "$git_stats" "$git_stats" "$(peak_kib git --git-dir="$git_dir" archive HEAD)"
  measure "" "$bin" "$git_dir" "$git_stats"
  [ -n "${BEFORE:-}" ] && measure "before: " "$BEFORE" "$git_dir" "$git_stats"
done
exit 0

#!/usr/bin/env bash
# Speed of the line counter on a large tree, against cloc, sloccount and cat of the same files.
#
#   bench/codemetrics.sh BUILD_DIR [ROOT...]
#
# BUILD_DIR is a Release build (BUILD_DIR/tovrik and BUILD_DIR/bench/bench_codemetrics). The files that bench_codemetrics counts
# below the ROOTs (default: /usr/include /usr/lib/python3.11 /usr/lib/python3 /usr/share/perl) are copied into one
# scratch tree, so every tool reads exactly the same files. Each command runs once to warm the cache, then
# RUNS times (default 5; cloc and sloccount 3); the median wall time is reported with its ratio. The command the
# goals are set for is `tovrik analyze metrics --source directory` on the scratch tree (detection included, default
# workers); bench_codemetrics is the counter alone, its languages chosen from extensions.
# Needs cloc and sloccount on PATH (apt-get install cloc sloccount); they are peers here, not dependencies.
#
#   bench/codemetrics.sh --repo BUILD_DIR REPO...
#
# The goal on real repositories: for each REPO (a bare Git directory or a folder), its HEAD tree (git archive) is
# counted by `tovrik analyze metrics --source directory` (median of RUNS, default 5, after a warm-up) and by one
# run of cloc, in the same run, on all processors and again on two (`taskset -c 0,1`); the ratio is cloc's time
# over ours (goal >= 50x on both). cloc is installed when missing.
#
#   bench/codemetrics.sh --instructions BUILD_DIR REPO...
#
# Per-file cost, exact: instructions (valgrind callgrind, one worker) of `tovrik analyze metrics --source directory`
# on each REPO's HEAD tree, and of the default command `tovrik --json --source git` on each REPO that is a Git
# directory (the detector's cost on many small files shows there).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

if [ "${1:-}" = --instructions ]; then
  build=${2:?usage: bench/codemetrics.sh --instructions BUILD_DIR REPO...}
  shift 2
  [ $# -gt 0 ] || { echo "usage: bench/codemetrics.sh --instructions BUILD_DIR REPO..." >&2; exit 2; }
  tovrik=$(realpath "$build/tovrik")
  need_peer valgrind
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  printf '%-28s %-36s %16s\n' "repository" "command (1 worker)" "instructions"
  for repo in "$@"; do
    name=$(real_name "$repo")
    tree=$(head_tree "$repo" "$scratch/$name")
    printf '%-28s %-36s %16s\n' "$name" "analyze metrics, directory" \
      "$(instructions "$scratch" "$tovrik" analyze metrics --json --workers 1 --source directory "$tree")"
    if is_bare "$repo" || [ -d "$repo/.git" ]; then
      printf '%-28s %-36s %16s\n' "$name" "--json --source git" \
        "$(instructions "$scratch" "$tovrik" --json --workers 1 --source git --on-error continue "$repo")"
    fi
  done
  exit 0
fi

if [ "${1:-}" = --repo ]; then
  build=${2:?usage: bench/codemetrics.sh --repo BUILD_DIR REPO...}
  shift 2
  [ $# -gt 0 ] || { echo "usage: bench/codemetrics.sh --repo BUILD_DIR REPO..." >&2; exit 2; }
  tovrik=$(realpath "$build/tovrik")
  runs=${RUNS:-5}
  need_peer cloc
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  printf '%-28s %-5s %12s %10s %9s\n' "repository" "cpus" "tovrik (s)" "cloc (s)" "ratio"
  for repo in "$@"; do
    name=$(real_name "$repo")
    tree=$(head_tree "$repo" "$scratch/$name")
    echo "$name: $(tree_size "$tree")"
    for cpus in "" 0,1; do
      ours=$(median_cpus "$cpus" "$runs" "$tovrik" analyze metrics --json --source directory "$tree")
      theirs=$(once_cpus "$cpus" cloc --quiet "$tree")
      printf '%-28s %-5s %12.3f %10.3f %8sx\n' "$name" "${cpus:-all}" "$ours" "$theirs" "$(ratio "$theirs" "$ours")"
    done
  done
  echo "(goal: cloc / tovrik >= 50x on all processors and on two)"
  exit 0
fi

build=${1:?usage: bench/codemetrics.sh BUILD_DIR [ROOT...]}
shift
roots=("$@")
[ ${#roots[@]} -gt 0 ] || roots=(/usr/include /usr/lib/python3.11 /usr/lib/python3 /usr/share/perl)
bin=$build/bench/bench_codemetrics
tovrik=$build/tovrik
runs=${RUNS:-5}
peer_runs=${PEER_RUNS:-3}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/tree
mkdir -p "$tree"
"$bin" list "${roots[@]}" > "$scratch/sources"
while IFS= read -r f; do
  mkdir -p "$tree$(dirname "$f")"
  cp "$f" "$tree$f"
done < "$scratch/sources"
"$bin" list "$tree" > "$scratch/list"
files=$(wc -l < "$scratch/list")
bytes=$(tr '\n' '\0' < "$scratch/list" | xargs -0 cat | wc -c)
echo "tree: $files files, $bytes bytes (from ${roots[*]})"

cat_files() { tr '\n' '\0' < "$scratch/list" | xargs -0 cat; }

jobs=$(nproc)
cli=$(median "$runs" "$tovrik" analyze metrics --source directory "$tree")
ours=$(median "$runs" "$bin" count -j "$jobs" "$tree")
ours1=$(median "$runs" "$bin" count -j 1 "$tree")
cat_t=$(median "$runs" cat_files)
cloc_t=$(median "$peer_runs" cloc --skip-uniqueness --quiet "--list-file=$scratch/list")
sloc_t=$(median "$peer_runs" sloccount "$tree")

printf '%-36s %9s\n' "command" "median s"
printf '%-36s %9.3f\n' "tovrik analyze metrics" "$cli"
printf '%-36s %9.3f\n' "bench_codemetrics count -j $jobs" "$ours"
printf '%-36s %9.3f\n' "bench_codemetrics count -j 1" "$ours1"
printf '%-36s %9.3f\n' "cat (same files)" "$cat_t"
printf '%-36s %9.3f\n' "cloc --skip-uniqueness" "$cloc_t"
printf '%-36s %9.3f\n' "sloccount" "$sloc_t"
echo "cloc / tovrik:                $(ratio "$cloc_t" "$cli")x   (goal >= 40x)"
echo "sloccount / tovrik:           $(ratio "$sloc_t" "$cli")x"
echo "tovrik / cat:                 $(ratio "$cli" "$cat_t")x   (goal <= 3x)"
echo "cloc / ours (-j $jobs):       $(ratio "$cloc_t" "$ours")x"
echo "cloc / ours (-j 1):           $(ratio "$cloc_t" "$ours1")x"
echo "sloccount / ours (-j $jobs):  $(ratio "$sloc_t" "$ours")x"
echo "ours (-j $jobs) / cat:        $(ratio "$ours" "$cat_t")x"
echo "ours (-j 1) / cat:            $(ratio "$ours1" "$cat_t")x"

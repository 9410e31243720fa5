#!/usr/bin/env bash
# A real, long-history repository read in Git mode, against git on the same repository and machine.
#
#   bench/history.sh BUILD_DIR GIT_DIR
#
# BUILD_DIR is a Release build (BUILD_DIR/tovrik, BUILD_DIR/bench/bench_gitvault); GIT_DIR a Git directory or a bare
# clone (a full-history clone of a large project, kept outside the source tree). Every figure is the median of RUNS
# runs (default 5) after one warm-up run, wall time and CPU time (user + sys), with the load average before it; the
# machine may be shared, so CPU time is the steadier figure.
#
#   1. `tovrik --json --source git` against `git archive HEAD > /dev/null`, on all processors and on two
#      (`taskset -c 0,1`); peak resident memory of both (GNU time).
#   2. `--workers 1, 2, 4, 8`, and whether more workers were never slower.
#   3. `analyze metrics --source git` and `analyze all --json`, against git archive.
#   4. Every blob of HEAD read through the object store, single-threaded, against `git cat-file --batch` fed the
#      same ids.
#   5. Checks: the output is byte-identical for --workers 1, 4 and 16; Git mode equals a directory scan of the
#      commit's raw blobs (written out by `git cat-file`, since git archive applies eol attributes).
#
# ALL_CORES (default: every processor) and TWO_CORES (default 0,1) name the processors of the "all" and the
# two-processor runs, for a machine whose other processors are busy.
set -euo pipefail

build=${1:?usage: bench/history.sh BUILD_DIR GIT_DIR}
git_dir=${2:?usage: bench/history.sh BUILD_DIR GIT_DIR}
bin=$build/tovrik
store=$build/bench/bench_gitvault
runs=${RUNS:-5}
[ -x "$bin" ] || { echo "no $bin" >&2; exit 1; }
git_dir=$(cd "$git_dir" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
two=${TWO_CORES:-0,1}
all=()
[ -n "${ALL_CORES:-}" ] && all=(taskset -c "$ALL_CORES")
g() { git --git-dir="$git_dir" "$@"; }
source "$(dirname "$0")/lib.sh"

peak() { /usr/bin/time -f '%M' -o "$scratch/m" "$@" > /dev/null 2>&1; cat "$scratch/m"; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
row() {  # label, "wall cpu", peer "wall cpu"
  local label=$1 ours=$2 peer=${3:-}
  set -- $ours
  if [ -n "$peer" ]; then
    local pw=${peer%% *}
    printf '%-44s wall %7.3f s  cpu %7.3f s  ratio to git archive %5.2f  (load %s)\n' "$label" "$1" "$2" \
      "$(echo "$1 / $pw" | bc -l)" "$(load)"
  else
    printf '%-44s wall %7.3f s  cpu %7.3f s  (load %s)\n' "$label" "$1" "$2" "$(load)"
  fi
}

files=$(g ls-tree -r HEAD | wc -l)
bytes=$(g ls-tree -r -l HEAD | awk '$4 != "-" {s += $4} END {print s + 0}')
objects=$(g count-objects -v | awk '$1 == "in-pack:" {print $2}')
echo "repository: $git_dir; HEAD $files entries, $bytes bytes; $objects packed objects; $(nproc) processors"

archive="git --git-dir='$git_dir' archive HEAD > /dev/null"
git8=$(stats "$runs" "${all[@]}" sh -c "$archive")
git2=$(stats "$runs" taskset -c "$two" sh -c "$archive")
row "git archive HEAD > /dev/null" "$git8"
row "git archive, taskset -c $two" "$git2"
row "tovrik --json --source git" "$(stats "$runs" "${all[@]}" "$bin" --json --source git "$git_dir")" "$git8"
row "tovrik --json --source git, taskset -c $two" \
  "$(stats "$runs" taskset -c "$two" "$bin" --json --source git "$git_dir")" "$git2"
ours_peak=$(peak "${all[@]}" "$bin" --json --source git "$git_dir")
git_peak=$(peak "${all[@]}" git --git-dir="$git_dir" archive -o /dev/null HEAD)
printf '%-44s tovrik %d KiB, git archive %d KiB, ratio %.2f\n' "peak resident memory" "$ours_peak" "$git_peak" \
  "$(echo "$ours_peak / $git_peak" | bc -l)"
prev=""
monotone=yes
for w in 1 2 4 8; do
  got=$(stats "$runs" "${all[@]}" "$bin" --json --source git --workers "$w" "$git_dir")
  row "tovrik --json --source git --workers $w" "$got"
  [ -n "$prev" ] && [ "$(echo "${got%% *} > $prev" | bc -l)" = 1 ] && monotone=no
  prev=${got%% *}
done
echo "more workers never slower (wall, 1 >= 2 >= 4 >= 8): $monotone"
row "tovrik analyze metrics --source git" \
  "$(stats "$runs" "${all[@]}" "$bin" analyze metrics --source git "$git_dir")" "$git8"
row "tovrik analyze all --json --source git" \
  "$(stats "$runs" "${all[@]}" "$bin" analyze all --json --source git "$git_dir")" "$git8"

if [ -x "$store" ]; then
  g ls-tree -r HEAD | awk '$2 == "blob" { print $3 }' > "$scratch/ids"
  peer=$(stats "$runs" "${all[@]}" sh -c "git --git-dir='$git_dir' cat-file --batch < '$scratch/ids'")
  ours=$(stats "$runs" "${all[@]}" "$store" read "$git_dir" "$scratch/ids")
  row "git cat-file --batch, HEAD blobs" "$peer"
  printf '%-44s wall %7.3f s  cpu %7.3f s  ratio to cat-file %5.2f  (load %s)\n' "store, HEAD blobs, one thread" \
    ${ours} "$(echo "${ours%% *} / ${peer%% *}" | bc -l)" "$(load)"
fi

for w in 1 4 16; do "$bin" --json --source git --workers "$w" "$git_dir" > "$scratch/w$w.json"; done
cmp -s "$scratch/w1.json" "$scratch/w4.json" && cmp -s "$scratch/w1.json" "$scratch/w16.json" &&
  echo "workers 1, 4, 16: identical output" || echo "workers 1, 4, 16: OUTPUTS DIFFER"

# The commit's raw blobs as files (links as links; gitlinks as empty directories), then a directory scan.
real_tree "$git_dir" "$scratch/tree" > /dev/null
"$bin" --json --source directory "$scratch/tree" > "$scratch/dir.json"
cmp -s "$scratch/w1.json" "$scratch/dir.json" && echo "Git mode equals the directory scan of the raw blobs" ||
  echo "Git mode DIFFERS from the directory scan of the raw blobs"

#!/usr/bin/env bash
# Reading every blob at HEAD through the object store, single-threaded, against `git cat-file --batch` fed the same
# ids, on the same machine with a warm page cache.
#
#   bench/gitvault.sh BUILD_DIR [GIT_DIR]
#
# BUILD_DIR is a Release build (bench_gitvault in BUILD_DIR/bench). Without GIT_DIR a repository is generated:
# the regular files of ROOTS (default: /usr/include /usr/lib/python3.11 /usr/lib/python3/dist-packages
# /usr/share/perl; about 250 MB of source text and some binaries) as its first commit, then 30 commits each editing
# 2% of the files, packed by `git gc` (offset deltas, depth 50). Each command runs once to warm the cache, then RUNS times (default 5); the
# median wall time of each and their ratio are printed.
#
#   bench/gitvault.sh BUILD_DIR --archive GIT_DIR...
#
# The whole Git-mode scan against `git archive HEAD > /dev/null` on real repositories (bare Git directories whose
# HEAD git can archive): for each, the median wall and CPU time (user + sys) of RUNS runs after a warm-up, as
# ratios to git archive's, of `tovrik --json --source git` on every processor and on two (`taskset -c 0,1`), then
# of `--workers 1, 2, 4, 8` for the default command and for `analyze all --json` with every section that needs no
# input; whether wall time fell (or stayed within 5%) with every doubling, and CPU at 8 workers over CPU at 1.
# BEFORE=BINARY adds the rows of another tovrik (the one before a change) for the default command.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

build=${1:?usage: bench/gitvault.sh BUILD_DIR [GIT_DIR | --archive GIT_DIR...]}
runs=${RUNS:-5}

if [ "${2:-}" = --archive ]; then
  shift 2
  bin=$build/tovrik
  [ -x "$bin" ] || { echo "build $bin first (Release configuration)" >&2; exit 1; }
  export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
  sections=(--discovery --formats --projects --graph --registries --availability --declarations --lockfiles
    --environments --metrics)
  # row LABEL "wall cpu" "peer wall cpu": the figures and their ratios to the peer's.
  row() {
    local w c pw pc
    read -r w c <<< "$2"
    read -r pw pc <<< "$3"
    printf '  %-52s wall %7.3f s (%.2fx)  cpu %7.3f s (%.2fx)\n' "$1" "$w" "$(echo "$w / $pw" | bc -l)" "$c" \
      "$(echo "$c / $pc" | bc -l)"
  }
  # scaling LABEL PEER COMMAND...: COMMAND with --workers 1, 2, 4 and 8 added, against PEER, then the verdicts.
  scaling() {
    local label=$1 peer=$2 w got prev="" falls=yes cpu1="" cpu8=""
    shift 2
    for w in 1 2 4 8; do
      got=$(stats "$runs" "$@" --workers "$w")
      row "$label --workers $w" "$got" "$peer"
      [ -n "$prev" ] && [ "$(echo "${got%% *} > 1.05 * $prev" | bc -l)" = 1 ] && falls=no
      prev=${got%% *}
      [ "$w" = 1 ] && cpu1=${got##* }
      [ "$w" = 8 ] && cpu8=${got##* }
    done
    printf '  %-52s wall falls or stays flat with every doubling: %s; cpu 8 / cpu 1: %.2f\n' "$label" "$falls" \
      "$(echo "$cpu8 / $cpu1" | bc -l)"
  }
  for git_dir in "$@"; do
    git_dir=$(cd "$git_dir" && pwd)
    echo "$(real_name "$git_dir"): $(git --git-dir="$git_dir" ls-tree -r HEAD | wc -l) entries at HEAD;" \
      "$(nproc) processors; load $(cut -d' ' -f1-3 /proc/loadavg)"
    archive="git --git-dir='$git_dir' archive HEAD > /dev/null"
    git8=$(stats "$runs" sh -c "$archive")
    git2=$(stats "$runs" taskset -c 0,1 sh -c "$archive")
    row "git archive HEAD" "$git8" "$git8"
    row "git archive HEAD, taskset -c 0,1" "$git2" "$git2"
    row "tovrik --json --source git" "$(stats "$runs" "$bin" --json --source git "$git_dir")" "$git8"
    row "tovrik --json --source git, taskset -c 0,1" \
      "$(stats "$runs" taskset -c 0,1 "$bin" --json --source git "$git_dir")" "$git2"
    if [ -n "${BEFORE:-}" ]; then
      row "before: tovrik --json --source git" "$(stats "$runs" "$BEFORE" --json --source git "$git_dir")" "$git8"
      row "before: tovrik --json --source git, taskset -c 0,1" \
        "$(stats "$runs" taskset -c 0,1 "$BEFORE" --json --source git "$git_dir")" "$git2"
    fi
    scaling "tovrik --json --source git" "$git8" "$bin" --json --source git "$git_dir"
    scaling "tovrik analyze all --json --source git (sections)" "$git8" \
      "$bin" analyze all --json --source git "${sections[@]}" "$git_dir"
  done
  exit 0
fi

bin=$build/bench/bench_gitvault
[ -x "$bin" ] || { echo "build $bin first (Release configuration)" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null GIT_AUTHOR_NAME=b GIT_AUTHOR_EMAIL=b@b \
  GIT_COMMITTER_NAME=b GIT_COMMITTER_EMAIL=b@b

git_dir=${2:-}
if [ -z "$git_dir" ]; then
  repo=$scratch/repo
  mkdir -p "$repo"
  for r in ${ROOTS:-/usr/include /usr/lib/python3.11 /usr/lib/python3/dist-packages /usr/share/perl}; do
    (cd / && find "${r#/}" -type f -size -4096k -print0 | xargs -0 -r cp --parents -t "$repo" 2>/dev/null) || true
  done
  git -C "$repo" init -q -b main
  git -C "$repo" config gc.auto 0
  git -C "$repo" add -A
  git -C "$repo" commit -qm base
  (cd "$repo" && python3 - <<'PY'
import os, random, subprocess
rnd = random.Random(7)
files = sorted(os.path.join(d, f) for d, _, fs in os.walk('.') for f in fs if not d.startswith('./.git'))
for c in range(30):
    for path in rnd.sample(files, len(files) // 50):
        with open(path, 'rb') as f:
            data = f.read()
        cut = rnd.randrange(len(data) + 1)
        with open(path, 'wb') as f:
            f.write(data[:cut] + b'/* edit %d */\n' % c + data[cut:])
    subprocess.check_call(['git', 'commit', '-qam', 'edit %d' % c])
PY
  )
  git -C "$repo" gc -q
  git_dir=$repo/.git
fi

git --git-dir="$git_dir" ls-tree -r HEAD | awk '$2 == "blob" { print $3 }' > "$scratch/ids"
count=$(wc -l < "$scratch/ids")
bytes=$(git --git-dir="$git_dir" cat-file --batch-check='%(objectsize)' < "$scratch/ids" | awk '{ s += $1 } END { print s }')
packs=$(ls "$git_dir"/objects/pack/*.pack 2>/dev/null | wc -l)
echo "repository: $git_dir; $count blobs at HEAD, $bytes bytes; $packs pack(s)"

catfile() { git --git-dir="$git_dir" cat-file --batch < "$scratch/ids"; }
thp() { GLIBC_TUNABLES=glibc.malloc.hugetlb=1 "$bin" read "$git_dir" "$scratch/ids"; }
"$bin" read "$git_dir" "$scratch/ids"
ours=$(median "$runs" "$bin" read "$git_dir" "$scratch/ids")
ours_thp=$(median "$runs" thp)
peer=$(median "$runs" catfile)
# Within one process, after the first pass: the memory the object cache keeps has been touched once already.
steady=$(TOVRIK_BENCH_GIT_DIR=$git_dir TOVRIK_BENCH_IDS=$scratch/ids "$bin" --benchmark_repetitions="$runs" \
  --benchmark_format=csv 2>/dev/null | awk -F, '$1 ~ /_median"?$/ { print $3 / 1000 }')
printf 'store, one process per run            %8.3f s   ratio %.2f\n' "$ours" "$(echo "$ours / $peer" | bc -l)"
printf 'store, heap on transparent huge pages %8.3f s   ratio %.2f\n' "$ours_thp" "$(echo "$ours_thp / $peer" | bc -l)"
printf 'store, later passes in one process    %8.3f s   ratio %.2f\n' "$steady" "$(echo "$steady / $peer" | bc -l)"
printf 'git cat-file --batch                  %8.3f s\n' "$peer"

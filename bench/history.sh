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
#   2. `--workers 1, 2, 4, 8`.
#   3. `analyze metrics --source git` and `analyze all --json`, against git archive.
#   4. Every blob of HEAD read through the object store, single-threaded, against `git cat-file --batch` fed the
#      same ids.
#   5. Checks: the output is byte-identical for --workers 1, 4 and 16; Git mode equals a directory scan of the
#      commit's raw blobs (written out by `git cat-file`, since git archive applies eol attributes).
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
g() { git --git-dir="$git_dir" "$@"; }

# stats N COMMAND...: "wall cpu" medians (seconds) of N runs after one warm-up; output discarded.
stats() {
  local n=$1
  shift
  "$@" > /dev/null 2>&1
  for _ in $(seq "$n"); do
    /usr/bin/time -f '%e %U %S' -o "$scratch/t" "$@" > /dev/null 2>&1 || true
    tail -1 "$scratch/t"
  done > "$scratch/runs"
  local w c
  w=$(awk '{print $1}' "$scratch/runs" | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}')
  c=$(awk '{print $2 + $3}' "$scratch/runs" | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}')
  printf '%.3f %.3f\n' "$w" "$c"
}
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
git8=$(stats "$runs" sh -c "$archive")
git2=$(stats "$runs" taskset -c 0,1 sh -c "$archive")
row "git archive HEAD > /dev/null" "$git8"
row "git archive, taskset -c 0,1" "$git2"
row "tovrik --json --source git" "$(stats "$runs" "$bin" --json --source git "$git_dir")" "$git8"
row "tovrik --json --source git, taskset -c 0,1" \
  "$(stats "$runs" taskset -c 0,1 "$bin" --json --source git "$git_dir")" "$git2"
printf '%-44s tovrik %d KiB, git archive %d KiB, ratio %.2f\n' "peak resident memory" \
  "$(peak "$bin" --json --source git "$git_dir")" "$(peak git --git-dir="$git_dir" archive -o /dev/null HEAD)" \
  "$(echo "$(peak "$bin" --json --source git "$git_dir") / $(peak git --git-dir="$git_dir" archive -o /dev/null HEAD)" | bc -l)"
for w in 1 2 4 8; do
  row "tovrik --json --source git --workers $w" "$(stats "$runs" "$bin" --json --source git --workers "$w" "$git_dir")"
done
row "tovrik analyze metrics --source git" "$(stats "$runs" "$bin" analyze metrics --source git "$git_dir")" "$git8"
row "tovrik analyze all --json --source git" "$(stats "$runs" "$bin" analyze all --json --source git "$git_dir")" "$git8"

if [ -x "$store" ]; then
  g ls-tree -r HEAD | awk '$2 == "blob" { print $3 }' > "$scratch/ids"
  peer=$(stats "$runs" sh -c "git --git-dir='$git_dir' cat-file --batch < '$scratch/ids'")
  ours=$(stats "$runs" "$store" read "$git_dir" "$scratch/ids")
  row "git cat-file --batch, HEAD blobs" "$peer"
  printf '%-44s wall %7.3f s  cpu %7.3f s  ratio to cat-file %5.2f  (load %s)\n' "store, HEAD blobs, one thread" \
    ${ours} "$(echo "${ours%% *} / ${peer%% *}" | bc -l)" "$(load)"
fi

for w in 1 4 16; do "$bin" --json --source git --workers "$w" "$git_dir" > "$scratch/w$w.json"; done
cmp -s "$scratch/w1.json" "$scratch/w4.json" && cmp -s "$scratch/w1.json" "$scratch/w16.json" &&
  echo "workers 1, 4, 16: identical output" || echo "workers 1, 4, 16: OUTPUTS DIFFER"

# The commit's raw blobs as files (links as links; gitlinks as empty directories), then a directory scan.
mkdir "$scratch/tree"
g ls-tree -r -z --full-tree HEAD | python3 -c '
import os, subprocess, sys
root, git_dir = sys.argv[1], sys.argv[2]
entries = [e for e in sys.stdin.buffer.read().split(b"\0") if e]
cat = subprocess.Popen(["git", "--git-dir=" + git_dir, "cat-file", "--batch"], stdin=subprocess.PIPE,
                       stdout=subprocess.PIPE)
for e in entries:
    meta, path = e.split(b"\t", 1)
    mode, kind, oid = meta.split(b" ")
    dest = os.path.join(root.encode(), path)
    os.makedirs(os.path.dirname(dest), exist_ok=True)
    if kind == b"commit":
        os.makedirs(dest, exist_ok=True)
        continue
    cat.stdin.write(oid + b"\n")
    cat.stdin.flush()
    size = int(cat.stdout.readline().split()[2])
    data = cat.stdout.read(size)
    cat.stdout.read(1)
    if mode == b"120000":
        os.symlink(data, dest)
    else:
        with open(dest, "wb") as f:
            f.write(data)
        if mode == b"100755":
            os.chmod(dest, 0o755)
cat.stdin.close()
cat.wait()
' "$scratch/tree" "$git_dir"
"$bin" --json --source directory "$scratch/tree" > "$scratch/dir.json"
cmp -s "$scratch/w1.json" "$scratch/dir.json" && echo "Git mode equals the directory scan of the raw blobs" ||
  echo "Git mode DIFFERS from the directory scan of the raw blobs"

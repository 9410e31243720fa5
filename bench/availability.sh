#!/usr/bin/env bash
# The availability readers against git on made-up repositories:
#   - a 150,000-entry index of a cone-mode sparse checkout (149,000 skip-worktree entries), the index reader
#     against `git ls-files --sparse -t`, and the same checkout as a sparse index;
#   - a 4,096-section .gitmodules, the reader against `git config -f .gitmodules --get-regexp`;
#   - 16,000 small files that are Git LFS pointers: the collector alone (16,000 bounded reads and inspections; and
#     its CPU time with the contents served from memory, to split its own cost from the file system's) and
#     `tovrik analyze availability` (Git tree and directory, the whole scan) against `git ls-files --sparse -t`
#     and `git lfs ls-files`.
#   bench/availability.sh [BUILD_DIR] [REPO...]   (a Release build dir, default build/release; REPO: real
#   repositories, bare Git directories or checked-out folders)
# Each figure is the median wall time of RUNS whole-process runs (default 7), after one warm-up run.
# Then each REPO, against the same git commands: the index reader on its index (a bare directory gets one made by
# `git read-tree HEAD`), the .gitmodules reader when HEAD has one, and `tovrik analyze availability` on its Git
# tree and on its HEAD written out to a folder (blobs a mirror lacks are left out; a command that fails on it is
# reported, not timed). REAL_ONLY=1 skips the made-up repositories.
set -euo pipefail
build=${1:-build/release}
runs=${RUNS:-7}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
bin=$(cd "$build" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
isolated_git "$work"

shift $(($# < 1 ? $# : 1))

row() { printf '%-58s %8.4f s  (git %8.4f s, ratio %s)\n' "$1" "$2" "$3" "$(ratio "$2" "$3")"; }

real_runs() {
  local repo name tree git_dir index ls peer lfs ours
  for repo in "$@"; do
    name=$(real_name "$repo")
    tree=$(real_tree "$repo" "$work/real/$name")
    if is_bare "$repo"; then
      git_dir=$(cd "$repo" && pwd)
      index="$work/real/$name.index"
      GIT_INDEX_FILE=$index git --git-dir="$git_dir" read-tree HEAD
    else
      git_dir=$(cd "$repo/.git" && pwd)
      index="$git_dir/index"
    fi
    # git's side reads the same index against the written-out files.
    g() { GIT_INDEX_FILE=$index git --git-dir="$git_dir" --work-tree="$tree" "$@"; }
    echo "$name: $(tree_size "$tree"); index $(g ls-files --sparse -t | wc -l) entries," \
      "$(stat -c %s "$index") bytes"
    echo "  ours: $("$bin/bench/bench_availability" --index "$index")"
    ours=$(median "$runs" "$bin/bench/bench_availability" --index "$index")
    ls=$(median "$runs" g ls-files --sparse -t)
    row "  index reader / git ls-files --sparse -t" "$ours" "$ls"
    if [ -f "$tree/.gitmodules" ]; then
      echo "  ours: $("$bin/bench/bench_availability" --gitmodules "$tree/.gitmodules")"
      echo "  git:  $(git config -f "$tree/.gitmodules" --get-regexp '^submodule\..*\.path$' | wc -l) paths"
      ours=$(median "$runs" "$bin/bench/bench_availability" --gitmodules "$tree/.gitmodules")
      peer=$(median "$runs" git config -f "$tree/.gitmodules" --get-regexp '^submodule\..*\.path$')
      row "  .gitmodules / git config --get-regexp" "$ours" "$peer"
    fi
    lfs=$(median "$runs" g lfs ls-files)
    echo "  git lfs: $(g lfs ls-files | wc -l) pointers"
    if runs_to "$work/real.txt" "$bin/tovrik" analyze availability --source git "$git_dir"; then
      echo "  ours: $(sed -n 2p "$work/real.txt")"
      ours=$(median "$runs" "$bin/tovrik" analyze availability --source git "$git_dir")
      row "  Git tree / git ls-files --sparse -t" "$ours" "$ls"
      row "  Git tree / git lfs ls-files" "$ours" "$lfs"
    fi
    runs_ok "$bin/tovrik" analyze availability --source directory "$tree" || continue
    ours=$(median "$runs" "$bin/tovrik" analyze availability --source directory "$tree")
    row "  directory / git ls-files --sparse -t" "$ours" "$ls"
    row "  directory / git lfs ls-files" "$ours" "$lfs"
  done
}
if [ "${REAL_ONLY:-0}" = 1 ]; then
  real_runs "$@"
  exit
fi

# 1. The index.
repo="$work/index"
mkdir -p "$repo"
python3 - "$repo" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(150):
    os.makedirs(f"{root}/d{d:03d}")
    for f in range(1000):
        with open(f"{root}/d{d:03d}/f{f:04d}.txt", "w") as fh:
            fh.write("x\n")
PY
(cd "$repo" && git init -q && git config gc.auto 0 && git add -A && git commit -q -m init && git sparse-checkout set --cone --no-sparse-index d000)
entries=$(cd "$repo" && git ls-files --sparse -t | wc -l)
skipped=$(cd "$repo" && git ls-files --sparse -t | grep -c '^S ')
echo "index: $entries entries, $skipped skip-worktree; $(stat -c %s "$repo/.git/index") bytes"
echo "  ours: $("$bin/bench/bench_availability" --index "$repo/.git/index")"
ours=$(median "$runs" "$bin/bench/bench_availability" --index "$repo/.git/index")
peer=$(median "$runs" git -C "$repo" ls-files --sparse -t)
row "index reader, 150,000 entries / git ls-files --sparse -t" "$ours" "$peer"
(cd "$repo" && git sparse-checkout set --cone --sparse-index d000)
echo "sparse index: $(cd "$repo" && git ls-files --sparse -t | wc -l) entries"
ours=$(median "$runs" "$bin/bench/bench_availability" --index "$repo/.git/index")
peer=$(median "$runs" git -C "$repo" ls-files --sparse -t)
row "index reader, sparse index / git ls-files --sparse -t" "$ours" "$peer"

# 2. .gitmodules.
python3 - "$work/.gitmodules" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    for i in range(4096):
        f.write(f'[submodule "mod{i:04d}"]\n\tpath = libs/mod{i:04d}\n\turl = https://example.com/mod{i:04d}.git\n')
PY
echo "  ours: $("$bin/bench/bench_availability" --gitmodules "$work/.gitmodules")"
echo "  git:  $(git config -f "$work/.gitmodules" --get-regexp '^submodule\..*\.path$' | wc -l) paths"
ours=$(median "$runs" "$bin/bench/bench_availability" --gitmodules "$work/.gitmodules")
peer=$(median "$runs" git config -f "$work/.gitmodules" --get-regexp '^submodule\..*\.path$')
row ".gitmodules, 4,096 sections / git config --get-regexp" "$ours" "$peer"

# 3. Pointer files.
ptr="$work/pointers"
mkdir -p "$ptr"
python3 - "$ptr" <<'PY'
import hashlib, os, sys
root = sys.argv[1]
with open(f"{root}/.gitattributes", "w") as f:
    f.write("*.bin filter=lfs diff=lfs merge=lfs -text\n")
for i in range(16000):
    d = f"{root}/p{i // 1000:02d}"
    os.makedirs(d, exist_ok=True)
    body = f"object {i}\n".encode()
    with open(f"{d}/o{i:05d}.bin", "w") as f:
        f.write(f"version https://git-lfs.github.com/spec/v1\noid sha256:{hashlib.sha256(body).hexdigest()}\n"
                f"size {len(body)}\n")
PY
(cd "$ptr" && git init -q && git config gc.auto 0 && git add -A && git commit -q -m init)
echo "  ours: $("$bin/tovrik" analyze availability "$ptr" | sed -n 2p)"
echo "  git lfs: $(git -C "$ptr" lfs ls-files | wc -l) pointers"
(cd "$ptr" && git ls-files > "$work/pointer-list")
echo "  collector: $(cd "$ptr" && "$bin/bench/bench_availability" --pointers "$work/pointer-list")"
echo "  $(cd "$ptr" && "$bin/bench/bench_availability" --pointers-memory "$work/pointer-list")"
peer=$(median "$runs" git -C "$ptr" ls-files --sparse -t)
lfs=$(median "$runs" git -C "$ptr" lfs ls-files)
ours=$(cd "$ptr" && median "$runs" "$bin/bench/bench_availability" --pointers "$work/pointer-list")
row "16,000 pointers, collector alone / git ls-files --sparse -t" "$ours" "$peer"
ours=$(median "$runs" "$bin/tovrik" analyze availability "$ptr")
row "16,000 pointers, Git tree / git ls-files --sparse -t" "$ours" "$peer"
row "16,000 pointers, Git tree / git lfs ls-files" "$ours" "$lfs"
ours=$(median "$runs" "$bin/tovrik" analyze availability --source directory "$ptr")
row "16,000 pointers, directory / git ls-files --sparse -t" "$ours" "$peer"
row "16,000 pointers, directory / git lfs ls-files" "$ours" "$lfs"
real_runs "$@"

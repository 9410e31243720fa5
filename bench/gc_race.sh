#!/usr/bin/env bash
# Reads racing `git gc`: a copy of REPO is repacked over and over, its HEAD unchanged, while `map --json`, the
# default command (language statistics) and `analyze all --json` read it; every run must exit 0 and print what it
# printed before the repacking started. The copy is made with `git clone --bare --no-local`, so the mirror's own
# files are never touched.
#
# The repacking loop runs, round after round:
#   git gc --prune=now; git repack -ad; git repack -adf --depth=5;
#   loose copies of a fifth of the packed objects written (as a fetch or `git unpack-objects` would leave them), then
#   git prune-packed && git repack -d;
#   loose copies written again, then git repack -d (which packs them into a new pack and deletes them).
# So packs and idx files vanish between a reader's listing and its open, and loose files between its lookup and
# its read.
#
#   bench/gc_race.sh REPO [TOVRIK_BINARY]    (default binary: build/release/tovrik)
#   RUNS (default 3000) reads in all, READERS (default 3) at once, WORKERS (default 4) passed to every run.
# Prints the failures and the runs whose output differs from the reference, then one line of figures. Exit status 0
# when every run exited 0 with the reference output, 1 otherwise.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] || { sed -n '15,17p' "$0" >&2; exit 2; }
repo=$(realpath "$1")
bin=$(realpath "${2:-$here/../build/release/tovrik}")
runs=${RUNS:-3000}
readers=${READERS:-3}
workers=${WORKERS:-4}
[ -x "$bin" ] || { echo "no tovrik binary at $bin (build the release target first)" >&2; exit 2; }
. "$here/lib.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/gc_race.XXXXXX")
isolated_git "$work"
gcpid=""
cleanup() {
  [ -z "$gcpid" ] || kill "$gcpid" 2> /dev/null || true
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

git clone -q --bare --no-local "$repo" "$work/repo.git"
git --git-dir="$work/repo.git" config gc.auto 0
head=$(git --git-dir="$work/repo.git" rev-parse HEAD)

commands=("map --json" "--json" "analyze all --json")
mkdir -p "$work/ref" "$work/out"
for i in "${!commands[@]}"; do
  # shellcheck disable=SC2086
  "$bin" ${commands[$i]} --workers "$workers" "$work/repo.git" > "$work/ref/$i" 2> "$work/ref/$i.err" || {
    echo "reference run of '${commands[$i]}' failed:" >&2
    cat "$work/ref/$i.err" >&2
    exit 1
  }
done

git --git-dir="$work/repo.git" cat-file --batch-all-objects --batch='%(objectname) %(objecttype) %(objectsize)' \
  > "$work/objects.batch"
# loose ROUND: writes a loose copy of every fifth object of the repository (a different fifth each round; objects
# already loose are kept), atomically as git does (a temporary file beside it renamed into place).
loose() {
  python3 -c '
import os, sys, zlib
objects = sys.argv[1] + "/objects"
src = sys.stdin.buffer
n = int(sys.argv[2])
while True:
    line = src.readline()
    if not line:
        break
    oid, kind, size = line.split()
    data = src.read(int(size))
    src.read(1)
    n += 1
    if n % 5:
        continue
    d = os.path.join(objects, oid[:2].decode())
    os.makedirs(d, exist_ok=True)
    path = os.path.join(d, oid[2:].decode())
    if os.path.exists(path):
        continue
    tmp = os.path.join(d, "tmp_obj_race")
    with open(tmp, "wb") as f:
        f.write(zlib.compress(kind + b" " + size + b"\0" + data))
    os.rename(tmp, path)
' "$work/repo.git" "$1" < "$work/objects.batch"
}

gc_loop() {
  local g=(git --git-dir="$work/repo.git") round=0
  while [ ! -e "$work/stop" ]; do
    "${g[@]}" gc -q --prune=now
    "${g[@]}" repack -q -ad
    "${g[@]}" repack -q -adf --depth=5
    loose $((round += 1))
    "${g[@]}" prune-packed && "${g[@]}" repack -q -d
    loose $((round += 1))
    "${g[@]}" repack -q -d
    echo x >> "$work/rounds"
  done
} > "$work/gc.log" 2>&1
gc_loop &
gcpid=$!

# reader K: runs RUNS/READERS reads, command after command, each compared with its reference.
reader() {
  local k=$1 n=0 i out
  while [ "$n" -lt $(((runs + readers - 1 - k) / readers)) ]; do
    i=$(((n + k) % ${#commands[@]}))
    out="$work/out/$k"
    # shellcheck disable=SC2086
    if ! "$bin" ${commands[$i]} --workers "$workers" "$work/repo.git" > "$out" 2> "$out.err"; then
      echo "FAIL '${commands[$i]}': $(head -c 300 "$out.err")" >> "$work/failures"
    elif ! cmp -s "$out" "$work/ref/$i"; then
      echo "DIFF '${commands[$i]}'" >> "$work/failures"
    fi
    echo x >> "$work/done.$k"
    n=$((n + 1))
  done
}
start=$(date +%s)
pids=()
for ((k = 0; k < readers; k++)); do
  reader "$k" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done
touch "$work/stop"
wait "$gcpid" || true
gcpid=""
elapsed=$(($(date +%s) - start))

[ "$(git --git-dir="$work/repo.git" rev-parse HEAD)" = "$head" ] || { echo "HEAD moved" >&2; exit 1; }
done_runs=$(cat "$work"/done.* | wc -l)
failed=0
if [ -s "$work/failures" ]; then
  failed=$(wc -l < "$work/failures")
  sort "$work/failures" | sed -E 's/pack-[0-9a-f]{40}/pack-…/g' | uniq -c | sort -rn
fi
rounds=$(wc -l < "$work/rounds" 2> /dev/null || echo 0)
echo "$(real_name "$repo"): $failed of $done_runs runs failed or differed, $rounds gc rounds, ${elapsed} s, $bin"
[ "$failed" -eq 0 ]

#!/usr/bin/env bash
# Per-file overhead of structural analysis: `tovrik analyze structure` over 10,000 small Go files against the
# instant test worker, and the same worker run once per file on the same requests by an `xargs -n1 -P1` loop.
# Both run one worker process at a time; the ratio is tovrik's time per file over the loop's.
#   [runs=N] bench/structure.sh [build-dir] [files] [REPO...]   (a Release build holding tovrik and the test
#   worker; the median of N timed runs after one warm-up, 1 by default; REPO: real repositories, Git directories,
#   checkouts or folders)
# Then each REPO, as tovrik reads it by default (a Git directory or checkout as its Git tree): the requests tovrik
# sends are recorded once by a pass-through wrapper around the worker, then tovrik with the worker itself and the
# same loop over the recorded requests are timed the same way. REAL_ONLY=1 skips the generated files.
set -euo pipefail
build=${1:-build/release}
files=${2:-10000}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
tovrik="$build/tovrik"
worker="$build/src/structure/tovrik_structure_test_worker"
for f in "$tovrik" "$worker"; do
  [ -x "$f" ] || { echo "build $f first (Release configuration)" >&2; exit 1; }
done
worker=$(cd "$(dirname "$worker")" && pwd)/$(basename "$worker")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
shift $(($# < 2 ? $# : 2))

# timed PREFIX FILES REPO LIST: tovrik over REPO with the worker against the loop over the requests LIST names.
timed() {
  local ours peer
  ours=$(median "${runs:-1}" "$tovrik" analyze structure --structural-worker "$worker" --json "$3")
  peer=$(median "${runs:-1}" sh -c "xargs -n1 -P1 '$worker' --request < '$4'")
  printf '%sfiles %d   tovrik %.2f s (%.0f us/file)   xargs -n1 -P1 loop %.2f s (%.0f us/file)   ratio %.2f\n' \
    "$1" "$2" "$ours" "$(echo "$ours * 1000000 / $2" | bc -l)" "$peer" "$(echo "$peer * 1000000 / $2" | bc -l)" \
    "$(echo "$ours / $peer" | bc -l)"
}
real_runs() {
  local repo name n status
  for repo in "$@"; do
    name=$(real_name "$repo")
    rm -rf "$tmp/real"
    mkdir -p "$tmp/real/requests"
    # The wrapper keeps each request tovrik writes to the worker's standard input.
    # shellcheck disable=SC2016 # the wrapper expands them, not this script
    printf '#!/bin/sh\ntee "$(mktemp %s/requests/r.XXXXXXXX)" | exec %s "$@"\n' "$tmp/real" "$worker" \
      > "$tmp/real/worker"
    chmod +x "$tmp/real/worker"
    status=$("$tovrik" analyze structure --structural-worker "$tmp/real/worker" --json "$repo" 2> /dev/null |
      python3 -c 'import json,sys; s=json.load(sys.stdin)["structure"]; print(s["status"], s["analyzed_files"], "analyzed,", s["partial_files"], "partial,", len(s["omissions"]), "omissions")') ||
      { echo "$name: $(runs_ok "$tovrik" analyze structure --structural-worker "$worker" --json "$repo")"; continue; }
    ls "$tmp"/real/requests/r.* > "$tmp/real/list" 2> /dev/null || true
    n=$(wc -l < "$tmp/real/list")
    echo "$name: status $status; $n requests, $(cat "$tmp"/real/requests/r.* 2> /dev/null | wc -c) bytes"
    [ "$n" -gt 0 ] || continue
    timed "  " "$n" "$repo" "$tmp/real/list"
  done
}
if [ "${REAL_ONLY:-0}" = 1 ]; then
  real_runs "$@"
  exit
fi
mkdir -p "$tmp/repo" "$tmp/requests"
python3 - "$tmp" "$files" <<'PY'
import json, os, sys
tmp, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    path = "d%02d/f%05d.go" % (i % 100, i)
    source = "package d\n\nfunc f%d() {}\nfunc g%d(x int) {}\n" % (i, i)
    os.makedirs(os.path.join(tmp, "repo", os.path.dirname(path)), exist_ok=True)
    with open(os.path.join(tmp, "repo", path), "w") as f:
        f.write(source)
    # The request tovrik sends for the file (compact JSON, "<", ">" and "&" escaped; none occur here).
    req = json.dumps({"path": path, "language": "Go", "source": source, "mode": "combined"},
                     separators=(",", ":"), ensure_ascii=False)
    with open(os.path.join(tmp, "requests", "%05d.json" % i), "w") as f:
        f.write(req)
PY
ls "$tmp"/requests/*.json > "$tmp/list"
analyzed=$("$tovrik" analyze structure --structural-worker "$worker" --json "$tmp/repo" |
           python3 -c 'import json,sys; print(json.load(sys.stdin)["structure"]["analyzed_files"])')
[ "$analyzed" = "$files" ] || { echo "tovrik analysed $analyzed of $files files" >&2; exit 1; }

timed "" "$files" "$tmp/repo" "$tmp/list"
real_runs "$@"

#!/usr/bin/env bash
# Language statistics of a whole Git repository (`tovrik --json`, Git mode, default workers) against
# `git archive HEAD > /dev/null` on the same repository: both read every blob of the HEAD tree.
#
#   bench/frontend.sh BUILD_DIR [REPO]
#
# BUILD_DIR is a Release build (BUILD_DIR/tovrik). Without REPO, a repository is made in a scratch folder from
# the real files below /usr/include and /usr/lib/python3* (one commit, then `git gc`, so blobs are packed and
# deltified as in a cloned repository). Each command runs once to warm the cache, then RUNS times (default 7); the
# medians, their ratio and tovrik's peak resident memory (GNU time) are printed.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

build=${1:?usage: bench/frontend.sh BUILD_DIR [REPO]}
repo=${2:-}
bin=$build/tovrik
runs=${RUNS:-7}
[ -x "$bin" ] || { echo "no $bin" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ -z "$repo" ]; then
  repo=$scratch/repo
  mkdir -p "$repo"
  for r in /usr/include /usr/lib/python3*; do
    [ -d "$r" ] || continue
    (cd / && find "${r#/}" -type f -print0 | xargs -0 -r cp --parents -t "$repo" 2>/dev/null) || true
  done
  (
    cd "$repo"
    export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
    git init -q
    git add -A
    git -c gc.auto=0 -c user.name=bench -c user.email=bench@example.com commit -q -m tree
    git gc -q
  )
fi
files=$(git -C "$repo" ls-tree -r HEAD | wc -l)
bytes=$(git -C "$repo" ls-tree -r -l HEAD | awk '$4 != "-" {s += $4} END {print s + 0}')
echo "repository: $repo, HEAD: $files files, $bytes bytes"

"$bin" --json --source git "$repo" > "$scratch/out.json"
echo "languages: $(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))))' "$scratch/out.json")"
t_tovrik=$(median "$runs" "$bin" --json "$repo")
t_git=$(median "$runs" sh -c "git -C '$repo' archive HEAD > /dev/null")
peak_kib=$(/usr/bin/time -f '%M' "$bin" --json "$repo" 2>&1 > /dev/null | tail -1)
git_peak_kib=$(/usr/bin/time -f '%M' git -C "$repo" archive -o /dev/null HEAD 2>&1 | tail -1)
printf 'tovrik --json (Git, default workers): %.3f s median, peak RSS %d KiB\n' "$t_tovrik" "$peak_kib"
printf 'git archive HEAD > /dev/null:         %.3f s median, peak RSS %d KiB\n' "$t_git" "$git_peak_kib"
printf 'ratio git archive / tovrik:           %.2f (above 1: tovrik faster)\n' "$(echo "$t_git / $t_tovrik" | bc -l)"

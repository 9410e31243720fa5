#!/usr/bin/env bash
# Real use of `compare`: for each REPO (a bare Git directory or a checkout), the profiles (metrics with per-file
# rows) of two commits REPO's HEAD~DEPTH and HEAD are compared, and the files and languages the comparison names
# are checked against `git diff --name-status` between the same commits (bench/reportdiff_real.py).
#   bench/reportdiff_real.sh BUILD_DIR REPO...   (DEPTH=20 by default)
set -euo pipefail
build=$1
shift
depth=${DEPTH:-20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for repo in "$@"; do
  name=$(basename "$(dirname "$repo")")
  base=$(git -C "$repo" rev-parse "HEAD~$depth")
  head=$(git -C "$repo" rev-parse HEAD)
  for side in base head; do
    rev=${!side}
    "$build/tovrik" analyze metrics --files --json --source git --on-error continue --rev "$rev" "$repo" \
      > "$work/$name-$side.json"
  done
  "$build/tovrik" compare --json "$work/$name-base.json" "$work/$name-head.json" > "$work/$name-cmp.json"
  git -C "$repo" diff --no-renames --name-status "$base" "$head" > "$work/$name-diff.txt"
  git -C "$repo" diff --no-renames --shortstat "$base" "$head" | sed "s/^/$name git diff:/"
  python3 "$(dirname "$0")/reportdiff_real.py" "$name" "$work/$name-base.json" "$work/$name-head.json" \
    "$work/$name-cmp.json" "$work/$name-diff.txt"
done

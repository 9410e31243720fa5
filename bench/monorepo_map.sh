#!/usr/bin/env bash
# `tovrik map` on a generated npm monorepo (a root package.json with workspaces, and one package.json, index.js and
# Dockerfile per package under packages/; npm_monorepo in bench/lib.sh), committed as a Git repository, at 500,
# 1,000, 2,000 and 4,000 packages:
#   bench/monorepo_map.sh [BUILD_DIR|BINARY]   (a Release build dir or a tovrik binary, default build/release)
# Each row: the median wall and CPU time of RUNS whole-process runs (default 5, after one warm-up) with WORKERS
# workers (default 8), and the ratio of the wall time to the row before. Fails unless each doubling costs at most
# 2.1 times the time before it and 4,000 packages take at most 1.2 s. With BEFORE=BINARY, the map that binary
# writes at each size must also equal this build's byte for byte (a change meant to keep output as it was), and
# its times are measured right after this build's, on the same row, for a side-by-side figure.
set -euo pipefail
build=${1:-build/release}
runs=${RUNS:-5}
workers=${WORKERS:-8}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
work=$(mktemp -d)
isolated_git "$work"
trap 'rm -rf "$work"' EXIT
if [ -f "$build" ] && [ -x "$build" ]; then
  bin=$(realpath "$build")
else
  bin=$(cd "$build" && pwd)/tovrik
fi

status=0
previous=""
for n in 500 1000 2000 4000; do
  repo="$work/mono-$n"
  npm_monorepo "$repo" "$n"
  if [ -n "${BEFORE:-}" ]; then
    "$BEFORE" map --workers "$workers" "$repo" > "$work/before.json"
    "$bin" map --workers "$workers" "$repo" > "$work/after.json"
    if ! cmp -s "$work/before.json" "$work/after.json"; then
      echo "$n packages: the map differs from that of $BEFORE"
      status=1
    fi
  fi
  read -r wall cpu < <(stats "$runs" "$bin" map --workers "$workers" "$repo")
  line=$(printf '%5d packages  wall %6.3f s  cpu %6.3f s' "$n" "$wall" "$cpu")
  if [ -n "$previous" ]; then
    r=$(ratio "$wall" "$previous")
    line="$line  x$r"
    if [ "$(echo "$r > 2.1" | bc -l)" = 1 ]; then status=1; fi
  fi
  if [ -n "${BEFORE:-}" ]; then
    read -r bwall bcpu < <(stats "$runs" "$BEFORE" map --workers "$workers" "$repo")
    line="$line  (before: wall $(printf '%6.3f' "$bwall") s  cpu $(printf '%6.3f' "$bcpu") s)"
  fi
  echo "$line"
  previous=$wall
done
if [ "$(echo "$previous > 1.2" | bc -l)" = 1 ]; then
  echo "4,000 packages took more than 1.2 s"
  status=1
fi
exit $status

#!/usr/bin/env bash
# What the assessment section costs a whole scan: `tovrik analyze all --assessment --json` against
# `tovrik analyze all --json` on the same repositories (Git tree of a bare mirror or a folder's own source),
# median wall time of RUNS runs (default 5) after one warm-up, and peak resident memory (GNU time).
#   bench/assessment.sh [BUILD_DIR] REPO...   (a Release build dir, default build/release)
# Then each repository's section is re-checked by bench/assessment_check.py.
set -euo pipefail
build=${1:-build/release}
runs=${RUNS:-5}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
bin=$(cd "$build" && pwd)/tovrik
shift $(($# < 1 ? $# : 1))

for repo in "$@"; do
  name=$(real_name "$repo")
  runs_ok "$bin" analyze all --json "$repo" || continue
  runs_ok "$bin" analyze all --assessment --json "$repo" || continue
  read -r base_wall base_cpu < <(stats "$runs" "$bin" analyze all --json "$repo")
  read -r with_wall with_cpu < <(stats "$runs" "$bin" analyze all --assessment --json "$repo")
  base_rss=$(peak_kib "$bin" analyze all --json "$repo")
  with_rss=$(peak_kib "$bin" analyze all --assessment --json "$repo")
  printf '%-40s all: %7.3f s wall %7.3f s cpu %8d KiB | all --assessment: %7.3f s wall %7.3f s cpu %8d KiB | ratio %s\n' \
    "$name" "$base_wall" "$base_cpu" "$base_rss" "$with_wall" "$with_cpu" "$with_rss" "$(ratio "$with_wall" "$base_wall")"
done
python3 "$here/assessment_check.py" "$bin" "$@"

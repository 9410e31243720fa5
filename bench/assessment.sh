#!/usr/bin/env bash
# What the assessment section costs a whole scan: `tovrik analyze all --assessment --json` against
# `tovrik analyze all --json` on the same repositories (Git tree of a bare mirror or a folder's own source),
# median wall time of RUNS runs (default 5) after one warm-up, and peak resident memory (GNU time). The
# assessment selects the discovery, declarations and lockfiles sections it reads; a third row runs `all` with
# those three alone, so that the assessment's own share is the difference of the last two rows.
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
  read -r inputs_wall inputs_cpu < <(stats "$runs" "$bin" analyze all --discovery --declarations --lockfiles --json "$repo")
  base_rss=$(peak_kib "$bin" analyze all --json "$repo")
  with_rss=$(peak_kib "$bin" analyze all --assessment --json "$repo")
  inputs_rss=$(peak_kib "$bin" analyze all --discovery --declarations --lockfiles --json "$repo")
  printf '%s\n' "$name"
  printf '  %-52s %7.3f s wall %7.3f s cpu %8d KiB\n' "all" "$base_wall" "$base_cpu" "$base_rss" \
    "all --discovery --declarations --lockfiles" "$inputs_wall" "$inputs_cpu" "$inputs_rss" \
    "all --assessment" "$with_wall" "$with_cpu" "$with_rss"
  printf '  ratio all --assessment / all: %s; / all with its inputs: %s\n' "$(ratio "$with_wall" "$base_wall")" \
    "$(ratio "$with_wall" "$inputs_wall")"
done
python3 "$here/assessment_check.py" "$bin" "$@"

#!/usr/bin/env bash
# The Dockerfile reader against the npm parser dockerfile-ast on whole collections of real Dockerfiles.
#   tests/dockerfile_oracle/compare.sh TEST_BUILD_DIR COLLECTION...
# A COLLECTION is a directory or a bare Git mirror (its HEAD's Dockerfiles are copied out with ls-tree and
# cat-file, so a mirror whose large blobs are absent still serves). Prints first the summary of the generated
# collection the test always checks, then, per collection, the number of
# Dockerfiles, the agreement per instruction kind and each difference counted under the reader's rule that makes
# it; exits non-zero when a difference is left unexplained. With a Release build at RELEASE_BUILD_DIR, it also runs
# bench_dockerfile over all the collections (files/s).
set -euo pipefail
build=${1:?usage: tests/dockerfile_oracle/compare.sh TEST_BUILD_DIR COLLECTION...}
shift
[ $# -gt 0 ] || { echo "usage: tests/dockerfile_oracle/compare.sh TEST_BUILD_DIR COLLECTION..." >&2; exit 2; }
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

dirs=()
for c in "$@"; do
  if [ -f "$c/HEAD" ] && [ -d "$c/objects" ]; then
    name=$(basename "$(dirname "$c")")
    [ "$name" = . ] || [ -z "$name" ] && name=$(basename "$c")
    out="$work/$name"
    mkdir -p "$out"
    git --git-dir="$c" ls-tree -r HEAD | while IFS=$'\t' read -r meta path; do
      base=$(basename "$path" | tr '[:upper:]' '[:lower:]')
      case "$base" in dockerfile | dockerfile.*) ;; *) continue ;; esac
      [ "$(echo "$meta" | cut -d' ' -f2)" = blob ] || continue
      mkdir -p "$out/$(dirname "$path")"
      git --git-dir="$c" cat-file blob "$(echo "$meta" | cut -d' ' -f3)" > "$out/$path" || rm -f "$out/$path"
    done
    dirs+=("$out")
  else
    dirs+=("$(cd "$c" && pwd)")
  fi
done

list=$(IFS=:; echo "${dirs[*]}")
"$here/scripts/deps.sh" --npm >&2
TOVRIK_SOURCE_DIR="$here" TOVRIK_DOCKERFILE_COLLECTIONS="$list" \
  "$build/src/deployables/tovrik_deployables_test" --gtest_filter=DockerfileOracle.Collections --gtest_brief=1 |
  grep -v '^Running main\|^\[' || true
status=${PIPESTATUS[0]}
if [ -n "${RELEASE_BUILD_DIR:-}" ]; then
  args=()
  for d in "${dirs[@]}"; do args+=(--corpus "$d"); done
  "$RELEASE_BUILD_DIR/bench/bench_dockerfile" "${args[@]}" --benchmark_filter=BM_Corpus
fi
exit "$status"

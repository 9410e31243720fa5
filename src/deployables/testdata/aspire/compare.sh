#!/usr/bin/env bash
# The app host lexer and reader against the C# tree-sitter grammar over every .cs file of real repositories: runs
# the AspireOracle test of the deployables tests with TOVRIK_ASPIRE_ORACLE_TREE set to each repository's files and
# prints its agreement figures and any disagreement.
#   src/deployables/testdata/aspire/compare.sh BUILD_DIR REPO...   (a bare Git directory or a working tree each)
set -euo pipefail
build=$(cd "$1" && pwd)
shift
test_binary=$build/src/deployables/tovrik_deployables_test
TOVRIK_SOURCE_DIR=$(cd "$(dirname "$0")/../../../.." && pwd)
export TOVRIK_SOURCE_DIR
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
for repo in "$@"; do
  tree=$repo
  if [ -f "$repo/HEAD" ] && [ -d "$repo/objects" ]; then
    tree=$tmp/$(basename "$(dirname "$repo")")-$(basename "$repo")
    mkdir -p "$tree"
    git --git-dir="$repo" archive HEAD | tar -x -C "$tree"
  fi
  echo "== $repo"
  if ! TOVRIK_ASPIRE_ORACLE_TREE=$(cd "$tree" && pwd) "$test_binary" --gtest_filter=AspireOracle.TreeSitterAgrees \
    >"$tmp/out.txt" 2>&1; then
    status=1
  fi
  grep -E '^(files|literals|refused|disagreement)' "$tmp/out.txt" || cat "$tmp/out.txt"
done
exit $status

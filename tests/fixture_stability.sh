#!/usr/bin/env bash
# The tests that read packs, indexes and objects git made, run over fixtures git makes anew each round with its
# own threaded delta search, so that every round sees packs of another layout:
#   tests/fixture_stability.sh [ROUNDS [BUILD]]      (default: 50 rounds, build/test of this checkout)
# The fixtures' git normally packs on one thread (testsupport/git_env.h), so that a pack comes out the same every
# time; each round here sets TOVRIK_FIXTURE_PACK_THREADS=0 (git's default: a thread per processor) and a private,
# empty TMPDIR, so that the fixture cache (CachedFixtureDir) and every temporary repository are built anew, then
# runs the test programs that use git fixtures (gitvault, scanner, treehash, maprun) through ctest, at most
# JOBS (default 4) at once. Prints each round's outcome, the sizes of the history fixture's packs (which show
# the layouts differ) and the pass count; a failing round's ctest log and fixtures are kept in the scratch folder.
# Needs the programs built: cmake --build BUILD --target tovrik_gitvault_test tovrik_scanner_test
#   tovrik_treehash_test tovrik_maprun_test
set -uo pipefail
rounds=${1:-50}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build=${2:-$here/build/test}
jobs=${JOBS:-4}
programs='^tovrik_(gitvault|scanner|treehash|maprun)_test\.'
work=$(mktemp -d "${TMPDIR:-/tmp}/fixture_stability.XXXXXX")
echo "scratch folder $work, build $build, $(git --version), $rounds rounds, pack.threads=0"
echo "tests: $(ctest --test-dir "$build" -N -R "$programs" | tail -1 | sed 's/^ *//')"
passed=0
for round in $(seq 1 "$rounds"); do
  dir="$work/round-$round"
  mkdir -p "$dir/tmp"
  start=$SECONDS
  TMPDIR="$dir/tmp" TOVRIK_FIXTURE_PACK_THREADS=0 ctest --test-dir "$build" -j "$jobs" -R "$programs" \
    --output-on-failure >"$dir/ctest.log" 2>&1
  status=$?
  sizes=$(cd "$dir/tmp" && stat -c %s tovrik-fixtures-*/history-*/packs/{ofs,ref,deep}.pack 2>/dev/null | paste -sd/)
  summary=$(grep -m1 'tests passed' "$dir/ctest.log")
  if [[ $status == 0 ]]; then
    passed=$((passed + 1))
    echo "round $round: pass ($summary; packs ofs/ref/deep ${sizes:-?} bytes; $((SECONDS - start)) s)"
    rm -rf "$dir"
  else
    echo "round $round: FAIL ($summary; packs ofs/ref/deep ${sizes:-?} bytes); kept in $dir"
    grep -E '^[0-9/ ]+Test +#.*(Failed|Timeout|Exception)|Failure$|^.*Expected|actual' "$dir/ctest.log" | head -10
  fi
done
echo "passed $passed of $rounds rounds"
[[ $passed == "$rounds" ]]

#!/usr/bin/env bash
# Runs the end-to-end tests of the README's tour, the map command and cancellation against the release binary
# (build/release/tovrik, the one ./run.sh builds and users run: tcmalloc, the large-page heap, -O2), so that CI
# checks the program users run as well as the sanitized one. Arguments go to ctest. Run by .ci/run after
# ./test.sh; it installs nothing itself (scripts/deps.sh does).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$here/build/release"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
jobs="$(nproc)"
cmake --build "$build" -j "$jobs" --target tovrik tovrik_structure_test_worker tovrik_mapreports
cd "$build"
ctest --output-on-failure -j "$jobs" -R '^e2e_(readme_test|map_|scan_cancel_test)' "$@"

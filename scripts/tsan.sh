#!/usr/bin/env bash
# Builds the thread sanitizer's configuration (build/tsan) and runs its tests: the test programs of what runs on
# several threads and the end-to-end runs of the scan and the map on 16 workers (the set is listed in
# cmake/component.cmake and tests/e2e/CMakeLists.txt). A data race fails the test that ran into it. Arguments go
# to ctest. Run by .ci/run after ./test.sh; it installs nothing itself (scripts/deps.sh does).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$here/build/tsan"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=TSan
fi
jobs="$(nproc)"
cmake --build "$build" -j "$jobs" --target tovrik_tsan
# The first report ends the process, so that no test passes on output a race left behind; suppressions are for
# third-party code only, each with its reason (tests/tsan.supp).
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$here/tests/tsan.supp${TSAN_OPTIONS:+ $TSAN_OPTIONS}"
cd "$build"
ctest --output-on-failure -j "$jobs" "$@"

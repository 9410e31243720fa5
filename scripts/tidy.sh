#!/usr/bin/env bash
# Runs clang-tidy-14 (the checks of .clang-tidy) over the production sources: every .cpp under src/ that is not a
# test. It reads the compile commands of the test build, which it configures with CMAKE_EXPORT_COMPILE_COMMANDS
# (the build's flags stay as they are). Prints each finding, then the figures: files, findings, wall time.
# Exit status 1 when there is a finding. Usage: scripts/tidy.sh [-j N] [file...]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs=3
if [ "${1:-}" = "-j" ]; then
  jobs="$2"
  shift 2
fi
build=build/test
tidy=clang-tidy-14
command -v "$tidy" >/dev/null || { echo "tidy: $tidy is not installed" >&2; exit 2; }
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Test -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
if [ "$#" -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files 'src/*.cpp' | grep -vE '_test\.cpp$' | sort)
fi
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
start=$(date +%s)
# GCC's flags in the compile commands that clang does not know are not the checks' business.
printf '%s\n' "${files[@]}" |
  xargs -P "$jobs" -n 4 "$tidy" -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option \
    --extra-arg=-Wno-unused-command-line-argument 2>/dev/null >>"$out" || true
elapsed=$(( $(date +%s) - start ))
# One finding per "file:line:col: warning|error: ... [check]" line, each reported once (headers repeat).
findings="$(grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error): .*\[[a-z0-9.,-]+\]$' "$out" | sort -u || true)"
count=0
[ -n "$findings" ] && count=$(printf '%s\n' "$findings" | wc -l)
[ -n "$findings" ] && printf '%s\n' "$findings"
echo "tidy: ${#files[@]} files, $count findings, ${elapsed}s"
[ "$count" -eq 0 ]

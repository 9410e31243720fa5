#!/usr/bin/env bash
# Instructions a process start costs, counted by valgrind's callgrind (exact and repeatable, unlike wall time):
# `tovrik --version` and `tovrik --json` on an empty directory, against `git --version`; then the dynamic
# linker's own count of the relocations it made for --version (LD_DEBUG=statistics: symbol relocations, those
# served from its cache, relative relocations) and the shared libraries the program loads.
#   bench/startup.sh [TOVRIK_BINARY...]      (default build/release/tovrik; give two to compare before and after)
# Goals: --version at most 6 million instructions, --json on an empty directory at most 15 million. The same
# instructions are counted whatever the machine's load; dynamic linking and relocation are included, as they are
# part of every start.
set -euo pipefail
command -v valgrind > /dev/null || { echo "valgrind is needed (apt-get install valgrind)" >&2; exit 1; }
[ $# -gt 0 ] || set -- build/release/tovrik
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/empty"

# instructions COMMAND...: the instructions callgrind counts for one run of COMMAND (output discarded).
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/out" "$@" 2> "$work/log" > /dev/null || {
    cat "$work/log" >&2
    exit 1
  }
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/log"
}
millions() { awk -v n="$1" 'BEGIN { printf "%6.1f million", n / 1e6 }'; }

git_version=$(instructions git --version)
printf '%-64s %s\n' "git --version" "$(millions "$git_version")"
for bin in "$@"; do
  bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
  version=$(instructions "$bin" --version)
  json=$(cd "$work" && instructions "$bin" --json empty)
  printf '%-64s %s  (%.1fx git --version; goal 6 million)\n' "$bin --version" "$(millions "$version")" \
    "$(echo "$version / $git_version" | bc -l)"
  printf '%-64s %s  (%.1fx git --version; goal 15 million)\n' "$bin --json EMPTY_DIRECTORY" "$(millions "$json")" \
    "$(echo "$json / $git_version" | bc -l)"
  LD_DEBUG=statistics "$bin" --version 2>&1 > /dev/null | awk -v bin="$bin" '
    /final number of relocations from cache:/ { cache = $NF; next }
    /final number of relocations:/ { symbols = $NF; next }
    /number of relative relocations:/ { relative = $NF }
    END { printf "%-64s %s symbol relocations (%s from cache), %s relative\n", bin " relocations", symbols, cache, relative }'
  printf '%-64s %s\n' "$bin shared libraries" \
    "$(ldd "$bin" | awk '$1 !~ /^linux-vdso/ && $1 !~ /ld-linux/ { print $1 }' | sort | tr '\n' ' ')"
done

#!/usr/bin/env bash
# Speed of a whole directory scan (language statistics) against cloc and cat over the same files.
#
#   bench/scanner.sh BUILD_DIR [ROOT...]
#
# BUILD_DIR is a Release build (bench_scanner in BUILD_DIR/bench). The regular files below the ROOTs (default:
# /usr/include /usr/lib/python3.11) are copied into one scratch tree. Each command runs once to warm the cache,
# then RUNS times (default 5; cloc 3); the median wall time is printed with its ratio to the scan. cloc is a peer
# here (apt-get install cloc), not a dependency; cat of every file is the I/O floor.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

build=${1:?usage: bench/scanner.sh BUILD_DIR [ROOT...]}
shift
roots=("$@")
[ ${#roots[@]} -gt 0 ] || roots=(/usr/include /usr/lib/python3.11)
bin=$build/bench/bench_scanner
runs=${RUNS:-5}
peer_runs=${PEER_RUNS:-3}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/tree
mkdir -p "$tree"
for r in "${roots[@]}"; do
  (cd / && find "${r#/}" -type f -size -1024k -print0 | xargs -0 -r cp --parents -t "$tree" 2>/dev/null) || true
done
files=$(find "$tree" -type f | wc -l)
bytes=$(find "$tree" -type f -print0 | xargs -0 cat | wc -c)
echo "tree: $files files, $bytes bytes (from ${roots[*]})"

workers=$(nproc)
[ "$workers" -gt 16 ] && workers=16
"$bin" scan "$tree" "$workers"
scan=$(median "$runs" "$bin" scan "$tree" "$workers")
scan1=$(median "$runs" "$bin" scan "$tree" 1)
cat_t=$(median "$runs" sh -c "find '$tree' -type f -print0 | xargs -0 cat > /dev/null")
printf 'tovrik scan, %d workers: %.3f s\n' "$workers" "$scan"
printf 'tovrik scan, 1 worker:   %.3f s (%.2fx the parallel scan)\n' "$scan1" "$(echo "$scan1 / $scan" | bc -l)"
printf 'cat of every file:       %.3f s (%.2fx the parallel scan)\n' "$cat_t" "$(echo "$cat_t / $scan" | bc -l)"
if command -v cloc > /dev/null; then
  cloc_t=$(median "$peer_runs" cloc --quiet "$tree")
  printf 'cloc:                    %.3f s (%.2fx the parallel scan)\n' "$cloc_t" "$(echo "$cloc_t / $scan" | bc -l)"
else
  echo "cloc: not installed"
fi

#!/usr/bin/env bash
# Speed of a whole directory scan (language statistics) against cloc and cat over the same files.
#
#   bench/scanner.sh BUILD_DIR [ROOT...]
#
# BUILD_DIR is a Release build (bench_scanner in BUILD_DIR/bench). The regular files below the ROOTs (default:
# /usr/include /usr/lib/python3.11) are copied into one scratch tree. Each command runs once to warm the cache,
# then RUNS times (default 5; cloc 3); the median wall time is printed with its ratio to the scan. cloc is a peer
# here (apt-get install cloc), not a dependency; cat of every file is the I/O floor.
#
#   bench/scanner.sh --scaling BUILD_DIR REPO...
#
# Directory mode on real repositories: for each REPO (a bare Git directory or a folder), its HEAD tree is
# scanned with --workers 1, 2, 4 and 8, by the default command and by `analyze all` with every section that needs
# no input of its own; each row is wall, user and system seconds and peak KiB of one run (GNU time, after a
# warm-up). Then the getdents64 calls of a scan against those of `find` on the same tree (strace -f -c): a walk
# that lists each directory once makes as many.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

if [ "${1:-}" = --scaling ]; then
  build=${2:?usage: bench/scanner.sh --scaling BUILD_DIR REPO...}
  shift 2
  [ $# -gt 0 ] || { echo "usage: bench/scanner.sh --scaling BUILD_DIR REPO..." >&2; exit 2; }
  tovrik=$(realpath "$build/tovrik")
  need_peer strace
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  # Every section that needs no input file (assessment is not part of this build).
  sections=(--availability --declarations --discovery --environments --formats --graph --lockfiles --metrics
    --projects --registries)
  for repo in "$@"; do
    name=$(real_name "$repo")
    tree=$(head_tree "$repo" "$scratch/$name")
    echo "$name: $(tree_size "$tree"), $(find "$tree" -type d | wc -l) directories"
    printf '%-14s %8s %8s %8s %8s %10s\n' "command" "workers" "wall s" "user s" "sys s" "peak KiB"
    for what in default all; do
      cmd=("$tovrik" --json --source directory)
      [ "$what" = all ] && cmd=("$tovrik" analyze all "${sections[@]}" --json --source directory)
      "${cmd[@]}" "$tree" > /dev/null 2>&1 || true
      for w in 1 2 4 8; do
        /usr/bin/time -f '%e %U %S %M' -o "$scratch/time" "${cmd[@]}" --workers "$w" "$tree" > /dev/null 2> "$scratch/err" ||
          { echo "  $what --workers $w failed: $(tail -1 "$scratch/err")"; continue; }
        read -r wall user sys peak < <(tail -1 "$scratch/time")
        printf '%-14s %8s %8s %8s %8s %10s\n' "$what" "$w" "$wall" "$user" "$sys" "$peak"
      done
    done
    echo "getdents64: tovrik $(getdents_calls "$tovrik" --json --source directory "$tree"), find $(getdents_calls find "$tree")"
  done
  exit 0
fi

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

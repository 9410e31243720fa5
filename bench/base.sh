#!/usr/bin/env bash
# Hashing throughput of base::Sha1Sum / Sha256Sum against sha1sum and sha256sum on the same 256 MiB input.
#   bench/base.sh [build-dir]     (a Release build holding bench/bench_base)
set -euo pipefail
build=${1:-build/release}
bench="$build/bench/bench_base"
[ -x "$bench" ] || { echo "build $bench first (Release configuration)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
head -c $((256 << 20)) /dev/urandom > "$tmp/data"
cat "$tmp/data" > /dev/null  # warm the page cache

peer_rate() {  # MiB/s of a command hashing the file
  local start end
  start=$(date +%s.%N)
  "$1" "$tmp/data" > /dev/null
  end=$(date +%s.%N)
  echo "256 / ($end - $start)" | bc -l
}

ours_rate() {  # MiB/s reported by the benchmark for 1 MiB buffers
  "$bench" --benchmark_filter="^$1/1048576\$" --benchmark_format=csv 2>/dev/null |
    awk -F, 'NR > 1 { print $6 / 1048576 }'
}

for alg in sha1 sha256; do
  case $alg in sha1) name=BM_Sha1 ;; sha256) name=BM_Sha256 ;; esac
  peer=$(peer_rate "${alg}sum")
  ours=$(ours_rate "$name")
  printf '%-7s ours %8.1f MiB/s   %ssum %8.1f MiB/s   ratio %.2f\n' "$alg" "$ours" "$alg" "$peer" \
    "$(echo "$ours / $peer" | bc -l)"
done

#!/usr/bin/env bash
# Wall time of a process start with the language tables built.
#   bench/vexalang_startup.sh [BUILD_DIR]    (a Release build; default build/release)
# Prints the mean wall time of `tovrik --version` and of the knowledge-base probe over 50 runs each.
set -euo pipefail
build=${1:-build/release}
runs=50
mean_ms() {
  python3 - "$runs" "$@" <<'PY'
import subprocess, sys, time
runs = int(sys.argv[1]); cmd = sys.argv[2:]
subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)  # warm the page cache
t = time.perf_counter()
for _ in range(runs):
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(f"{(time.perf_counter() - t) / runs * 1000:.2f} ms")
PY
}
echo "tovrik --version:                       $(mean_ms "$build/tovrik" --version)"
echo "probe (Initialize only, no benchmarks): $(mean_ms "$build/bench_vexalang_startup" --benchmark_filter=NONE)"
echo "/bin/true (process start floor):        $(mean_ms /bin/true)"
"$build/bench_vexalang_startup" --benchmark_filter=NONE | head -2

#!/usr/bin/env bash
# Wall time of a process start with the language tables built.
#   bench/vexalang_startup.sh [BUILD_DIR]    (a Release build; default build/release)
# Prints the mean wall time of `tovrik --version`, of a process that only builds the language tables and of
# /bin/true, over 50 runs each, then one in-process timing of the start-up step.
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
echo "process that only builds the tables:    $(mean_ms "$build/bench/bench_vexalang_startup" --startup-only)"
echo "/bin/true (process start floor):        $(mean_ms /bin/true)"
"$build/bench/bench_vexalang_startup" --benchmark_filter=NONE | head -2

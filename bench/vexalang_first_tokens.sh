#!/usr/bin/env bash
# Medians over fresh processes of the tokenizer's first use.
#   bench/vexalang_first_tokens.sh [BUILD_DIR]    (a Release build; default build/release)
set -euo pipefail
build=${1:-build/release}
runs=21
probe="$build/bench/bench_vexalang_first_tokens"
python3 - "$runs" "$probe" <<'PY'
import statistics, subprocess, sys
runs, probe = int(sys.argv[1]), sys.argv[2]
results = {"lazy": [], "eager": []}
for _ in range(runs):  # interleaved
    for mode, args in (("lazy", []), ("eager", ["--eager"])):
        out = subprocess.run([probe, *args], check=True, capture_output=True, text=True).stdout.split()
        results[mode].append([float(x) for x in out])
def med(mode, i): return statistics.median(r[i] for r in results[mode])
print(f"compiled on first match: first tokenization {med('lazy', 1):8.0f} us, second {med('lazy', 2):6.0f} us")
print(f"compiled up front:       compile all {med('eager', 0):8.0f} us, then first {med('eager', 1):6.0f} us")
PY

#!/usr/bin/env bash
# YAML stream decoding: bench_yaml_decode against PyYAML's libyaml C loader (yaml.load_all with CSafeLoader) on
# the same 16 MiB of multi-document manifests.
#   bench/yaml.sh [BUILD_DIR]   (a Release build dir; default build/release)
set -euo pipefail
build=${1:-build/release}
doc=$(mktemp)
trap 'rm -f "$doc"' EXIT
"$build/bench/bench_yaml_decode" --write-doc="$doc"
"$build/bench/bench_yaml_decode" --benchmark_format=console 2>/dev/null | grep -E 'DecodeStream|LibyamlEventsOnly'
/usr/bin/python3 - "$doc" <<'PY'
import sys, time, yaml
data = open(sys.argv[1], 'rb').read()
best = None
for _ in range(3):
    t = time.perf_counter()
    n = sum(1 for _ in yaml.load_all(data, Loader=yaml.CSafeLoader))
    dt = time.perf_counter() - t
    best = dt if best is None or dt < best else best
print(f"PyYAML {yaml.__version__} CSafeLoader: {n} documents, {len(data)/2**20:.1f} MiB in {best*1000:.0f} ms = "
      f"{len(data)/best/2**20:.1f} MiB/s (best of 3)")
PY

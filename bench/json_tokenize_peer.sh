#!/usr/bin/env bash
# Peer figure for bench_json_tokenize: python3's json.loads on the same generated document.
#   bench/json_tokenize_peer.sh [BUILD_DIR]   (a Release build dir; default build/release)
set -euo pipefail
build=${1:-build/release}
doc=$(mktemp)
trap 'rm -f "$doc"' EXIT
"$build/bench/bench_json_tokenize" --write-doc="$doc"
python3 - "$doc" <<'PY'
import json, sys, time
data = open(sys.argv[1], 'rb').read()
text = data.decode('utf-8')
best = None
for _ in range(5):
    t = time.perf_counter()
    json.loads(text)
    dt = time.perf_counter() - t
    best = dt if best is None or dt < best else best
print(f"python3 json.loads: {len(data)/1e6:.1f} MB in {best*1000:.0f} ms = {len(data)/best/1e6:.0f} MB/s (best of 5)")
PY

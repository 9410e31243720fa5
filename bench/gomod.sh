#!/usr/bin/env bash
# The go.work parser on a workspace of 500 modules (and 50 replacements): in-process parse time (Google
# Benchmark), then whole-process time of bench_gomod --dump-work against `go work edit -json` on the same file
# (the go command's own parse and print of it).
#   bench/gomod.sh [BUILD_DIR]   (a Release build dir; default build/release)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
build=${1:-build/release}
command -v go >/dev/null || { echo "needs the go command (apt-get install golang-go)" >&2; exit 2; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export GOTOOLCHAIN=local GOPROXY=off GOFLAGS= GOWORK= HOME="$dir" GOPATH="$dir/gopath" GOCACHE="$dir/cache"
"$build/bench/bench_gomod" --write-work="$dir/go.work"
"$build/bench/bench_gomod" --benchmark_format=console 2>/dev/null | grep -E '^BM_'
# Both must read the file the same way before their times mean anything.
python3 - "$dir" "$build/bench/bench_gomod" <<'PY'
import json, subprocess, sys
d, ours = sys.argv[1], sys.argv[2]
g = json.loads(subprocess.run(["go", "work", "edit", "-json", d + "/go.work"], check=True, capture_output=True).stdout)
o = json.loads(subprocess.run([ours, "--dump-work=" + d + "/go.work"], check=True, capture_output=True).stdout)
assert [u["DiskPath"] for u in g["Use"]] == [u["DiskPath"] for u in o["Use"]], "use lists differ"
assert g["Replace"] == o["Replace"], "replace lists differ"
print(f"same structure: {len(o['Use'])} use entries, {len(o['Replace'])} replacements")
PY
ours=$(median 21 "$build/bench/bench_gomod" --dump-work="$dir/go.work")
peer=$(median 21 go work edit -json "$dir/go.work")
base=$(median 21 /bin/true)
ms() { printf '%.1f' "$(echo "$1 * 1000" | bc -l)"; }
echo "whole process, median of 21: bench_gomod --dump-work $(ms "$ours") ms, go work edit -json $(ms "$peer") ms," \
  "/bin/true $(ms "$base") ms; less the start of a process: $(ms "$(echo "$ours - $base" | bc -l)") ms against $(ms "$(echo "$peer - $base" | bc -l)") ms"

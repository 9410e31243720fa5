#!/usr/bin/env bash
# Syft import figures, wall time and peak resident memory (GNU time; the median run of RUNS, default 3):
# 1. bench_packages (the import at its largest limits, then the association and the section's JSON) over a
#    generated 128 MiB native Syft document with 100,000 artifacts and 250,000 package locations, against
#    python3's json.load and `jq .` (when installed) reading the same file;
# 2. `analyze packages` end to end (default limits: 20,000 artifacts, 100,000 locations) over a 128 MiB document
#    within those limits, against the same two peers.
#   bench/packages.sh [BUILD_DIR]   (a Release build dir; default build/release)
# The documents are generated in a temporary directory at bench time and removed afterwards.
set -euo pipefail
build=${1:-build/release}
runs=${RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/checkout/app"
printf '<Project Sdk="Microsoft.NET.Sdk"><PropertyGroup><TargetFramework>net8.0</TargetFramework></PropertyGroup></Project>\n' \
  > "$work/checkout/app/app.csproj"

# generate FILE ARTIFACTS LOCATIONS: a document just under 128 MiB; each artifact carries the required members, its
# share of the locations and a padding metadata string (so the walk stays within its 2,000,000 values).
generate() {
  python3 - "$@" <<'PY'
import sys
path, artifacts, locations = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
target = 134217728 - 4096
head = ('{"schema":{"version":"16.1.10","url":"https://example.invalid/schema-16.1.10.json"},'
        '"source":{"id":"bench-source","name":"checkout","version":"","type":"directory","metadata":{"path":"/checkout"}},'
        '"distro":null,"descriptor":{"name":"syft","version":"1.18.1","configuration":{"catalogers":{"used":["bench"]}}},'
        '"artifactRelationships":[],"artifacts":[')
tail = ']}'
per, extra = divmod(locations, artifacts)
def artifact(i, pad):
    n = per + (1 if i < extra else 0)
    locs = ",".join('{"path":"/checkout/app/lib/p%06d/f%d.dll","accessPath":"/checkout/app/lib/p%06d/f%d.dll"}'
                    % (i, k, i, k) for k in range(n))
    return ('{"id":"pkg-%06d","name":"package-%06d","version":"1.%d.0","type":"dotnet","foundBy":"dotnet-deps-cataloger",'
            '"locations":[%s],"licenses":[],"language":"dotnet","cpes":[],"purl":"pkg:nuget/package-%06d@1.%d.0",'
            '"metadata":"%s"}' % (i, i, i % 100, locs, i, i % 100, pad))
base = len(head) + len(tail) + sum(len(artifact(i, "")) + 1 for i in range(artifacts)) - 1
pad_each = (target - base) // artifacts
with open(path, "w") as f:
    f.write(head)
    for i in range(artifacts):
        if i:
            f.write(",")
        f.write(artifact(i, "x" * pad_each))
    f.write(tail)
PY
}

# measure NAME COMMAND...: median wall seconds and that run's peak resident set.
measure() {
  local name=$1
  shift
  "$@" > /dev/null 2>&1
  local rows=()
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" > /dev/null 2>&1
    rows+=("$(cat "$work/time")")
  done
  printf '%s\n' "${rows[@]}" | sort -g | awk -v name="$name" '{a[NR]=$0} END {split(a[int((NR+1)/2)], f, " ");
    printf "  %-34s %8.2f s %8.0f MiB\n", name, f[1], f[2] / 1024}'
}

peers() {
  measure "python3 json.load" python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$1"
  if command -v jq > /dev/null; then
    measure "jq ." jq . "$1"
  else
    echo "  jq .: not installed"
  fi
}

generate "$work/max.json" 100000 250000
echo "1. $(stat -c %s "$work/max.json") bytes, 100000 artifacts, 250000 locations"
measure "bench_packages (import+associate)" "$build/bench/bench_packages" "$work/max.json"
peers "$work/max.json"
rm -f "$work/max.json"

generate "$work/cli.json" 20000 100000
echo "2. $(stat -c %s "$work/cli.json") bytes, 20000 artifacts, 100000 locations"
measure "tovrik analyze packages --json" "$build/tovrik" analyze packages --json --source directory \
  --syft-report "$work/cli.json" --syft-report-max-bytes 134217728 --syft-root /checkout "$work/checkout"
peers "$work/cli.json"

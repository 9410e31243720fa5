#!/usr/bin/env bash
# The YAML descriptor frame against a lower bound: the deployables collector's Finish over 4,096 generated YAML
# candidates (16 MiB: Compose files, GitHub Actions workflows, GitLab CI pipelines, Kubernetes manifests), which
# decodes every document and reads it, against PyYAML's libyaml C loader on the same files, each read into memory
# first: its parse alone (yaml.parse with CSafeLoader: libyaml's events, nothing built, the lower bound) and its
# full load (yaml.load_all with CSafeLoader). Fastest of ROUNDS (default 5) on every side.
#   bench/yamlframe.sh [BUILD_DIR]   (a Release build dir, default build/release)
set -euo pipefail
build=${1:-build/release}
rounds=${ROUNDS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_yamlframe" --write-corpus "$work/corpus"
ours=$("$build/bench/bench_yamlframe" --finish "$rounds")
peer() {
  /usr/bin/python3 - "$rounds" "$work/corpus" "$1" <<'PY'
import os, sys, time, yaml
rounds, root, mode = int(sys.argv[1]), sys.argv[2], sys.argv[3]
paths = sorted(os.path.join(d, f) for d, _, fs in os.walk(root) for f in fs)
docs = [open(p, "rb").read() for p in paths]
best = 1e30
for _ in range(rounds):
    n = 0
    t = time.perf_counter()
    for d in docs:
        if mode == "parse":
            for e in yaml.parse(d, Loader=yaml.CSafeLoader):
                n += isinstance(e, yaml.DocumentStartEvent)
        else:
            for _ in yaml.load_all(d, Loader=yaml.CSafeLoader):
                n += 1
    best = min(best, time.perf_counter() - t)
print(f"{len(docs)} files, {sum(map(len, docs))} bytes, {n} documents, {best:.4f} s")
PY
}
parse=$(peer parse)
load=$(peer load)
echo "tovrik Finish (decode + read):  $ours"
echo "PyYAML CSafeLoader parse only:  $parse"
echo "PyYAML CSafeLoader load_all:    $load"
python3 - "$ours" "$parse" "$load" <<'PY'
import sys
ours, parse, load = (float(a.split(", ")[-1].split()[0]) for a in sys.argv[1:4])
mb = float(sys.argv[1].split(", ")[1].split()[0]) / 2**20
print(f"tovrik {mb / ours:.1f} MiB/s; PyYAML parse {mb / parse:.1f} MiB/s, load {mb / load:.1f} MiB/s; "
      f"ratio (PyYAML time / tovrik time): parse {parse / ours:.2f}x, load {load / ours:.2f}x")
PY

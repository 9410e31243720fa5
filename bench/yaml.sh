#!/usr/bin/env bash
# YAML stream decoding: bench_yaml_decode against PyYAML's libyaml C loader (yaml.load_all with CSafeLoader) on
# the same 16 MiB of multi-document manifests.
#   bench/yaml.sh [BUILD_DIR] [REPO...]   (a Release build dir, default build/release; REPO: real repositories,
#   bare Git directories or folders)
# Then, for each REPO, both decode every .yaml and .yml file of its HEAD (written out to a folder first; blobs a
# mirror lacks are left out), outside templates/ folders (Helm's are Go templates, not YAML), each file read into
# memory first, ROUNDS times (default 5): the decoding time alone, documents read, files whose stream stopped on
# an error (the two sides' counts are both shown), and the ratio. REAL_ONLY=1 skips the generated stream.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
build=${1:-build/release}
shift $(($# < 1 ? $# : 1))
rounds=${ROUNDS:-5}
doc=$(mktemp)
work=$(mktemp -d)
trap 'rm -rf "$doc" "$work"' EXIT

real_runs() {
  local repo name tree ours peer
  for repo in "$@"; do
    name=$(real_name "$repo")
    tree=$(real_tree "$repo" "$work/$name")
    find "$tree" \( -name .git -o -name templates -o -name node_modules \) -prune -o -type f \
      \( -name '*.yaml' -o -name '*.yml' \) -print | sort > "$work/list"
    echo "$name: $(tree_size "$tree"); YAML: $(wc -l < "$work/list") files," \
      "$(tr '\n' '\0' < "$work/list" | xargs -0 -r stat -c %s | awk '{s += $1} END {print s + 0}') bytes"
    ours=$("$build/bench/bench_yaml_decode" --decode-files "$rounds" < "$work/list")
    peer=$(/usr/bin/python3 - "$rounds" "$work/list" <<'PY'
import sys, time, yaml
rounds = int(sys.argv[1])
docs = [open(p.rstrip("\n"), "rb").read() for p in open(sys.argv[2])]
n = refused = 0
t = time.perf_counter()
for _ in range(rounds):
    for d in docs:
        try:
            for _ in yaml.load_all(d, Loader=yaml.CSafeLoader):
                n += 1
        except yaml.YAMLError:
            refused += 1
dt = time.perf_counter() - t
print(f"{len(docs)} files, {sum(map(len, docs)) * rounds} bytes, {n // rounds} documents, {dt:.4f} s, "
      f"{refused // rounds} refused")
PY
)
    echo "  tovrik yaml::Stream:      $ours"
    echo "  PyYAML CSafeLoader:       $peer"
    python3 - "$ours" "$peer" <<'PY'
import sys
secs = [float(a.split(", ")[3].split()[0]) for a in sys.argv[1:3]]
mb = float(sys.argv[1].split(", ")[1].split()[0]) / 2**20
print(f"  {mb / secs[0]:.1f} MiB/s against {mb / secs[1]:.1f} MiB/s; ratio (PyYAML time / tovrik time): "
      f"{secs[1] / secs[0]:.2f}x")
PY
  done
}
if [ "${REAL_ONLY:-0}" = 1 ]; then
  real_runs "$@"
  exit
fi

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
real_runs "$@"

#!/usr/bin/env bash
# Declarations figures.
#   bench/declarations.sh [BUILD_DIR] [REPO...]   (a Release build dir, default build/release; REPO: real
#   repositories, bare Git directories or folders)
# 1. ValidateTOML on a ~1 MB Cargo-like manifest (bench_declarations_toml), and python3's tomllib decoding the
#    same text (median of 9 runs): MB/s of each and their ratio.
# 2. `analyze declarations` over a generated polyglot tree of 4,096 manifests (.csproj, pom.xml, Cargo.toml,
#    package.json, go.mod, pyproject.toml, Gemfile, composer.json) of 16 KiB each: 64 MiB of manifest bytes, the
#    whole per-scan input cap. Wall time (median of RUNS) and peak resident memory (/usr/bin/time) for
#    --workers 1 and the default, directory and Git sources.
# 3. Each REPO: the same command and figures, as a directory (its HEAD written out to a folder first; blobs a mirror
#    lacks are left out) and, for a Git directory, as its Git tree (a command that fails on it is reported, not
#    timed), with the status line of its report. REAL_ONLY=1 skips 1 and 2. The TOML figures have no real form
#    here: bench_declarations_toml reads only its own text.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
build=${1:-build/release}
bin=$(cd "$build" && pwd)/tovrik
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shift $(($# < 1 ? $# : 1))

# timed SOURCE WORKERS TREE [PREFIX]: the median wall time, CPU time and peak memory of one configuration.
timed() {
  local t usage user sys rss
  t=$(median "$runs" "$bin" analyze declarations --json --source "$1" --workers "$2" "$3")
  usage=$( { /usr/bin/time -f '%U %S %M' "$bin" analyze declarations --json --source "$1" \
             --workers "$2" "$3" > "$work/out.json"; } 2>&1 | tail -1)
  read -r user sys rss <<< "$usage"
  echo "${4:-}analyze declarations --source $1 --workers $2: ${t}s median wall, ${user}s user + ${sys}s" \
       "system, peak RSS ${rss} KiB"
}
status_line() {  # FILE [PREFIX]: the status line of the declarations report in FILE
  python3 - "$@" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))["declarations"]
print("%sstatus %s, candidates %d, parsed %d, projects %d, omitted files %d" % (
    sys.argv[2] if len(sys.argv) > 2 else "", d["status"], d["coverage"]["manifest_candidates"],
    d["coverage"]["parsed_manifests"], len(d["projects"]), d["coverage"].get("omitted_files", 0)))
PY
}
real_runs() {
  local repo name tree workers
  for repo in "$@"; do
    name=$(real_name "$repo")
    tree=$(real_tree "$repo" "$work/real/$name")
    echo "$name: $(tree_size "$tree")"
    if runs_ok "$bin" analyze declarations --json --source directory "$tree"; then
      for workers in 1 0; do timed directory "$workers" "$tree" "  "; done
      status_line "$work/out.json" "  "
    fi
    { is_bare "$repo" || [ -e "$repo/.git" ]; } || continue
    runs_ok "$bin" analyze declarations --json --source git "$repo" || continue
    for workers in 1 0; do timed git "$workers" "$repo" "  "; done
  done
}
if [ "${REAL_ONLY:-0}" = 1 ]; then
  real_runs "$@"
  exit
fi

"$build/bench/bench_declarations_toml" --text "$work/bench.toml"
"$build/bench/bench_declarations_toml" --benchmark_format=console | tee "$work/toml.out"
python3 - "$work/bench.toml" <<'PY'
import sys, time, tomllib
data = open(sys.argv[1], "rb").read().decode()
times = []
for _ in range(9):
    s = time.perf_counter(); tomllib.loads(data); times.append(time.perf_counter() - s)
times.sort()
print("tomllib: %.1f ms per decode, %.1f MB/s" % (times[4] * 1e3, len(data) / times[4] / 1e6))
PY

python3 - "$work/tree" <<'PY'
import os, sys
root = sys.argv[1]
size = 16384
def pad(text, comment):
    return text + (comment * ((size - len(text)) // len(comment) + 1))[: size - len(text)]
# (name, text before the padding, the padding unit, text after it): padding stays inside each format's syntax.
kinds = [
    ("app.csproj", '<Project Sdk="Microsoft.NET.Sdk">\n<ItemGroup><PackageReference Include="A" Version="1" /></ItemGroup>\n', "<!-- padding padding padding padding -->\n", "</Project>\n"),
    ("pom.xml", '<project><modelVersion>4.0.0</modelVersion><artifactId>m</artifactId><version>1</version>\n', "<!-- padding padding padding padding -->\n", "</project>\n"),
    ("Cargo.toml", '[package]\nname = "c"\nversion = "0.1.0"\n[dependencies]\nserde = "1"\n', "# padding padding padding padding\n", ""),
    ("package.json", '{"name": "p", "version": "1.0.0", "dependencies": {"left-pad": "^1"}, "description": "', "x", '"}\n'),
    ("go.mod", 'module example.com/m\n\ngo 1.22\n\nrequire golang.org/x/text v0.14.0\n', "// padding padding padding padding\n", ""),
    ("pyproject.toml", '[project]\nname = "p"\nversion = "1"\ndependencies = ["requests>=2"]\n', "# padding padding padding padding\n", ""),
    ("Gemfile", 'source "https://rubygems.org"\ngem "rails"\n', "# padding padding padding padding\n", ""),
    ("composer.json", '{"name": "a/b", "require": {"php": ">=8"}, "description": "', "x", '"}\n'),
]
for i in range(4096):
    name, head, unit, tail = kinds[i % len(kinds)]
    d = os.path.join(root, "g%02d" % (i % 64), "p%04d" % i)
    os.makedirs(d, exist_ok=True)
    room = size - len(head) - len(tail)
    body = head + (unit * (room // len(unit) + 1))[:room] + tail
    if not name.endswith(".json"):
        # A cut padding unit would break the syntax: end the padding with whole units and blank lines.
        whole = room - room % len(unit)
        body = head + unit * (whole // len(unit)) + "\n" * (room - whole) + tail
    assert len(body) == size
    with open(os.path.join(d, name), "w") as f:
        f.write(body)
    with open(os.path.join(d, "main.txt"), "w") as f:
        f.write("source %d\n" % i)
PY
git -C "$work/tree" init -q && git -C "$work/tree" add -A && git -C "$work/tree" -c gc.auto=0 -c user.name=b -c user.email=b@b commit -qm tree
bytes=$(find "$work/tree" -type f -not -path '*/.git/*' -not -name main.txt -printf '%s\n' | awk '{s+=$1} END {print s}')
echo "polyglot tree: 4096 manifests, $bytes manifest bytes"
for source in directory git; do
  for workers in 1 0; do timed "$source" "$workers" "$work/tree"; done
done
status_line "$work/out.json"
real_runs "$@"

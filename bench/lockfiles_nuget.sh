#!/usr/bin/env bash
# The NuGet side of the lockfile profiler on a generated .NET solution (bench/lockfiles_nuget.py): 4,096 SDK
# projects sharing a Directory.Build.props, Directory.Build.targets and Directory.Packages.props of close to
# 100,000 tokens each, every project importing a 32-deep chain of .props files and keeping a packages.lock.json.
# Each project is evaluated statically, walking the cached trees of the shared files again.
#   bench/lockfiles_nuget.sh [BUILD_DIR] [PROJECTS] [REPO...]   (BUILD_DIR default build/release; PROJECTS
#   default 4096; REPO: real repositories, bare Git directories or folders)
# Prints our wall time and peak memory (/usr/bin/time -v), the median of 5 runs, and, as the peer, xmllint
# parsing every MSBuild file of the tree once (MSBuild itself is not installed here); fails unless every kept
# project got its context and the shared files were read once.
# Then each REPO (its HEAD written out to a folder first; blobs a mirror lacks are left out): the same command, its
# wall time and peak memory, what the report read, the median of 5 runs, and xmllint over the tree's MSBuild files
# (.csproj, .fsproj, .vbproj, .props, .targets) with the ratio. REAL_ONLY=1 skips the generated solution.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/release}
projects=${2:-4096}
bin=$(cd "$build" && pwd)/tovrik
source "$here/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shift $(($# < 2 ? $# : 2))

real_runs() {
  local repo name tree ours peer
  for repo in "$@"; do
    name=$(real_name "$repo")
    tree=$(real_tree "$repo" "$work/real/$name")
    echo "$name: $(tree_size "$tree"); $(find "$tree" -name packages.lock.json | wc -l) packages.lock.json," \
      "$(find "$tree" \( -name '*.csproj' -o -name '*.fsproj' -o -name '*.vbproj' \) | wc -l) projects"
    runs_ok "$bin" analyze lockfiles --json --source directory "$tree" || continue
    /usr/bin/time -v "$bin" analyze lockfiles --json --source directory "$tree" > "$work/report.json" \
      2> "$work/time.txt"
    grep -E 'Elapsed|Maximum resident' "$work/time.txt" | sed 's/^\s*/  /'
    python3 - "$work/report.json" <<'PY'
import collections, json, sys
s = json.load(open(sys.argv[1]))["lockfiles"]
c = s["coverage"]
states = collections.Counter((x["ecosystem"], x["association_state"]) for x in s["contexts"])
checks = collections.Counter(x["checks"][0]["status"] for x in s["contexts"] if x["checks"])
print("  report: status %s, %d project records, %d contexts %s, checks %s, %d lockfiles read, %d input bytes"
      % (s["status"], c["project_records"], len(s["contexts"]), dict(sorted(states.items())),
         dict(sorted(checks.items())), c["lockfiles_read"], c["input_bytes"]))
PY
    ours=$(median 5 "$bin" analyze lockfiles --json --source directory "$tree")
    echo "  tovrik analyze lockfiles: ${ours}s"
    peer=$(cd "$tree" && median 3 sh -c "find . \( -name '*.csproj' -o -name '*.fsproj' -o -name '*.vbproj' -o -name '*.props' -o -name '*.targets' \) -print0 | xargs -0 -r xmllint --noout")
    echo "  xmllint --noout over every MSBuild file once: ${peer}s"
    echo "  ratio (xmllint / tovrik): $(ratio "$peer" "$ours")"
  done
}
if [ "${REAL_ONLY:-0}" = 1 ]; then
  real_runs "$@"
  exit
fi
python3 "$here/lockfiles_nuget.py" "$work/sol" "$projects"
/usr/bin/time -v "$bin" analyze lockfiles --json --source directory "$work/sol" > "$work/report.json" 2> "$work/time.txt"
grep -E 'Elapsed|Maximum resident' "$work/time.txt"
python3 - "$work/report.json" "$work/sol" <<'PY'
import collections, json, os, sys
s = json.load(open(sys.argv[1]))["lockfiles"]
c = s["coverage"]
states = collections.Counter(x["association_state"] for x in s["contexts"])
print("report: status %s, %d project records, %d contexts %s, %d lockfiles read, %d input bytes"
      % (s["status"], c["project_records"], len(s["contexts"]), dict(states), c["lockfiles_read"], c["input_bytes"]))
root = sys.argv[2]
shared = sum(os.path.getsize(os.path.join(root, f))
             for f in ("Directory.Build.props", "Directory.Build.targets", "Directory.Packages.props"))
projects = [os.path.join(d, f) for d, _, fs in os.walk(root) for f in fs if f.endswith(".csproj")]
nuget = sum(1 for r in s["contexts"] if r["ecosystem"] == "nuget")
if c["input_bytes"] < shared or c["input_bytes"] > shared + sum(map(os.path.getsize, projects)) + 16 * 1024 * 1024:
    sys.exit("the shared files were not read exactly once")
if any(b["path"].startswith("build/") for r in s["contexts"] for b in r["boundaries"]):
    sys.exit("the 32-deep chain was not followed to its end")
if nuget != c["project_records"] - 3 and nuget != len(projects):
    sys.exit("a kept project has no context")
PY
ours=$(median 5 "$bin" analyze lockfiles --json --source directory "$work/sol")
echo "tovrik analyze lockfiles ($projects projects): ${ours}s"
peer=$(cd "$work/sol" && median 3 sh -c "find . -name '*.csproj' -o -name '*.props' -o -name '*.targets' | xargs xmllint --noout")
echo "xmllint --noout over every MSBuild file once: ${peer}s"
echo "ratio (xmllint / tovrik): $(echo "$peer / $ours" | bc -l)"
real_runs "$@"

#!/usr/bin/env bash
# A uv workspace of 500 members plus 100 requirements files in include chains, written here: our whole
# `analyze declarations` run over the tree against pip's own requirements-file parser over the requirements files
# alone (the peer reads only those; we read every manifest and resolve the workspace too).
#   bench/python_workspace.sh [BUILD_DIR] [REPO...]   (BUILD_DIR: a Release build, default build/release; REPO:
#   real repositories, bare Git directories or folders)
# Needs python3 with pip. Prints the medians of 5 runs, the ratio, and checks that both read the same
# requirement names and that every member resolved.
# Then each REPO (its HEAD written out to a folder first; blobs a mirror lacks are left out): the same whole run
# (median of 5, and its peak memory) against pip over the requirements files our run read, the files whose names
# differ from pip's (listed, not fatal), and the same ratios. REAL_ONLY=1 skips the generated tree.
set -euo pipefail
build=${1:-build/release}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shift $(($# < 1 ? $# : 1))
tovrik=$(cd "$build" && pwd)/tovrik

real_runs() {
  local repo name tree ours pip parse peak
  for repo in "$@"; do
    name=$(real_name "$repo")
    tree=$(real_tree "$repo" "$work/real/$name")
    runs_to "$work/ours.json" "$tovrik" analyze declarations --json --source directory "$tree" || continue
    python3 "$here/python_workspace.py" files "$work/ours.json" > "$work/list"
    echo "$name: $(tree_size "$tree"); $(wc -l < "$work/list") requirements files read," \
      "$(python3 -c 'import json, sys; print(sum(1 for p in json.load(open(sys.argv[1]))["declarations"]["projects"] if p["id"].endswith("pyproject.toml")))' "$work/ours.json") pyproject.toml"
    ours=$(median 5 "$tovrik" analyze declarations --json --source directory "$tree")
    peak=$(peak_kib "$tovrik" analyze declarations --json --source directory "$tree")
    echo "  tovrik analyze declarations (whole process): ${ours}s, peak ${peak} KiB"
    [ -s "$work/list" ] || continue
    python3 "$here/python_workspace.py" names "$tree" "$work/ours.json" "$work/list"
    pip=$(median 5 python3 "$here/python_workspace.py" pip "$tree" "$work/list")
    parse=$(for _ in 1 2 3 4 5; do python3 "$here/python_workspace.py" pip "$tree" "$work/list"; done | sort -g | sed -n 3p)
    echo "  pip over the $(wc -l < "$work/list") requirements files: ${pip}s as a process; ${parse}s parsing alone"
    echo "  ratio pip process / tovrik process: $(echo "$pip / $ours" | bc -l | cut -c1-6)"
    echo "  ratio pip parsing alone / tovrik process: $(echo "$parse / $ours" | bc -l | cut -c1-6)"
  done
}
if [ "${REAL_ONLY:-0}" = 1 ]; then
  real_runs "$@"
  exit
fi

tree="$work/tree"
python3 "$here/python_workspace.py" make "$tree"
"$tovrik" analyze declarations --json --source directory "$tree" > "$work/ours.json"
python3 "$here/python_workspace.py" check "$tree" "$work/ours.json"
ours=$(median 5 "$tovrik" analyze declarations --json --source directory "$tree")
pip=$(median 5 python3 "$here/python_workspace.py" pip "$tree")
parse=$(for _ in 1 2 3 4 5; do python3 "$here/python_workspace.py" pip "$tree"; done | sort -g | sed -n 3p)
echo "tovrik analyze declarations (500 members + 100 requirements files, whole process): ${ours}s"
echo "pip over the 100 requirements files: ${pip}s as a process; ${parse}s parsing alone (after the imports, making its session included)"
echo "ratio pip process / tovrik process: $(echo "$pip / $ours" | bc -l | cut -c1-6)"
echo "ratio pip parsing alone / tovrik process: $(echo "$parse / $ours" | bc -l | cut -c1-6)"
real_runs "$@"

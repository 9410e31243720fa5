#!/usr/bin/env bash
# A uv workspace of 500 members plus 100 requirements files in include chains, written here: our whole
# `analyze declarations` run over the tree against pip's own requirements-file parser over the requirements files
# alone (the peer reads only those; we read every manifest and resolve the workspace too).
#   bench/python_workspace.sh [BUILD_DIR]   (BUILD_DIR: a Release build, default build/release)
# Needs python3 with pip. Prints the medians of 5 runs, the ratio, and checks that both read the same
# requirement names and that every member resolved.
set -euo pipefail
build=${1:-build/release}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree="$work/tree"
python3 "$here/python_workspace.py" make "$tree"
tovrik=$(cd "$build" && pwd)/tovrik
"$tovrik" analyze declarations --json --source directory "$tree" > "$work/ours.json"
python3 "$here/python_workspace.py" check "$tree" "$work/ours.json"
ours=$(median 5 "$tovrik" analyze declarations --json --source directory "$tree")
pip=$(median 5 python3 "$here/python_workspace.py" pip "$tree")
parse=$(for _ in 1 2 3 4 5; do python3 "$here/python_workspace.py" pip "$tree"; done | sort -g | sed -n 3p)
echo "tovrik analyze declarations (500 members + 100 requirements files, whole process): ${ours}s"
echo "pip over the 100 requirements files: ${pip}s as a process; ${parse}s parsing alone (after the imports, making its session included)"
echo "ratio pip process / tovrik process: $(echo "$pip / $ours" | bc -l | cut -c1-6)"
echo "ratio pip parsing alone / tovrik process: $(echo "$parse / $ours" | bc -l | cut -c1-6)"

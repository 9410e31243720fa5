#!/usr/bin/env bash
# The workspace members of a real npm monorepo, ours against npm's, on a bare clone or a checked-out folder.
#   bench/npm_monorepo.sh REPO [BUILD_DIR]   (REPO: a bare Git directory or a folder; BUILD_DIR default build/release)
# A bare clone is extracted (git archive HEAD) into a temporary folder first. npm's members come from
# @npmcli/map-workspaces (the library npm bundles) over the root package.json; ours from the npm reader and
# resolver over every package.json of the tree. Prints both counts and fails when the member lists differ.
set -euo pipefail
repo=${1:?usage: bench/npm_monorepo.sh REPO [BUILD_DIR]}
build=${2:-build/release}
bin=$(cd "$build" && pwd)/bench/bench_npm_workspaces
libs="$(npm root -g)/npm/node_modules"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if git --git-dir="$repo" rev-parse --is-bare-repository > /dev/null 2>&1 && [ ! -e "$repo/package.json" ]; then
  mkdir "$work/tree"
  git --git-dir="$repo" archive HEAD | tar -x -C "$work/tree"
  tree="$work/tree"
  echo "extracted $(git --git-dir="$repo" rev-parse HEAD)"
else
  tree=$repo
fi
node -e '
  const mapWorkspaces = require(process.argv[1] + "/@npmcli/map-workspaces");
  const fs = require("fs"), path = require("path");
  const cwd = process.argv[2];
  const pkg = JSON.parse(fs.readFileSync(path.join(cwd, "package.json"), "utf8"));
  console.error("workspaces: " + JSON.stringify(pkg.workspaces));
  mapWorkspaces({ cwd, pkg }).then(m => console.log([...m.values()].map(p => path.relative(cwd, p)).sort().join("\n")));
' "$libs" "$tree" > "$work/npm.txt"
"$bin" "$tree" 5 > "$work/ours.txt"
if ! diff -u "$work/npm.txt" "$work/ours.txt"; then
  echo "members differ from npm's"
  exit 1
fi
echo "members agree with npm: $(wc -l < "$work/npm.txt")"

#!/usr/bin/env bash
# npm workspace resolution on a generated workspace of 2,000 packages, against npm's own workspace mapping.
#   bench/npm_workspaces.sh [BUILD_DIR] [REPO...]   (a Release build dir, default build/release; REPO: real
#   repositories, bare Git directories or folders)
# The tree: packages/* (1,000, of which 50 legacy-* excluded by a negation), apps/<group>/<app> (500, reached by
# apps/**) with a plugins/ folder under half of the apps (250, excluded by a negation over a nested glob),
# tools/** (100, plus 50 under the dot folder tools/.internal that ** never enters), 50 installed packages under
# node_modules (never members) and 50 more below apps. The members must agree with @npmcli/map-workspaces, the
# library npm bundles; then each side is timed as the median of RUNS runs: npm's mapping (node start and
# library load included, and without them: the mapping call alone, in one node process) and ours (reading the
# manifests already in memory, parsing and resolving).
# Then each REPO (its HEAD written out to a folder first; blobs a mirror lacks are left out): its package.json
# count, the members of both sides compared (a difference is printed, not fatal, and the next REPO follows) and the
# same timings and ratio. REAL_ONLY=1 skips the generated workspace.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
build=${1:-build/release}
bin=$(cd "$build" && pwd)/bench/bench_npm_workspaces
runs=${RUNS:-5}
libs="$(npm root -g)/npm/node_modules"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shift $(($# < 1 ? $# : 1))

cat > "$work/map.js" <<'JS'
const mapWorkspaces = require(process.argv[2] + '/@npmcli/map-workspaces');
const fs = require('fs'), path = require('path');
const cwd = process.argv[3], runs = +(process.argv[4] || 0);
const pkg = JSON.parse(fs.readFileSync(path.join(cwd, 'package.json'), 'utf8'));
(async () => {
  let m = await mapWorkspaces({ cwd, pkg });
  if (runs > 0) {
    const t = [];
    for (let i = 0; i < runs; i++) {
      const s = process.hrtime.bigint();
      m = await mapWorkspaces({ cwd, pkg });
      t.push(Number(process.hrtime.bigint() - s) / 1e6);
    }
    t.sort((a, b) => a - b);
    console.error('npm mapping call median ' + t[Math.floor(t.length / 2)].toFixed(3) + ' ms');
  }
  console.log([...m.values()].map(p => path.relative(cwd, p)).sort().join('\n'));
})();
JS

real_runs() {
  local repo name tree t_npm t_ours
  for repo in "$@"; do
    name=$(real_name "$repo")
    tree=$(real_tree "$repo" "$work/real/$name")
    if [ ! -f "$tree/package.json" ]; then
      echo "$name: $(tree_size "$tree"), no package.json at the top: no workspace to map"
      continue
    fi
    echo "$name: $(tree_size "$tree"), $(find "$tree" -name package.json | wc -l) package.json," \
      "workspaces $(python3 -c 'import json, sys; print(json.dumps(json.load(open(sys.argv[1])).get("workspaces")))' \
        "$tree/package.json")"
    # No members: npm prints one empty line.
    node "$work/map.js" "$libs" "$tree" | sed '/^$/d' > "$work/npm.txt"
    "$bin" "$tree" 2>&1 > "$work/ours.txt" | sed 's/^/  /'
    sed -i '/^$/d' "$work/ours.txt"
    if diff -u "$work/npm.txt" "$work/ours.txt" > "$work/diff.txt"; then
      echo "  members agree with npm: $(wc -l < "$work/npm.txt")"
    else
      echo "  members differ from npm's (npm $(wc -l < "$work/npm.txt"), ours $(wc -l < "$work/ours.txt")):"
      head -20 "$work/diff.txt" | sed 's/^/    /'
    fi
    node "$work/map.js" "$libs" "$tree" 9 2>&1 > /dev/null | sed 's/^/  /'
    "$bin" "$tree" 9 2>&1 > /dev/null | tail -1 | sed 's/^/  /'
    t_npm=$(median "$runs" node "$work/map.js" "$libs" "$tree")
    t_ours=$(median "$runs" "$bin" "$tree")
    echo "  whole process, median of $runs: npm mapping ${t_npm}s, ours ${t_ours}s, ratio npm/ours $(ratio "$t_npm" "$t_ours")"
  done
}
if [ "${REAL_ONLY:-0}" = 1 ]; then
  real_runs "$@"
  exit
fi

python3 - "$work/ws" <<'PY'
import json, os, sys
root = sys.argv[1]
def pkg(rel, name, extra=None):
    d = os.path.join(root, rel)
    os.makedirs(d, exist_ok=True)
    doc = {"name": name, "version": "1.0.0"}
    doc.update(extra or {})
    with open(os.path.join(d, "package.json"), "w") as f:
        json.dump(doc, f)
n = 0
for i in range(950):
    pkg("packages/p%04d" % i, "p%04d" % i, {"dependencies": {"p%04d" % ((i + 1) % 950): "workspace:*"}}); n += 1
for i in range(50):
    pkg("packages/legacy-%02d" % i, "legacy-%02d" % i); n += 1
for g in range(20):
    for a in range(25):
        pkg("apps/g%02d/a%02d" % (g, a), "app-%02d-%02d" % (g, a), {"dependencies": {"p0001": "^1.0.0"}}); n += 1
        if a % 2 == 0:
            pkg("apps/g%02d/a%02d/plugins/x" % (g, a), "plugin-%02d-%02d" % (g, a)); n += 1
for i in range(100):
    pkg("tools/t%03d" % i, "tool-%03d" % i, {"bin": {"t%03d" % i: "./bin.js"}}); n += 1
for i in range(50):
    pkg("tools/.internal/i%02d" % i, "internal-%02d" % i); n += 1
for i in range(50):
    pkg("node_modules/dep%02d" % i, "dep%02d" % i); n += 1
    pkg("apps/g00/node_modules/dep%02d" % i, "dep%02d" % i); n += 1
with open(os.path.join(root, "package.json"), "w") as f:
    json.dump({"name": "root", "private": True, "workspaces": [
        "packages/*", "!packages/legacy-*", "apps/**", "!apps/*/*/plugins/**", "tools/**"]}, f)
print("packages: %d" % n, file=sys.stderr)
PY
node "$work/map.js" "$libs" "$work/ws" > "$work/npm.txt"
"$bin" "$work/ws" > "$work/ours.txt"
if ! diff -u "$work/npm.txt" "$work/ours.txt" > "$work/diff.txt"; then
  echo "members differ from npm's:"; head -40 "$work/diff.txt"; exit 1
fi
echo "members agree with npm: $(wc -l < "$work/npm.txt")"
node "$work/map.js" "$libs" "$work/ws" 9 2>&1 >/dev/null
"$bin" "$work/ws" 9 2>&1 >/dev/null | tail -1
t_npm=$(median "$runs" node "$work/map.js" "$libs" "$work/ws")
t_ours=$(median "$runs" "$bin" "$work/ws")
echo "whole process, median of $runs: npm mapping ${t_npm}s, ours (walk + read + parse + resolve) ${t_ours}s, ratio npm/ours $(echo "$t_npm / $t_ours" | bc -l | cut -c1-5)"
real_runs "$@"

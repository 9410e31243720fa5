#!/usr/bin/env bash
# `tovrik analyze environments` on a made-up tree at the shape of its limits: 4,096 .csproj projects under a chain
# of 64 nested global.json files, 4,096 toolchain files (.python-version, .node-version, .nvmrc,
# rust-toolchain.toml) and 65,536 environment requirements (each project declares its SDK and 15 target
# frameworks). The peer is `tovrik analyze declarations` over the same tree: the same walk and manifest reading
# without the environments step, so the ratio is what the environments analysis adds. Both as a directory and as a
# Git tree. Also the analysis alone on the same shape in memory (bench_environments, Google Benchmark).
#   bench/environments.sh [BUILD_DIR] [REPO...]   (a Release build dir, default build/release; REPO: real
#   repositories, bare Git directories or folders)
# Each figure is the median wall time of RUNS whole-process runs (default 7), after one warm-up run. PROJECTS
# (default 4096) sets the number of projects and toolchain files, for measuring how the cost grows with them.
# Then each REPO: the same summary and the same two rows, as a directory (its HEAD written out to a folder first;
# blobs a mirror lacks are left out) and, for a Git directory, as its Git tree (a command that fails on it is
# reported, not timed). REAL_ONLY=1 skips the generated tree.
set -euo pipefail
build=${1:-build/release}
runs=${RUNS:-7}
projects=${PROJECTS:-4096}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
bin=$(cd "$build" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
isolated_git "$work"

shift $(($# < 1 ? $# : 1))

row() { printf '%-64s %8.4f s  (declarations %8.4f s, ratio %s)\n' "$1" "$2" "$3" "$(ratio "$2" "$3")"; }

summary() {  # FILE [PREFIX]: the summary line of the analysis's JSON in FILE
  python3 - "$1" "${2:-}" <<'PY'
import json, sys
e = json.load(open(sys.argv[1]))["environments"]
c = e["coverage"]
print(f"{sys.argv[2]}status {e['status']}: {c['contexts']} selections, {c['requirements']} requirements "
      f"({c.get('omitted_requirements', 0)} omitted), {c.get('toolchain_declarations', 0)} toolchain declarations, "
      f"{c.get('global_json_read', 0)} global.json read, {len(e['conflicts'])} conflicts, {len(e['boundaries'])} boundaries")
PY
}

real_runs() {
  local repo name tree ours peer
  for repo in "$@"; do
    name=$(real_name "$repo")
    tree=$(real_tree "$repo" "$work/real/$name")
    echo "$name: $(tree_size "$tree")"
    if runs_to "$work/real.json" "$bin/tovrik" analyze environments --json --source directory "$tree"; then
      summary "$work/real.json" "  "
      ours=$(median "$runs" "$bin/tovrik" analyze environments --json --source directory "$tree")
      peer=$(median "$runs" "$bin/tovrik" analyze declarations --json --source directory "$tree")
      row "  directory: analyze environments / analyze declarations" "$ours" "$peer"
    fi
    is_bare "$repo" || [ -e "$repo/.git" ] || continue
    if runs_ok "$bin/tovrik" analyze environments --json --source git "$repo"; then
      ours=$(median "$runs" "$bin/tovrik" analyze environments --json --source git "$repo")
      peer=$(median "$runs" "$bin/tovrik" analyze declarations --json --source git "$repo")
      row "  Git tree: analyze environments / analyze declarations" "$ours" "$peer"
    fi
  done
}
if [ "${REAL_ONLY:-0}" = 1 ]; then
  real_runs "$@"
  exit
fi

tree="$work/tree"
python3 - "$tree" "$projects" <<'PY'
import os, sys
root, projects = sys.argv[1], int(sys.argv[2])
chain, d = [], root
for level in range(64):
    d = os.path.join(d, f"n{level:02d}")
    os.makedirs(d)
    chain.append(d)
    with open(os.path.join(d, "global.json"), "w") as f:
        f.write('// pinned\n{"sdk": {"version": "8.0.%d", "rollForward": "latestFeature"},}\n' % (100 + level))
frameworks = ";".join(f"net{i}.0" for i in range(15))
names = [".python-version", ".node-version", ".nvmrc", "rust-toolchain.toml"]
contents = ["3.12.1\n3.11.7\n", "18\n", "lts/* # long-term\n",
            '[toolchain]\nchannel = "1.75.0"\ncomponents = ["rustfmt", "clippy"]\n']
for p in range(projects):
    d = os.path.join(chain[p % 64], f"p{p:05d}")
    os.makedirs(d)
    with open(os.path.join(d, "app.csproj"), "w") as f:
        f.write('<Project Sdk="Microsoft.NET.Sdk"><PropertyGroup><TargetFrameworks>%s</TargetFrameworks>'
                '</PropertyGroup></Project>\n' % frameworks)
    with open(os.path.join(d, names[p % 4]), "w") as f:
        f.write(contents[p % 4])
PY
(cd "$tree" && git init -q && git config gc.auto 0 && git add -A && git commit -q -m init)
"$bin/tovrik" analyze environments --json "$tree" > "$work/env.json"
summary "$work/env.json"
ours=$(median "$runs" "$bin/tovrik" analyze environments --json --source directory "$tree")
peer=$(median "$runs" "$bin/tovrik" analyze declarations --json --source directory "$tree")
row "directory: analyze environments / analyze declarations" "$ours" "$peer"
ours=$(median "$runs" "$bin/tovrik" analyze environments --json "$tree")
peer=$(median "$runs" "$bin/tovrik" analyze declarations --json "$tree")
row "Git tree: analyze environments / analyze declarations" "$ours" "$peer"
"$bin/bench/bench_environments" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
real_runs "$@"

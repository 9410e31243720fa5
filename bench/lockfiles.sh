#!/usr/bin/env bash
# The lockfile profiler on 256 generated npm lockfiles of about 64 KB each (16.6 MB, inside the 16 MiB input
# budget) with --npm-workspace-locks, against `npm ls --package-lock-only --all`, which reads one lockfile per
# call and builds its dependency tree.
#   bench/lockfiles.sh [BUILD_DIR] [SAMPLE] [REPO...]   (BUILD_DIR default build/release; SAMPLE: projects timed
#   with npm, 16; REPO: real repositories, bare Git directories or folders)
# Prints our median wall time over the whole tree, npm's median per lockfile over SAMPLE projects and that median
# times 256, and fails unless our report read all 256 lockfiles and checked each one.
# Then, for each REPO (its HEAD written out to a folder first; blobs a mirror lacks are left out): the same command
# over the real tree (median of RUNS, default 5, and peak resident memory), what the report read, and npm ls run
# in every folder holding a package-lock.json outside node_modules (each the median of RUNS), summed, with the
# ratio. REAL_ONLY=1 skips the generated tree.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/release}
sample=${2:-16}
bin=$(cd "$build" && pwd)/tovrik
source "$here/lib.sh"
shift $(($# < 2 ? $# : 2))
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

real_runs() {
  local repo name tree ours peak peer t dir n
  for repo in "$@"; do
    name=$(real_name "$repo")
    tree=$(real_tree "$repo" "$work/real/$name")
    echo "$name: $(tree_size "$tree"), $(find "$tree" -name package-lock.json -not -path '*/node_modules/*' | wc -l) package-lock.json"
    runs_to "$work/real.json" "$bin" analyze lockfiles --npm-workspace-locks --json --source directory "$tree" ||
      continue
    python3 - "$work/real.json" <<'PY'
import collections, json, sys
s = json.load(open(sys.argv[1]))["lockfiles"]
c = s["coverage"]
checks = collections.Counter(x["checks"][0]["status"] for x in s["contexts"] if x["checks"])
print("  report: status %s, %d lockfiles read, %d bytes, %d names compared, checks %s"
      % (s["status"], c["lockfiles_read"], c["input_bytes"], c["package_names"], dict(sorted(checks.items()))))
PY
    ours=$(median "$runs" "$bin" analyze lockfiles --npm-workspace-locks --json --source directory "$tree")
    peak=$(peak_kib "$bin" analyze lockfiles --npm-workspace-locks --json --source directory "$tree")
    echo "  tovrik analyze lockfiles --npm-workspace-locks: ${ours}s, peak ${peak} KiB"
    peer=0
    n=0
    while read -r dir; do
      t=$(cd "$dir" && median "$runs" npm ls --package-lock-only --all --offline)
      peer=$(echo "$peer + $t" | bc -l)
      n=$((n + 1))
    done < <(find "$tree" -name package-lock.json -not -path '*/node_modules/*' -printf '%h\n' | sort)
    [ "$n" = 0 ] && continue
    echo "  npm ls --package-lock-only --all over its $n lockfiles: ${peer}s, ratio (npm / tovrik) $(ratio "$peer" "$ours")"
  done
}
if [ "${REAL_ONLY:-0}" = 1 ]; then
  real_runs "$@"
  exit
fi
python3 "$here/lockfiles_workspace.py" "$work/ws"
"$bin" analyze lockfiles --npm-workspace-locks --json --source directory "$work/ws" > "$work/report.json"
python3 - "$work/report.json" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))["lockfiles"]
c = s["coverage"]
checked = sum(1 for x in s["contexts"] if x["checks"] and x["checks"][0]["status"] == "match")
print("report: status %s, %d lockfiles read, %d bytes, %d names compared, %d matching checks"
      % (s["status"], c["lockfiles_read"], c["input_bytes"], c["package_names"], checked))
if c["lockfiles_read"] != 256 or checked != 256:
    sys.exit("the report did not read and check every lockfile")
PY
ours=$(median 5 "$bin" analyze lockfiles --npm-workspace-locks --json --source directory "$work/ws")
echo "tovrik analyze lockfiles --npm-workspace-locks (256 lockfiles): ${ours}s"
times=()
for k in $(seq 0 $((sample - 1))); do
  dir=$(printf '%s/ws/packages/p%03d' "$work" "$k")
  t=$(cd "$dir" && median 1 npm ls --package-lock-only --all --offline)
  times+=("$t")
done
per=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "npm ls --package-lock-only --all: ${per}s per lockfile (median of $sample), $(echo "$per * 256" | bc -l)s for 256"
echo "ratio (npm for 256 / tovrik): $(echo "$per * 256 / $ours" | bc -l)"
real_runs "$@"

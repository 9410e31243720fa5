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
# Last, for each REPO that is a bare Git directory, the section's cost inside one scan, Git mode: `analyze all`
# with every profiler that needs no input, without and with --lockfiles (median wall time, CPU time and peak
# resident memory of RUNS interleaved runs), against `git archive HEAD` (median of RUNS). A mirror that lacks
# blobs of HEAD is first copied (its packs linked) with a HEAD whose tree leaves those files out, so that
# git archive can run and both read the same files.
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
# complete_git REPO DIR: REPO when every blob of its HEAD is present, else DIR made into a repository over REPO's
# packs (hard links, or copies across file systems) whose HEAD is a commit of HEAD's tree without the missing files.
complete_git() {
  local repo=$1 dir=$2 list=$2.missing tree commit f
  mkdir -p "$(dirname "$dir")"
  git --git-dir="$repo" ls-tree -r -z HEAD | python3 -c '
import subprocess, sys
ents = [e for e in sys.stdin.buffer.read().split(b"\0") if e and b" blob " in e.split(b"\t", 1)[0]]
ids = b"".join(e.split(b"\t", 1)[0].split(b" ")[2] + b"\n" for e in ents)
out = subprocess.run(["git", "--git-dir=" + sys.argv[1], "cat-file", "--batch-check"], input=ids,
                     capture_output=True, check=True).stdout.split(b"\n")
for e, o in zip(ents, out):
    if o.endswith(b" missing"):
        sys.stdout.buffer.write(e.split(b"\t", 1)[1] + b"\0")
' "$repo" > "$list"
  if [ ! -s "$list" ]; then
    echo "$repo"
    return
  fi
  git init -q --bare "$dir"
  for f in "$repo"/objects/pack/*; do ln "$f" "$dir/objects/pack/" 2> /dev/null || cp "$f" "$dir/objects/pack/"; done
  GIT_INDEX_FILE="$dir/prune.index" git --git-dir="$dir" read-tree "$(git --git-dir="$repo" rev-parse 'HEAD^{tree}')"
  GIT_INDEX_FILE="$dir/prune.index" xargs -0 git --git-dir="$dir" rm --cached -q -- < "$list"
  tree=$(GIT_INDEX_FILE="$dir/prune.index" git --git-dir="$dir" write-tree)
  commit=$(echo "HEAD without missing blobs" | git --git-dir="$dir" -c user.name=b -c user.email=b@e commit-tree "$tree")
  git --git-dir="$dir" update-ref refs/heads/bench "$commit"
  git --git-dir="$dir" symbolic-ref HEAD refs/heads/bench
  echo "$(tr -cd '\0' < "$list" | wc -c) blobs of HEAD missing from $repo: those files left out of HEAD" >&2
  echo "$dir"
}

# timed_pair N FILE0 FILE1 -- COMMAND...: N interleaved runs of COMMAND and of COMMAND --lockfiles, their GNU time
# lines appended to FILE0 and FILE1.
timed_pair() {
  local n=$1 f0=$2 f1=$3
  shift 4
  "$@" > /dev/null 2>&1 || true
  for _ in $(seq "$n"); do
    /usr/bin/time -f '%e %U %S %M' -a -o "$f0" "$@" > /dev/null 2>&1 || true
    /usr/bin/time -f '%e %U %S %M' -a -o "$f1" "$@" --lockfiles > /dev/null 2>&1 || true
  done
}

section_runs() {
  local repo name git archive
  local profilers=(--availability --declarations --discovery --environments --formats --graph --metrics --projects
    --registries)
  for repo in "$@"; do
    is_bare "$repo" || continue
    name=$(real_name "$repo")
    git=$(complete_git "$repo" "$work/git/$name")
    archive=$(median "$runs" git --git-dir="$git" archive HEAD)
    : > "$work/without.time"
    : > "$work/with.time"
    timed_pair "$runs" "$work/without.time" "$work/with.time" -- \
      "$bin" analyze all "${profilers[@]}" --json --source git "$git"
    python3 - "$name" "$archive" "$work/without.time" "$work/with.time" <<'PY'
import statistics, sys
name, archive = sys.argv[1], float(sys.argv[2])
def medians(path):
    rows = [l.split() for l in open(path) if l.strip() and l[0].isdigit()]
    return (statistics.median(float(r[0]) for r in rows), statistics.median(float(r[1]) + float(r[2]) for r in rows),
            statistics.median(int(r[3]) for r in rows))
(w0, c0, m0), (w1, c1, m1) = medians(sys.argv[3]), medians(sys.argv[4])
print("%s, Git mode: git archive HEAD %.2fs" % (name, archive))
print("  analyze all, every input-free profiler: %.2fs (%.2fx git archive), CPU %.2fs, peak %d KiB" % (w0, w0 / archive, c0, m0))
print("  the same with --lockfiles: %.2fs (%.2fx git archive), CPU %.2fs, peak %d KiB" % (w1, w1 / archive, c1, m1))
print("  --lockfiles adds %+.1f%% wall time, %+.1f%% CPU, %+d KiB peak" % (100 * (w1 / w0 - 1), 100 * (c1 / c0 - 1), m1 - m0))
PY
  done
}

if [ "${REAL_ONLY:-0}" = 1 ]; then
  real_runs "$@"
  section_runs "$@"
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
section_runs "$@"

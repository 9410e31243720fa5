#!/usr/bin/env bash
# The go.work parser on a workspace of 500 modules (and 50 replacements): in-process parse time (Google
# Benchmark), then whole-process time of bench_gomod --dump-work against `go work edit -json` on the same file
# (the go command's own parse and print of it).
#   bench/gomod.sh [BUILD_DIR] [REPO...]   (a Release build dir, default build/release; REPO: real repositories,
#   bare Git directories or folders)
# Then, for each REPO, every go.mod and go.work of its HEAD (written out to a folder first; blobs a mirror lacks are
# left out, and so are vendor/ and testdata/ folders): the files where the two sides differ (the first five named;
# a file the installed go command refuses shows its first error: often a grammar newer than it), our whole-process
# time over all files, then, over the files both read to the same structure, bench_gomod --dump-mod / --dump-work against `go mod edit -json` /
# `go work edit -json`, whole process, the median of RUNS (default 11) per file, summed over the files, with the
# ratio. REAL_ONLY=1 skips the generated workspace.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
build=${1:-build/release}
command -v go >/dev/null || { echo "needs the go command (apt-get install golang-go)" >&2; exit 2; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export GOTOOLCHAIN=local GOPROXY=off GOFLAGS= GOWORK= HOME="$dir" GOPATH="$dir/gopath" GOCACHE="$dir/cache"
shift $(($# < 1 ? $# : 1))
ms() { printf '%.1f' "$(echo "$1 * 1000" | bc -l)"; }

real_runs() {
  local repo name tree f kind ours peer all n_all t_ours t_peer n
  for repo in "$@"; do
    name=$(real_name "$repo")
    tree=$(real_tree "$repo" "$dir/real/$name")
    find "$tree" \( -name .git -o -name vendor -o -name testdata \) -prune -o -type f \
      \( -name go.mod -o -name go.work \) -print | sort > "$dir/list"
    echo "$name: $(tree_size "$tree"); $(wc -l < "$dir/list") go.mod / go.work files"
    python3 - "$build/bench/bench_gomod" "$dir/list" "$dir/same" <<'PY'
import json, subprocess, sys
ours_bin = sys.argv[1]
same = []
shown = hidden = 0
def show(line):
    global shown, hidden
    if shown < 5:
        print(line)
        shown += 1
    else:
        hidden += 1
for path in open(sys.argv[2]).read().split():
    kind = "work" if path.endswith("go.work") else "mod"
    g = subprocess.run(["go", kind, "edit", "-json", path], capture_output=True)
    o = subprocess.run([ours_bin, "--dump-%s=%s" % (kind, path)], capture_output=True)
    if (g.returncode == 0) != (o.returncode == 0):
        err = (g.stderr or o.stderr).decode(errors="replace").replace(path, "").splitlines()
        show("  %s: go exit %d, ours exit %d: %s" % (path.split("/real/", 1)[-1], g.returncode, o.returncode,
                                                     err[1 if len(err) > 1 else 0].lstrip(":")))
        continue
    if g.returncode != 0:
        continue
    g, o = json.loads(g.stdout), json.loads(o.stdout)
    keys = ["Require", "Exclude", "Replace"] if kind == "mod" else ["Use", "Replace"]
    def norm(d):
        out = {k: d.get(k) or [] for k in keys}
        out["Go"] = d.get("Go")
        if kind == "mod":
            out["Module"] = (d.get("Module") or {}).get("Path", "")
            out["Retract"] = [{"Low": r["Low"], "High": r["High"]} for r in d.get("Retract") or []]
        if kind == "work":
            out["Use"] = [u["DiskPath"] for u in out["Use"]]
        return out
    if norm(g) == norm(o):
        same.append(path)
    else:
        show("  %s: structure differs" % path.split("/real/", 1)[-1])
if hidden:
    print("  ... and %d more files where the two differ" % hidden)
print("  same structure as the go command: %d files" % len(same))
open(sys.argv[3], "w").write("".join(p + "\n" for p in same))
PY
    # Each file is timed once; the files of the same structure are also timed with the go command.
    all=0
    n_all=0
    t_ours=0
    t_peer=0
    n=0
    while read -r f; do
      kind=mod
      [ "${f##*/}" = go.work ] && kind=work
      ours=$(median "$runs" "$build/bench/bench_gomod" "--dump-$kind=$f")
      all=$(echo "$all + $ours" | bc -l)
      n_all=$((n_all + 1))
      grep -qxF -- "$f" "$dir/same" || continue
      peer=$(median "$runs" go "$kind" edit -json "$f")
      t_ours=$(echo "$t_ours + $ours" | bc -l)
      t_peer=$(echo "$t_peer + $peer" | bc -l)
      n=$((n + 1))
    done < "$dir/list"
    [ "$n_all" = 0 ] || echo "  whole process, median of $runs per file, over all $n_all files: bench_gomod $(ms "$all") ms"
    [ "$n" = 0 ] && continue
    echo "  whole process, median of $runs per file, over $n files: bench_gomod $(ms "$t_ours") ms," \
      "go edit -json $(ms "$t_peer") ms, ratio (go / ours) $(ratio "$t_peer" "$t_ours")"
  done
}
runs=${RUNS:-11}
if [ "${REAL_ONLY:-0}" = 1 ]; then
  real_runs "$@"
  exit
fi
"$build/bench/bench_gomod" --write-work="$dir/go.work"
"$build/bench/bench_gomod" --benchmark_format=console 2>/dev/null | grep -E '^BM_'
# Both must read the file the same way before their times mean anything.
python3 - "$dir" "$build/bench/bench_gomod" <<'PY'
import json, subprocess, sys
d, ours = sys.argv[1], sys.argv[2]
g = json.loads(subprocess.run(["go", "work", "edit", "-json", d + "/go.work"], check=True, capture_output=True).stdout)
o = json.loads(subprocess.run([ours, "--dump-work=" + d + "/go.work"], check=True, capture_output=True).stdout)
assert [u["DiskPath"] for u in g["Use"]] == [u["DiskPath"] for u in o["Use"]], "use lists differ"
assert g["Replace"] == o["Replace"], "replace lists differ"
print(f"same structure: {len(o['Use'])} use entries, {len(o['Replace'])} replacements")
PY
ours=$(median 21 "$build/bench/bench_gomod" --dump-work="$dir/go.work")
peer=$(median 21 go work edit -json "$dir/go.work")
base=$(median 21 /bin/true)
echo "whole process, median of 21: bench_gomod --dump-work $(ms "$ours") ms, go work edit -json $(ms "$peer") ms," \
  "/bin/true $(ms "$base") ms; less the start of a process: $(ms "$(echo "$ours - $base" | bc -l)") ms against $(ms "$(echo "$peer - $base" | bc -l)") ms"
real_runs "$@"

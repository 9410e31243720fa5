#!/usr/bin/env bash
# The digest a bare repository never reads: `map --json` on a bare Git directory (no ".git" entry; automatic mode
# knows it for a bare repository and starts no directory digest beside the scan) against the same with
# `--set source.digest=off`, RUNS interleaved runs each (default 5), median wall times and their ratio (at most 1.2
# is the goal: no digest is computed, nor waited for, for a run that reads Git). The two maps must be byte-identical, and identical to BEFORE's when BEFORE
# names another tovrik binary. The exit status is 1 when a map differs or the ratio is above 1.2.
#
#   [BEFORE=OTHER_BINARY] bench/cancel_bare_digest.sh BARE_REPO [TOVRIK_BINARY]
#     (e.g. /work/.mirror/git+git/repo; default binary build/release/tovrik)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] || { sed -n '8,9p' "$0" >&2; exit 2; }
repo=$(realpath "$1")
bin=$(realpath "${2:-$here/../build/release/tovrik}")
runs=${RUNS:-5}
[ -x "$bin" ] || { echo "no tovrik binary at $bin (build the release target first)" >&2; exit 2; }
[ ! -e "$repo/.git" ] || { echo "$repo has a .git entry: not a bare repository" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
python3 - "$bin" "$repo" "$work" "$runs" << 'PY' || status=$?
import statistics, subprocess, sys, time
bin, repo, work, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
variants = {"digest": [], "off": ["--set", "source.digest=off"]}
times = {name: [] for name in variants}
for _ in range(runs + 1):  # the first round warms the page cache and is not counted
    for name, extra in variants.items():
        with open("%s/%s.json" % (work, name), "wb") as out:
            start = time.perf_counter()
            subprocess.run([bin, "map", "--json"] + extra + [repo], stdout=out, check=True)
            times[name].append(time.perf_counter() - start)
on, off = statistics.median(times["digest"][1:]), statistics.median(times["off"][1:])
print("map --json                         median %.3f s  (%s)" % (on, " ".join("%.3f" % t for t in times["digest"][1:])))
print("map --json --set source.digest=off median %.3f s  (%s)" % (off, " ".join("%.3f" % t for t in times["off"][1:])))
print("ratio %.2f (goal: at most 1.20)" % (on / off))
sys.exit(0 if on / off <= 1.2 else 1)
PY
if ! cmp -s "$work/digest.json" "$work/off.json"; then
  echo "the maps with and without the digest differ" >&2
  status=1
fi
if [ -n "${BEFORE:-}" ]; then
  "$BEFORE" map --json "$repo" > "$work/before.json"
  if cmp -s "$work/before.json" "$work/digest.json"; then
    echo "identical to $BEFORE"
  else
    echo "the map differs from $BEFORE's" >&2
    status=1
  fi
fi
exit $status

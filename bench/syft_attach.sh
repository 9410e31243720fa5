#!/usr/bin/env bash
# Wall time and peak memory of `map --attach syft-json=REPORT` over a generated package inventory of 100,000
# artifacts (about 17 MB) joined to a small directory, side by side with python's json.load of the same report.
# The join must take at most 4 times python's load, with a peak of at most 3 times the size of the map it writes;
# the exit status is 1 when either bound is broken. With BEFORE set to another tovrik binary, that one joins the
# same report too, and the two maps must be byte-identical. Each figure is the median of RUNS rounds (default 5);
# in each round every command runs once, the order rotating from round to round, so that a loaded machine slows
# them alike.
#
#   [BEFORE=OTHER_BINARY] [RUNS=N] bench/syft_attach.sh [TOVRIK_BINARY] [ARTIFACTS]
#   (defaults: build/release/tovrik, 100000)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build/release/tovrik}
count=${2:-100000}
runs=${RUNS:-5}
[ -x "$bin" ] || { echo "no tovrik binary at $bin (build the release target first)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The report, and the small npm workspace its artifacts are found in.
python3 "$here/syft_inventory.py" "$work/syft.json" "$count" "$work/repo"

in_bytes=$(stat -c %s "$work/syft.json")
printf 'report: %d artifacts, %d bytes; median of %d rounds, the order rotating from round to round\n' \
  "$count" "$in_bytes" "$runs"
printf '%-12s %10s %10s\n' run wall_s peak_MB
status=0
# Each command as one word of shell-quoted words, taken apart again by shlex.
names=(python)
commands=("$(printf '%q ' python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$work/syft.json")")
if [ -n "${BEFORE:-}" ]; then
  names+=(before)
  commands+=("$(printf '%q ' "$BEFORE" map --json --attach "syft-json=$work/syft.json" "$work/repo")")
fi
names+=(tovrik)
commands+=("$(printf '%q ' "$bin" map --json --attach "syft-json=$work/syft.json" "$work/repo")")
# One line per command: its name, median wall seconds and median peak kB; each command's output of its last run
# is kept as NAME.out.
results=$(python3 - "$work" "$runs" "${#names[@]}" "${names[@]}" "${commands[@]}" << 'PY'
import os, shlex, statistics, subprocess, sys, time
work, runs, n = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
names, commands = sys.argv[4:4 + n], [shlex.split(c) for c in sys.argv[4 + n:4 + 2 * n]]
got = {name: [] for name in names}
for r in range(runs):
    for k in range(n):
        i = (k + r) % n
        with open(os.path.join(work, names[i] + ".out"), "wb") as out:
            start = time.perf_counter()
            p = subprocess.Popen(commands[i], stdout=out, stderr=subprocess.DEVNULL)
            _, code, usage = os.wait4(p.pid, 0)
            got[names[i]].append((time.perf_counter() - start, usage.ru_maxrss))
        if code != 0:
            sys.exit("%s exited with status %d" % (names[i], os.waitstatus_to_exitcode(code)))
for name in names:
    print(name, "%.3f" % statistics.median(w for w, _ in got[name]), int(statistics.median(k for _, k in got[name])))
PY
)
while read -r name secs kb; do
  printf '%-12s %10.2f %10.1f\n' "$name" "$secs" "$(echo "$kb / 1024" | bc -l)"
  [ "$name" = python ] && python_secs=$secs
  [ "$name" = tovrik ] && { tovrik_secs=$secs; tovrik_kb=$kb; }
done <<< "$results"
secs=$tovrik_secs
kb=$tovrik_kb
map_bytes=$(stat -c %s "$work/tovrik.out")
wall_ratio=$(echo "$secs / $python_secs" | bc -l)
peak_ratio=$(echo "$kb * 1024 / $map_bytes" | bc -l)
printf 'map: %d bytes (%.2f x the report); wall %.2f x python; peak %.2f x the map\n' "$map_bytes" \
  "$(echo "$map_bytes / $in_bytes" | bc -l)" "$wall_ratio" "$peak_ratio"
if [ "$(echo "$wall_ratio > 4" | bc -l)" = 1 ] || [ "$(echo "$peak_ratio > 3" | bc -l)" = 1 ]; then
  echo "  over the bound: wall at most 4x python's json.load and peak at most 3x the map are required" >&2
  status=1
fi
if [ -n "${BEFORE:-}" ] && ! cmp -s "$work/before.out" "$work/tovrik.out"; then
  echo "  the maps of $BEFORE and $bin differ" >&2
  status=1
fi
exit $status

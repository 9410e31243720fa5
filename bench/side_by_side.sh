#!/usr/bin/env bash
# Runs commands side by side: RUNS rounds (default 5, after one warm-up round), each round running every command
# once in the order given, so that a change in the machine's load falls on all of them alike. Prints for each its
# wall time, CPU time (user + system) and peak resident memory as median [min-max], and each one's wall median as a ratio to the first
# command's. Each command is a shell command line run by `bash -c 'exec LINE'`; its standard output of the last
# round is kept in OUT_DIR/NAME.out (default: a temporary directory, printed) for the caller to compare.
#
#   RUNS=7 [OUT_DIR=dir] bench/side_by_side.sh NAME 'COMMAND' NAME 'COMMAND' ...
set -euo pipefail
[ $# -ge 2 ] && [ $(($# % 2)) = 0 ] || { echo "usage: bench/side_by_side.sh NAME 'COMMAND' [NAME 'COMMAND' ...]" >&2; exit 2; }
out=${OUT_DIR:-$(mktemp -d)}
mkdir -p "$out"
python3 - "${RUNS:-5}" "$out" "$@" << 'PY'
import os, statistics, subprocess, sys, time
runs, out, args = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
cmds = [(args[i], args[i + 1]) for i in range(0, len(args), 2)]
def run(name, line):
    with open(os.path.join(out, name + ".out"), "wb") as f:
        start = time.perf_counter()
        p = subprocess.Popen(["bash", "-c", "exec " + line], stdout=f)
        _, status, usage = os.wait4(p.pid, 0)
        wall = time.perf_counter() - start
    if status != 0:
        sys.exit("%s failed (status %d): %s" % (name, status, line))
    return wall, usage.ru_maxrss / 1024.0, usage.ru_utime + usage.ru_stime
for name, line in cmds:
    run(name, line)
got = {name: [] for name, _ in cmds}
for _ in range(runs):
    for name, line in cmds:
        got[name].append(run(name, line))
base = statistics.median(r[0] for r in got[cmds[0][0]])
print("%d rounds; outputs in %s" % (runs, out))
print("%-16s %22s %22s %26s %8s" % ("run", "wall s median [range]", "cpu s median [range]", "peak MB median [range]",
                                    "ratio"))
def cell(values, form):
    return form % (statistics.median(values), min(values), max(values))
for name, _ in cmds:
    walls, peaks, cpus = ([r[k] for r in got[name]] for k in range(3))
    print("%-16s %s %s %s %8.2f" % (name, cell(walls, "%6.2f [%5.2f-%5.2f]"), cell(cpus, "%6.2f [%5.2f-%5.2f]"),
                                    cell(peaks, "%10.1f [%6.1f-%6.1f]"), statistics.median(walls) / base))
PY

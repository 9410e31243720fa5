#!/usr/bin/env python3
"""The CPU time of compiling the same part of the test build in two configured build folders, side by side.

    bench/compile_cpu.py BEFORE_BUILD AFTER_BUILD REGEX...      (taskset -c 0-5 in front, on a shared machine)

Each build folder is a configured and built test configuration (its precompiled headers made): the compile
commands of compile_commands.json whose object (the -o path) matches one of the REGEXes are run again, without
the compiler cache (the file lists the compiler itself), writing their objects to a scratch folder. The two
folders' commands are interleaved, two at a time (JOBS, default 2), so that both see the same load; each
command's user+system time is its own (wait4). The report gives, per REGEX and in total, the commands and the
CPU seconds of each folder and their ratio. A regex matches what both folders call the same part (a test
program's folder, CMakeFiles/tovrik_json_test.dir/, matches its files in one and its batches in the other).
"""
import json
import shlex
import os
import re
import subprocess
import sys
import tempfile
import threading


def commands(build, patterns):
    entries = json.load(open(os.path.join(build, "compile_commands.json")))
    chosen = []
    for entry in entries:
        out = re.search(r" -o (\S+)", entry["command"]).group(1)
        for index, pattern in enumerate(patterns):
            if re.search(pattern, out):
                chosen.append((index, entry["directory"], entry["command"], out))
                break
    return chosen


def run(directory, command, out, scratch):
    target = os.path.join(scratch, re.sub(r"[^A-Za-z0-9_.]", "_", out))
    argv = shlex.split(command.replace(" -o " + out, " -o " + target))
    process = subprocess.Popen(argv, cwd=directory, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit("failed: %s\n%s" % (command, process.stderr.read().decode(errors="replace")[-2000:]))
    os.unlink(target)
    return usage.ru_utime + usage.ru_stime


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    builds, patterns = sys.argv[1:3], sys.argv[3:]
    jobs = int(os.environ.get("JOBS", "2"))
    lists = [commands(build, patterns) for build in builds]
    work = []
    for i in range(max(len(items) for items in lists)):
        for side, items in enumerate(lists):
            if i < len(items):
                work.append((side,) + items[i])
    totals = {}
    lock = threading.Lock()
    scratch = tempfile.mkdtemp(prefix="compile_cpu.")

    def worker():
        while True:
            with lock:
                if not work:
                    return
                side, index, directory, command, out = work.pop(0)
            seconds = run(directory, command, out, scratch)
            with lock:
                count, total = totals.get((side, index), (0, 0.0))
                totals[(side, index)] = (count + 1, total + seconds)

    threads = [threading.Thread(target=worker) for _ in range(jobs)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    os.rmdir(scratch)
    print("%-60s %16s %16s %6s" % ("objects", "before (n, s)", "after (n, s)", "ratio"))
    sums = [[0, 0.0], [0, 0.0]]
    for index, pattern in enumerate(patterns):
        row = [totals.get((side, index), (0, 0.0)) for side in (0, 1)]
        for side in (0, 1):
            sums[side][0] += row[side][0]
            sums[side][1] += row[side][1]
        ratio = row[1][1] / row[0][1] if row[0][1] else float("nan")
        print("%-60s %5d %9.1f s %5d %9.1f s %6.2f" % (pattern, row[0][0], row[0][1], row[1][0], row[1][1], ratio))
    ratio = sums[1][1] / sums[0][1] if sums[0][1] else float("nan")
    print("%-60s %5d %9.1f s %5d %9.1f s %6.2f" % ("total", sums[0][0], sums[0][1], sums[1][0], sums[1][1], ratio))


main()

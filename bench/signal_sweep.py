#!/usr/bin/env python3
"""SIGTERM at random times to the commands that read or write large documents, and to runs whose standard output is
a pipe nobody reads.

    bench/signal_sweep.py [--tries N] [--jobs J] [--work DIR] [--only NAME,...] [TOVRIK_BINARY]

Generated inputs (kept in DIR when --work names one, so a second run reuses them): an npm monorepo of 30,000
packages (its `map --json` and `analyze all --json` documents, tens of megabytes), the same monorepo with a tenth of
its packages changed, a SARIF log of 150,000 results over its files, and a forest of git work trees beside 400,000
empty files and a node_modules tree of 60,000 directories. The commands:

    map --forest, compare --json, map compare --json, map route --json, map locate, analyze all --json, map --json

Each command first runs whole three times (its median wall time T, its output size). Then each try (N per command,
default 200; J at a time, default 2) starts it with standard output read on the side, sends SIGTERM at a time drawn
uniformly from [0, 1.1 T], and waits. A try passes when the process ends within 1 s of the signal and either
  - exits 1 with one line on standard error, "Error: " and the context's error ("context canceled"), or an error
    that wraps it (cancelled), or
  - is ended by the signal itself, before its handler was installed (status 143 in a shell), or
  - exits 0 having written its whole output before the signal: the bytes it had written by then (/proc/PID/io
    wchar, read just before the signal) cover all of its standard output, which is as large as a whole run's.
Anything else fails the try: a late exit, another status or error text, or an exit 0 with output after the signal.

Then, for each command whose output is larger than a pipe holds, runs whose standard output is a pipe nobody reads
(10 per command, or N/20 when larger): the signal is sent once the run has blocked (its written byte count unchanged
for 0.3 s), and the run must end within 1 s with status 1 and that one error line.

The figures (per command: tries, outcomes, worst and median latency) are printed; the exit status is 1 when a try
failed. A figure, not a test.
"""

import argparse
import json
import os
import random
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

LATENCY_BOUND = 1.0


def cancelled(err):
    """The one error line of a cancelled run: the context's error, or an error that wraps it."""
    lines = err.splitlines()
    return len(lines) == 1 and err.endswith("\n") and lines[0].startswith("Error: ") and \
        lines[0].endswith("context canceled")
GIT_ENV = dict(os.environ, GIT_CONFIG_NOSYSTEM="1", GIT_CONFIG_GLOBAL=os.devnull, GIT_AUTHOR_NAME="b",
               GIT_AUTHOR_EMAIL="b@example.com", GIT_COMMITTER_NAME="b", GIT_COMMITTER_EMAIL="b@example.com")


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def monorepo(root, packages, changed_every=0):
    """An npm monorepo: a root workspace and `packages` packages of two files each; with `changed_every`, every
    such package has another version and one more dependency."""
    write(os.path.join(root, "package.json"), json.dumps({"name": "root", "private": True, "workspaces": ["pkgs/*/*"]}))
    for i in range(packages):
        d = os.path.join(root, "pkgs", "g%03d" % (i // 200), "p%05d" % i)
        deps = {"dep%d" % j: "^1.%d.0" % j for j in range(5)}
        version = "1.0.%d" % i
        if changed_every and i % changed_every == 0:
            deps["extra"] = "^2.0.0"
            version = "2.0.%d" % i
        write(os.path.join(d, "package.json"), json.dumps({"name": "p%05d" % i, "version": version,
                                                           "dependencies": deps}))
        write(os.path.join(d, "index.js"), "module.exports = function f%d(a) { return a + %d; };\n" % (i, i))


def sarif(path, packages, results):
    rows = []
    for i in range(results):
        p = i % packages
        rows.append({"ruleId": "R%d" % (i % 50), "level": "warning", "message": {"text": "finding %d" % i},
                     "locations": [{"physicalLocation": {
                         "artifactLocation": {"uri": "pkgs/g%03d/p%05d/index.js" % (p // 200, p),
                                              "uriBaseId": "SRCROOT"},
                         "region": {"startLine": 1, "startColumn": 1 + i % 40}}}]})
    log = {"version": "2.1.0", "runs": [{"tool": {"driver": {"name": "sweep", "version": "1.0"}},
                                         "originalUriBaseIds": {"SRCROOT": {"uri": "file:///checkout/"}},
                                         "results": rows}]}
    with open(path, "w") as f:
        json.dump(log, f)


def forest(root, repos, dirs, files_per_dir, env_dirs):
    for r in range(repos):
        d = os.path.join(root, "repos", "r%02d" % r)
        os.makedirs(d)
        write(os.path.join(d, "package.json"), json.dumps({"name": "r%d" % r, "version": "1.0.0"}))
        write(os.path.join(d, "main.py"), "print(%d)\n" % r)
        for args in (["init", "-q", "."], ["add", "-A"], ["commit", "-qm", "r"]):
            subprocess.run(["git", "-c", "init.defaultBranch=main"] + args, cwd=d, env=GIT_ENV, check=True,
                           capture_output=True)
    for i in range(dirs):
        d = os.path.join(root, "data", "a%03d" % (i // 100), "b%05d" % i)
        os.makedirs(d)
        for j in range(files_per_dir):
            open(os.path.join(d, "f%03d" % j), "w").close()
    for i in range(env_dirs):
        os.makedirs(os.path.join(root, "web", "node_modules", "m%03d" % (i // 100), "n%05d" % i))


def generate(work):
    done = os.path.join(work, "inputs.done")
    if os.path.exists(done):
        return
    print("generating inputs in %s ..." % work, flush=True)
    monorepo(os.path.join(work, "base"), 30000)
    monorepo(os.path.join(work, "head"), 30000, changed_every=10)
    sarif(os.path.join(work, "results.sarif"), 30000, 150000)
    forest(os.path.join(work, "forest"), 20, 8000, 50, 60000)
    open(done, "w").close()


def saved(binary, work):
    """The saved documents the saved-input commands read, made once with the binary under test."""
    for name, args in (("base.map.json", ["map", "--json", "base"]), ("head.map.json", ["map", "--json", "head"]),
                       ("base.profile.json", ["analyze", "all", "--json", "base"]),
                       ("head.profile.json", ["analyze", "all", "--json", "head"])):
        path = os.path.join(work, name)
        if not os.path.exists(path):
            with open(path + ".tmp", "wb") as out:
                subprocess.run([binary] + args, cwd=work, stdout=out, check=True)
            os.rename(path + ".tmp", path)


def commands(work):
    w = lambda name: os.path.join(work, name)  # noqa: E731
    return [
        ("map --forest", ["map", "--forest", "--json", w("forest")]),
        ("compare", ["compare", "--json", w("base.profile.json"), w("head.profile.json")]),
        ("map compare", ["map", "compare", "--json", w("base.map.json"), w("head.map.json")]),
        ("map route", ["map", "route", "--json", w("base.map.json")]),
        ("map locate", ["map", "locate", "--uri-base", "SRCROOT=.", w("base.map.json"), w("results.sarif")]),
        ("analyze all", ["analyze", "all", "--json", w("base")]),
        ("map --json", ["map", "--json", w("base")]),
    ]


def wchar(pid):
    """The bytes the process has written so far, or None once it is gone."""
    try:
        with open("/proc/%d/io" % pid) as f:
            for line in f:
                if line.startswith("wchar:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def whole_run(binary, args):
    start = time.monotonic()
    p = subprocess.run([binary] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    took = time.monotonic() - start
    if p.returncode != 0:
        raise SystemExit("%s failed: status %d: %s" % (" ".join(args), p.returncode, p.stderr.decode()[-500:]))
    return took, len(p.stdout)


class Try:
    __slots__ = ("delay", "status", "latency", "err", "out", "wrote", "outcome")


def one_try(binary, args, delay, whole_bytes):
    t = Try()
    t.delay = delay
    p = subprocess.Popen([binary] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    got = []
    reader = threading.Thread(target=lambda: got.append(len(p.stdout.read())))
    reader.start()
    errs = []
    err_reader = threading.Thread(target=lambda: errs.append(p.stderr.read()))
    err_reader.start()
    deadline = time.monotonic() + delay
    while time.monotonic() < deadline and p.poll() is None:
        time.sleep(min(0.002, max(0.0, deadline - time.monotonic())))
    t.wrote = wchar(p.pid)
    sent = time.monotonic()
    ended_before = p.poll() is not None
    try:
        p.send_signal(signal.SIGTERM)
    except ProcessLookupError:
        ended_before = True
    p.wait()
    t.latency = 0.0 if ended_before else time.monotonic() - sent
    reader.join()
    err_reader.join()
    p.stdout.close()
    p.stderr.close()
    t.status, t.out, t.err = p.returncode, got[0], errs[0].decode("utf-8", "replace")
    if ended_before:
        t.outcome = "finished" if t.status == 0 and t.out == whole_bytes else "FAILED (ended on its own, status %d)" % t.status
    elif t.latency > LATENCY_BOUND:
        t.outcome = "FAILED (late)"
    elif t.status == 1 and cancelled(t.err):
        t.outcome = "cancelled"
    elif t.status == -signal.SIGTERM and t.out == 0:
        t.outcome = "before handler"
    elif t.status == 0 and t.out == whole_bytes and t.wrote is not None and t.wrote >= t.out:
        t.outcome = "finished"
    elif t.status == 0:
        t.outcome = "FAILED (exit 0 with output after the signal)"
    else:
        t.outcome = "FAILED (status %d, %r)" % (t.status, t.err[-200:])
    return t


def blocked_pipe_try(binary, args):
    """Standard output is a pipe nobody reads; SIGTERM once the run is blocked. (latency, status, stderr)."""
    r, w = os.pipe()
    p = subprocess.Popen([binary] + args, stdout=w, stderr=subprocess.PIPE)
    os.close(w)
    errs = []
    err_reader = threading.Thread(target=lambda: errs.append(p.stderr.read()))
    err_reader.start()
    last, since = None, time.monotonic()
    while p.poll() is None:
        now = wchar(p.pid)
        if now != last:
            last, since = now, time.monotonic()
        elif now and time.monotonic() - since >= 0.3:
            break
        time.sleep(0.01)
    if p.poll() is not None:
        err_reader.join()
        os.close(r)
        return None, p.returncode, errs[0].decode()
    sent = time.monotonic()
    p.send_signal(signal.SIGTERM)
    try:
        p.wait(timeout=30)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
    latency = time.monotonic() - sent
    err_reader.join()
    os.close(r)
    return latency, p.returncode, errs[0].decode("utf-8", "replace")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary", nargs="?", default=os.path.join(os.path.dirname(__file__), "..", "build", "release",
                                                               "tovrik"))
    ap.add_argument("--tries", type=int, default=200)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--work")
    ap.add_argument("--only", default="")
    a = ap.parse_args()
    binary = os.path.realpath(a.binary)
    if not os.access(binary, os.X_OK):
        raise SystemExit("no tovrik binary at %s (build the release target first)" % binary)
    tmp = None
    work = a.work
    if not work:
        tmp = tempfile.TemporaryDirectory()
        work = tmp.name
    os.makedirs(work, exist_ok=True)
    generate(work)
    saved(binary, work)
    only = set(x.strip() for x in a.only.split(",") if x.strip())
    failed = 0
    rng = random.Random(110)
    print("%-12s %6s %8s %9s %9s %9s %8s %8s %9s %9s %6s" % (
        "command", "T", "output", "tries", "cancelled", "finished", "before", "failed", "worst", "median", "pipe"))
    for name, args in commands(work):
        if only and name not in only:
            continue
        runs = [whole_run(binary, args) for _ in range(3)]
        T = statistics.median(r[0] for r in runs)
        size = runs[0][1]
        delays = [rng.uniform(0, 1.1 * T) for _ in range(a.tries)]
        with ThreadPoolExecutor(max_workers=a.jobs) as pool:
            tries = list(pool.map(lambda d: one_try(binary, args, d, size), delays))
        counts = {}
        for t in tries:
            counts[t.outcome] = counts.get(t.outcome, 0) + 1
        bad = [t for t in tries if t.outcome.startswith("FAILED")]
        signalled = [t.latency for t in tries if t.outcome != "finished" or t.latency > 0]
        pipe = "-"
        if size > 65536:
            pipe_tries = max(10, a.tries // 20)
            pipe_fail, pipe_lat = 0, []
            for _ in range(pipe_tries):
                latency, status, err = blocked_pipe_try(binary, args)
                if latency is None:
                    pipe_fail += 1
                    print("  %s: the run ended (status %d) before it blocked" % (name, status))
                    continue
                pipe_lat.append(latency)
                if latency > LATENCY_BOUND or status != 1 or not cancelled(err):
                    pipe_fail += 1
                    print("  %s: pipe nobody reads: %.3fs status %d %r" % (name, latency, status, err[-200:]))
            pipe = "%d/%d ok, worst %.3fs" % (pipe_tries - pipe_fail, pipe_tries,
                                             max(pipe_lat) if pipe_lat else float("nan"))
            failed += pipe_fail
        print("%-12s %5.2fs %7.1fM %9d %9d %9d %8d %8d %8.3fs %8.3fs  %s" % (
            name, T, size / 1e6, len(tries), counts.get("cancelled", 0), counts.get("finished", 0),
            counts.get("before handler", 0), len(bad), max(signalled) if signalled else 0.0,
            statistics.median(signalled) if signalled else 0.0, pipe), flush=True)
        for t in bad[:10]:
            print("  %s: signal at %.3fs: %s, latency %.3fs, stdout %d bytes, wchar %s" % (
                name, t.delay, t.outcome, t.latency, t.out, t.wrote))
        failed += len(bad)
    if tmp:
        tmp.cleanup()
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()

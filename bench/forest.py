#!/usr/bin/env python3
"""Forest mode at scale, two ways.

    bench/forest.py build/release/tovrik generated [COUNT]     # COUNT small repositories made with git (1000)
    bench/forest.py build/release/tovrik forest DIR            # a forest that is already there

`generated` makes COUNT work trees side by side under a temporary directory (one committed with git, the rest
copies of it, each with one commit of its own and one untracked file), runs `map --forest` once with the JSON
document redirected, and prints the wall time, the peak resident memory of the run, the document's size and
figures from it. `forest` does the same for an existing directory (for example a dozen clones of
/work/.mirror/*). Nothing is timed against a target: the figures are printed for the report.
"""

import json
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

ENV = dict(os.environ, GIT_CONFIG_NOSYSTEM="1", GIT_CONFIG_GLOBAL=os.devnull, GIT_AUTHOR_NAME="b",
           GIT_AUTHOR_EMAIL="b@example.com", GIT_COMMITTER_NAME="b", GIT_COMMITTER_EMAIL="b@example.com",
           GIT_AUTHOR_DATE="2021-01-01T00:00:00Z", GIT_COMMITTER_DATE="2021-01-01T00:00:00Z")


def git(cwd, *args):
    subprocess.run(["git", "-c", "init.defaultBranch=main", *args], cwd=cwd, env=ENV, check=True,
                   capture_output=True)


def make_forest(top, count):
    template = os.path.join(top, "r0000")
    os.makedirs(os.path.join(template, "src"))
    files = {"go.mod": "module example.com/r\n\ngo 1.21\n", "src/main.go": "package main\n\nfunc main() {}\n",
             "README.md": "# r\n", "Dockerfile": "FROM golang:1.21\nCOPY . .\nRUN go build ./...\n"}
    for name, text in files.items():
        with open(os.path.join(template, name), "w") as f:
            f.write(text)
    git(template, "init", "-q")
    git(template, "add", "-A")
    git(template, "commit", "-q", "-m", "template")
    for i in range(1, count):
        shutil.copytree(template, os.path.join(top, "r%04d" % i), symlinks=True)
    for i in range(count):
        repo = os.path.join(top, "r%04d" % i)
        with open(os.path.join(repo, "src", "own.go"), "w") as f:
            f.write("package main\n\nconst N = %d\n" % i)
        git(repo, "add", "src/own.go")
        git(repo, "commit", "-q", "-m", "own %d" % i)
        with open(os.path.join(repo, "untracked.txt"), "w") as f:
            f.write("u\n")


def measure(binary, forest):
    out_path = os.path.join(tempfile.gettempdir(), "forest-bench-%d.json" % os.getpid())
    start = time.monotonic()
    with open(out_path, "wb") as out:
        p = subprocess.run([binary, "map", "--forest", "--json", "--on-error", "continue", forest], stdout=out,
                           stderr=subprocess.PIPE)
    wall = time.monotonic() - start
    peak_kib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    if p.returncode != 0:
        sys.exit("map --forest failed (%d): %s" % (p.returncode, p.stderr.decode(errors="replace")[:2000]))
    size = os.path.getsize(out_path)
    with open(out_path) as f:
        doc = json.load(f)
    os.remove(out_path)
    roots = doc["roots"]
    ok = sum(1 for r in roots if r.get("map_status") == "ok")
    failed = sorted({(r["path"], r.get("map_reason", "")) for r in roots if r.get("map_status") == "failed"})
    nodes = sum(len(r["map"]["nodes"]) for r in roots if "map" in r)
    print("roots %d (maps ok %d, failed %d), environment trees %d, residual files %d, status %s" %
          (len(roots), ok, len(failed), len(doc.get("environment_trees", [])), doc["residual_totals"]["files"],
           doc["status"]))
    print("root map nodes %d, document %.1f MiB" % (nodes, size / 1048576))
    print("questions: " + "; ".join("%s %s %s" % (q["question"], q["status"], ",".join(q["reasons"]))
                                     for q in doc["coverage"]))
    for path, reason in failed[:20]:
        print("failed root %s: %s" % (path, reason))
    print("wall %.2f s, peak resident memory %.1f MiB" % (wall, peak_kib / 1024))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    binary, mode = sys.argv[1], sys.argv[2]
    if mode == "forest":
        measure(binary, sys.argv[3])
        return
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    top = tempfile.mkdtemp(prefix="tovrik-forest-bench-")
    try:
        start = time.monotonic()
        make_forest(top, count)
        print("made %d repositories in %.1f s" % (count, time.monotonic() - start))
        measure(binary, top)
    finally:
        shutil.rmtree(top, ignore_errors=True)


if __name__ == "__main__":
    main()

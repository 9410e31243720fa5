#!/usr/bin/env python3
"""Compares, on real npm repositories, which lockfile each npm project uses according to the program and according
to npm itself. For every npm context of `tovrik analyze assessment --json` (the lockfiles section it reads), npm is
asked from the project's own folder with `npm ls --package-lock-only --all --json --long --offline`, which reads
only the lockfile: the top-level `path` is the folder whose lockfile npm loaded (the workspace root for a
workspace member), and ENOLOCK means npm found no lockfile. The program's answer is the context's
`lockfile_path` when that is an npm lockfile (package-lock.json or npm-shrinkwrap.json), else none: a yarn or pnpm
lockfile makes the association "unsupported", and npm reads no lockfile there. The assessment's npm row must
count the contexts' observed and missing associations as its covered and missing projects.

    bench/assessment_npm_locks.py build/release/tovrik /tmp/apollo-server /tmp/lerna ...

The repositories are checkouts (npm needs files); prints one line per repository and each disagreement.
"""

import json
import os
import subprocess
import sys


def npm_lock(root, project_dir):
    """The lockfile npm reads for the project in `project_dir`, relative to `root`, or "" when it reads none."""
    proc = subprocess.run(["npm", "ls", "--package-lock-only", "--all", "--json", "--long", "--offline"],
                          cwd=os.path.join(root, project_dir), capture_output=True, timeout=600)
    try:
        doc = json.loads(proc.stdout)
    except ValueError:
        return "?npm exit %d" % proc.returncode
    if doc.get("error", {}).get("code") == "ENOLOCK":
        return ""
    if "path" not in doc:
        return "?" + json.dumps(doc.get("error"))[:120]
    folder = os.path.relpath(doc["path"], root)
    for name in ("npm-shrinkwrap.json", "package-lock.json"):
        if os.path.isfile(os.path.join(doc["path"], name)):
            return name if folder == "." else folder + "/" + name
    return "?no lockfile in " + folder


def compare(binary, root):
    proc = subprocess.run([binary, "analyze", "assessment", "--json", root], capture_output=True, timeout=1200)
    if proc.returncode != 0:
        return None, ["exit %d: %s" % (proc.returncode, proc.stderr.decode()[-300:])]
    doc = json.loads(proc.stdout)
    contexts = [c for c in doc.get("lockfiles", {}).get("contexts", []) if c["ecosystem"] == "npm"]
    problems = []
    counts = {"projects": len(contexts), "agree": 0, "with_lock": 0, "without_lock": 0}
    for c in contexts:
        project_dir = os.path.dirname(c["project_id"]) or "."
        theirs = npm_lock(root, project_dir)
        ours = c.get("lockfile_path", "")
        if os.path.basename(ours) not in ("package-lock.json", "npm-shrinkwrap.json"):
            ours = ""
        if theirs == ours:
            counts["agree"] += 1
        else:
            problems.append("%s: tovrik %r (%s), npm %r" % (c["project_id"], ours, c["association_state"], theirs))
        counts["with_lock" if theirs else "without_lock"] += 1
    rows = {r["ecosystem"]: r for r in doc["assessment"]["lockfiles"]}
    for metric, state in (("covered", "observed"), ("missing", "missing")):
        want = sum(1 for c in contexts if c["association_state"] == state)
        got = rows.get("npm", {}).get(metric, {}).get("count", 0)
        if got != want:
            problems.append("npm row %s %d, %s contexts %d" % (metric, got, state, want))
    return counts, problems


def main():
    binary, repos = sys.argv[1], sys.argv[2:]
    failed = 0
    for root in repos:
        counts, problems = compare(binary, root)
        failed += bool(problems)
        if counts is None:
            print("%s: FAILED %s" % (root, problems[0]))
            continue
        print("%s: %s npm projects %d, agree %d, npm reads a lock for %d, none for %d" % (
            root, "ok" if not problems else "FAILED", counts["projects"], counts["agree"], counts["with_lock"],
            counts["without_lock"]))
        for p in problems:
            print("  " + p)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()

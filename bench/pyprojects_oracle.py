#!/usr/bin/env python3
"""Real-repository check of `analyze declarations` on Python projects: every pyproject.toml at HEAD of a Git
directory (a bare clone of a public project kept outside the source tree, e.g. pallets/flask), read from Git,
against what python's tomllib reads from the same blobs: name, version, dependencies, optional dependencies and
dependency groups (markers left aside), console scripts; a uv.lock beside the top pyproject is its lockfile;
requirements files are never projects.

    bench/pyprojects_oracle.py TOVRIK_BINARY GIT_DIR

Prints one line per pyproject and exits 1 at the first disagreement."""

import json
import subprocess
import sys
import tomllib


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    binary, git_dir = sys.argv[1], sys.argv[2]
    proc = subprocess.run([binary, "analyze", "declarations", "--json", "--source", "git", git_dir],
                          capture_output=True, timeout=300)
    if proc.returncode != 0:
        sys.exit(proc.stderr.decode())
    section = json.loads(proc.stdout)["declarations"]
    by_id = {p["id"]: p for p in section["projects"]}
    listed = subprocess.run(["git", "--git-dir", git_dir, "ls-tree", "-r", "--name-only", "HEAD"],
                            capture_output=True, check=True).stdout.decode().split("\n")
    pyprojects = sorted(p for p in listed if p == "pyproject.toml" or p.endswith("/pyproject.toml"))
    if not pyprojects:
        sys.exit("no pyproject.toml at HEAD")
    failed = False

    def check(what, got, want, path):
        nonlocal failed
        if got != want:
            print(f"{path}: {what} differ: tovrik {got!r}, tomllib {want!r}")
            failed = True

    for path in pyprojects:
        raw = subprocess.run(["git", "--git-dir", git_dir, "show", "HEAD:" + path], capture_output=True,
                             check=True).stdout
        data = tomllib.loads(raw.decode())
        project = data.get("project", {})
        got = by_id[path]
        check("names", got.get("name", ""), project.get("name", ""), path)
        check("versions", got.get("version", ""), project.get("version", ""), path)
        want = set()
        for text in project.get("dependencies", []):
            want.add((text.split(";")[0].strip(), ""))
        for extra, items in project.get("optional-dependencies", {}).items():
            for text in items:
                want.add((text.split(";")[0].strip(), "extra:" + extra.lower()))
        for group, items in data.get("dependency-groups", {}).items():
            for text in items:
                if isinstance(text, str):
                    want.add((text.split(";")[0].strip(), "group:" + group.lower()))
        have = {(r["value"], r.get("condition", "").split("; ")[0] if not r.get("condition", "").startswith("marker:")
                 else "") for r in got["requirements"] if r["kind"] == "python-dependency"}
        check("requirements", have, want, path)
        scripts = project.get("scripts", {})
        check("console scripts", sorted(i["name"] for i in got["interfaces"] if i["kind"] == "python-console-script"),
              sorted(scripts), path)
        print(f"{path}: {len(want)} requirements, {len(scripts)} console scripts")
    if "uv.lock" in listed:
        locks = sorted((r.get("target", ""), r.get("target_status", ""), r["state"])
                       for r in by_id["pyproject.toml"]["references"] if r["kind"] == "uv-lockfile")
        check("uv lockfiles", locks, [("uv.lock", "present", "declared")], "pyproject.toml")
    stray = [p for p in by_id if p.endswith("requirements.txt")]
    check("requirements files taken for projects", stray, [], "(tree)")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()

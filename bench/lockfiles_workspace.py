#!/usr/bin/env python3
"""Writes a generated npm tree for the lockfiles benchmark: a root workspace package.json and PROJECTS projects
under packages/, each a package.json with DIRECT registry dependencies and a v3 package-lock.json padded with
transitive entries to about BYTES bytes (default 256 projects of 65,000 bytes: 16.6 MB, inside the 16 MiB input
budget). Nothing is fetched: the lockfiles are written here, in npm's v3 shape.
usage: lockfiles_workspace.py DIR [PROJECTS] [BYTES] [DIRECT]"""

import json
import os
import sys


def entry(name, i):
    return {"version": "1.%d.0" % (i % 50), "resolved": "https://registry.npmjs.org/%s/-/%s-1.%d.0.tgz" % (name, name, i % 50),
            "integrity": "sha512-" + ("%064x" % (i * 2654435761 % (1 << 256))) * 1,
            "license": "MIT"}


def project(root, k, size, direct):
    name = "p%03d" % k
    deps = {"dep-%d" % i: "^1.%d.0" % (i % 50) for i in range(direct)}
    dev = {"dev-%d" % i: "~2.%d.0" % i for i in range(4)}
    manifest = {"name": name, "version": "1.0.0", "dependencies": deps, "devDependencies": dev}
    packages = {"": {"name": name, "version": "1.0.0", "dependencies": deps, "devDependencies": dev}}
    for n, spec in list(deps.items()) + list(dev.items()):
        e = entry(n, len(packages))
        e["version"] = spec.lstrip("^~")
        packages["node_modules/" + n] = e
    t = 0
    while True:
        text = json.dumps({"name": name, "version": "1.0.0", "lockfileVersion": 3, "requires": True,
                           "packages": packages}, indent=2) + "\n"
        if len(text) >= size:
            break
        n = "transitive-%d" % t
        packages["node_modules/" + n] = entry(n, t)
        deps_of = "node_modules/dep-%d" % (t % direct)
        packages[deps_of].setdefault("dependencies", {})[n] = "^1.0.0"
        t += 1
    d = os.path.join(root, "packages", name)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "package.json"), "w") as f:
        json.dump(manifest, f, indent=2)
    with open(os.path.join(d, "package-lock.json"), "w") as f:
        f.write(text)
    return len(text)


def main():
    root = sys.argv[1]
    projects = int(sys.argv[2]) if len(sys.argv) > 2 else 256
    size = int(sys.argv[3]) if len(sys.argv) > 3 else 65000
    direct = int(sys.argv[4]) if len(sys.argv) > 4 else 40
    os.makedirs(root, exist_ok=True)
    # The root declares a workspace that claims none of the projects, so each keeps its own lockfile under
    # --npm-workspace-locks (the owner search still runs for every one).
    with open(os.path.join(root, "package.json"), "w") as f:
        json.dump({"name": "bench-root", "private": True, "workspaces": ["tools/*"]}, f)
    total = sum(project(root, k, size, direct) for k in range(projects))
    print("%d lockfiles, %d bytes" % (projects, total))


if __name__ == "__main__":
    main()

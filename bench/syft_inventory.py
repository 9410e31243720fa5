"""Writes a package inventory in the shape of syft's JSON report: COUNT npm artifacts, found alternately at
/package-lock.json and /services/api/package-lock.json, for a small npm project with a services/api package,
which it writes too when PROJECT (a folder) is given.

    python3 bench/syft_inventory.py OUT COUNT [PROJECT]

The tests that need a large inventory import `write_inventory` and `write_project` from here.
"""
import json
import os
import sys


def write_project(root):
    """The small npm workspace the artifacts are found in: a root package and services/api."""
    os.makedirs(os.path.join(root, "services", "api"), exist_ok=True)
    with open(os.path.join(root, "package.json"), "w") as f:
        f.write('{"name":"root","version":"1.0.0"}\n')
    with open(os.path.join(root, "services", "api", "package.json"), "w") as f:
        f.write('{"name":"api","version":"1.0.0","dependencies":{"left-pad":"^1"}}\n')


def write_inventory(out, count):
    arts = []
    for i in range(count):
        lock = "/services/api/package-lock.json" if i % 2 else "/package-lock.json"
        arts.append({"id": "a%x" % i, "name": "pkg-%d" % i, "version": "1.%d.0" % (i % 97), "type": "npm",
                     "foundBy": "javascript-package-cataloger", "locations": [{"path": lock}],
                     "purl": "pkg:npm/pkg-%d@1.%d.0" % (i, i % 97)})
    doc = {"artifacts": arts, "artifactRelationships": [], "files": [],
           "source": {"id": "d15632", "name": "checkout", "version": "", "type": "directory",
                      "metadata": {"path": "/checkout"}},
           "distro": {}, "descriptor": {"name": "syft", "version": "1.18.1"},
           "schema": {"version": "16.1.10", "url": "https://example.invalid/schema-16.1.10.json"}}
    with open(out, "w") as f:
        json.dump(doc, f, separators=(",", ":"))


if __name__ == "__main__":
    write_inventory(sys.argv[1], int(sys.argv[2]))
    if len(sys.argv) > 3:
        write_project(sys.argv[3])

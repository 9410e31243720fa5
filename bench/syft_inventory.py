"""Writes a package inventory in the shape of syft's JSON report: COUNT npm artifacts, found alternately at
/package-lock.json and /services/api/package-lock.json, for a small npm project with a services/api package.

    python3 bench/syft_inventory.py OUT COUNT
"""
import json
import sys

out, count = sys.argv[1], int(sys.argv[2])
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

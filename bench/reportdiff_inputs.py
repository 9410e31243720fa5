"""The inputs the real-use checks of `compare` share: the command line NAME BASE.json HEAD.json COMPARISON.json
DIFF.txt read into the two profiles, the comparison, git's path -> status letter table and the modules by name."""

import json
import sys


def read():
    name, base_path, head_path, cmp_path, diff_path = sys.argv[1:]
    base, head, cmp = (json.load(open(p, encoding="utf-8")) for p in (base_path, head_path, cmp_path))
    diff = {}
    for line in open(diff_path, encoding="utf-8", errors="surrogateescape"):
        status, _, path = line.rstrip("\n").partition("\t")
        diff[path] = status[0]
    return name, base, head, cmp, diff, {m["name"]: m for m in cmp["modules"]}

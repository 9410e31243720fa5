#!/usr/bin/env python3
"""Compares the local module sources of the deployables report with the module manifest that `terraform get`
writes (.terraform/modules/modules.json).

  terraform.py ROOT DEFINITIONS_JSON DIR...

ROOT is the scanned directory, DEFINITIONS_JSON a JSON list of the report's definitions (each with its "path"),
DIR a directory relative to ROOT in which `terraform get` ran and fetched only local modules. Every module call of
the manifest (key "a", or "a.b" for a call made by module "a") is made from the calling module's directory and
resolves to the module's directory (Dir); the local "module_source" references that the report gives for the
.tf files directly in that directory, joined to it, must resolve to exactly those directories (as multisets,
per directory), except that a module the report could not inspect ("uninspected": a file holding "/*" or "<<",
a source that is not one literal) stands for any one of them. Sources are compared as the directories they name because terraform writes them cleaned
("../../" as "../.."). Prints one line per directory and a
summary; exits 1 on any disagreement.
"""
import json
import os
import sys


def norm(d):
    return os.path.normpath(d)


def main():
    root, defs_path, dirs = os.path.realpath(sys.argv[1]), sys.argv[2], sys.argv[3:]
    ours_all = json.load(open(defs_path))
    ours, uninspected = {}, {}
    for d in ours_all:
        if d["provider"] != "terraform":
            continue
        key = norm(os.path.dirname(d["path"]) or ".")
        ours.setdefault(key, []).extend(norm(os.path.join(key, r["value"])) for r in d["references"]
                                        if r["kind"] == "module_source" and r["qualification"] == "local")
        uninspected[key] = uninspected.get(key, 0) + sum(
            r["kind"] == "module_source" and r["value"] == "uninspected" for r in d["references"])
    totals = dict(roots=0, agreed=0, directories=0, calls=0, uninspected=0)
    bad = 0
    for rel in dirs:
        totals["roots"] += 1
        manifest = json.load(open(os.path.join(root, rel, ".terraform/modules/modules.json")))["Modules"]
        by_key = {m["Key"]: m for m in manifest}
        want = {}
        for m in manifest:
            if m["Key"] == "":
                continue
            parent = m["Key"].rsplit(".", 1)[0] if "." in m["Key"] else ""
            # Dir is relative to the root module's directory.
            caller = norm(os.path.join(rel, by_key[parent]["Dir"]))
            want.setdefault(caller, []).append(norm(os.path.join(rel, m["Dir"])))
        # Every directory the manifest visited, callers without calls included.
        for m in manifest:
            want.setdefault(norm(os.path.join(rel, m["Dir"])), [])
        ok = True
        skipped = 0
        for caller, sources in sorted(want.items()):
            got = sorted(ours.get(caller, []))
            left = list(sources)
            for g in got:
                if g in left:
                    left.remove(g)
            free = uninspected.get(caller, 0)
            skipped += free
            if len(got) + free != len(sources) or len(left) != free:
                ok = False
                print(f"{rel}: {caller}: DISAGREE")
                print(f"  ours      {got}")
                print(f"  terraform {sorted(sources)}")
        if not ok:
            bad += 1
            continue
        totals["agreed"] += 1
        totals["uninspected"] += skipped
        totals["directories"] += len(want)
        totals["calls"] += sum(len(s) for s in want.values())
        print(f"{rel}: agree ({len(want)} directories, {sum(len(s) for s in want.values())} calls)")
    print("summary: " + ", ".join(f"{k} {v}" for k, v in totals.items()))
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Compares the Helm chart definitions of the deployables report with the same Chart.yaml files decoded by PyYAML.

  helm.py ROOT DEFINITIONS_JSON FILE...

ROOT is the scanned directory, DEFINITIONS_JSON a JSON list of the report's definitions (each with its "path"),
FILE a Chart.yaml's path relative to ROOT. Each document is decoded by PyYAML's libyaml loader; the chart's kind
(library or not), name, the set of apiVersion, name, type, version and appVersion evidence (string values only) and the
dependency entries ("key:value" texts of each dependency mapping, repository addresses without credentials) are
derived here and compared with the report. Prints one line per file and a summary; exits 1 on any disagreement.
"""
import json
import os
import sys
import yaml

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gitlab import Loader, include_value, names_of  # noqa: E402

BOUND = 8192


def expected_doc(doc):
    if not isinstance(doc, dict):
        return None
    api, name = doc.get("apiVersion"), doc.get("name")
    if not isinstance(api, str) or not isinstance(name, str):
        return None
    kind = "library" if doc.get("type") == "library" else "infrastructure"
    evidence = [("apiVersion", api[:BOUND]), ("name", name[:BOUND])]
    for field in ("type", "version", "appVersion"):
        v = doc.get(field)
        if isinstance(v, str) and v:
            evidence.append((field, v[:BOUND]))
    deps = []
    if "dependencies" in doc:
        deps = [include_value(n)[:BOUND] for n in names_of(doc["dependencies"])]
    # The report orders evidence by line: compare the items, not their order.
    return [kind, name[:BOUND], sorted(evidence), deps]


def main():
    root, defs_path, files = os.path.realpath(sys.argv[1]), sys.argv[2], sys.argv[3:]
    ours_all = json.load(open(defs_path))
    totals = dict(files=0, agreed=0, charts=0, libraries=0, dependencies=0)
    bad = 0
    for rel in files:
        totals["files"] += 1
        docs = list(yaml.load_all(open(os.path.join(root, rel), "rb"), Loader=Loader))
        want = [w for w in (expected_doc(d) for d in docs) if w is not None]
        got = [[d["kind"], d["name"], sorted((e["field"], e.get("value", "")) for e in d["evidence"]),
                [r["value"] for r in d["references"] if r["kind"] == "chart_dependency"]]
               for d in ours_all if d["path"] == rel and d["provider"] == "helm"]
        if got != want:
            bad += 1
            print(f"{rel}: DISAGREE")
            print(f"  ours   {got}")
            print(f"  PyYAML {want}")
            continue
        totals["agreed"] += 1
        totals["charts"] += len(want)
        totals["libraries"] += sum(w[0] == "library" for w in want)
        totals["dependencies"] += sum(len(w[3]) for w in want)
        print(f"{rel}: agree")
    print("summary: " + ", ".join(f"{k} {v}" for k, v in totals.items()))
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Compares the GitHub Actions definitions of the deployables report with @actions/workflow-parser.

  actions.py NODE_MODULES ROOT DEFINITIONS_JSON FILE...

ROOT is the scanned directory, DEFINITIONS_JSON a JSON list of the report's definitions (each with its "path"),
FILE a workflow's path relative to ROOT (directly in .github/workflows/). Per file: the number of jobs, the
"uses" of the steps (as a multiset, over all jobs), the reusable workflows jobs call and the jobs' needs. Prints
one line per file and a summary; exits 1 on any disagreement. A file the parser reports errors for is compared
too; its errors are shown.
"""
import collections
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compose import strip_credentials  # noqa: E402


def main():
    modules, root, defs_path, files = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2]), sys.argv[3], sys.argv[4:]
    ours_all = json.load(open(defs_path))
    here = os.path.dirname(os.path.abspath(__file__))
    p = subprocess.run(["node", os.path.join(here, "workflow_parser.mjs"), modules] + files, capture_output=True,
                       text=True, cwd=root)
    if p.returncode != 0:
        print("the workflow parser failed: " + p.stderr.strip())
        sys.exit(2)
    oracle = json.loads(p.stdout)
    totals = dict(files=0, agreed=0, parser_refused=0, with_parser_errors=0, jobs=0, steps=0, uses=0, reusable=0, needs=0)
    bad = 0
    for rel in files:
        totals["files"] += 1
        o = oracle[rel]
        ours = [d for d in ours_all if d["path"] == rel and d["provider"] == "github-actions"]
        problems = []
        if o["errors"]:
            totals["with_parser_errors"] += 1
        if not o["jobs"]:
            # The parser drops a job that breaks its schema (a placeholder where a map belongs); the reader takes
            # a value of the wrong type as absent and reads the rest.
            if ours and o["errors"]:
                totals["parser_refused"] += 1
                print(f"{rel}: the parser refused its jobs ({'; '.join(o['errors'])[:200]})")
                continue
            if ours:
                problems.append(f"ours {len(ours)} definitions, the parser no jobs")
        elif len(ours) != 1:
            problems.append(f"ours {len(ours)} definitions, the parser {len(o['jobs'])} jobs")
        else:
            d = ours[0]
            refs = collections.defaultdict(list)
            for r in d["references"]:
                refs[r["kind"]].append(r["value"])
            jobs = [e["value"] for e in d["evidence"] if e["field"] == "jobs"]
            if jobs != [str(len(o["jobs"]))]:
                problems.append(f"jobs: ours {jobs} parser {len(o['jobs'])}")
            want = {
                "action": sorted(strip_credentials(u) if "://" in u else u for j in o["jobs"] for u in j["uses"]),
                "reusable_workflow": sorted(j["ref"] for j in o["jobs"] if j["ref"] is not None),
                "job_needs": sorted(n for j in o["jobs"] for n in j["needs"]),
            }
            for kind, values in want.items():
                if sorted(refs[kind]) != values:
                    problems.append(f"{kind}: ours {sorted(refs[kind])} parser {values}")
            totals["jobs"] += len(o["jobs"])
            totals["steps"] += sum(j["steps"] for j in o["jobs"])
            totals["uses"] += len(want["action"])
            totals["reusable"] += len(want["reusable_workflow"])
            totals["needs"] += len(want["job_needs"])
        note = f" (parser errors: {'; '.join(o['errors'])[:200]})" if o["errors"] else ""
        if problems:
            bad += 1
            print(f"{rel}: DISAGREE{note}")
            for pr in problems:
                print(f"  {pr}")
        else:
            totals["agreed"] += 1
            print(f"{rel}: agree{note}")
    print("summary: " + ", ".join(f"{k} {v}" for k, v in totals.items()))
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()

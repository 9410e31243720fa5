#!/usr/bin/env python3
"""Runs `tovrik analyze assessment --json` over each repository given (a checkout, or a bare Git directory) and
re-checks the section independently of the program: every metric's completeness and reasons, the candidate
groups against their populations, the evidence samples against their counts and bounds, the role partitions, the
relationship reconciliation and the lockfile partitions. Prints one line per repository with its figures.

    bench/assessment_check.py build/release/tovrik /work/.mirror/apache+maven/repo /tmp/checkout ...
"""

import json
import subprocess
import sys
import time

WORDS = {"complete", "lower_bound", "upper_bound", "observed_only"}


def metric_ok(m):
    if m["count"] < 0 or not m["scope"].strip() or m["completeness"] not in WORDS:
        return False
    if (m["completeness"] == "complete") != (m["reasons"] == []):
        return False
    return m["reasons"] == sorted(set(m["reasons"])) and all(m["reasons"])


def newer_evidence(r, c):
    """The check statuses, NuGet presence and causes of one lockfile row, when it carries them."""
    problems = []
    name = "lockfile row " + r["ecosystem"]
    if "checks" in r:
        k = r["checks"]
        if k["match"] + k["different"] + k["indeterminate"] + k["not_applicable"] != c["covered"]:
            problems.append(name + " checks")
        if sum(x["count"] for x in k["indeterminate_reasons"]) < k["indeterminate"]:
            problems.append(name + " check reasons")
    if "nuget_presence" in r:
        p = r["nuget_presence"]
        total = p["observed"] + p["not_observed"] + p["unknown"]
        if total > c["projects"] or (r["ecosystem"] == "nuget" and total != c["projects"]):
            problems.append(name + " presence")
        reasons = p["unknown_reasons"]
        if sum(x["count"] for x in reasons) < p["unknown"] or any(x["count"] > p["unknown"] for x in reasons):
            problems.append(name + " presence reasons")
    causes = r.get("causes", [])
    if len(causes) > 32 or (r.get("omitted_causes", 0) > 0 and len(causes) != 32):
        problems.append(name + " causes")
    if any(x["count"] > c["projects"] for x in causes) or len({(x["reason"], x["path"]) for x in causes}) != len(causes):
        problems.append(name + " causes")
    return problems


def check(a):
    problems = []
    metrics = [a["inventory"][k] for k in ("files", "bytes", "vendored_files", "vendored_bytes")]
    metrics += [a[k] for k in ("manifest_candidate_population", "unparsed_manifest_candidates",
                               "filename_candidate_population", "projects", "project_roots", "workspace_membership",
                               "local_dependencies", "unsupported_ecosystem_projects")]
    rows = [a["lockfiles_overall"]] + a["lockfiles"]
    keys = ("projects", "eligible", "covered", "missing", "not_applicable", "unsupported", "unknown")
    for r in rows:
        metrics += [r[k] for k in keys]
    if not all(metric_ok(m) for m in metrics):
        problems.append("metric")
    groups = a["manifest_candidates"]
    if len(groups) > 128 or sum(g["files"] for g in groups) != a["manifest_candidate_population"]["count"]:
        problems.append("manifest groups")
    if any(g["ecosystem"] == "other" for g in groups):
        problems.append("other ecosystem")
    kinds = {g["kind"]: g["files"] for g in a["filename_candidates"]}
    if sum(kinds.values()) != a["filename_candidate_population"]["count"]:
        problems.append("filename groups")
    kept = {}
    for c in a["candidate_evidence"]:
        kept[c["kind"]] = kept.get(c["kind"], 0) + 1
    for k, n in kinds.items():
        if kept.get(k, 0) + a["omitted_candidate_evidence"].get(k, 0) != n or kept.get(k, 0) > 256:
            problems.append("candidate evidence " + k)
    if len(a["project_root_evidence"]) + a["omitted_project_root_evidence"] != a["project_roots"]["count"]:
        problems.append("root evidence")
    for name, total in (("projects_by_role", a["projects"]["count"]),
                        ("project_roots_by_role", a["project_roots"]["count"])):
        if sum(r["count"] for r in a[name]) != total:
            problems.append(name)
    for metric, by_kind, evidence, omitted in (
            ("workspace_membership", "workspace_by_kind", "workspace_evidence", "omitted_workspace_evidence"),
            ("local_dependencies", "local_dependency_by_kind", "local_dependency_evidence",
             "omitted_local_dependency_evidence")):
        count = a[metric]["count"]
        if count != sum(r["count"] for r in a[by_kind]) or count != len(a[evidence]) + a[omitted]:
            problems.append(metric)
        if len(a[evidence]) > 64:
            problems.append(evidence)
    for r in rows:
        c = {k: r[k]["count"] for k in keys}
        if c["covered"] + c["missing"] + c["not_applicable"] + c["unsupported"] + c["unknown"] != c["projects"]:
            problems.append("lockfile row " + r["ecosystem"])
        problems += newer_evidence(r, c)
    if a["lockfiles_overall"]["projects"]["count"] != a["projects"]["count"]:
        problems.append("overall projects")
    return problems


def lockfile_figures(a):
    """Covered/eligible per npm and NuGet row, and whether the rows carry check statuses."""
    out = []
    for r in a["lockfiles"]:
        if r["ecosystem"] in ("npm", "nuget"):
            out.append("%s %d/%d covered" % (r["ecosystem"], r["covered"]["count"], r["eligible"]["count"]))
    out.append("with checks" if "checks" in a["lockfiles_overall"] else "without checks")
    return "; ".join(out)


def main():
    binary, repos = sys.argv[1], sys.argv[2:]
    failed = 0
    for repo in repos:
        start = time.monotonic()
        proc = subprocess.run([binary, "analyze", "assessment", "--json", repo], capture_output=True)
        wall = time.monotonic() - start
        if proc.returncode != 0:
            print("%s: exit %d: %s" % (repo, proc.returncode, proc.stderr.decode().strip()[-300:]))
            failed += 1
            continue
        doc = json.loads(proc.stdout)
        a = doc["assessment"]
        problems = check(a)
        if any(w["code"] == "assessment_validation_failed" for w in doc["warnings"]):
            problems.append("section withheld")
        failed += bool(problems)
        print("%s: %s files %d, bytes %d, manifests %d (%d groups), projects %d, roots %d, workspace %d, local %d, "
              "lockfile rows %d (%s), %.1fs" % (repo, "ok" if not problems else "FAILED " + ",".join(problems),
                                          a["inventory"]["files"]["count"], a["inventory"]["bytes"]["count"],
                                          a["manifest_candidate_population"]["count"], len(a["manifest_candidates"]),
                                          a["projects"]["count"], a["project_roots"]["count"],
                                          a["workspace_membership"]["count"], a["local_dependencies"]["count"],
                                          len(a["lockfiles"]), lockfile_figures(a), wall))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()

"""Checks one comparison of two saved profiles against `git diff --name-status` of the same two commits.
   reportdiff_real.py NAME BASE.json HEAD.json COMPARISON.json DIFF.txt
The per-file metrics rows added and removed must be exactly the files git adds and deletes among the files each
side counts; a changed row must be a file git modified; every language whose own bytes or file count the comparison
names as changed, added or removed must have a file in the diff. Prints one line of figures; exits 1 on any disagreement."""

import sys

import reportdiff_inputs

name, base, head, cmp, diff, modules = reportdiff_inputs.read()
files = modules["metrics_files"]
base_rows = {r["path"]: r for r in base["metrics"]["files"]}
head_rows = {r["path"]: r for r in head["metrics"]["files"]}
problems = []
want_added = {p for p, s in diff.items() if s == "A" and p in head_rows}
want_removed = {p for p, s in diff.items() if s == "D" and p in base_rows}
counts = files["counts"]
# When either side skipped files (outside the metrics scope) its absence proves nothing: a row on one side only is
# then "unavailable" with the side it is missing from as its reason.
OBSERVED = {"absence_from_base_is_not_proven": "added", "absence_from_head_is_not_proven": "removed"}
if counts["omitted_changes"] == 0:
    got = {c["id"]: OBSERVED.get(c.get("reason"), c["status"]) for c in files["changes"]}
    if {p for p, s in got.items() if s == "added"} != want_added:
        problems.append("added files differ from git's")
    if {p for p, s in got.items() if s == "removed"} != want_removed:
        problems.append("removed files differ from git's")
    for p, s in got.items():
        if s == "changed" and diff.get(p) != "M":
            problems.append("changed row %s is not modified in git" % p)
else:
    problems.append("changes were left out (%d)" % counts["omitted_changes"])
    got = {}
languages_of_diff = {r.get("language") for p in diff for r in (base_rows.get(p), head_rows.get(p)) if r}
named = [c for c in modules["languages"]["changes"]]
for c in named:
    # A row whose only change is its percentage and denominator shifted because other languages changed.
    own = {f["field"] for f in c["fields"]} - {"percentage", "denominator_language_bytes"}
    if own and c["id"] not in languages_of_diff:
        problems.append("language %s changed without a file of it in the diff" % c["id"])
print("%s: git A/D/M %d/%d/%d; rows added %d removed %d changed %d (of them counted files git adds %d, deletes %d);"
      " languages named %d (%s); status %s" % (
    name, sum(s == "A" for s in diff.values()), sum(s == "D" for s in diff.values()),
    sum(s == "M" for s in diff.values()), sum(s == "added" for s in got.values()),
    sum(s == "removed" for s in got.values()), counts["changed"], len(want_added), len(want_removed), len(named),
    ", ".join("%s %s" % (c["id"], c["status"]) for c in named[:6]), cmp["status"]))
for p in problems:
    print("  DISAGREES: " + p)
sys.exit(1 if problems else 0)

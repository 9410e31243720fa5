"""Checks the lockfile, environment and assessment modules of one comparison of two saved profiles against the
profiles themselves and against `git diff --name-status` of the same two commits.
   reportdiff_targeted.py NAME BASE.json HEAD.json COMPARISON.json DIFF.txt
- lockfiles and environments: the ids named, with their statuses, are exactly those re-derived here from the two
  sections (composite ids built in python); every named change has a file of its evidence (or its project's
  manifest) in the diff; the lockfiles git changes that a context reads are counted, with those named.
- assessment: a changed manifest-candidate group has a diffed file matching its filename pattern; lockfile rows
  change only when a lockfile or a manifest is in the diff.
Prints the figures; exits 1 on any disagreement."""

import fnmatch
import os
import sys

import reportdiff_inputs

name, base, head, cmp, diff, modules = reportdiff_inputs.read()
problems = []
LOCKFILES = {"package-lock.json", "npm-shrinkwrap.json", "packages.lock.json", "yarn.lock", "pnpm-lock.yaml"}


def key(*parts):
    return "".join("%d:%s" % (len(p.encode("utf-8")), p) for p in parts)


def lockfile_entities(section):
    out = {}
    for c in section.get("contexts", []):
        out["context:" + c["project_id"]] = (c, [c.get("manifest_path", ""), c.get("lockfile_path", "")])
    for d in section.get("diagnostics", []):
        out["diagnostic:" + key(d["path"], d["code"], d["message"])] = (d, [d["path"]])
    return out


def environment_entities(s):
    out = {}
    for q in s.get("requirements", []):
        out["requirement:" + key(q["project_id"], q["context_id"], q["dimension"], q["kind"], q["value"],
                                 q.get("condition", ""))] = (q, [q["evidence"], q["project_id"]])
    for q in s.get("selections", []):
        out["selection:" + key(q["context_id"], q["project_id"], q["start_directory"], q["start_basis"])] = (
            q, [q.get("global_json", ""), q["project_id"]])
    for q in s.get("toolchain_declarations", []):
        out["toolchain:" + key(q["source_path"], q["tool"], q["kind"], q["scope_directory"])] = (q, [q["source_path"]])
    for c in s.get("conflicts", []):
        ev = sorted(c.get("evidence", []))
        out["conflict:" + key(c["context_id"], c["dimension"], "\0".join(ev))] = (c, ev)
    for b in s.get("boundaries", []):
        out["boundary:" + key(b["reason"], b.get("path", ""), b.get("project_id", ""), b.get("context_id", ""))] = (
            b, [b.get("path", ""), b.get("project_id", "")])
    for d in s.get("diagnostics", []):
        out["diagnostic:" + key(d["path"], d["code"], d["message"])] = (d, [d["path"]])
    return out


OBSERVED = {"absence_from_base_is_not_proven": "added", "absence_from_head_is_not_proven": "removed"}


def check(module, entities):
    m = modules.get(module)
    b = entities(base.get(module) or {})
    h = entities(head.get(module) or {})
    want = {i: "added" for i in h.keys() - b.keys()}
    want.update({i: "removed" for i in b.keys() - h.keys()})
    want.update({i: "changed" for i in b.keys() & h.keys() if b[i][0] != h[i][0]})
    if m is None or m["status"] in ("incomparable", "unavailable") and not m["changes"]:
        problems.append("%s: not compared (%s)" % (module, m and m["reasons"]))
        return want, {}
    if m["counts"]["omitted_changes"]:
        problems.append("%s: %d changes left out" % (module, m["counts"]["omitted_changes"]))
    got = {c["id"]: OBSERVED.get(c.get("reason"), c["status"]) for c in m["changes"]}
    if got != want:
        problems.append("%s: named %d changes, re-derived %d; first differences %s" % (
            module, len(got), len(want), sorted(set(got.items()) ^ set(want.items()))[:4]))
    unbacked = [i for i in want if not any(p in diff for p in (b.get(i) or h.get(i))[1] if p)]
    for i in unbacked:
        problems.append("%s: %s %s has no file of its evidence in the git diff" % (module, want[i], i))
    return want, b | h


lock_want, lock_all = check("lockfiles", lockfile_entities)
env_want, env_all = check("environments", environment_entities)
# A lockfile git changes is named when the context reading it changed; a context records only the checked subset
# of the lockfile (names, not resolved versions), so a version bump alone leaves it identical on both sides, which
# the re-derivation above has already confirmed.
read_locks = {e[1][1] for e in lock_all.values() if len(e[1]) > 1 and e[1][1]}
diffed_locks = [p for p in diff if p in read_locks]
named_locks = [p for p in diffed_locks if any(p in lock_all[i][1] for i in lock_want)]

assessment = modules.get("assessment")
named = {c["id"]: c["status"] for c in (assessment or {}).get("changes", [])}
manifests = [p for p in diff if os.path.basename(p).lower() in LOCKFILES or p.endswith(
    (".csproj", ".fsproj", ".vbproj", "package.json", "pom.xml", "Cargo.toml", "go.mod", "pyproject.toml", ".props"))]
for i, s in named.items():
    if i.startswith("manifest:"):
        rest, pattern = i[len("manifest:"):], ""
        n, _, rest = rest.partition(":")
        pattern = rest[:int(n)]
        if not any(fnmatch.fnmatch(os.path.basename(p).lower(), pattern.lower()) for p in diff):
            problems.append("assessment: %s %s matches no file of the git diff" % (s, i))
    if i.startswith(("lockfile_", "lockfiles:")) and not manifests:
        problems.append("assessment: %s %s without a lockfile or manifest in the git diff" % (s, i))

def tally(want):
    return "/".join(str(sum(v == s for v in want.values())) for s in ("added", "removed", "changed"))

print("%s: git A/D/M %d/%d/%d; lockfiles read and changed in git %d, named %d; lockfiles added/removed/changed %s (%s); environments %s (%s); assessment %d "
      "named (%s); comparison %s" % (
          name, sum(s == "A" for s in diff.values()), sum(s == "D" for s in diff.values()),
          sum(s == "M" for s in diff.values()), len(diffed_locks), len(named_locks), tally(lock_want), modules["lockfiles"]["status"], tally(env_want),
          modules["environments"]["status"], len(named), assessment and assessment["status"], cmp["status"]))
for p in problems:
    print("  DISAGREES: " + p)
sys.exit(1 if problems else 0)

"""The lockfile association rows of `analyze assessment` end to end, over repositories made at test time: npm
workspaces with and without a lockfile, lockfile versions 1 to 3, a nested project with its own lockfile, a lockfile
that lacks a declared dependency; .NET projects under central package management with lockfiles beside them, in
RestoreLockedMode, with a custom NuGetLockFilePath, without a lockfile, with a stale lockfile, with a conditional
reference, and one whose lock path cannot be resolved. Which lockfile each npm project uses is checked against npm
itself (`npm ls --package-lock-only`, through bench/assessment_npm_locks.py, which reads only the lockfile)."""

import json
import os
import subprocess
import sys

from support import ScratchCase, require_tool, write_file

BIN = os.environ.get("TOVRIK_BIN", "")
SOURCE = os.environ.get("TOVRIK_SOURCE_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
KEYS = ("projects", "eligible", "covered", "missing", "not_applicable", "unsupported", "unknown")
DEP = {"dependencies": {"left-pad": "^1.3.0"}}
LEFT_PAD = {"version": "1.3.0", "resolved": "https://registry.npmjs.org/left-pad/-/left-pad-1.3.0.tgz",
            "integrity": "sha512-AA=="}


def npm_lock(name, members=(), version=3):
    """A package-lock.json whose root and workspace members declare `left-pad`, in lockfile format `version`."""
    packages = {"": dict({"name": name, "version": "1.0.0"}, **DEP), "node_modules/left-pad": LEFT_PAD}
    for m in members:
        packages[""]["workspaces"] = ["packages/*"]
        packages[m] = dict({"name": os.path.basename(m), "version": "1.0.0"}, **DEP)
        packages["node_modules/" + os.path.basename(m)] = {"resolved": m, "link": True}
    lock = {"name": name, "version": "1.0.0", "lockfileVersion": version, "requires": True}
    if version >= 2:
        lock["packages"] = packages
    if version <= 2:
        lock["dependencies"] = {"left-pad": LEFT_PAD}
    return lock


def npm_fixture(root):
    w = lambda rel, doc: write_file(root, rel, json.dumps(doc, indent=2))
    w("ws3/package.json", dict({"name": "ws3", "version": "1.0.0", "private": True, "workspaces": ["packages/*"]},
                               **DEP))
    w("ws3/packages/a/package.json", dict({"name": "a", "version": "1.0.0"}, **DEP))
    w("ws3/packages/b/package.json", dict({"name": "b", "version": "1.0.0"}, **DEP))
    w("ws3/package-lock.json", npm_lock("ws3", ["packages/a", "packages/b"]))
    # Inside the workspace but not one of its members: npm reads the project's own lockfile.
    w("ws3/tools/gen/package.json", dict({"name": "gen", "version": "1.0.0"}, **DEP))
    w("ws3/tools/gen/package-lock.json", npm_lock("gen"))
    w("v2/package.json", dict({"name": "v2", "version": "1.0.0"}, **DEP))
    w("v2/package-lock.json", npm_lock("v2", version=2))
    w("v1/package.json", dict({"name": "v1", "version": "1.0.0"}, **DEP))
    w("v1/package-lock.json", npm_lock("v1", version=1))
    w("nolock/package.json", dict({"name": "nolock", "version": "1.0.0", "private": True,
                                   "workspaces": ["packages/*"]}, **DEP))
    w("nolock/packages/c/package.json", dict({"name": "c", "version": "1.0.0"}, **DEP))
    # Declares a dependency its lockfile does not hold.
    w("stale/package.json", {"name": "stale", "version": "1.0.0",
                             "dependencies": {"left-pad": "^1.3.0", "right-pad": "^1.0.0"}})
    w("stale/package-lock.json", npm_lock("stale"))


def nuget_lock(*ids):
    entry = {"type": "Direct", "requested": "[1.0.0, )", "resolved": "1.0.0", "contentHash": "AA=="}
    return json.dumps({"version": 1, "dependencies": {"net8.0": {i: entry for i in ids}}}, indent=2)


def csproj(body):
    return ('<Project Sdk="Microsoft.NET.Sdk">\n  <PropertyGroup><TargetFramework>net8.0</TargetFramework>'
            "</PropertyGroup>\n%s\n</Project>\n" % body)


SERILOG = '  <ItemGroup><PackageReference Include="Serilog" /></ItemGroup>'


def nuget_fixture(root):
    """Central package management and lockfiles switched on for every project of dotnet/."""
    w = lambda rel, text: write_file(root, rel, text)
    w("dotnet/Directory.Packages.props", "<Project>\n  <PropertyGroup><ManagePackageVersionsCentrally>true"
                                         "</ManagePackageVersionsCentrally></PropertyGroup>\n  <ItemGroup>"
                                         '<PackageVersion Include="Serilog" Version="1.0.0" /></ItemGroup>\n'
                                         "</Project>\n")
    w("dotnet/Directory.Build.props", "<Project>\n  <PropertyGroup><RestorePackagesWithLockFile>true"
                                      "</RestorePackagesWithLockFile></PropertyGroup>\n</Project>\n")
    w("dotnet/Central/Central.csproj", csproj(SERILOG))
    w("dotnet/Central/packages.lock.json", nuget_lock("Serilog"))
    w("dotnet/Locked/Locked.csproj", csproj("  <PropertyGroup><RestoreLockedMode>true</RestoreLockedMode>"
                                            "</PropertyGroup>\n" + SERILOG))
    w("dotnet/Locked/packages.lock.json", nuget_lock("Serilog"))
    w("dotnet/Custom/Custom.csproj", csproj("  <PropertyGroup><NuGetLockFilePath>../locks/custom.lock.json"
                                            "</NuGetLockFilePath></PropertyGroup>\n" + SERILOG))
    w("dotnet/locks/custom.lock.json", nuget_lock("Serilog"))
    w("dotnet/Missing/Missing.csproj", csproj(SERILOG))
    w("dotnet/Stale/Stale.csproj", csproj(SERILOG))
    w("dotnet/Stale/packages.lock.json", nuget_lock("Newtonsoft.Json"))
    w("dotnet/Cond/Cond.csproj", csproj('  <ItemGroup><PackageReference Include="Serilog" '
                                        "Condition=\"'$(Configuration)' == 'Release'\" /></ItemGroup>"))
    w("dotnet/Cond/packages.lock.json", nuget_lock("Serilog"))
    w("dotnet/Empty/Empty.csproj", csproj(""))


def analyze(root, *flags):
    proc = subprocess.run([BIN, "analyze", "assessment", *flags, root], capture_output=True, timeout=300)
    if proc.returncode != 0:
        raise AssertionError(proc.stderr.decode())
    return proc.stdout.decode()


def counts(row):
    return {k: row[k]["count"] for k in KEYS}


class LockfileRows(ScratchCase):
    def setUp(self):
        super().setUp()
        npm_fixture(self.tmp)
        nuget_fixture(self.tmp)
        self.write("rust/Cargo.toml", '[package]\nname = "r"\nversion = "0.1.0"\n')
        self.doc = json.loads(analyze(self.tmp, "--json"))
        self.a = self.doc["assessment"]
        self.rows = {r["ecosystem"]: r for r in self.a["lockfiles"]}
        self.structured = self.a["version"] == "1.1.0"

    def test_outcomes_and_reasons(self):
        self.assertEqual(list(self.rows), ["cargo", "npm", "nuget"])
        self.assertEqual(counts(self.rows["npm"]), {"projects": 9, "eligible": 8, "covered": 6, "missing": 2,
                                                    "not_applicable": 0, "unsupported": 1, "unknown": 0})
        self.assertEqual(self.rows["npm"]["outcome_reasons"], [
            {"state": "missing", "reason": "lockfile-not-present", "count": 1},
            {"state": "missing", "reason": "npm-workspace-root-lockfile-not-present", "count": 1},
            {"state": "unsupported", "reason": "unsupported-npm-lockfile-version", "count": 1}])
        self.assertEqual(counts(self.rows["nuget"]), {"projects": 7, "eligible": 6, "covered": 5, "missing": 1,
                                                      "not_applicable": 1, "unsupported": 0, "unknown": 0})
        self.assertEqual(self.rows["nuget"]["outcome_reasons"], [
            {"state": "missing", "reason": "lockfile-not-present", "count": 1},
            {"state": "not_applicable", "reason": "no-direct-declarations", "count": 1}])
        self.assertEqual(counts(self.rows["cargo"]), {"projects": 1, "eligible": 0, "covered": 0, "missing": 0,
                                                      "not_applicable": 0, "unsupported": 1, "unknown": 0})
        self.assertEqual(self.rows["cargo"]["eligible"]["scope"], "not in npm/NuGet static association scope")
        self.assertEqual(self.a["unsupported_ecosystem_projects"]["count"], 1)
        overall = self.a["lockfiles_overall"]
        self.assertEqual(counts(overall), {k: sum(counts(r)[k] for r in self.rows.values()) for k in KEYS})
        self.assertEqual(overall["projects"]["scope"], "parsed projects across ecosystems")
        self.assertEqual(overall["by_role"], [
            {"role": "primary", "projects": 16, "eligible": 13, "covered": 10, "missing": 3, "not_applicable": 1,
             "unsupported": 2, "unknown": 0},
            {"role": "tooling", "projects": 1, "eligible": 1, "covered": 1, "missing": 0, "not_applicable": 0,
             "unsupported": 0, "unknown": 0}])  # ws3/tools/gen
        # Covered is exactly the lockfile section's observed associations.
        self.assertEqual(sum(c["association_state"] == "observed" for c in self.doc["lockfiles"]["contexts"]),
                         overall["covered"]["count"])

    def test_checks_presence_and_causes(self):
        rows = list(self.rows.values()) + [self.a["lockfiles_overall"]]
        if not self.structured:
            # A section without its structural summary keeps the earlier row form.
            for r in rows:
                for key in ("checks", "nuget_presence", "causes", "omitted_causes"):
                    self.assertNotIn(key, r, r["ecosystem"])
            return
        checks = lambda r: [r["checks"][k] for k in ("match", "different", "indeterminate", "not_applicable")]
        self.assertEqual(checks(self.rows["npm"]), [5, 1, 0, 0])
        self.assertEqual(self.rows["npm"]["checks"]["indeterminate_reasons"], [])
        self.assertEqual(checks(self.rows["nuget"]), [3, 1, 1, 0])
        self.assertEqual(self.rows["nuget"]["checks"]["indeterminate_reasons"],
                         [{"reason": "nuget-package-reference-conditional", "count": 1}])
        self.assertEqual(checks(self.rows["cargo"]), [0, 0, 0, 0])
        self.assertEqual(checks(self.a["lockfiles_overall"]), [8, 2, 1, 0])
        presence = {"observed": 5, "not_observed": 2, "unknown": 0, "unknown_reasons": []}
        self.assertEqual(self.rows["nuget"]["nuget_presence"], presence)
        self.assertEqual(self.a["lockfiles_overall"]["nuget_presence"], presence)
        self.assertNotIn("nuget_presence", self.rows["npm"])
        self.assertEqual(self.rows["npm"]["causes"], [
            {"reason": "npm-workspace-root-lockfile-not-present", "path": "nolock/package.json", "count": 1},
            {"reason": "unsupported-npm-lockfile-version", "path": "v1/package-lock.json", "count": 1}])
        self.assertEqual(self.rows["nuget"]["causes"], [
            {"reason": "nuget-package-reference-conditional", "path": "dotnet/Cond/Cond.csproj", "count": 1}])
        self.assertEqual([c["reason"] for c in self.a["lockfiles_overall"]["causes"]],
                         ["npm-workspace-root-lockfile-not-present", "nuget-package-reference-conditional",
                          "unsupported-npm-lockfile-version"])
        for r in rows:
            self.assertNotIn("omitted_causes", r)
        self.assertNotIn("causes", self.rows["cargo"])

    def test_text_block(self):
        text = analyze(self.tmp)
        block = ("npm lockfile associations: 9 projects; 8 eligible; 6 covered; 2 missing; 0 not applicable; "
                 "1 unsupported; 0 unknown (complete)\n"
                 "  missing: lockfile-not-present 1\n"
                 "  missing: npm-workspace-root-lockfile-not-present 1\n"
                 "  unsupported: unsupported-npm-lockfile-version 1\n")
        if self.structured:
            block += ("  covered checks: 5 match; 1 different; 0 indeterminate; 0 not applicable\n"
                      "  cause: npm-workspace-root-lockfile-not-present nolock/package.json (1 projects)\n"
                      "  cause: unsupported-npm-lockfile-version v1/package-lock.json (1 projects)\n")
        block += "nuget lockfile associations: "
        self.assertIn(block, text)
        if self.structured:
            self.assertIn("  lockfile presence: 5 observed; 2 not observed; 0 unknown\n", text)
        self.assertNotIn("all lockfile associations", text)

    def test_npm_agrees_on_each_projects_lockfile(self):
        require_tool("npm")
        proc = subprocess.run([sys.executable, os.path.join(SOURCE, "bench", "assessment_npm_locks.py"), BIN,
                               self.tmp], capture_output=True, timeout=600)
        out = proc.stdout.decode()
        self.assertEqual(proc.returncode, 0, out + proc.stderr.decode())
        # ws3, its two members, v2 and the stale project read a lockfile of format 2 or 3, the nested project its
        # own, v1 the old format; the workspace without a lockfile and its member read none.
        self.assertIn(": ok npm projects 9, agree 9, npm reads a lock for 7, none for 2", out)


class UnresolvedLockPath(ScratchCase):
    """A lock path that names an undefined property could be any file, so every lockfile near it has an unknown
    owner: the presence of the open project is unknown, and both its own reason and the others' name it."""

    def test_unknown_presence_and_shared_cause(self):
        w = lambda rel, text: write_file(self.tmp, rel, text)
        w("dotnet/Open/Open.csproj", csproj("  <PropertyGroup><NuGetLockFilePath>$(LockRoot)/open.lock.json"
                                            "</NuGetLockFilePath></PropertyGroup>\n" + SERILOG))
        for name in ("One", "Two"):
            w("dotnet/%s/%s.csproj" % (name, name), csproj(SERILOG))
            w("dotnet/%s/packages.lock.json" % name, nuget_lock("Serilog"))
        a = json.loads(analyze(self.tmp, "--json"))["assessment"]
        (nuget,) = a["lockfiles"]
        self.assertEqual(counts(nuget), {"projects": 3, "eligible": 3, "covered": 0, "missing": 0,
                                         "not_applicable": 0, "unsupported": 0, "unknown": 3})
        self.assertEqual(nuget["outcome_reasons"], [
            {"state": "unknown", "reason": "ambiguous-nuget-lockfile-owner", "count": 2},
            {"state": "unknown", "reason": "nuget-custom-lock-path-unresolved", "count": 1}])
        if a["version"] != "1.1.0":
            self.assertNotIn("nuget_presence", nuget)
            return
        self.assertEqual(nuget["nuget_presence"], {"observed": 2, "not_observed": 0, "unknown": 1, "unknown_reasons": [
            {"reason": "nuget-custom-lock-path-unresolved", "count": 1}]})
        self.assertEqual(nuget["causes"], [
            {"reason": "ambiguous-nuget-lockfile-owner", "path": "dotnet/Open/Open.csproj", "count": 2},
            {"reason": "nuget-custom-lock-path-unresolved", "path": "dotnet/Open/Open.csproj", "count": 1}])
        self.assertEqual(nuget["checks"]["match"] + nuget["checks"]["indeterminate"], 0)

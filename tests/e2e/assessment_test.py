"""`analyze assessment` and `analyze all --assessment` end to end, over a repository made at test time that holds an
npm workspace with its lockfile, a Cargo workspace, a Maven reactor, a .NET solution with packages.lock.json and a
Python project with uv.lock, read from its Git tree and from the directory; the inventory is recounted from
`git ls-tree -r -l` and from a walk of the directory."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

from support import ScratchCase, git, write_file

BIN = os.environ.get("TOVRIK_BIN", "")

GLOSSARY = ["inventory_bytes", "inventory_vendored", "manifest_candidate_population", "unparsed_manifest_candidates",
            "filename_candidate_population", "projects", "project_roles", "project_roots", "workspace_membership",
            "local_dependencies", "lockfile_association", "lockfile_eligible", "lockfile_states",
            "source_consistency", "unsupported_ecosystems"]


def run(*args):
    return subprocess.run([BIN, *args], capture_output=True, timeout=300)


def assessment(root, *flags):
    proc = run("analyze", "assessment", "--json", *flags, root)
    if proc.returncode != 0:
        raise AssertionError(proc.stderr.decode())
    doc = json.loads(proc.stdout)
    return doc["assessment"], doc


def pom(artifact, body):
    return ('<?xml version="1.0"?>\n<project xmlns="http://maven.apache.org/POM/4.0.0">\n'
            '<modelVersion>4.0.0</modelVersion>\n<groupId>org.example</groupId><artifactId>%s</artifactId>'
            '<version>1.0</version>\n%s</project>\n' % (artifact, body))


def fixture(root):
    """The five workspaces side by side, a vendored file and a README."""
    w = lambda rel, data: write_file(root, rel, data)
    w("package.json", json.dumps({"name": "root", "version": "1.0.0", "private": True, "workspaces": ["packages/*"]}))
    w("packages/a/package.json", json.dumps({"name": "a", "version": "1.0.0", "dependencies": {"b": "file:../b"}}))
    w("packages/b/package.json", json.dumps({"name": "b", "version": "1.0.0"}))
    w("package-lock.json", json.dumps({"name": "root", "version": "1.0.0", "lockfileVersion": 3, "requires": True,
                                       "packages": {
                                           "": {"name": "root", "version": "1.0.0", "workspaces": ["packages/*"]},
                                           "node_modules/a": {"resolved": "packages/a", "link": True},
                                           "node_modules/b": {"resolved": "packages/b", "link": True},
                                           "packages/a": {"name": "a", "version": "1.0.0",
                                                          "dependencies": {"b": "file:../b"}},
                                           "packages/b": {"name": "b", "version": "1.0.0"}}}))
    w("rust/Cargo.toml", '[workspace]\nmembers = ["crates/x", "crates/y"]\n')
    w("rust/crates/x/Cargo.toml", '[package]\nname = "x"\nversion = "0.1.0"\n\n[dependencies]\ny = { path = "../y" }\n')
    w("rust/crates/y/Cargo.toml", '[package]\nname = "y"\nversion = "0.1.0"\n')
    w("rust/Cargo.lock", 'version = 3\n\n[[package]]\nname = "x"\nversion = "0.1.0"\ndependencies = ["y"]\n\n'
                         '[[package]]\nname = "y"\nversion = "0.1.0"\n')
    parent = "<parent><groupId>org.example</groupId><artifactId>parent</artifactId><version>1.0</version></parent>"
    w("java/pom.xml", pom("parent", "<packaging>pom</packaging><modules><module>core</module><module>app</module>"
                                    "</modules>"))
    w("java/core/pom.xml", pom("core", parent))
    w("java/app/pom.xml", pom("app", parent + "<dependencies><dependency><groupId>org.example</groupId>"
                                              "<artifactId>core</artifactId><version>1.0</version></dependency>"
                                              "</dependencies>"))
    w("java/core/src/main/java/Core.java", "class Core {}\n")
    cs = "{FAE04EC0-301F-11D3-BF4B-00C04F79EFBC}"
    w("dotnet/App.sln", 'Microsoft Visual Studio Solution File, Format Version 12.00\n'
                        'Project("%s") = "App", "src\\App\\App.csproj", "{11111111-1111-1111-1111-111111111111}"\n'
                        'EndProject\nProject("%s") = "App.Tests", "tests\\App.Tests\\App.Tests.csproj", '
                        '"{22222222-2222-2222-2222-222222222222}"\nEndProject\n' % (cs, cs))
    w("dotnet/src/App/App.csproj", '<Project Sdk="Microsoft.NET.Sdk">\n  <PropertyGroup><TargetFramework>net8.0'
                                   '</TargetFramework><RestorePackagesWithLockFile>true'
                                   '</RestorePackagesWithLockFile></PropertyGroup>\n  <ItemGroup>'
                                   '<PackageReference Include="Newtonsoft.Json" Version="13.0.3" /></ItemGroup>\n'
                                   '</Project>\n')
    w("dotnet/src/App/packages.lock.json", json.dumps({"version": 1, "dependencies": {"net8.0": {"Newtonsoft.Json": {
        "type": "Direct", "requested": "[13.0.3, )", "resolved": "13.0.3", "contentHash": "x"}}}}))
    w("dotnet/tests/App.Tests/App.Tests.csproj", '<Project Sdk="Microsoft.NET.Sdk">\n  <PropertyGroup>'
                                                 '<TargetFramework>net8.0</TargetFramework></PropertyGroup>\n'
                                                 '  <ItemGroup><ProjectReference Include="..\\..\\src\\App\\App.csproj"'
                                                 ' /></ItemGroup>\n</Project>\n')
    w("py/pyproject.toml", '[project]\nname = "svc"\nversion = "0.1.0"\ndependencies = ["requests>=2"]\n')
    w("py/uv.lock", 'version = 1\nrequires-python = ">=3.8"\n\n[[package]]\nname = "svc"\nversion = "0.1.0"\n'
                    'source = { editable = "." }\n')
    w("vendor/lib.js", "var x = 1;\n")
    w("README.md", "# fixture\n")


def git_recount(root):
    """Selected regular files and bytes by `git ls-tree -r -l`: every blob entry (links and submodules left out)."""
    files = size = 0
    for line in git(root, "ls-tree", "-r", "-l", "HEAD").splitlines():
        meta, _ = line.split("\t", 1)
        mode, kind, _, length = meta.split()
        if kind == "blob" and mode in ("100644", "100755"):
            files += 1
            size += int(length)
    return files, size


def directory_recount(root):
    """The same by a walk of the directory: regular files outside .git."""
    files = size = 0
    for base, dirs, names in os.walk(root):
        dirs[:] = [d for d in dirs if d != ".git"]
        for n in names:
            st = os.lstat(os.path.join(base, n))
            if os.path.isfile(os.path.join(base, n)) and not os.path.islink(os.path.join(base, n)):
                files += 1
                size += st.st_size
    return files, size


class FixtureRepository(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        cls.root = os.path.join(cls.tmp, "repo")
        fixture(cls.root)
        git(cls.root, "init", "-q")
        git(cls.root, "add", "-A")
        git(cls.root, "commit", "-qm", "fixture")
        cls.git, cls.git_doc = assessment(cls.root, "--source", "git")
        cls.dir, cls.dir_doc = assessment(cls.root, "--source", "directory")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_inventory_equals_the_recounts(self):
        for section, (files, size) in ((self.git, git_recount(self.root)), (self.dir, directory_recount(self.root))):
            inv = section["inventory"]
            self.assertEqual(inv["files"]["count"], files)
            self.assertEqual(inv["bytes"]["count"], size)
            for key in ("files", "bytes", "vendored_files", "vendored_bytes"):
                self.assertEqual(inv[key]["completeness"], "complete")
                self.assertEqual(inv[key]["reasons"], [])
            self.assertEqual(inv["vendored_files"]["count"], 1)
            self.assertEqual(inv["vendored_bytes"]["count"], os.path.getsize(os.path.join(self.root, "vendor/lib.js")))

    def test_source_version_and_glossary(self):
        tree = git(self.root, "rev-parse", "HEAD^{tree}")
        self.assertEqual(self.git["source"], {"mode": "git", "tree": tree, "consistency": "selected_git_tree"})
        self.assertEqual(self.dir["source"], {"mode": "directory", "consistency": "live_directory_metadata"})
        for section in (self.git, self.dir):
            self.assertEqual(section["version"], "1.1.0")
            self.assertIn("structure", section)
            self.assertEqual([d["id"] for d in section["definitions"]], GLOSSARY)
            self.assertEqual(list(section)[0], "version")
        self.assertEqual(self.git_doc["schema_version"], "1.10.0")
        # Apart from the source, the two modes agree on everything.
        self.assertEqual(dict(self.git, source=None), dict(self.dir, source=None))

    def test_groups_roles_and_relationships(self):
        a = self.git
        groups = [(g["filename"], g["kind"], g["ecosystem"], g["files"]) for g in a["manifest_candidates"]]
        self.assertEqual(groups, [("*.csproj", "manifest", "nuget", 2), ("*.sln", "solution", "dotnet", 1),
                                  ("Cargo.toml", "manifest", "cargo", 3), ("package.json", "manifest", "npm", 3),
                                  ("pom.xml", "manifest", "maven", 3), ("pyproject.toml", "manifest", "python", 1)])
        sizes = {}
        for line in git(self.root, "ls-tree", "-r", "-l", "HEAD").splitlines():
            meta, path = line.split("\t", 1)
            sizes[path] = int(meta.split()[3])
        self.assertEqual(a["manifest_candidates"][3]["bytes"],
                         sum(v for p, v in sizes.items() if os.path.basename(p) == "package.json"))
        self.assertEqual(a["manifest_candidate_population"]["count"], 13)
        self.assertEqual(a["unparsed_manifest_candidates"]["count"], 0)
        kinds = {g["kind"]: g["files"] for g in a["filename_candidates"]}
        self.assertEqual(kinds["lockfile"], 4)  # package-lock.json, Cargo.lock, packages.lock.json, uv.lock
        self.assertEqual(a["filename_candidate_population"]["count"], sum(kinds.values()))
        self.assertEqual(len(a["candidate_evidence"]), sum(kinds.values()))
        self.assertEqual(a["omitted_candidate_evidence"], {})
        paths = [(c["path"], c["kind"]) for c in a["candidate_evidence"]]
        self.assertEqual(paths, sorted(paths))
        self.assertEqual(a["projects"]["count"], 11)  # the virtual Cargo root and the solution are not counted
        self.assertEqual(a["projects_by_role"], [{"role": "primary", "count": 10}, {"role": "test", "count": 1}])
        self.assertEqual(a["project_roots"]["count"], 11)
        self.assertEqual(a["project_root_evidence"],
                         [".", "dotnet/src/App", "dotnet/tests/App.Tests", "java", "java/app", "java/core",
                          "packages/a", "packages/b", "py", "rust/crates/x", "rust/crates/y"])
        self.assertEqual(a["omitted_project_root_evidence"], 0)
        self.assertEqual(a["workspace_by_kind"], [{"kind": "cargo-workspace-member", "count": 2},
                                                  {"kind": "module", "count": 2},
                                                  {"kind": "npm-workspace-member", "count": 2},
                                                  {"kind": "solution-member", "count": 2}])
        self.assertEqual(a["workspace_membership"]["count"], 8)
        self.assertEqual(a["local_dependency_by_kind"], [{"kind": "cargo-path-dependency", "count": 1},
                                                         {"kind": "npm-local-dependency", "count": 1},
                                                         {"kind": "project-reference", "count": 1}])
        ref = [e for e in a["local_dependency_evidence"] if e["kind"] == "project-reference"][0]
        self.assertEqual(ref, {"kind": "project-reference", "source_project": "dotnet/tests/App.Tests/App.Tests.csproj",
                               "source_root": "dotnet/tests/App.Tests", "target_path": "dotnet/src/App/App.csproj",
                               "target_root": "dotnet/src/App", "state": "resolved"})
        solution = [e for e in a["workspace_evidence"] if e["kind"] == "solution-member"]
        self.assertEqual({e["source_root"] for e in solution}, {"dotnet"})

    def test_lockfile_rows(self):
        a = self.git
        rows = {r["ecosystem"]: r for r in a["lockfiles"]}
        self.assertEqual(list(rows), ["cargo", "maven", "npm", "nuget", "python"])
        counts = lambda r: [r[k]["count"] for k in ("projects", "eligible", "covered", "missing", "not_applicable",
                                                      "unsupported", "unknown")]
        self.assertEqual(counts(rows["npm"]), [3, 3, 3, 0, 0, 0, 0])
        self.assertEqual(counts(rows["nuget"]), [2, 1, 1, 0, 1, 0, 0])
        self.assertEqual(rows["nuget"]["outcome_reasons"],
                         [{"state": "not_applicable", "reason": "no-direct-declarations", "count": 1}])
        self.assertEqual(counts(rows["cargo"]), [2, 0, 0, 0, 0, 2, 0])
        self.assertEqual(counts(a["lockfiles_overall"]), [11, 4, 4, 0, 1, 6, 0])
        self.assertEqual(a["unsupported_ecosystem_projects"]["count"], 6)
        for r in a["lockfiles"] + [a["lockfiles_overall"]]:
            self.assertIn("checks", r)

    def test_workers_do_not_change_the_output(self):
        for mode in ("git", "directory"):
            one = run("analyze", "assessment", "--json", "--source", mode, "--workers", "1", self.root)
            many = run("analyze", "assessment", "--json", "--source", mode, "--workers", "16", self.root)
            self.assertEqual(one.returncode, 0, one.stderr)
            self.assertEqual(one.stdout, many.stdout)

    def test_all_with_assessment_and_text(self):
        proc = run("analyze", "all", "--assessment", "--json", "--source", "git", self.root)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(json.loads(proc.stdout)["assessment"], self.git)
        text = run("analyze", "assessment", "--source", "git", self.root)
        self.assertEqual(text.returncode, 0, text.stderr)
        lines = text.stdout.decode().splitlines()
        self.assertEqual(lines[0], "Repository measurements; source: git")
        self.assertEqual(lines[2], "Declared projects: 11 (complete) [primary 10, test 1]; distinct project roots: 11 "
                                   "(complete) [primary 10, test 1]")
        self.assertEqual(lines[3], "Workspace memberships: 8 (complete); local dependency references: 3 (complete)")
        self.assertIn("  *.csproj [nuget manifest]: 2 files; %d logical bytes" % a_bytes(self.git, "*.csproj"), lines)
        self.assertIn("nuget lockfile associations: 2 projects; 1 eligible; 1 covered; 0 missing; 1 not applicable; "
                      "0 unsupported; 0 unknown (complete)", lines)
        self.assertEqual(lines[-1], "Counts describe selected evidence only. Use --json for scopes, definitions, "
                                    "roles, evidence, and omissions.")


def a_bytes(section, pattern):
    return [g["bytes"] for g in section["manifest_candidates"] if g["filename"] == pattern][0]


class Omissions(ScratchCase):
    def test_an_oversize_file_makes_the_inventory_a_lower_bound(self):
        self.write("package.json", json.dumps({"name": "r", "version": "1.0.0"}))
        self.write("big.txt", "x" * 5000)
        a, doc = assessment(self.tmp, "--source", "directory", "--max-file-bytes", "1000")
        self.assertIn("file_too_large", [w["code"] for w in doc["warnings"]])
        for key in ("files", "bytes", "vendored_files", "vendored_bytes"):
            self.assertEqual(a["inventory"][key]["completeness"], "lower_bound")
            self.assertEqual(a["inventory"][key]["reasons"], ["file_too_large"])
        self.assertEqual(a["inventory"]["files"]["count"], 2)
        for key in ("manifest_candidate_population", "unparsed_manifest_candidates", "filename_candidate_population"):
            self.assertEqual(a[key]["completeness"], "lower_bound")
        self.assertEqual(a["projects"]["completeness"], "complete")

    def test_the_tree_size_limit_leaves_a_valid_lower_bound_section(self):
        for i in range(5):
            self.write("p%d/package.json" % i, json.dumps({"name": "p%d" % i, "version": "1.0.0"}))
        a, doc = assessment(self.tmp, "--source", "directory", "--tree-size", "3")
        self.assertIn("tree_size_limit", [w["code"] for w in doc["warnings"]])
        self.assertEqual(a["inventory"]["files"]["count"], 0)
        self.assertEqual(a["inventory"]["files"]["reasons"], ["tree_size_limit"])
        self.assertEqual(a["source"]["mode"], "directory")
        self.assertEqual(a["projects"]["count"], 0)

    def test_unparsed_workspace_files_make_relationships_lower_bounds(self):
        self.write("package.json", json.dumps({"name": "r", "version": "1.0.0"}))
        self.write("tools/lerna.json", "{}")
        self.write("node_modules/x/pnpm-workspace.yaml", "")
        a, _ = assessment(self.tmp, "--source", "directory")
        for key in ("workspace_membership", "local_dependencies"):
            self.assertEqual(a[key]["completeness"], "lower_bound")
            self.assertEqual(a[key]["reasons"], ["lerna_workspace_unparsed"])
        self.assertEqual(a["projects"]["completeness"], "complete")

    def test_backslash_names_stay_in_the_manifest_vocabulary(self):
        # A Git path with a literal backslash is one file name to the manifest test; 130 distinct ones must not
        # become 130 groups of their own, nor leave the manifest vocabulary.
        for i in range(130):
            self.write("requirements\\extra%d.txt" % i, "requests\n")
        self.write("package.json", json.dumps({"name": "r", "version": "1.0.0"}))
        git(self.tmp, "init", "-q")
        git(self.tmp, "add", "-A")
        git(self.tmp, "commit", "-qm", "names")
        for mode in ("git", "directory"):
            a, doc = assessment(self.tmp, "--source", mode)
            self.assertEqual([w["code"] for w in doc["warnings"]], [])
            groups = {(g["filename"], g["ecosystem"]): g["files"] for g in a["manifest_candidates"]}
            self.assertEqual(groups, {("requirements*.txt", "python"): 130, ("package.json", "npm"): 1})


if __name__ == "__main__":
    unittest.main()

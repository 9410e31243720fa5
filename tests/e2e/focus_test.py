"""`analyze focus` end to end on one repository holding a .NET solution, an npm workspace and a Cargo workspace:
the plan of a project and its related project, the boundaries of a root project, the affected-by answers, the
scope id against an independent digest, the focused metrics against `analyze metrics`, Git and text output; and on
a uv workspace: member and workspace plans with their workspace-membership evidence, and the affected-by answers
of the workspace manifest and its lockfile."""

import hashlib
import json
import os
import subprocess
import unittest

from support import ScratchCase, git

BIN = os.environ.get("TOVRIK_BIN", "")

API = """<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup><OutputType>Exe</OutputType></PropertyGroup>
  <ItemGroup><ProjectReference Include="..\\Core\\Core.csproj" /></ItemGroup>
</Project>
"""
CORE = """<Project Sdk="Microsoft.NET.Sdk"><PropertyGroup><TargetFramework>net8.0</TargetFramework></PropertyGroup></Project>
"""
TESTS = """<Project Sdk="Microsoft.NET.Sdk">
  <ItemGroup><ProjectReference Include="..\\Core.csproj" /></ItemGroup>
</Project>
"""
SLN = """Microsoft Visual Studio Solution File, Format Version 12.00
Project("{FAE04EC0-301F-11D3-BF4B-00C04F79EFBC}") = "Api", "src\\Api\\Api.csproj", "{11111111-1111-1111-1111-111111111111}"
EndProject
Project("{FAE04EC0-301F-11D3-BF4B-00C04F79EFBC}") = "Core", "src\\Core\\Core.csproj", "{22222222-2222-2222-2222-222222222222}"
EndProject
"""

FILES = {
    "Repo.csproj": CORE,
    "Shop.sln": SLN,
    "Directory.Build.props": "<Project />\n",
    "NuGet.Config": "<configuration />\n",
    "src/Api/Api.csproj": API,
    "src/Api/Program.cs": "// entry point\nclass Program\n{\n    static void Main() { }\n}\n",
    "src/Api/packages.config": "<packages />\n",
    "src/Core/Core.csproj": CORE,
    "src/Core/Model.cs": "namespace Core;\n\npublic record Model(int Id);\n",
    "src/Core/tests/Core.Tests.csproj": TESTS,
    "src/Core/tests/ModelTests.cs": "class ModelTests { }\n",
    "web/package.json": '{"name": "web", "private": true, "workspaces": ["packages/*"]}\n',
    "web/packages/ui/package.json": '{"name": "ui", "version": "1.0.0"}\n',
    "web/packages/ui/index.js": "export const ui = 1;\n",
    "crates/Cargo.toml": '[workspace]\nmembers = ["a"]\n',
    "crates/a/Cargo.toml": '[package]\nname = "a"\nversion = "0.1.0"\n',
    "crates/a/src/lib.rs": "pub fn a() {}\n",
}


def run(*args):
    return subprocess.run([BIN, *args], capture_output=True, timeout=300)


def compact(value):
    """The compact JSON text the program hashes: no white space, UTF-8, <, > and & escaped."""
    text = json.dumps(value, separators=(",", ":"), ensure_ascii=False)
    for ch, esc in (("<", "\\u003c"), (">", "\\u003e"), ("&", "\\u0026"), ("\u2028", "\\u2028"),
                    ("\u2029", "\\u2029")):
        text = text.replace(ch, esc)
    return text


def scope_id(source, tree, rule, role, primary, affected_by, related):
    identity = {"Version": "1.0.0", "Source": source, "Tree": tree, "Rule": rule, "Role": role, "Primary": primary,
                "AffectedBy": affected_by, "Related": sorted(set(related))}
    return hashlib.sha256(compact(identity).encode("utf-8")).hexdigest()


class FocusCase(ScratchCase):
    """Writes the class's FILES into the scratch directory; focus() runs `analyze focus --json` over it."""

    FILES = {}

    def setUp(self):
        super().setUp()
        for rel, data in self.FILES.items():
            self.write(rel, data)

    def focus(self, *args, source="directory"):
        proc = run("analyze", "focus", *args, "--json", "--source", source, self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr.decode())
        return json.loads(proc.stdout)


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class FocusCommand(FocusCase):
    FILES = FILES

    def test_project_with_related_project(self):
        doc = self.focus("--project", "src/Api/Api.csproj", "--related-project", "src/Core/Core.csproj",
                         "--related-project", "src/Core/Core.csproj")
        self.assertEqual(doc["schema_version"], "1.6.0")
        focus = doc["focus"]
        self.assertEqual(focus["source"], "directory")
        self.assertNotIn("tree", focus)
        scope = focus["scope"]
        self.assertEqual(scope["role"], "project")
        self.assertEqual(scope["rule"], "nearest-project-manifest-directory-v1")
        self.assertEqual(scope["related_projects"], ["src/Core/Core.csproj"])
        self.assertEqual(scope["id"], scope_id("directory", "", "nearest-project-manifest-directory-v1", "project",
                                               "src/Api/Api.csproj", "", ["src/Core/Core.csproj"]))
        self.assertEqual(focus["primary_project"],
                         {"id": "src/Api/Api.csproj", "root": "src/Api", "kind": "dotnet", "parsed": True})
        self.assertEqual([f["path"] for f in focus["primary"]],
                         ["src/Api/Api.csproj", "src/Api/Program.cs", "src/Api/packages.config"])
        self.assertEqual(len(focus["related"]), 1)
        # The nested test project keeps its own files.
        self.assertEqual([f["path"] for f in focus["related"][0]["files"]],
                         ["src/Core/Core.csproj", "src/Core/Model.cs"])
        self.assertEqual(focus["boundaries"], [])
        context = [(c["project_id"], c["path"], c["kind"], c["basis"]) for c in focus["context"]]
        self.assertEqual(context, [
            ("src/Api/Api.csproj", "Directory.Build.props", "dotnet-configuration",
             "supported-ancestor-configuration-name"),
            ("src/Api/Api.csproj", "NuGet.Config", "dotnet-configuration", "supported-ancestor-configuration-name"),
            ("src/Api/Api.csproj", "src/Api/Api.csproj", "project-manifest", "selected-project"),
            ("src/Api/Api.csproj", "src/Api/packages.config", "dotnet-configuration",
             "supported-project-local-configuration-name"),
            ("src/Api/Api.csproj", "src/Core/Core.csproj", "declared-project", "project-reference"),
            ("src/Core/Core.csproj", "Directory.Build.props", "dotnet-configuration",
             "supported-ancestor-configuration-name"),
            ("src/Core/Core.csproj", "NuGet.Config", "dotnet-configuration", "supported-ancestor-configuration-name"),
            ("src/Core/Core.csproj", "src/Core/Core.csproj", "project-manifest", "selected-project"),
        ])
        self.assertEqual(focus["relations"], [{
            "source_project": "src/Api/Api.csproj", "target": "src/Core/Core.csproj", "kind": "project-reference",
            "class": "declaration", "value": "..\\Core\\Core.csproj", "state": "resolved", "target_status": "present",
            "evidence": "src/Api/Api.csproj"}])
        coverage = focus["coverage"]
        self.assertEqual(coverage["inventory_files"], len(FILES))
        self.assertEqual(coverage["primary_files"], 3)
        self.assertEqual(coverage["related_files"], 2)
        self.assertEqual(coverage["context_inputs"], 8)
        self.assertEqual(coverage["relations"], 1)
        self.assertEqual(focus["limits"], {"inventory_paths": 200000, "project_records": 4096, "relations": 65536,
                                           "work": 4194304, "output_bytes": 16777216})
        self.assertNotIn("affected_projects", focus)
        self.assertNotIn("focused_metrics", doc)

    def test_root_project_meets_the_workspaces_as_boundaries(self):
        focus = self.focus("--project", "Repo.csproj")["focus"]
        self.assertEqual([f["path"] for f in focus["primary"]],
                         ["Directory.Build.props", "NuGet.Config", "Repo.csproj", "Shop.sln"])
        boundaries = {(b["path"], b["reason"], tuple(b["candidates"])) for b in focus["boundaries"]}
        # npm and Cargo manifests own their directories but cannot be selected: every file there is a boundary of
        # the root project.
        self.assertEqual(boundaries, {
            ("crates/Cargo.toml", "ineligible-project-boundary", ("crates/Cargo.toml",)),
            ("crates/a/Cargo.toml", "ineligible-project-boundary", ("crates/a/Cargo.toml",)),
            ("crates/a/src/lib.rs", "ineligible-project-boundary", ("crates/a/Cargo.toml",)),
            ("web/package.json", "ineligible-project-boundary", ("web/package.json",)),
            ("web/packages/ui/index.js", "ineligible-project-boundary", ("web/packages/ui/package.json",)),
            ("web/packages/ui/package.json", "ineligible-project-boundary", ("web/packages/ui/package.json",)),
        })
        self.assertEqual(focus["status"], "partial")
        self.assertEqual(focus["coverage"]["unresolved_files"], 6)
        for rejected in ("web/packages/ui/package.json", "crates/a/Cargo.toml"):
            proc = run("analyze", "focus", "--project", rejected, "--json", self.tmp)
            self.assertEqual(proc.returncode, 1)
            self.assertEqual(proc.stderr.decode(),
                             'Error: plan focus: project "%s" is not an eligible parsed .NET or Python/uv project\n'
                             % rejected)

    def test_affected_by_names_owners_and_dependents(self):
        def impacts(path):
            doc = self.focus("--affected-by", path)
            focus = doc["focus"]
            self.assertEqual(focus["scope"]["id"], scope_id("directory", "", "direct-context-impact-v1",
                                                            "affected-by", "", path, []))
            self.assertEqual(focus["primary"], [])
            self.assertNotIn("primary_project", focus)
            answer = focus["affected_projects"]
            self.assertEqual(answer["path"], path)
            return [(p["project_id"], p["basis"], p["applicability"]) for p in answer["projects"]]

        ancestor = ("supported-ancestor-configuration-name", "candidate")
        self.assertEqual(impacts("Directory.Build.props"),
                         [(p,) + ancestor for p in ("Repo.csproj", "src/Api/Api.csproj", "src/Core/Core.csproj",
                                                    "src/Core/tests/Core.Tests.csproj")])
        self.assertEqual(impacts("src/Core/Core.csproj"), [
            ("src/Api/Api.csproj", "project-reference", "declared"),
            ("src/Core/Core.csproj", "selected-project", "selected"),
            ("src/Core/tests/Core.Tests.csproj", "project-reference", "declared"),
        ])
        self.assertEqual(impacts("src/Api/packages.config"),
                         [("src/Api/Api.csproj", "supported-project-local-configuration-name", "candidate")])
        self.assertEqual(impacts("src/Core/Model.cs"), [])

        proc = run("analyze", "focus", "--affected-by", "src/Core/Core.csproj", "--source", "directory", self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr.decode())
        text = proc.stdout.decode()
        self.assertTrue(text.startswith("Focus: affected-by (complete)\nScope: "), text)
        self.assertIn('Candidate project: "src/Api/Api.csproj" (project-reference; declared)\n', text)

    def test_focused_metrics_equal_analyze_metrics_over_the_same_paths(self):
        doc = self.focus("--project", "src/Api/Api.csproj", "--related-project", "src/Core/Core.csproj",
                         "--metrics", "--files")
        metrics = doc["focused_metrics"]
        self.assertEqual(metrics["scope_id"], doc["focus"]["scope"]["id"])
        self.assertNotIn("metrics", doc)
        proc = run("analyze", "metrics", "--files", "--json", "--source", "directory", self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr.decode())
        rows = {row["path"]: row for row in json.loads(proc.stdout)["metrics"]["files"]}
        keys = ["files", "bytes", "lines", "code", "comment", "blank", "complexity"]

        def totals(paths):
            out = dict.fromkeys(keys, 0)
            for p in paths:
                for k in keys:
                    out[k] += rows[p].get("counts", {}).get(k, 0)
            return out

        primary = [f["path"] for f in doc["focus"]["primary"]]
        related = [f["path"] for f in doc["focus"]["related"][0]["files"]]
        self.assertEqual(metrics["primary"]["totals"], totals(primary))
        self.assertGreater(metrics["primary"]["totals"]["code"], 0)
        self.assertEqual([r["project"] for r in metrics["related"]], ["src/Core/Core.csproj"])
        self.assertEqual(metrics["related"][0]["metrics"]["totals"], totals(related))
        self.assertEqual([r["path"] for r in metrics["primary"]["files"]], primary)
        self.assertEqual([r for r in metrics["primary"]["files"]], [rows[p] for p in primary])

        proc = run("analyze", "focus", "--project", "src/Api/Api.csproj", "--metrics", "--source", "directory",
                   self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr.decode())
        text = proc.stdout.decode()
        self.assertIn('Primary: "src/Api/Api.csproj"\nPopulation: 3 files, ', text)
        self.assertIn("\nPrimary metrics:\nucx ", text)

    def test_git_source_names_its_tree(self):
        git(self.tmp, "init", "-q")
        git(self.tmp, "add", "-A")
        git(self.tmp, "commit", "-q", "-m", "x")
        tree = git(self.tmp, "rev-parse", "HEAD^{tree}")
        self.write("src/Api/Later.cs", "class Later { }\n")  # not committed: not in the plan
        doc = self.focus("--project", "src/Api/Api.csproj", source="git")
        focus = doc["focus"]
        self.assertEqual(focus["source"], "git")
        self.assertEqual(focus["tree"], tree)
        self.assertEqual(focus["scope"]["id"], scope_id("git", tree, "nearest-project-manifest-directory-v1",
                                                        "project", "src/Api/Api.csproj", "", []))
        self.assertEqual(len(focus["primary"]), 3)

    def test_refusals(self):
        cases = [
            (["--project", "nope.csproj"],
             'Error: plan focus: project "nope.csproj" was not retained from the selected declarations\n'),
            (["--project", "src/Api/Api.csproj", "--related-project", "src/Api/Api.csproj"],
             "Error: plan focus: primary project must not also be requested as related\n"),
            (["--affected-by", "../x"], "Error: plan focus: affected-by path must be a clean root-relative path\n"),
            (["--project", "src/Api/Api.csproj", "--tree-size", "200001"],
             "Error: focus tree size limit must not exceed 200000\n"),
            (["--project", "src/Api/Api.csproj", "--tree-size", "3"],
             "Error: focus inventory omitted: tree size limit reached\n"),
        ]
        for args, want in cases:
            proc = run("analyze", "focus", *args, "--source", "directory", self.tmp)
            self.assertEqual((proc.returncode, proc.stderr.decode(), proc.stdout), (1, want, b""), args)


# A uv workspace at the root: the members have no uv table of their own (so they are plain Python projects), and
# the workspace's source entry makes member b a local dependency of member a.
UV_FILES = {
    "pyproject.toml": '[tool.uv.workspace]\nmembers = ["packages/*"]\n\n[tool.uv.sources]\nb = { workspace = true }\n',
    "uv.lock": "version = 1\n",
    "packages/a/pyproject.toml": '[project]\nname = "a"\nversion = "0.1.0"\ndependencies = ["b"]\n',
    "packages/a/src/a/__init__.py": "def a():\n    return 1\n",
    "packages/b/pyproject.toml": '[project]\nname = "b"\nversion = "0.1.0"\n',
    "packages/b/b.py": "B = 2\n",
}
MEMBER = {"source_project": "pyproject.toml", "kind": "uv-workspace-member", "class": "declaration",
          "value": "declared-member", "state": "resolved", "target_status": "present", "evidence": "pyproject.toml"}


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class UvWorkspaceFocus(FocusCase):
    FILES = UV_FILES

    @staticmethod
    def context(focus):
        return [(c["project_id"], c["path"], c["kind"], c["basis"], c["applicability"], c["state"], c["parsed"])
                for c in focus["context"]]

    def test_member_carries_its_workspace_as_context(self):
        focus = self.focus("--project", "packages/a/pyproject.toml", "--related-project",
                           "packages/b/pyproject.toml")["focus"]
        self.assertEqual(focus["status"], "complete")
        self.assertEqual(focus["primary_project"],
                         {"id": "packages/a/pyproject.toml", "root": "packages/a", "kind": "python", "parsed": True})
        self.assertEqual([f["path"] for f in focus["primary"]],
                         ["packages/a/pyproject.toml", "packages/a/src/a/__init__.py"])
        self.assertEqual([f["path"] for f in focus["related"][0]["files"]],
                         ["packages/b/b.py", "packages/b/pyproject.toml"])
        # The workspace owns only what lies outside its members: nothing of it reaches the members' plans.
        self.assertEqual(focus["boundaries"], [])
        a, b = "packages/a/pyproject.toml", "packages/b/pyproject.toml"
        self.assertEqual(self.context(focus), [
            (a, a, "project-manifest", "selected-project", "selected", "declared", True),
            (a, b, "declared-project", "uv-local-dependency", "conditional", "present", True),
            (a, "pyproject.toml", "workspace-declaration", "uv-workspace-member", "declared", "present", True),
            (a, "uv.lock", "declared-configuration", "uv-lockfile", "declared", "present", False),
            (b, b, "project-manifest", "selected-project", "selected", "declared", True),
            (b, "pyproject.toml", "workspace-declaration", "uv-workspace-member", "declared", "present", True),
            (b, "uv.lock", "declared-configuration", "uv-lockfile", "declared", "present", False),
        ])
        # The membership is the workspace's relation; the inherited source is a conditional local dependency.
        relations = focus["relations"]
        self.assertIn(dict(MEMBER, target=a), relations)
        self.assertIn(dict(MEMBER, target=b), relations)
        self.assertIn({"source_project": a, "target": b, "kind": "uv-local-dependency", "class": "declaration",
                       "value": "b", "state": "resolved", "target_status": "present", "evidence": "pyproject.toml",
                       "condition": "source-inherited-from:pyproject.toml"}, relations)
        self.assertEqual(focus["coverage"]["relations"], len(relations))
        self.assertEqual(focus["coverage"]["context_inputs"], 7)

    def test_workspace_declares_its_members(self):
        focus = self.focus("--project", "pyproject.toml")["focus"]
        self.assertEqual(focus["primary_project"],
                         {"id": "pyproject.toml", "root": ".", "kind": "python-workspace", "parsed": True})
        self.assertEqual([f["path"] for f in focus["primary"]], ["pyproject.toml", "uv.lock"])
        self.assertEqual(focus["boundaries"], [])
        members = [(c["path"], c["basis"]) for c in focus["context"] if c["kind"] == "declared-project"]
        self.assertEqual(members, [("packages/a/pyproject.toml", "uv-workspace-member"),
                                   ("packages/b/pyproject.toml", "uv-source-workspace"),
                                   ("packages/b/pyproject.toml", "uv-workspace-member")])
        # A workspace is no member of itself: no workspace-declaration entry.
        self.assertNotIn("workspace-declaration", [c["kind"] for c in focus["context"]])
        self.assertIn(dict(MEMBER, target="packages/a/pyproject.toml"), focus["relations"])

    def test_affected_by_the_workspace_manifest_and_lockfile(self):
        def impacts(path):
            answer = self.focus("--affected-by", path)["focus"]["affected_projects"]
            self.assertEqual((answer["status"], answer["path"], answer["omitted"]), ("complete", path, 0))
            return [(p["project_id"], p["basis"], p["applicability"], p["evidence"]) for p in answer["projects"]]

        self.assertEqual(impacts("pyproject.toml"), [
            ("packages/a/pyproject.toml", "uv-workspace-member", "declared", "pyproject.toml"),
            ("packages/b/pyproject.toml", "uv-workspace-member", "declared", "pyproject.toml"),
            ("pyproject.toml", "selected-project", "selected", "pyproject.toml"),
        ])
        self.assertEqual(impacts("uv.lock"), [(p, "uv-lockfile", "declared", p) for p in (
            "packages/a/pyproject.toml", "packages/b/pyproject.toml", "pyproject.toml")])
        self.assertEqual(impacts("packages/b/pyproject.toml"), [
            ("packages/a/pyproject.toml", "uv-local-dependency", "conditional", "pyproject.toml"),
            ("packages/b/pyproject.toml", "selected-project", "selected", "packages/b/pyproject.toml"),
            ("pyproject.toml", "uv-source-workspace", "declared", "pyproject.toml"),
            ("pyproject.toml", "uv-workspace-member", "declared", "pyproject.toml"),
        ])


if __name__ == "__main__":
    unittest.main()

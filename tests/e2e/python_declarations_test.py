"""`analyze declarations` over Python trees: a uv workspace written here (virtual root, members, an excluded
member, a workspace source, a lock) and requirements files with includes beside and away from Python sources.
bench/pyprojects_oracle.py holds the same reading to tomllib on a real repository given by its path."""

import json
import os
import subprocess
import unittest

from support import ScratchCase, git

BIN = os.environ.get("TOVRIK_BIN", "")


def run(*args):
    return subprocess.run([BIN, *args], capture_output=True, timeout=300)


def declarations(path, source="directory"):
    proc = run("analyze", "declarations", "--json", "--source", source, path)
    if proc.returncode != 0:
        raise AssertionError(proc.stderr.decode())
    return json.loads(proc.stdout)["declarations"]


def refs(project, kind):
    return sorted((r.get("target", ""), r.get("target_status", ""), r["state"]) for r in project["references"]
                  if r["kind"] == kind)


class UvWorkspace(ScratchCase):
    def setUp(self):
        super().setUp()
        self.write("pyproject.toml", '[project]\nname = "root"\nversion = "0.1.0"\ndependencies = ["core"]\n'
                   '[tool.uv.workspace]\nmembers = ["packages/*"]\nexclude = ["packages/legacy"]\n'
                   '[tool.uv.sources]\ncore = { workspace = true }\n')
        self.write("uv.lock", "version = 1\n")
        self.write("packages/core/pyproject.toml", '[project]\nname = "Core"\nversion = "1.0"\n'
                   'dependencies = ["requests>=2; python_version >= \'3.9\'"]\n'
                   '[build-system]\nrequires = ["hatchling"]\nbuild-backend = "hatchling.build"\n'
                   '[project.scripts]\ncore-cli = "core.cli:main"\n')
        self.write("packages/core/src/core/__init__.py", "")
        self.write("packages/app/pyproject.toml", '[project]\nname = "app"\ndependencies = ["core"]\n')
        self.write("packages/legacy/pyproject.toml", '[project]\nname = "legacy"\n')
        self.write("packages/legacy/requirements.txt", "six\n")
        self.write("scripts/requirements.txt", "-r requirements/base.txt\nclick>=8 # cli\n")
        self.write("scripts/requirements/base.txt", "rich\n")
        self.write("docs/conf.py", "")
        self.write("docs/requirements.txt", "sphinx\n")

    def test_workspace_and_requirements(self):
        section = declarations(self.tmp)
        by_id = {p["id"]: p for p in section["projects"]}
        self.assertEqual(sorted(by_id), ["docs/requirements.txt", "packages/app/pyproject.toml",
                                         "packages/core/pyproject.toml", "packages/legacy/pyproject.toml",
                                         "pyproject.toml", "scripts/requirements.txt"])
        root = by_id["pyproject.toml"]
        self.assertEqual((root["kind"], root["name"], root["version"]), ("python-uv", "root", "0.1.0"))
        self.assertEqual(refs(root, "uv-workspace-member"), [
            ("packages/app/pyproject.toml", "present", "resolved"),
            ("packages/core/pyproject.toml", "present", "resolved"),
            ("pyproject.toml", "present", "resolved")])
        self.assertEqual(refs(root, "uv-source-workspace"), [("packages/core/pyproject.toml", "present", "resolved")])
        self.assertEqual(refs(root, "uv-local-dependency"), [("packages/core/pyproject.toml", "present", "resolved")])
        for member in ("packages/app/pyproject.toml", "packages/core/pyproject.toml", "pyproject.toml"):
            self.assertEqual(refs(by_id[member], "uv-lockfile"), [("uv.lock", "present", "declared")], member)
        self.assertEqual(refs(by_id["packages/legacy/pyproject.toml"], "uv-lockfile"), [])
        app = by_id["packages/app/pyproject.toml"]
        inherited = [r for r in app["references"] if r["kind"] == "uv-local-dependency"]
        self.assertEqual([(r["target"], r["condition"], r["evidence"]) for r in inherited],
                         [("packages/core/pyproject.toml", "source-inherited-from:pyproject.toml", "pyproject.toml")])
        core = by_id["packages/core/pyproject.toml"]
        self.assertIn({"kind": "python-dependency", "value": "requests>=2", "state": "conditional",
                       "evidence": "packages/core/pyproject.toml", "condition": "marker:python_version >= '3.9'"},
                      core["requirements"])
        self.assertIn({"kind": "python-console-script", "name": "core-cli", "target": "core.cli:main",
                       "state": "declared", "evidence": "packages/core/pyproject.toml"}, core["interfaces"])
        scripts = by_id["scripts/requirements.txt"]
        self.assertEqual(sorted((r["value"], r["evidence"]) for r in scripts["requirements"]
                                if r["kind"] == "python-dependency"),
                         [("click>=8", "scripts/requirements.txt"), ("rich", "scripts/requirements/base.txt")])
        self.assertEqual(refs(scripts, "python-requirements-include"),
                         [("scripts/requirements/base.txt", "present", "resolved")])
        docs = by_id["docs/requirements.txt"]
        self.assertEqual([r["value"] for r in docs["requirements"] if r["kind"] == "python-dependency"], ["sphinx"])

    def test_text_and_workers(self):
        one = run("analyze", "declarations", "--json", "--workers", "1", "--source", "directory", self.tmp).stdout
        many = run("analyze", "declarations", "--json", "--workers", "16", "--source", "directory", self.tmp).stdout
        self.assertEqual(one, many)
        text = run("analyze", "declarations", "--source", "directory", self.tmp).stdout.decode()
        self.assertIn('"pyproject.toml": python-uv; name: "root"', text)


if __name__ == "__main__":
    unittest.main()

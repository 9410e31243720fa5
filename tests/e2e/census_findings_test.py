"""`analyze ecosystems` and `analyze frameworks`: the finding arrays of the built-in detectors on a fixture tree,
sorted and de-duplicated, the same with 1 and 16 workers, and a detector error as a warning line."""

import json
import os
import subprocess
import unittest

from support import ScratchCase, git

BIN = os.environ.get("TOVRIK_BIN", "")


def run(*args):
    return subprocess.run([BIN, *args], capture_output=True, timeout=300)


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class Findings(ScratchCase):
    def test_empty_tree_writes_an_empty_list(self):
        proc = run("analyze", "ecosystems", "--json", "--source", "directory", self.tmp)
        self.assertEqual(proc.stdout, b"[]\n")

    def test_findings_and_detector_error(self):
        self.write("package.json", json.dumps({"dependencies": {"vue": "3", "react": "18"}}))
        self.write("package-lock.json", "{}")
        self.write("api/requirements.txt", "Django>=4 # web\n")
        self.write("bad/package.json", '{"devDependencies": {"react": 18}}')
        outs = []
        for workers in ("1", "16"):
            proc = run("analyze", "frameworks", "--json", "--source", "directory", "--workers", workers, self.tmp)
            self.assertEqual(proc.returncode, 0, proc.stderr)
            outs.append(proc.stdout)
        self.assertEqual(outs[0], outs[1])
        frameworks = [(f["root"], f["name"], f["evidence"]) for f in json.loads(outs[0])]
        self.assertEqual(frameworks, [(".", "React", ["package.json"]), (".", "Vue", ["package.json"]),
                                      ("api", "Django", ["api/requirements.txt"])])
        self.assertIn(b"detector_error", proc.stderr)
        self.assertIn(b'manifests: bad/package.json: invalid devDependencies dependency "react": '
                      b'expected a version string', proc.stderr)
        eco = json.loads(run("analyze", "ecosystems", "--json", "--source", "directory", self.tmp).stdout)
        self.assertEqual([(f["root"], f["name"], f["evidence"]) for f in eco],
                         [(".", "npm", ["package-lock.json", "package.json"]), ("api", "python", ["api/requirements.txt"]),
                          ("bad", "npm", ["bad/package.json"])])


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class All(ScratchCase):
    """`analyze all`: language statistics and the three finding lists, plus the censuses its flags select."""

    def setUp(self):
        super().setUp()
        files = {
            "package.json": json.dumps({"dependencies": {"next": "14"}}),
            "web/index.js": "console.log(1);\n",
            "Dockerfile": "FROM scratch\n",
            ".github/workflows/ci.yml": "on: push\n",
            "svc/go.mod": "module svc\n",
            "svc/main.go": "package main\n\nfunc main() {}\n",
        }
        for rel, data in files.items():
            path = os.path.join(self.tmp, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(data)

    def test_text(self):
        proc = run("analyze", "all", "--source", "directory", self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(proc.stderr, b"")
        text = proc.stdout.decode()
        self.assertTrue(text.startswith("Languages:\n"), text)
        self.assertTrue(text.endswith("\nEcosystems:\nnpm\t.\ngo\tsvc\n\nFrameworks:\nNext.js\t.\n\nLayouts:\n"
                                      "docker\t.\ngithub-actions\t.\nproject-root\t.\nproject-root\tsvc\n"), text)

    def test_json_and_selected_censuses(self):
        proc = run("analyze", "all", "--json", "--source", "directory", self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        report = json.loads(proc.stdout)
        self.assertEqual(report["schema_version"], "1.0.0")
        for absent in ("discovery", "formats", "projects", "declarations", "lockfiles"):
            self.assertNotIn(absent, report)
        self.assertEqual([(f["name"], f["root"], f["detector"]) for f in report["layouts"]],
                         [("docker", ".", "layout"), ("github-actions", ".", "layout"),
                          ("project-root", ".", "manifests"), ("project-root", "svc", "manifests")])
        outs = []
        for workers in ("1", "16"):
            proc = run("analyze", "all", "--discovery", "--formats", "--json", "--source", "directory",
                       "--workers", workers, self.tmp)
            self.assertEqual(proc.returncode, 0, proc.stderr)
            outs.append(proc.stdout)
        self.assertEqual(outs[0], outs[1])
        report = json.loads(outs[0])
        self.assertEqual(report["schema_version"], "1.5.0")
        self.assertEqual(report["discovery"]["inventory"]["files"], 6)
        self.assertEqual(report["formats"]["coverage"]["inspected_files"], 6)
        text = run("analyze", "all", "--discovery", "--formats", "--source", "directory", self.tmp).stdout.decode()
        at = [text.find(head) for head in ("Format evidence; source: directory", "Metadata discovery; source: directory",
                                           "Languages:\n", "\nEcosystems:\n")]
        self.assertEqual(at, sorted(at), text)
        self.assertEqual(at[0], 0, text)

    def test_assessment_flag_adds_its_section_to_the_json_only(self):
        proc = run("analyze", "all", "--assessment", "--source", "directory", self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        text = proc.stdout.decode()
        # The text is that of the sections the assessment implies.
        implied = run("analyze", "all", "--discovery", "--declarations", "--npm-workspace-locks", "--source",
                      "directory", self.tmp)
        self.assertEqual(text, implied.stdout.decode())
        self.assertNotIn("Repository measurements", text)
        doc = json.loads(run("analyze", "all", "--assessment", "--json", "--source", "directory", self.tmp).stdout)
        self.assertIn("assessment", doc)

    def test_git_tree_findings(self):
        git(self.tmp, "init", "-q")
        git(self.tmp, "add", "-A")
        git(self.tmp, "commit", "-qm", "one")
        # Only the committed tree counts: an uncommitted manifest gives no finding.
        with open(os.path.join(self.tmp, "Gemfile"), "w") as f:
            f.write("source 'x'\n")
        proc = run("analyze", "ecosystems", "--json", self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual([(f["name"], f["root"]) for f in json.loads(proc.stdout)], [("npm", "."), ("go", "svc")])
        proc = run("analyze", "ecosystems", "--json", "--source", "directory", self.tmp)
        self.assertEqual([(f["name"], f["root"]) for f in json.loads(proc.stdout)],
                         [("bundler", "."), ("npm", "."), ("go", "svc")])


if __name__ == "__main__":
    unittest.main()

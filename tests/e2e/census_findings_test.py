"""`analyze ecosystems` and `analyze frameworks`: the finding arrays of the built-in detectors on a fixture tree,
sorted and de-duplicated, the same with 1 and 16 workers, and a detector error as a warning line."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

BIN = os.environ.get("TOVRIK_BIN", "")


def run(*args):
    return subprocess.run([BIN, *args], capture_output=True, timeout=300)


def wired():
    with tempfile.TemporaryDirectory() as tmp:
        proc = run("analyze", "ecosystems", "--json", "--source", "directory", tmp)
        return proc.returncode == 0


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class Findings(unittest.TestCase):
    def setUp(self):
        if not wired():
            self.skipTest("the built-in detectors are not part of this build yet")
        self.tmp = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def write(self, rel, data):
        path = os.path.join(self.tmp, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(data)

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


if __name__ == "__main__":
    unittest.main()

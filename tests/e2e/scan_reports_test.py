"""Scan reports from outside: the same bytes whatever the worker count, and the same language results from a Git
repository's committed tree and from a `git archive` of it unpacked as a plain directory."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

from support import git, require_tool, write_file

BIN = os.environ.get("TOVRIK_BIN", "")
GIT = shutil.which("git")


def run(*args):
    return subprocess.run([BIN] + list(args), capture_output=True, timeout=300)


def write_mixed_tree(root):
    """A few hundred files of several languages, with vendored, generated, documentation, binary, empty and large
    files, spread over nested directories. No attribute files and no links."""
    bodies = {
        "py": "def f{i}(x):\n    # comment {i}\n    return x + {i}\n\n",
        "c": "/* unit {i} */\nint f{i}(int x) {{\n  return x * {i};\n}}\n",
        "go": "package p\n\n// F{i} is exported.\nfunc F{i}() int {{ return {i} }}\n",
        "js": "// module {i}\nfunction f{i}(a) {{ if (a) {{ return {i}; }} return 0; }}\n",
        "rb": "# frozen\ndef f{i}\n  {i}\nend\n",
        "json": "{{\"n\": {i}}}\n",
        "md": "# Title {i}\n\nSome prose {i}.\n",
        "sh": "#!/bin/sh\necho {i}\n",
    }
    exts = sorted(bodies)
    for i in range(240):
        ext = exts[i % len(exts)]
        depth = "/".join("d%d" % (i % (k + 2)) for k in range(i % 4))
        rel = os.path.join("src", depth, "f%03d.%s" % (i, ext))
        write_file(root, rel, bodies[ext].format(i=i) * (1 + i % 7))
    for i in range(20):
        write_file(root, "vendor/lib%02d.js" % i, "var v%d = %d;\n" % (i, i))
        write_file(root, "docs/page%02d.py" % i, "print(%d)\n" % i)
    write_file(root, ".github/workflows/ci.yml", "on: push\njobs:\n  a:\n    runs-on: x\n")
    write_file(root, "Jenkinsfile", "pipeline { agent any }\n")
    write_file(root, "empty.py", "")
    write_file(root, "blob.bin", bytes(range(256)) * 4)
    write_file(root, "image.png", b"\x89PNG\r\n\x1a\n" + b"\x00" * 64)
    write_file(root, "big.py", "x = 1\n" * 2000)
    write_file(root, "package-lock.json", '{"lockfileVersion": 3}\n')
    write_file(root, "noext", "plain text without a language\n")
    write_file(root, "script", "#!/usr/bin/env python3\nprint('hi')\n")


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class WorkerCountIndependence(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="tovrik-scan-reports-")
        cls.directory = os.path.join(cls.tmp, "dir")
        write_mixed_tree(cls.directory)
        # Entries that are not regular files give warnings, which must sort the same way too.
        os.symlink("big.py", os.path.join(cls.directory, "link.py"))
        os.mkfifo(os.path.join(cls.directory, "src", "pipe.py"))
        cls.repo = None
        if GIT:
            cls.repo = os.path.join(cls.tmp, "repo")
            write_mixed_tree(cls.repo)
            git(cls.repo, "init", "-q", "-b", "main", ".")
            git(cls.repo, "add", "-A")
            git(cls.repo, "commit", "-q", "-m", "fixture")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def assert_same_bytes(self, root, args):
        outputs = {}
        for workers in ("1", "4", "64"):
            proc = run(*args, "--workers", workers, root)
            self.assertEqual(proc.returncode, 0, proc.stderr)
            outputs[workers] = (proc.stdout, proc.stderr)
        self.assertEqual(outputs["1"], outputs["4"], " ".join(args))
        self.assertEqual(outputs["1"], outputs["64"], " ".join(args))
        return json.loads(outputs["1"][0])

    def test_directory_reports(self):
        cases = [
            ["analyze", "languages", "--json", "--source", "directory"],
            ["analyze", "languages", "--json", "--breakdown", "--source", "directory", "--max-file-bytes", "4000"],
            ["analyze", "metrics", "--json", "--files", "--source", "directory"],
            ["analyze", "metrics", "--json", "--files", "--metrics-scope", "text", "--source", "directory",
             "--max-file-bytes", "4000", "--on-error", "continue"],
        ]
        for args in cases:
            with self.subTest(args=" ".join(args)):
                report = self.assert_same_bytes(self.directory, args)
                self.assertTrue(report)
                if "metrics" in args:
                    self.assertEqual(report["metrics"]["source"], "directory")
                    codes = {(w["path"], w["code"]) for w in report["warnings"]}
                    self.assertIn(("link.py", "non_regular_file"), codes)
                    self.assertIn(("src/pipe.py", "non_regular_file"), codes)
                    self.assertEqual(report["warnings"], sorted(report["warnings"],
                                                                key=lambda w: (w["path"], w["code"], w["message"])))

    def test_git_reports(self):
        if not self.repo:
            require_tool("git")
        for args in (["analyze", "languages", "--json", "--breakdown"], ["analyze", "metrics", "--json", "--files"]):
            with self.subTest(args=" ".join(args)):
                report = self.assert_same_bytes(self.repo, args)
                if "metrics" in args:
                    self.assertEqual(report["metrics"]["source"], "git")


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class GitAndDirectoryAgree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require_tool("git")
        cls.tmp = tempfile.mkdtemp(prefix="tovrik-scan-modes-")
        cls.repo = os.path.join(cls.tmp, "repo")
        write_mixed_tree(cls.repo)
        git(cls.repo, "init", "-q", "-b", "main", ".")
        git(cls.repo, "add", "-A")
        git(cls.repo, "commit", "-q", "-m", "fixture")
        # Work-tree changes after the commit: Git mode reads the committed tree and must not see them.
        write_file(cls.repo, "src/uncommitted.py", "print('not committed')\n" * 50)
        write_file(cls.repo, "src/f000.c", "int changed;\n" * 99)
        cls.archive = os.path.join(cls.tmp, "archive")
        os.mkdir(cls.archive)
        tar = subprocess.run(["git", "archive", "--format=tar", "HEAD"], cwd=cls.repo, capture_output=True,
                             check=True).stdout
        subprocess.run(["tar", "-x", "-C", cls.archive], input=tar, check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_languages_output(self):
        for extra in ([], ["--breakdown"]):
            with self.subTest(flags=extra):
                from_git = run("analyze", "languages", "--json", *extra, "--source", "git", self.repo)
                self.assertEqual(from_git.returncode, 0, from_git.stderr)
                auto = run("analyze", "languages", "--json", *extra, self.repo)
                self.assertEqual(auto.stdout, from_git.stdout)
                from_dir = run("analyze", "languages", "--json", *extra, "--source", "directory", self.archive)
                self.assertEqual(from_dir.returncode, 0, from_dir.stderr)
                self.assertEqual(from_git.stdout, from_dir.stdout)
                self.assertNotIn("uncommitted", from_git.stdout.decode())

    def test_metrics_report(self):
        from_git = run("analyze", "metrics", "--json", "--files", "--source", "git", self.repo)
        self.assertEqual(from_git.returncode, 0, from_git.stderr)
        from_dir = run("analyze", "metrics", "--json", "--files", "--source", "directory", self.archive)
        self.assertEqual(from_dir.returncode, 0, from_dir.stderr)
        g, d = json.loads(from_git.stdout), json.loads(from_dir.stdout)
        self.assertEqual(g["metrics"]["source"], "git")
        self.assertEqual(len(g["metrics"]["tree"]), 40)
        self.assertEqual(d["metrics"]["source"], "directory")
        self.assertNotIn("tree", d["metrics"])
        for key in ("schema_version", "summary", "languages", "ecosystems", "frameworks", "layouts", "warnings"):
            self.assertEqual(g[key], d[key], key)
        for key in ("status", "totals", "languages", "directories", "skipped", "files"):
            self.assertEqual(g["metrics"][key], d["metrics"][key], key)


if __name__ == "__main__":
    unittest.main()

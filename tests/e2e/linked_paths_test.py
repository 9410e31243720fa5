"""Paths named through symbolic links: a scan root whose last component is a link is the directory the link leads
to (in directory and Git mode, also as "link/."), and an input file in a linked directory, or under the process
file system's `self` link, is read; only an input file that is itself a link is refused. "not a directory" is
said only where the target is none."""

import json
import os
import subprocess
import unittest

from packages_test import document as syft_document
from support import ScratchCase, git

BIN = os.environ.get("TOVRIK_BIN", "")

RULES = {"schema_version": "1.0.0", "rules": [{"id": "python", "match": {"extensions": [".py"]}}]}
SYFT = syft_document([])


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class LinkedPaths(ScratchCase):
    def setUp(self):
        super().setUp()
        self.real = os.path.join(self.tmp, "real")
        self.write("real/a.py", "x = 1\n")
        self.write("real/package.json", '{"name": "p", "version": "1.0.0"}\n')
        git(self.real, "init", "-q")
        git(self.real, "add", "-A")
        git(self.real, "commit", "-q", "-m", "one")
        self.write("inputs/rules.json", json.dumps(RULES))
        self.write("inputs/syft.json", json.dumps(SYFT))
        for name, target in [("link", "real"), ("inputs-link", "inputs"), ("file-link", "real/a.py"),
                             ("rules-link.json", "inputs/rules.json"), ("dangling", "missing"), ("loop", "loop")]:
            os.symlink(target, os.path.join(self.tmp, name))

    def run_tovrik(self, *args, cwd=None):
        proc = subprocess.run([BIN, *args], capture_output=True, timeout=300, cwd=cwd or self.tmp)
        return proc.returncode, proc.stdout.decode(), proc.stderr.decode()

    def test_a_linked_root_is_the_directory_it_leads_to(self):
        cases = [
            [],
            ["analyze", "projects", "--source", "directory"],
            ["analyze", "discovery", "--source", "git"],
            ["analyze", "rules", "--rules-file", "inputs/rules.json", "--source", "directory"],
        ]
        for args in cases:
            want = self.run_tovrik(*args, "real")
            self.assertEqual(want[0], 0, want)
            for root in ("link", "link/.", os.path.join(self.tmp, "link")):
                with self.subTest(args=args, root=root):
                    self.assertEqual(self.run_tovrik(*args, root), want)

    def test_input_files_in_linked_directories_are_read(self):
        want = self.run_tovrik("analyze", "rules", "--rules-file", "inputs/rules.json", "real")
        self.assertEqual(want[0], 0, want)
        self.assertIn('"python": 1 matched', want[1])
        for rules, cwd in [("inputs-link/rules.json", None), ("/proc/self/cwd/rules.json", "inputs"),
                           (os.path.join(self.tmp, "inputs-link", "rules.json"), None)]:
            with self.subTest(rules=rules):
                got = self.run_tovrik("analyze", "rules", "--rules-file", rules, os.path.join(self.tmp, "real"),
                                      cwd=cwd and os.path.join(self.tmp, cwd))
                self.assertEqual(got, want)
        want = self.run_tovrik("analyze", "packages", "--syft-report", "inputs/syft.json", "real")
        self.assertEqual(want[0], 0, want)
        self.assertEqual(self.run_tovrik("analyze", "packages", "--syft-report", "inputs-link/syft.json", "real"), want)

    def test_refusals_name_what_the_link_leads_to(self):
        cases = [
            (["analyze", "rules", "--rules-file", "rules-link.json", "real"], "rules file must be a regular file"),
            (["analyze", "projects", "file-link"], "projects analysis requires a directory"),
            (["analyze", "projects", "--source", "directory", "dangling"], "no such file or directory"),
            (["analyze", "projects", "--source", "directory", "loop"], "too many levels of symbolic links"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                code, out, err = self.run_tovrik(*args)
                self.assertEqual((code, out), (1, ""), err)
                self.assertIn(message, err.lower())
                self.assertNotIn("not a directory", err)


if __name__ == "__main__":
    unittest.main()

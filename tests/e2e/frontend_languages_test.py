"""Language statistics of the root command on fixture trees made at test time: the Linguist directory output
(JSON and text), breakdown and strategies, empty and zero-byte trees, Git HEAD against the working directory, and
the Git source against an unpacked `git archive` of the same commit."""

import os
import subprocess
import tarfile
import tempfile
import unittest

from support import git, write_file

BIN = os.environ.get("TOVRIK_BIN", "")

FILES = {
    "src/main.go": b'package main\n\nimport "fmt"\n\nfunc main() {\n\tfmt.Println("hi")\n}\n',
    "app.py": b"def f():\n    return 1\n\n\nprint(f())\n",
    "q<&>\t.py": b"x = 1\n",
    "lib/util.rb": b"module Util\n  def self.x\n    1\n  end\nend\n\n\n\n\n\n\n",
    "web/app.js": b"console.log('a');\n",
    "web/z.js": b"let x = 12345678;\n\n\n\n\n\n\n\n\n\n\n\n",
    "README.md": b"# Title\n\nSome text.\n",
    "docs/logo.png": b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR",
}

# Go 63, JavaScript 47 (web/app.js first), Ruby 47 (lib/util.rb first), Python 41 bytes: 198 in all. The prose and
# the image are not counted.
WANT_JSON = ('{"Go":{"size":63,"percentage":"31.82"},"JavaScript":{"size":47,"percentage":"23.74"},'
             '"Python":{"size":41,"percentage":"20.71"},"Ruby":{"size":47,"percentage":"23.74"}}\n')
WANT_JSON_BREAKDOWN = (
    '{"Go":{"size":63,"percentage":"31.82","files":["src/main.go"]},'
    '"JavaScript":{"size":47,"percentage":"23.74","files":["web/app.js","web/z.js"]},'
    '"Python":{"size":41,"percentage":"20.71","files":["app.py","q\\u003c\\u0026\\u003e\\t.py"]},'
    '"Ruby":{"size":47,"percentage":"23.74","files":["lib/util.rb"]}}\n')
WANT_TEXT = ("31.82%  63         Go\n"
             "23.74%  47         JavaScript\n"
             "23.74%  47         Ruby\n"
             "20.71%  41         Python\n")
WANT_BREAKDOWN_STRATEGIES = WANT_TEXT + (
    "\n"
    "Python:\n  app.py [Extension]\n  q<&>\\t.py [Extension]\n\n"
    "Ruby:\n  lib/util.rb [Extension]\n\n"
    "Go:\n  src/main.go [Extension]\n\n"
    "JavaScript:\n  web/app.js [Extension]\n  web/z.js [Extension]\n\n")
WANT_BREAKDOWN = WANT_BREAKDOWN_STRATEGIES.replace(" [Extension]", "")


def run(args, cwd=None):
    proc = subprocess.run([BIN] + args, capture_output=True, cwd=cwd, timeout=120)
    return proc.returncode, proc.stdout.decode("utf-8", "replace"), proc.stderr.decode("utf-8", "replace")


def git_mode_error(tmp):
    """The error of a Git scan of a trivially valid repository: "" when this build reads Git at all."""
    probe = os.path.join(tmp, "git-probe")
    os.mkdir(probe)
    git(probe, "init", "-q")
    write_tree(probe, {"a.py": b"x = 1\n"})
    git(probe, "add", "-A")
    git(probe, "commit", "-q", "-m", "c")
    code, _, err = run(["--source", "git", probe])
    return "" if code == 0 else err.strip()


def write_tree(root, files):
    for rel, content in files.items():
        write_file(root, rel, content)


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class DirectoryOutput(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = os.path.join(self.tmp.name, "tree")
        write_tree(self.root, FILES)

    def tearDown(self):
        self.tmp.cleanup()

    def test_golden_outputs(self):
        cases = [
            (["--json"], WANT_JSON),
            ([], WANT_TEXT),
            (["-b", "-s"], WANT_BREAKDOWN_STRATEGIES),
            (["--breakdown"], WANT_BREAKDOWN),
            (["-s"], WANT_BREAKDOWN_STRATEGIES),
            (["--json", "-b"], WANT_JSON_BREAKDOWN),
            (["--json", "-s"], WANT_JSON),
            (["analyze", "languages", "--json"], WANT_JSON),
        ]
        for args, want in cases:
            with self.subTest(args=args):
                self.assertEqual(run(args + [self.root]), (0, want, ""))

    def test_default_path_and_worker_counts(self):
        self.assertEqual(run(["--json"], cwd=self.root), (0, WANT_JSON, ""))
        for workers in ["1", "16"]:
            self.assertEqual(run(["--json", "-b", "--workers", workers, self.root]), (0, WANT_JSON_BREAKDOWN, ""))

    def test_json_is_sorted_and_parses(self):
        import json
        _, out, _ = run(["--json", "-b", self.root])
        doc = json.loads(out)
        self.assertEqual(list(doc), sorted(doc))
        self.assertEqual(doc["Python"]["files"], ["app.py", "q<&>\t.py"])

    def test_empty_directory(self):
        empty = os.path.join(self.tmp.name, "empty")
        os.mkdir(empty)
        self.assertEqual(run(["--json", empty]), (0, "{}\n", ""))
        self.assertEqual(run([empty]), (0, "", ""))
        self.assertEqual(run(["-b", empty]), (0, "\n", ""))

    def test_zero_language_bytes(self):
        zero = os.path.join(self.tmp.name, "zero")
        write_tree(zero, {"empty.py": b"", ".gitattributes": b"*.py linguist-language=Python\n"})
        want = '{"Python":{"size":0,"percentage":"NaN","files":["empty.py"]}}\n'
        self.assertEqual(run(["--json", "-b", zero]), (0, want, ""))
        self.assertEqual(run([zero]), (0, "NaN%    0          Python\n", ""))

    def test_tree_size_zero_acts_as_one(self):
        warning = "warning: .: directory has at least 1 entries; analysis omitted (tree_size_limit)\n"
        for size in ["0", "1", "-5"]:
            with self.subTest(size=size):
                self.assertEqual(run(["--json", "--tree-size", size, self.root]), (0, "{}\n", warning))

    def test_rev_with_directory_source(self):
        code, out, err = run(["--source", "directory", "--rev", "HEAD~1", self.root])
        self.assertEqual((code, out, err), (1, "", "Error: --rev requires a Git content source\n"))

    def test_missing_path(self):
        code, out, err = run([os.path.join(self.tmp.name, "absent")])
        self.assertEqual((code, out), (1, ""))
        self.assertTrue(err.startswith("Error: "), err)


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class GitOutput(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.repo = os.path.join(self.tmp.name, "repo")
        os.mkdir(self.repo)
        git(self.repo, "init", "-q")
        write_tree(self.repo, FILES)
        git(self.repo, "add", "-A")
        git(self.repo, "commit", "-q", "-m", "first")
        # Work after the commit: a new file and a changed one, which only the directory source sees.
        write_tree(self.repo, {"extra.py": b"print('not committed')\n", "app.py": b"x = 2\n"})
        err = git_mode_error(self.tmp.name)
        self.assertFalse(err, "Git content must be readable: " + err)

    def tearDown(self):
        self.tmp.cleanup()

    def test_head_by_default_and_directory_on_request(self):
        self.assertEqual(run(["--json", self.repo]), (0, WANT_JSON, ""))
        self.assertEqual(run(["--json", "--source", "git", self.repo]), (0, WANT_JSON, ""))
        code, out, err = run(["--json", "-b", "--source", "directory", self.repo])
        self.assertEqual((code, err), (0, ""))
        self.assertIn('"extra.py"', out)
        self.assertNotIn('"extra.py"', run(["--json", "-b", self.repo])[1])
        for workers in ["1", "16"]:
            self.assertEqual(run(["--json", "-b", "--workers", workers, self.repo]), (0, WANT_JSON_BREAKDOWN, ""))
        self.assertEqual(run(["-b", "-s", self.repo]), (0, WANT_BREAKDOWN_STRATEGIES, ""))

    def test_rev_selects_git(self):
        write_tree(self.repo, {"lib/more.rb": b"puts 1\n"})
        git(self.repo, "add", "-A")
        git(self.repo, "commit", "-q", "-m", "second")
        head = run(["--json", self.repo])[1]
        self.assertNotEqual(head, WANT_JSON)
        self.assertEqual(run(["--json", "--rev", "HEAD~1", self.repo]), (0, WANT_JSON, ""))
        self.assertEqual(run(["--json", "-r", "HEAD", self.repo])[1], head)
        code, out, err = run(["--rev", "HEAD~1", "--source", "directory", self.repo])
        self.assertEqual((code, out, err), (1, "", "Error: --rev requires a Git content source\n"))

    def test_git_source_equals_directory_of_git_archive(self):
        archive = os.path.join(self.tmp.name, "head.tar")
        git(self.repo, "archive", "-o", archive, "HEAD")
        unpacked = os.path.join(self.tmp.name, "unpacked")
        with tarfile.open(archive) as tar:
            tar.extractall(unpacked)
        for extra in [[], ["-b"]]:
            with self.subTest(extra=extra):
                from_git = run(["--json", "--source", "git"] + extra + [self.repo])
                from_dir = run(["--json", "--source", "directory"] + extra + [unpacked])
                self.assertEqual(from_git[0], 0, from_git[2])
                self.assertEqual(from_git, from_dir)


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class GitFallbackWarnings(unittest.TestCase):
    """Language statistics with the automatic source keep quiet about a repository without commits, and still
    name an object format they cannot read; other profilers print every fallback warning."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        err = git_mode_error(self.tmp.name)
        self.assertFalse(err, "Git content must be readable: " + err)

    def tearDown(self):
        self.tmp.cleanup()

    def repo(self, name, *init):
        path = os.path.join(self.tmp.name, name)
        os.mkdir(path)
        git(path, "init", "-q", *init)
        write_tree(path, {"a.py": b"x = 1\n"})
        return path

    def test_unborn_repository(self):
        path = self.repo("unborn")
        want = '{"Python":{"size":6,"percentage":"100.00"}}\n'
        self.assertEqual(run(["--json", path]), (0, want, ""))
        code, _, err = run(["analyze", "metrics", "--json", path])
        self.assertEqual(code, 0)
        self.assertEqual(err, "warning: .git: HEAD branch has no commits visible in the reference store (unborn "
                              "repository or corrupt commondir); using directory scan "
                              "(git_no_commits_or_corrupt_gitdir)\n")
        self.assertEqual(run(["--source", "git", path])[0], 1)

    def test_sha256_repository(self):
        path = self.repo("sha256", "--object-format=sha256")
        code, out, err = run(["--json", path])
        self.assertEqual((code, out), (0, '{"Python":{"size":6,"percentage":"100.00"}}\n'))
        self.assertEqual(err, "warning: .git/config: repository uses sha256 object format; git mode not available, "
                              "using directory scan (git_object_format_unsupported)\n")
        self.assertEqual(run(["--source", "git", path]),
                         (1, "", "Error: unsupported Git object format sha256: use --source directory\n"))


if __name__ == "__main__":
    unittest.main()

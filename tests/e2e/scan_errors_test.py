"""Per-file errors and read limits of a scan, from outside: `--on-error continue` records an unreadable file as an
omission with a warning and `fail` ends with its error; links and FIFOs are skipped without blocking; the file
size limit skips files above it, and 0 means no limit."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

from support import write_file

BIN = os.environ.get("TOVRIK_BIN", "")
NOBODY = 65534


def drop_to_nobody():
    os.setgroups([])
    os.setgid(NOBODY)
    os.setuid(NOBODY)


def as_unprivileged():
    """The preexec function that makes permission bits stop reads: none when not root, else one that runs the
    program as nobody (None again when nobody cannot run the built program)."""
    if os.geteuid() != 0:
        return lambda: None
    try:
        probe = subprocess.run([BIN, "--version"], capture_output=True, timeout=60, preexec_fn=drop_to_nobody)
    except OSError:
        return None
    return drop_to_nobody if probe.returncode == 0 else None


def all_can_enter(path):
    """Whether every directory from the root down to `path` lets other users through."""
    path = os.path.abspath(path)
    while True:
        if not os.stat(path).st_mode & 0o001:
            return False
        parent = os.path.dirname(path)
        if parent == path:
            return True
        path = parent


def run(*args, preexec=None):
    return subprocess.run([BIN] + list(args), capture_output=True, timeout=120, preexec_fn=preexec)


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class UnreadableFile(unittest.TestCase):
    def setUp(self):
        self.preexec = as_unprivileged()
        if self.preexec is None:
            self.skipTest("running as root and the program cannot run as an unprivileged user; "
                          "chmod 000 does not stop root's reads")
        self.tmp = tempfile.mkdtemp(prefix="tovrik-scan-errors-")
        os.chmod(self.tmp, 0o755)
        if os.geteuid() == 0 and not all_can_enter(os.path.dirname(self.tmp)):
            self.skipTest("running as root and the temporary directory is closed to other users")
        write_file(self.tmp, "a.py", "x = 1\n")
        write_file(self.tmp, "locked.py", "y = 2\n")
        os.chmod(os.path.join(self.tmp, "locked.py"), 0)

    def tearDown(self):
        if hasattr(self, "tmp"):
            shutil.rmtree(self.tmp, ignore_errors=True)

    def test_continue_records_the_omission_and_the_warning(self):
        proc = run("analyze", "metrics", "--json", "--files", "--on-error", "continue", "--source", "directory",
                   self.tmp, preexec=self.preexec)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        report = json.loads(proc.stdout)
        self.assertEqual(report["summary"], {"scanned_files": 2, "analyzed_files": 1, "skipped_files": 1,
                                             "language_bytes": 6})
        self.assertEqual(report["warnings"], [{"path": "locked.py", "code": "file_read_error",
                                               "message": "open locked.py: open locked.py: permission denied"}])
        rows = {row["path"]: row for row in report["metrics"]["files"]}
        self.assertEqual(rows["a.py"]["status"], "counted")
        self.assertEqual(rows["locked.py"]["status"], "skipped")
        self.assertEqual([l["name"] for l in report["languages"]], ["Python"])
        self.assertEqual(proc.stderr.decode().splitlines(),
                         ["warning: locked.py: open locked.py: open locked.py: permission denied (file_read_error)"])

    def test_continue_in_a_census_that_reads_after_the_walk(self):
        proc = run("analyze", "formats", "--json", "--on-error", "continue", "--source", "directory", self.tmp,
                   preexec=self.preexec)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        report = json.loads(proc.stdout)
        self.assertEqual(report["formats"]["status"], "partial")
        self.assertEqual(report["formats"]["omissions"], {"file_read_error": 1})
        self.assertEqual([(w["path"], w["code"]) for w in report["warnings"]], [("locked.py", "file_read_error")])

    def test_fail_ends_with_the_error(self):
        for args in (["analyze", "languages", "--json"], ["analyze", "metrics"], ["analyze", "languages"]):
            with self.subTest(args=" ".join(args)):
                proc = run(*args, "--source", "directory", self.tmp, preexec=self.preexec)
                self.assertEqual(proc.returncode, 1, proc.stderr)
                self.assertEqual(proc.stdout, b"")
                self.assertEqual(proc.stderr.decode().splitlines(),
                                 ["Error: open locked.py: open locked.py: permission denied"])

    def test_unreadable_directory(self):
        write_file(self.tmp, "closed/z.py", "z = 1\n")
        os.chmod(os.path.join(self.tmp, "closed"), 0)
        cont = run("analyze", "metrics", "--json", "--on-error", "continue", "--source", "directory", self.tmp,
                   preexec=self.preexec)
        self.assertEqual(cont.returncode, 0, cont.stderr)
        codes = [(w["path"], w["code"]) for w in json.loads(cont.stdout)["warnings"]]
        self.assertEqual(codes, [("closed", "permission_denied"), ("locked.py", "file_read_error")])
        fail = run("analyze", "metrics", "--json", "--source", "directory", self.tmp, preexec=self.preexec)
        self.assertEqual(fail.returncode, 1)
        self.assertEqual(fail.stderr.decode().splitlines(), ["Error: walk directory: open closed: permission denied"])
        os.chmod(os.path.join(self.tmp, "closed"), 0o755)


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class ReadLimits(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="tovrik-scan-limits-")
        write_file(cls.tmp, "exact.py", "x = 1\n" * 100)       # 600 bytes
        write_file(cls.tmp, "over.py", "x = 1\n" * 100 + "#")  # 601 bytes
        write_file(cls.tmp, "large.py", "y = 2\n" * 50000)     # 300,000 bytes, past every content read limit
        os.symlink("exact.py", os.path.join(cls.tmp, "link.py"))
        os.mkfifo(os.path.join(cls.tmp, "pipe.py"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def report(self, *flags):
        proc = run("analyze", "metrics", "--json", "--files", "--source", "directory", *flags, self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        return json.loads(proc.stdout)

    def test_file_size_limit(self):
        cases = [
            # flags, counted bytes of Python, files skipped as too large
            ([], 600 + 601 + 300000, []),
            (["--max-file-bytes", "0"], 600 + 601 + 300000, []),
            (["--max-file-bytes", "600"], 600, ["large.py", "over.py"]),
            (["--max-file-bytes", "601"], 600 + 601, ["large.py"]),
        ]
        for flags, python_bytes, too_large in cases:
            with self.subTest(flags=flags):
                r = self.report(*flags)
                self.assertEqual([(l["name"], l["bytes"]) for l in r["languages"]], [("Python", python_bytes)])
                warned = [w["path"] for w in r["warnings"] if w["code"] == "file_too_large"]
                self.assertEqual(warned, too_large)
                for w in r["warnings"]:
                    if w["code"] == "file_too_large":
                        self.assertEqual(w["message"], "file exceeds %s byte limit" % flags[1])
                rows = {row["path"]: row for row in r["metrics"]["files"]}
                for path in too_large:
                    self.assertEqual((rows[path]["status"], rows[path]["reason"]), ("skipped", "file_too_large"))

    def test_a_file_past_the_content_read_limit_is_counted_whole(self):
        r = self.report()
        rows = {row["path"]: row for row in r["metrics"]["files"]}
        self.assertEqual(rows["large.py"]["status"], "counted")
        self.assertEqual(rows["large.py"]["counts"]["bytes"], 300000)
        self.assertEqual(rows["large.py"]["counts"]["lines"], 50000)

    def test_links_and_fifos_are_skipped_without_blocking(self):
        r = self.report("--workers", "2")
        self.assertEqual(r["summary"]["scanned_files"], 5)
        self.assertEqual(r["summary"]["skipped_files"], 2)
        non_regular = [(w["path"], w["message"]) for w in r["warnings"] if w["code"] == "non_regular_file"]
        self.assertEqual(non_regular, [("link.py", "symlink or special file skipped"),
                                       ("pipe.py", "symlink or special file skipped")])
        rows = {row["path"]: row for row in r["metrics"]["files"]}
        self.assertEqual(rows["pipe.py"]["reason"], "non_regular_file")
        self.assertEqual(rows["link.py"]["reason"], "non_regular_file")


def nest(root, names, leaf):
    """Makes root/names[0]/names[1]/... one level at a time through directory descriptors, so that no path handed
    to the system is longer than a name, and writes the file `leaf` with one line of Python in the innermost."""
    fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for name in names:
            os.mkdir(name, dir_fd=fd)
            inner = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = inner
        out = os.open(leaf, os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
        os.write(out, b"z = 1\n")
        os.close(out)
    finally:
        os.close(fd)


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class PathPastTheSystemLimit(unittest.TestCase):
    """A directory nested deeper than the longest path the system takes (4096 bytes) cannot be listed, also by
    root: under "continue" it is the walk's skip for a directory that cannot be listed, under "fail" the walk's
    error."""

    NAME = "d" * 200

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tovrik-scan-deep-")
        write_file(self.tmp, "a.py", "x = 1\n")
        nest(self.tmp, [self.NAME] * 25, "deep.py")
        # The first directory whose absolute path is past the limit (4096 bytes with its terminating byte): the
        # fewest names k with len(root) + k * (1 + 200) >= 4096.
        k = next(k for k in range(1, 26) if len(self.tmp) + k * (1 + len(self.NAME)) >= 4096)
        self.unlisted = "/".join([self.NAME] * k)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_continue_records_the_skip_and_fail_ends_with_the_walk_error(self):
        proc = run("analyze", "metrics", "--json", "--on-error", "continue", "--source", "directory", self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr.decode()[:500])
        report = json.loads(proc.stdout)
        self.assertEqual(report["warnings"], [{"path": self.unlisted, "code": "walk_error",
                                               "message": "open " + self.unlisted + ": File name too long"}])
        self.assertEqual(report["summary"], {"scanned_files": 2, "analyzed_files": 1, "skipped_files": 1,
                                             "language_bytes": 6})
        fail = run("analyze", "metrics", "--json", "--source", "directory", self.tmp)
        self.assertEqual((fail.returncode, fail.stdout), (1, b""))
        self.assertEqual(fail.stderr.decode(), "Error: walk directory: open " + self.unlisted + ": File name too long\n")


if __name__ == "__main__":
    unittest.main()

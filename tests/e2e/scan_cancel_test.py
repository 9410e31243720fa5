"""A scan interrupted by SIGINT ends with one error line naming the cancellation, and status 1."""

import json
import os
import signal
import subprocess
import tempfile
import time
import unittest

BIN = os.environ.get("TOVRIK_BIN", "")


def scans_directories():
    """Whether the built program profiles a directory into a JSON report (the analyze road's metrics command)."""
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "a.py"), "w") as f:
            f.write("x = 1\n")
        proc = subprocess.run([BIN, "analyze", "metrics", "--json", "--source", "directory", tmp],
                              capture_output=True, timeout=60)
        if proc.returncode != 0:
            return False
        try:
            report = json.loads(proc.stdout)
        except ValueError:
            return False
        return "schema_version" in report and report.get("summary", {}).get("scanned_files") == 1


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class ScanCancellation(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not scans_directories():
            raise AssertionError("the built program does not profile a directory into a JSON report")
        cls.tmp = tempfile.TemporaryDirectory()
        # 40,000 small files: long enough a scan that a signal sent after a short delay meets it running.
        body = "".join("def f%d():\n    return %d\n" % (i, i) for i in range(20))
        for d in range(200):
            sub = os.path.join(cls.tmp.name, "d%03d" % d)
            os.mkdir(sub)
            for i in range(200):
                with open(os.path.join(sub, "f%03d.py" % i), "w") as f:
                    f.write(body)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def start_scanning(self, args):
        """Starts the command and returns it once it reads the fixture (so its signal handling is in place), or
        None when it ended first."""
        proc = subprocess.Popen([BIN] + args + [self.tmp.name], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        fd_dir = "/proc/%d/fd" % proc.pid
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and proc.poll() is None:
            try:
                targets = [os.readlink(os.path.join(fd_dir, fd)) for fd in os.listdir(fd_dir)]
            except OSError:
                targets = []
            if any(t.startswith(self.tmp.name) for t in targets):
                return proc
            time.sleep(0.005)
        proc.kill()
        proc.communicate()
        return None

    def assert_cancelled(self, proc):
        out, err = proc.communicate(timeout=120)
        text = err.decode("utf-8", "replace")
        lines = text.splitlines()
        self.assertEqual(proc.returncode, 1, text)
        self.assertEqual(len(lines), 1, text)
        self.assertTrue(lines[0].startswith("Error: "), text)
        self.assertTrue(lines[0].endswith("context canceled"), text)
        self.assertEqual(out, b"")

    def test_sigint_during_a_large_scan(self):
        cases = [
            ["analyze", "metrics", "--json", "--source", "directory", "--workers", "2"],
            ["analyze", "metrics", "--source", "directory", "--workers", "8"],
            ["analyze", "languages", "--json", "--source", "directory", "--workers", "1"],
        ]
        for args in cases:
            with self.subTest(args=" ".join(args)):
                proc = self.start_scanning(args)
                if proc is None:
                    self.skipTest("the scan finished before it could be interrupted")
                proc.send_signal(signal.SIGINT)
                self.assert_cancelled(proc)

    def test_a_second_signal_is_absorbed(self):
        proc = self.start_scanning(["analyze", "metrics", "--json", "--source", "directory", "--workers", "2"])
        if proc is None:
            self.skipTest("the scan finished before it could be interrupted")
        proc.send_signal(signal.SIGINT)
        proc.send_signal(signal.SIGTERM)
        self.assert_cancelled(proc)


if __name__ == "__main__":
    unittest.main()

"""A scan interrupted by SIGINT ends with one error line naming the cancellation, and status 1."""

import os
import signal
import subprocess
import tempfile
import time
import unittest

BIN = os.environ.get("TOVRIK_BIN", "")


def scans_directories():
    """Whether the built program already profiles a directory (the analyze road may not be built yet)."""
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "a.py"), "w") as f:
            f.write("x = 1\n")
        proc = subprocess.run([BIN, "analyze", "languages", "--json", tmp], capture_output=True, timeout=60)
        return proc.returncode == 0 and b"schema_version" in proc.stdout


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class ScanCancellation(unittest.TestCase):
    def setUp(self):
        if not scans_directories():
            self.skipTest("the analyze road is not part of this build yet")

    def test_sigint_during_a_large_scan(self):
        with tempfile.TemporaryDirectory() as tmp:
            for d in range(200):
                sub = os.path.join(tmp, "d%03d" % d)
                os.mkdir(sub)
                for i in range(200):
                    with open(os.path.join(sub, "f%03d.py" % i), "w") as f:
                        f.write("def f%d():\n    return %d\n" % (i, i) * 20)
            for delay in (0.3, 0.1, 0.03):
                proc = subprocess.Popen([BIN, "analyze", "languages", "--json", "--workers", "2", tmp],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                time.sleep(delay)
                if proc.poll() is not None:
                    proc.communicate()
                    continue  # finished before the signal: try again sooner
                proc.send_signal(signal.SIGINT)
                out, err = proc.communicate(timeout=60)
                lines = err.decode("utf-8", "replace").splitlines()
                self.assertEqual(proc.returncode, 1, err)
                self.assertEqual(len(lines), 1, err)
                self.assertTrue(lines[0].startswith("Error: "), err)
                self.assertTrue(lines[0].endswith("context canceled"), err)
                self.assertEqual(out, b"")
                return
            self.skipTest("the scan finished before it could be interrupted")


if __name__ == "__main__":
    unittest.main()

"""A signal ends every command that reads or writes large documents: `compare`, `map compare`, `map route` and
`map locate` once their inputs are read (they are decoding, comparing, matching), `map --forest` while it walks
the forest, and `analyze all`, `map` and the saved-input commands while their output is blocked on a pipe that
nobody reads. Each run ends with one line, "Error: " and the context's error, on standard error and status 1, and
standard output holds no whole document.

No delay is guessed: the signal is sent once the process shows, through /proc, that it is in the step (its read
count and its open files, the processor time it used, its written byte count standing still), and no duration is
asserted."""

import json
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "bench"))
sys.path.insert(0, os.path.join(HERE, "map"))
from cancel_test import cpu_ticks, proc_count, read_whole, signal_when  # noqa: E402
from signal_sweep import forest, monorepo, sarif, wchar as written  # noqa: E402

BIN = os.environ.get("TOVRIK_BIN", "")
TIMEOUT = 600  # seconds; only a run that ignores its signal comes near it
CANCELLED = "Error: context canceled\n"
PIPE_BYTES = 65536  # what a pipe holds by default


def blocked():
    """A test of a running command whose standard output nobody reads: true once it has written at least what the
    pipe holds and its written byte count has stood still for a quarter of a second (the pipe is full and its write
    waits)."""
    seen = {"bytes": None, "since": 0.0}

    def ready(pid):
        now = written(pid)
        if now != seen["bytes"]:
            seen["bytes"], seen["since"] = now, time.monotonic()
            return False
        return (now or 0) >= PIPE_BYTES and time.monotonic() - seen["since"] >= 0.25

    return ready


def used_cpu(seconds):
    """A test of a running command: true once it has used `seconds` of processor time."""
    ticks = int(seconds * os.sysconf("SC_CLK_TCK"))
    return lambda pid: (cpu_ticks(pid) or 0) >= ticks


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
@unittest.skipUnless(os.path.exists("/proc/self/io"), "no /proc/PID/io to tell the steps of a run apart")
class SavedInputCancellation(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._tmp = tempfile.TemporaryDirectory()
        cls.tmp = cls._tmp.name
        t = lambda *p: os.path.join(cls.tmp, *p)  # noqa: E731
        monorepo(t("base"), 1500)
        monorepo(t("head"), 1500, changed_every=10)
        sarif(t("results.sarif"), 1500, 100000)
        for name, args in (("base.map.json", ["map", "--json", t("base")]),
                           ("head.map.json", ["map", "--json", t("head")]),
                           ("base.profile.json", ["analyze", "all", "--json", t("base")]),
                           ("head.profile.json", ["analyze", "all", "--json", t("head")])):
            with open(t(name), "wb") as out:
                subprocess.run([BIN] + args, stdout=out, check=True, timeout=TIMEOUT)

    @classmethod
    def tearDownClass(cls):
        cls._tmp.cleanup()

    def path(self, *parts):
        return os.path.join(self.tmp, *parts)

    def signal_when(self, args, ready, signals=(signal.SIGTERM,), read_stdout=True):
        """Runs `tovrik ARGS`, sends `signals` once ready(pid) holds, and returns (status, stdout, stderr). With
        read_stdout false, standard output is a pipe that nobody reads (its bytes are drained only after the run)."""
        return signal_when(self, [BIN] + args, ready, signals, read_stdout)

    def assert_cancelled(self, status, out, err):
        self.assertEqual(err, CANCELLED)
        self.assertEqual(status, 1, err)
        if out:  # cut short while the document was written: never a whole one
            with self.assertRaises(ValueError):
                json.loads(out)

    def test_signal_once_the_inputs_are_read(self):
        # The last input read whole and closed: the command is decoding, comparing or matching what it read.
        cases = [
            (["compare", "--json", self.path("base.profile.json"), self.path("head.profile.json")],
             "head.profile.json"),
            (["map", "compare", "--json", self.path("base.map.json"), self.path("head.map.json")], "head.map.json"),
            (["map", "compare", self.path("base.map.json"), self.path("head.map.json")], "head.map.json"),
            (["map", "route", "--json", self.path("base.map.json")], "base.map.json"),
            (["map", "route", self.path("base.map.json")], "base.map.json"),
            (["map", "locate", "--uri-base", "SRCROOT=.", self.path("base.map.json"), self.path("results.sarif")],
             "results.sarif"),
            (["map", "locate", "--summary", self.path("base.map.json"), self.path("results.sarif")], "results.sarif"),
        ]
        for args, last in cases:
            with self.subTest(args=" ".join(args[:3])):
                status, out, err = self.signal_when(args, read_whole(self.path(last)))
                self.assert_cancelled(status, out, err)
                self.assertEqual(out, b"")

    def test_blocked_output_gives_up(self):
        # Standard output is a pipe nobody reads: each command fills it, blocks in its write, and ends on the
        # signal. The second signal of the last case is absorbed: the run still ends with its one line.
        cases = [
            (["analyze", "all", "--json", self.path("base")], (signal.SIGTERM,)),
            (["map", "--json", self.path("base")], (signal.SIGINT,)),
            (["map", "route", "--json", self.path("base.map.json")], (signal.SIGTERM,)),
            (["map", "locate", "--uri-base", "SRCROOT=.", self.path("base.map.json"), self.path("results.sarif")],
             (signal.SIGTERM, signal.SIGINT)),
        ]
        for args, signals in cases:
            with self.subTest(args=" ".join(args[:3])):
                status, out, err = self.signal_when(args, blocked(), signals, read_stdout=False)
                self.assert_cancelled(status, out, err)
                self.assertGreater(len(out), 0)

    def test_signal_while_the_forest_is_walked(self):
        # A forest of a few work trees beside many directories: the signal comes a tenth of a second of processor
        # time into the run, while the roots are being discovered.
        forest(self.path("forest"), 2, 4000, 5, 4000)
        status, out, err = self.signal_when(["map", "--forest", "--json", self.path("forest")], used_cpu(0.1))
        self.assert_cancelled(status, out, err)
        self.assertEqual(out, b"")


if __name__ == "__main__":
    unittest.main()

"""`map` stopped by a signal in each step after the scan: the directory digest of a large file, the build of many
Compose services, the join of a large attached inventory. Each run ends with the one line "Error: context canceled"
on standard error and status 1, and standard output holds no whole map (nothing, or a document cut short).

No delay is guessed: the signal is sent once the process shows, through /proc, that it is in the step (its read
count and its open files), and no duration is asserted."""

import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "bench"))
from syft_inventory import write_inventory, write_project  # noqa: E402

BIN = os.environ.get("TOVRIK_BIN", "")
TIMEOUT = 600  # seconds; only a run that ignores its signal comes near it


def proc_count(pid, name, key):
    """A count of /proc/PID/NAME ("io" rchar: the bytes read so far; "status" Threads: the threads), or 0 once the
    process is gone."""
    try:
        with open("/proc/%d/%s" % (pid, name)) as f:
            for line in f:
                k, _, value = line.partition(":")
                if k == key:
                    return int(value.split()[0])
    except OSError:
        pass
    return 0


def cpu_ticks(pid):
    """The processor time the process has used so far, in clock ticks, or None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime and stime
    except (OSError, IndexError, ValueError):
        return None


def holds_open(pid, path):
    """Whether the process has `path` open."""
    path = os.path.realpath(path)
    fd_dir = "/proc/%d/fd" % pid
    try:
        for fd in os.listdir(fd_dir):
            try:
                if os.readlink(os.path.join(fd_dir, fd)) == path:
                    return True
            except OSError:
                pass
    except OSError:
        pass
    return False


def past_the_scan(path):
    """A test of a running map whose only input is the file at `path` (source digest off): true a tenth of a second
    of processor time after the scan is over, that is once the file has been read whole and the scan's workers are
    gone (the main thread and the signal watcher are left): well into the steps that follow the scan."""
    size, over = os.path.getsize(path), []

    def ready(pid):
        if not over:
            if proc_count(pid, "io", "rchar") >= size and proc_count(pid, "status", "Threads") <= 2:
                over.append(cpu_ticks(pid) or 0)
            return False
        return (cpu_ticks(pid) or 0) >= over[0] + os.sysconf("SC_CLK_TCK") // 10

    return ready


def read_whole(path):
    """A test of a running map that attaches the report at `path`: true once the report has been read and closed."""
    size = os.path.getsize(path)
    return lambda pid: proc_count(pid, "io", "rchar") >= size and not holds_open(pid, path)


def signal_when(test, argv, ready, signals, read_stdout=True):
    """Runs `argv`, sends `signals` once ready(pid) holds, and returns (status, stdout, stderr); a run that ends
    first, or never gets ready, fails `test`. Standard output is read on the side, so that a document written
    before the signal never blocks the run; with read_stdout false it is a pipe that nobody reads (its bytes are
    drained only after the run)."""
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        out = []
        reader = threading.Thread(target=lambda: out.append(proc.stdout.read()))
        if read_stdout:
            reader.start()
        deadline = time.monotonic() + TIMEOUT
        while proc.poll() is None and not ready(proc.pid):
            if time.monotonic() > deadline:
                test.fail("the run never reached the step to interrupt")
            time.sleep(0.002)
        if proc.poll() is not None:
            test.fail("the run ended (status %d) before the step to interrupt was seen" % proc.returncode)
        for s in signals:
            proc.send_signal(s)
        err = proc.stderr.read()
        proc.wait(timeout=TIMEOUT)
        if not read_stdout:
            reader.start()
        reader.join(timeout=TIMEOUT)
        return proc.returncode, out[0] if out else b"", err.decode("utf-8", "replace")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        proc.stdout.close()
        proc.stderr.close()


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
@unittest.skipUnless(os.path.exists("/proc/self/io"), "no /proc/PID/io to tell the steps of a run apart")
class MapCancellation(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.tmp = self._tmp.name

    def tearDown(self):
        self._tmp.cleanup()

    def signal_when(self, args, ready, signum):
        """Runs `tovrik map ARGS`, sends `signum` once ready(pid) holds, and returns (status, stdout, stderr)."""
        return signal_when(self, [BIN, "map"] + args, ready, (signum,))

    def assert_cancelled(self, status, out, err):
        self.assertEqual(err, "Error: context canceled\n")
        self.assertEqual(status, 1, err)
        if out:  # cut short while the map was written: never a whole document
            with self.assertRaises(ValueError):
                json.loads(out)

    def test_signal_during_the_digest_of_a_large_file(self):
        # Sparse: no room taken, and far more than a digest reads in the run's life; the scan reads only a bounded
        # prefix of it, so a run that has read 64 MiB is hashing it.
        big = os.path.join(self.tmp, "dir", "large.bin")
        os.makedirs(os.path.dirname(big))
        with open(big, "wb") as f:
            f.truncate(16 << 30)
        with open(os.path.join(self.tmp, "dir", "README.md"), "w") as f:
            f.write("# large\n")
        status, out, err = self.signal_when(
            ["--json", "--set", "source.digest_bytes=0", os.path.dirname(big)],
            lambda pid: proc_count(pid, "io", "rchar") >= 64 << 20, signal.SIGTERM)
        self.assert_cancelled(status, out, err)
        self.assertEqual(out, b"")

    def test_signal_while_many_compose_services_are_mapped(self):
        # 10,000 services in one Compose file, signalled well past the scan: the services are read and mapped.
        compose = os.path.join(self.tmp, "dir", "compose.yaml")
        os.makedirs(os.path.dirname(compose))
        with open(compose, "w") as f:
            f.write("services:\n" + "".join(" s%d: {image: i}\n" % i for i in range(10000)))
        status, out, err = self.signal_when(["--json", "--set", "source.digest=off", os.path.dirname(compose)],
                                            past_the_scan(compose), signal.SIGINT)
        self.assert_cancelled(status, out, err)

    def test_signal_while_a_large_inventory_is_joined(self):
        # 100,000 packages reported for a small npm project, signalled once the report has been read: the join is
        # under way (then normalisation and the writing of a map of a few hundred megabytes).
        repo = os.path.join(self.tmp, "repo")
        write_project(repo)
        report = os.path.join(self.tmp, "syft.json")
        write_inventory(report, 100000)
        status, out, err = self.signal_when(["--json", "--attach", "syft-json=" + report, repo], read_whole(report),
                                            signal.SIGTERM)
        self.assert_cancelled(status, out, err)


if __name__ == "__main__":
    unittest.main()

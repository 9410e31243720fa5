"""The check that a command writes its standard output in one write request, with strace as the oracle."""

import os
import re
import subprocess

from support import require_tool


def assert_one_write(case, argv, out_path, log_path):
    """Runs argv with standard output in out_path under strace and asserts that exactly one write or writev went to
    file descriptor 1 and that it wrote the whole, non-empty file. log_path names the logs, one per thread."""
    strace = require_tool("strace")
    # The leak checker of a sanitizer build cannot run under ptrace.
    quiet = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
    # One log per thread (-ff, log_path.<thread id>): a write another thread's call interrupts in a shared log is cut
    # into an "<unfinished ...>" line and a "resumed" one, while each thread's own log holds its calls whole.
    folder, base = os.path.split(os.path.abspath(log_path))
    logs = lambda: [os.path.join(folder, n) for n in sorted(os.listdir(folder)) if n.startswith(base + ".")]
    for stale in logs():
        os.remove(stale)
    with open(out_path, "wb") as out:
        proc = subprocess.run([strace, "-ff", "-qq", "-e", "trace=write,writev", "-o", log_path, *argv], stdout=out,
                              stderr=subprocess.PIPE, timeout=300, env=quiet)
    case.assertEqual(proc.returncode, 0, proc.stderr)
    writes = []
    for path in logs():
        with open(path) as f:
            writes += [line for line in f if re.search(r"\bwritev?\(1,", line)]
    case.assertEqual(len(writes), 1, writes)
    size = os.path.getsize(out_path)
    case.assertGreater(size, 0)
    case.assertTrue(writes[0].rstrip().endswith("= %d" % size), writes[0])

"""The check that a command writes its standard output in one write request, with strace as the oracle."""

import os
import re
import subprocess

from support import require_tool


def assert_one_write(case, argv, out_path, log_path):
    """Runs argv with standard output in out_path under strace and asserts that exactly one write or writev went to
    file descriptor 1 and that it wrote the whole, non-empty file."""
    strace = require_tool("strace")
    # The leak checker of a sanitizer build cannot run under ptrace.
    quiet = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
    with open(out_path, "wb") as out:
        proc = subprocess.run([strace, "-f", "-qq", "-e", "trace=write,writev", "-o", log_path, *argv], stdout=out,
                              stderr=subprocess.PIPE, timeout=300, env=quiet)
    case.assertEqual(proc.returncode, 0, proc.stderr)
    with open(log_path) as f:
        writes = [line for line in f if re.search(r"\bwritev?\(1,", line)]
    case.assertEqual(len(writes), 1, writes)
    size = os.path.getsize(out_path)
    case.assertGreater(size, 0)
    case.assertTrue(writes[0].rstrip().endswith("= %d" % size), writes[0])

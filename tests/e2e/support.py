"""What the end-to-end tests share: the binary under test, git with a neutral configuration, and a test case that
owns a scratch directory."""

import os
import shutil
import subprocess
import tempfile
import unittest

BIN = os.environ.get("TOVRIK_BIN", "")
CI = os.environ.get("CI", "") in ("true", "1")
SKIPPABLE_TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "skippable_tools.txt")


def skippable_tools():
    """The oracle tools a test may go without even under CI=true, with the reason each cannot be had: the table
    tests/skippable_tools.txt ("tool<TAB>reason" lines), which the C++ tests read too."""
    tools = {}
    with open(SKIPPABLE_TOOLS, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                name, _, reason = line.partition("\t")
                tools[name] = reason
    return tools


def missing_tool(name, command):
    """For a tool that is not there: unittest.SkipTest to raise outside CI or for a tool the table lists, else an
    AssertionError naming it."""
    lookup = "oracle tool missing: %s (%s is not on PATH)" % (name, command)
    if not CI:
        return unittest.SkipTest(lookup + "; skipped outside CI (scripts/deps.sh installs the tests' tools)")
    reason = skippable_tools().get(name)
    if reason is not None:
        return unittest.SkipTest(lookup + "; it cannot be had on the build machines: " + reason)
    return AssertionError(lookup + " under CI=true: scripts/deps.sh must install it, or tests/skippable_tools.txt "
                                   "must say why it cannot be had")


def require_tool(name, command=None):
    """The path of the oracle tool's command (`command`, by default the tool's name); when it is missing the test
    skips, or fails naming the tool under CI=true (unless tests/skippable_tools.txt lists it). The same rule as
    src/testsupport/test_tools.h."""
    path = shutil.which(command or name)
    if path is None:
        raise missing_tool(name, command or name)
    return path


def optional_tool(name, command=None):
    """For a test that runs only part of its comparison with the tool: its command's path, or None when it is
    missing; under CI=true a missing tool fails the test (unless tests/skippable_tools.txt lists it)."""
    path = shutil.which(command or name)
    if path is None:
        err = missing_tool(name, command or name)
        if isinstance(err, AssertionError):
            raise err
    return path


def git(cwd, *args):
    """Runs git in cwd with no system or user configuration, a fixed identity, fixed dates and "main" as the first
    branch; returns its standard output, stripped."""
    env = dict(os.environ, GIT_CONFIG_NOSYSTEM="1", GIT_CONFIG_GLOBAL=os.devnull, HOME=cwd, GIT_AUTHOR_NAME="t",
               GIT_AUTHOR_EMAIL="t@example.com", GIT_COMMITTER_NAME="t", GIT_COMMITTER_EMAIL="t@example.com",
               GIT_AUTHOR_DATE="2020-01-01T00:00:00Z", GIT_COMMITTER_DATE="2020-01-01T00:00:00Z")
    out = subprocess.run(["git", "-c", "init.defaultBranch=main", *args], cwd=cwd, env=env, check=True,
                         capture_output=True)
    return out.stdout.decode().strip()


def write_file(root, rel, data):
    """Writes bytes, or text as UTF-8 (newlines as given), to root/rel, making its directories; returns the path."""
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))
    return path


class ScratchCase(unittest.TestCase):
    """A test case with a fresh scratch directory, self.tmp, removed afterwards."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def write(self, rel, data):
        """Writes text or bytes to tmp/rel, making its directories."""
        return write_file(self.tmp, rel, data)

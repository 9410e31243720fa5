"""What the end-to-end tests share: the binary under test, git with a neutral configuration, and a test case that
owns a scratch directory."""

import os
import shutil
import subprocess
import tempfile
import unittest

BIN = os.environ.get("TOVRIK_BIN", "")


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

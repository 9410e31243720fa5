"""The oracle-tool look-up the end-to-end tests share: a missing tool skips outside CI, fails naming the tool under
CI=true, and skips in CI only when tests/skippable_tools.txt lists it; the table's own lines are well formed."""

import os
import unittest
from unittest import mock

import support
from support import ScratchCase, optional_tool, require_tool

ABSENT = "tovrik-no-such-tool"


class ToolLookup(ScratchCase):
    def table(self, text):
        path = self.write("skippable_tools.txt", text)
        return mock.patch.object(support, "SKIPPABLE_TOOLS", path)

    def test_each_environment(self):
        cases = [
            # (CI, tool listed, what require_tool does, what optional_tool does)
            (False, False, unittest.SkipTest, None),
            (True, False, AssertionError, AssertionError),
            (True, True, unittest.SkipTest, None),
        ]
        for ci, listed, required, optional in cases:
            with self.subTest(ci=ci, listed=listed), mock.patch.object(support, "CI", ci), \
                    self.table("# comment\n%s\tonly on PyPI\n" % (ABSENT if listed else "other")):
                with self.assertRaises(required) as raised:
                    require_tool(ABSENT)
                self.assertIn("oracle tool missing: " + ABSENT, str(raised.exception))
                if listed:
                    self.assertIn("cannot be had on the build machines: only on PyPI", str(raised.exception))
                if optional is None:
                    self.assertIsNone(optional_tool(ABSENT))
                else:
                    with self.assertRaisesRegex(optional, "under CI=true"):
                        optional_tool(ABSENT)

    def test_present_tool_and_named_command(self):
        with mock.patch.object(support, "CI", True):
            self.assertTrue(os.path.isabs(require_tool("sh")))
            self.assertEqual(optional_tool("a shell", "sh"), require_tool("sh"))
            with self.assertRaisesRegex(AssertionError, r"oracle tool missing: node-ish \(%s is not on PATH\)" % ABSENT):
                require_tool("node-ish", ABSENT)

    def test_the_committed_table_is_well_formed(self):
        with open(support.SKIPPABLE_TOOLS, encoding="utf-8") as f:
            for line in f.read().splitlines():
                if line and not line.startswith("#"):
                    name, tab, reason = line.partition("\t")
                    self.assertTrue(name and tab and reason.strip(), "tool<TAB>reason: %r" % line)


if __name__ == "__main__":
    unittest.main()

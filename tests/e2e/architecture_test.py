"""docs/architecture.md stays the map of src/: its folder list names exactly the folders of src/ and the nested
packages that are libraries of their own, and the CMakeLists.txt of every one of them opens with its one-line
description."""

import os
import re
import unittest

SOURCE_DIR = os.environ.get("TOVRIK_SOURCE_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SRC = os.path.join(SOURCE_DIR, "src")
ARCHITECTURE = os.path.join(SOURCE_DIR, "docs", "architecture.md")


def packages():
    """The folders of src/ and the nested libraries (a folder whose CMakeLists.txt declares a component), as paths
    below src/."""
    found = {name for name in os.listdir(SRC) if os.path.isdir(os.path.join(SRC, name))}
    for top in list(found):
        for root, _, files in os.walk(os.path.join(SRC, top)):
            if root == os.path.join(SRC, top) or "CMakeLists.txt" not in files:
                continue
            with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
                if "tovrik_component(" in f.read():
                    found.add(os.path.relpath(root, SRC))
    return found


def listed(text):
    """The folders the document's folder list names: its "- `folder`: ..." lines under "## Folders by layer"."""
    section = re.search(r"^## Folders by layer\n(.*?)(?=^## )", text, re.S | re.M)
    if section is None:
        raise AssertionError("docs/architecture.md has no section \"## Folders by layer\"")
    return re.findall(r"^- `([^`]+)`:", section.group(1), re.M)


class ArchitectureTest(unittest.TestCase):

    def test_every_folder_listed_once(self):
        with open(ARCHITECTURE, encoding="utf-8") as f:
            names = listed(f.read())
        self.assertEqual(len(names), len(set(names)), "a folder is listed twice")
        want = packages()
        self.assertEqual(sorted(want - set(names)), [], "folders of src/ missing from docs/architecture.md")
        self.assertEqual(sorted(set(names) - want), [], "docs/architecture.md lists folders that src/ lacks")

    def test_every_cmake_list_opens_with_its_description(self):
        for package in sorted(packages()):
            with self.subTest(package=package):
                with open(os.path.join(SRC, package, "CMakeLists.txt"), encoding="utf-8") as f:
                    self.assertRegex(f.readline(), r"^# \S", "the first line says what the folder is")


if __name__ == "__main__":
    unittest.main()

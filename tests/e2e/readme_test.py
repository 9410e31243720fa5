"""The examples of README.md and of the documents under docs/, run as they stand. Each document's examples run in
order in one fresh copy of a small example repository made with git (two commits): a fenced block whose info string
names a file after its language ("```json rules.json") is written to that file first; in a "console" block every
"$ " line is a shell command, run with `tovrik` on PATH as the binary under test, and the lines after it are its
output (standard output and standard error) as quoted. A quoted line "..." stands for any number of lines; without
one the output must be exactly the quoted lines. Every command must exit with status 0 (a command that shows
another status echoes it)."""

import os
import re
import shutil
import subprocess
import unittest

from support import ScratchCase, git, write_file

BIN = os.environ.get("TOVRIK_BIN", "")
SOURCE_DIR = os.environ.get("TOVRIK_SOURCE_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
README = os.path.join(SOURCE_DIR, "README.md")
DOCS = os.path.join(SOURCE_DIR, "docs")

# The example repository, first commit: a Go service with its Dockerfile and a web front end with its package.json,
# both services of one Compose file.
FIRST = {
    "README.md": "# shop\n\nAn example shop: an API in Go and a web front end.\n",
    "go.mod": "module example.com/shop\n\ngo 1.22\n\nrequire github.com/google/uuid v1.6.0\n",
    "cmd/api/main.go": (
        "package main\n\n"
        "import (\n\t\"fmt\"\n\t\"net/http\"\n\n\t\"github.com/google/uuid\"\n)\n\n"
        "func main() {\n"
        "\thttp.HandleFunc(\"/orders\", func(w http.ResponseWriter, r *http.Request) {\n"
        "\t\tfmt.Fprintln(w, uuid.NewString())\n"
        "\t})\n"
        "\thttp.ListenAndServe(\":8080\", nil)\n"
        "}\n"),
    "Dockerfile": (
        "FROM golang:1.22 AS build\nWORKDIR /src\nCOPY . .\nRUN go build -o /api ./cmd/api\n\n"
        "FROM gcr.io/distroless/base\nCOPY --from=build /api /api\nEXPOSE 8080\nENTRYPOINT [\"/api\"]\n"),
    "web/package.json": ('{\n  "name": "web",\n  "version": "1.0.0",\n'
                         '  "dependencies": {\n    "react": "18.2.0"\n  }\n}\n'),
    "web/src/app.js": "export function total(items) {\n  return items.reduce((sum, item) => sum + item.price, 0);\n}\n",
    "compose.yaml": (
        "services:\n  api:\n    build: .\n    ports:\n      - \"8080:8080\"\n"
        "  web:\n    image: node:20\n    depends_on:\n      - api\n"),
}

# The second commit adds a Python worker as a third service.
SECOND = {
    "worker/pyproject.toml": '[project]\nname = "worker"\nversion = "0.1.0"\ndependencies = ["requests>=2.31"]\n',
    "worker/main.py": "import requests\n\n\ndef main():\n    print(requests.get(\"http://api:8080/orders\").text)\n",
    "compose.yaml": (
        "services:\n  api:\n    build: .\n    ports:\n      - \"8080:8080\"\n"
        "  web:\n    image: node:20\n    depends_on:\n      - api\n"
        "  worker:\n    image: python:3.12\n    depends_on:\n      - api\n"),
}

FENCE = re.compile(r"^```(\S*)(?:[ \t]+(\S+))?[ \t]*$")


def blocks(path):
    """The fenced blocks of a Markdown file, in order: (info word, file name or None, lines, line number)."""
    found, current = [], None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if current is None:
                m = FENCE.match(line)
                if m:
                    current = (m.group(1), m.group(2), [], number)
            elif line.startswith("```"):
                found.append(current)
                current = None
            else:
                current[2].append(line)
    if current is not None:
        raise AssertionError("%s: the block of line %d is not closed" % (path, current[3]))
    return found


def commands(lines):
    """The commands of a console block with their quoted output: a list of (command, quoted lines)."""
    out = []
    for line in lines:
        if line.startswith("$ "):
            out.append((line[2:], []))
        elif out:
            out[-1][1].append(line)
        else:
            raise AssertionError("a console block starts with output, not a command: %r" % line)
    return out


def shown(quoted, actual):
    """Whether the actual output lines are what the quoted lines show, "..." standing for any lines."""
    pattern = "".join("(?:[^\n]*\n)*?" if q == "..." else re.escape(q) + "\n" for q in quoted)
    text = "".join(line + "\n" for line in actual)
    return re.fullmatch(pattern, text) is not None


def example_repository(root):
    """Makes the example repository in root: two commits of FIRST, then SECOND."""
    os.makedirs(root)
    git(root, "init", "-q")
    for files in (FIRST, SECOND):
        for rel, text in files.items():
            write_file(root, rel, text)
        git(root, "add", "-A")
        git(root, "commit", "-q", "-m", "shop")


class ShownTest(unittest.TestCase):
    """The matcher the examples are checked with."""

    def test_elision(self):
        cases = [
            (["a", "b"], ["a", "b"], True),
            (["a", "b"], ["a", "b", "c"], False),
            (["a"], ["a", "b"], False),
            (["a", "..."], ["a", "b", "c"], True),
            (["...", "c"], ["a", "b", "c"], True),
            (["...", "b", "..."], ["a", "b", "c"], True),
            (["a", "...", "c"], ["a", "c"], True),
            (["a", "...", "c"], ["a", "x", "y", "c"], True),
            (["b", "..."], ["a", "b", "c"], False),
            (["...", "c", "b"], ["a", "b", "c"], False),
            (["a.*"], ["abc"], False),
            ([], [], True),
            ([], ["a"], False),
            (["..."], [], True),
        ]
        for quoted, actual, want in cases:
            with self.subTest(quoted=quoted, actual=actual):
                self.assertEqual(shown(quoted, actual), want)

    def test_blocks(self):
        text = "x\n```console\n$ tovrik\nout\n```\n```json rules.json\n{}\n```\n```\nplain\n```\n"
        import tempfile
        with tempfile.NamedTemporaryFile("w", suffix=".md", delete=False) as f:
            f.write(text)
        try:
            self.assertEqual(blocks(f.name), [("console", None, ["$ tovrik", "out"], 2),
                                              ("json", "rules.json", ["{}"], 6), ("", None, ["plain"], 9)])
        finally:
            os.unlink(f.name)
        self.assertEqual(commands(["$ a", "1", "2", "$ b"]), [("a", ["1", "2"]), ("b", [])])


class ExamplesTest(ScratchCase):
    """Every example of each document works as shown."""

    def setUp(self):
        super().setUp()
        self.assertTrue(BIN, "TOVRIK_BIN names the binary under test")
        self.bin = os.path.join(self.tmp, "bin")
        os.makedirs(self.bin)
        os.symlink(os.path.abspath(BIN), os.path.join(self.bin, "tovrik"))
        self.repo = os.path.join(self.tmp, "shop")
        example_repository(self.repo)

    def run_document(self, path):
        """Runs the examples of one document; returns how many commands it ran."""
        env = dict(os.environ, PATH=self.bin + os.pathsep + os.environ.get("PATH", ""), LC_ALL="C.UTF-8")
        env.pop("CI", None)
        ran = 0
        for info, name, lines, number in blocks(path):
            where = "%s:%d" % (os.path.relpath(path, SOURCE_DIR), number)
            if name is not None:
                target = os.path.join(self.repo, name)
                write_file(self.repo, name, "".join(line + "\n" for line in lines))
                if lines and lines[0].startswith("#!"):
                    os.chmod(target, 0o755)
                continue
            if info != "console":
                continue
            for command, quoted in commands(lines):
                out = subprocess.run(["bash", "-c", command], cwd=self.repo, env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT)
                text = out.stdout.decode("utf-8", "replace")
                self.assertEqual(out.returncode, 0, "%s: `%s` exited with %d:\n%s" % (where, command,
                                                                                     out.returncode, text))
                self.assertTrue(shown(quoted, text.splitlines()),
                                "%s: `%s` no longer prints what is shown:\n--- shown\n%s\n--- printed\n%s" %
                                (where, command, "\n".join(quoted), text))
                ran += 1
        return ran

    def test_readme(self):
        self.assertGreater(self.run_document(README), 10)

    def test_docs(self):
        docs = sorted(f for f in os.listdir(DOCS) if f.endswith(".md"))
        self.assertTrue(docs)
        with open(README, encoding="utf-8") as f:
            readme = f.read()
        for doc in docs:
            with self.subTest(doc=doc):
                self.assertIn("(docs/%s)" % doc, readme, "the README links every document under docs/")
                shutil.rmtree(self.repo)
                example_repository(self.repo)
                self.assertGreater(self.run_document(os.path.join(DOCS, doc)), 0)


class InstallTest(ScratchCase):
    """The README's install line puts a working tovrik in PREFIX/bin, for a prefix that does not exist yet."""

    def test_install(self):
        with open(README, encoding="utf-8") as f:
            self.assertIn("cmake --install build/release --prefix ", f.read())
        build = os.path.dirname(os.path.abspath(BIN))
        prefix = os.path.join(self.tmp, "fresh", "prefix")
        subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, capture_output=True)
        installed = os.path.join(prefix, "bin", "tovrik")
        out = subprocess.run([installed, "--version"], capture_output=True, text=True)
        self.assertEqual(out.returncode, 0, out.stderr)
        want = subprocess.run([BIN, "--version"], capture_output=True, text=True, check=True).stdout
        self.assertEqual(out.stdout, want)
        self.assertTrue(out.stdout.startswith("tovrik "), out.stdout)


class DepsTest(unittest.TestCase):
    """scripts/deps.sh keeps one list in two parts: the release build's packages, then what the tests add."""

    def deps(self, *args):
        return subprocess.run([os.path.join(SOURCE_DIR, "scripts", "deps.sh"), *args], capture_output=True, text=True)

    def test_parts(self):
        release = self.deps("--list", "release").stdout.split()
        everything = self.deps("--list", "all").stdout.split()
        self.assertEqual(everything[:len(release)], release, "the release part comes first, whole")
        self.assertEqual(len(set(everything)), len(everything), "no package is listed twice")
        for package in ("g++", "cmake", "ninja-build", "ccache", "pkg-config", "libre2-dev", "libgoogle-perftools-dev"):
            self.assertIn(package, release)
        for package in ("libgtest-dev", "libgmock-dev", "libbenchmark-dev", "git", "python3", "nodejs"):
            self.assertIn(package, everything)
            self.assertNotIn(package, release)
        # A dry run names only packages of its part (and npm, which the tests' part needs on PATH).
        for part, allowed in (("release", set(release)), ("all", set(everything) | {"npm"})):
            out = self.deps("--missing", part)
            self.assertEqual(out.returncode, 0, out.stderr)
            self.assertLessEqual(set(out.stdout.split()), allowed)

    def test_usage(self):
        for args in (["--bogus"], ["--list"], ["--list", "tests"], ["--missing"], ["--release", "x"], ["--npm", "x"],
                     ["--list", "all", "x"]):
            with self.subTest(args=args):
                out = self.deps(*args)
                self.assertEqual(out.returncode, 2, out.stdout)
                self.assertEqual(out.stdout, "")
                self.assertTrue(out.stderr.startswith(("usage: scripts/deps.sh", "scripts/deps.sh: unknown part")),
                                out.stderr)


if __name__ == "__main__":
    unittest.main()

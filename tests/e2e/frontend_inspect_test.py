"""Single-file inspection through the root command: the compact JSON object and the text form, line counts,
large / image / binary types, the strategy line, and Git HEAD against the disk."""

import json
import os
import subprocess
import tempfile
import unittest

from support import git

BIN = os.environ.get("TOVRIK_BIN", "")
ANY = object()  # a language name left to the detection tables
PNG = b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x00\x01"


def run(args, cwd=None):
    proc = subprocess.run([BIN] + args, capture_output=True, cwd=cwd, timeout=120)
    return proc.returncode, proc.stdout.decode("utf-8", "replace"), proc.stderr.decode("utf-8", "replace")


def record(lines, sloc, typ, mime, language, large=False, generated=False, vendored=False):
    return {"lines": lines, "sloc": sloc, "type": typ, "mime_type": mime, "language": language, "large": large,
            "generated": generated, "vendored": vendored}


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class PlainFiles(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, name, content):
        path = os.path.join(self.dir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)
        return path

    def test_python_file_json_and_text(self):
        path = self.write("app.py", b"def f():\n    return 1\n\n\nprint(f())\n")
        want = '{"%s":{"lines":5,"sloc":3,"type":"Text","mime_type":"application/x-python","language":"Python",' \
               '"large":false,"generated":false,"vendored":false}}\n' % path
        self.assertEqual(run(["--json", path]), (0, want, ""))
        text = "%s: 5 lines (3 sloc)\n  type:      Text\n  mime type: application/x-python\n  language:  Python\n" % path
        self.assertEqual(run([path]), (0, text, ""))
        self.assertEqual(run(["-s", path]), (0, text + "  strategy:  Extension\n", ""))
        self.assertEqual(run(["analyze", "languages", "--json", path]), (0, want, ""))

    def test_table_of_files(self):
        cases = [
            ("logo.PNG", PNG, record(0, 0, "Image", "image/png", None)),
            ("data.bin", b"\x00\x01\x02\x03", record(0, 0, "Binary", "application/octet-stream", None)),
            ("blob.qqq", b"\x00\x01\x02\x03", record(0, 0, "Binary", "text/plain", None)),
            ("empty.txt", b"", record(0, 0, "Text", "text/plain", None)),
            ("notes.MD", b"# a\n\nb\n", record(3, 2, "Text", "text/markdown", ANY)),
            ("crlf.txt", b"a\r\nb", record(2, 2, "Text", "text/plain", ANY)),
            ("utf16le.txt", b"\xff\xfea\x00\n\x00", record(2, 1, "Text", "text/plain", ANY)),
            ("exact.txt", b"a\n" * (1048576 // 2), record(524288, 524288, "Text", "text/plain", ANY)),
            ("over.txt", b"a\n" * (1048576 // 2) + b"b", record(0, 0, "Text", "text/plain", ANY, large=True)),
        ]
        for name, content, want in cases:
            with self.subTest(name=name):
                path = self.write(name, content)
                code, out, err = run(["--json", path])
                self.assertEqual((code, err), (0, ""))
                self.assertTrue(out.endswith("}\n") and "\n" not in out[:-1], out)
                got = json.loads(out)
                self.assertEqual(list(got), [path])
                # Language names of plain text depend on the detection tables; the rest is fixed by the file.
                if want["language"] is ANY:
                    want = dict(want, language=got[path]["language"])
                self.assertEqual(got[path], want)
                self.assertEqual(list(got[path]), list(want))

    def test_large_file_text(self):
        path = self.write("big.txt", b"x" * 1048577)
        code, out, err = run([path])
        self.assertEqual((code, err), (0, ""))
        self.assertTrue(out.startswith(path + ": 0 lines (0 sloc)\n  type:      Text\n"), out)
        self.assertTrue(out.endswith("  blob is too large to be shown\n"), out)

    def test_max_file_bytes(self):
        path = self.write("hundred.txt", b"x" * 101)
        code, out, err = run(["--max-file-bytes", "100", path])
        self.assertEqual((code, out), (1, ""))
        self.assertEqual(err, "Error: file hundred.txt exceeds 100 byte limit\n")

    def test_escaped_path(self):
        path = self.write("a\x1bb<c>.txt", b"x\n")
        code, out, _ = run([path])
        self.assertEqual(code, 0)
        self.assertNotIn("\x1b", out)
        self.assertTrue(out.startswith(path.replace("\x1b", "\\x1b") + ": 1 lines (1 sloc)\n"), out)
        self.assertIn("\\u003cc\\u003e", run(["--json", path])[1])


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class FilesInGit(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.repo = os.path.join(self.tmp.name, "repo")
        os.makedirs(os.path.join(self.repo, "vendor"))
        git(self.repo, "init", "-q")
        with open(os.path.join(self.repo, "vendor", "lib.js"), "w") as f:
            f.write("var a = 1;\n")
        with open(os.path.join(self.repo, "main.py"), "w") as f:
            f.write("print(1)\n")
        git(self.repo, "add", "-A")
        git(self.repo, "commit", "-q", "-m", "c")
        with open(os.path.join(self.repo, "main.py"), "w") as f:
            f.write("print(1)\nprint(2)\nprint(3)\n")
        with open(os.path.join(self.repo, "new.py"), "w") as f:
            f.write("x = 1\n")
        code, out, err = run([os.path.join(self.repo, "main.py")])
        self.assertEqual(code, 0, "Git single-file inspection must work: " + err.strip())

    def tearDown(self):
        self.tmp.cleanup()

    def test_head_content_by_default(self):
        path = os.path.join(self.repo, "main.py")
        self.assertTrue(run([path])[1].startswith(path + ": 1 lines (1 sloc)\n"))
        # An explicit revision with the automatic source still inspects HEAD.
        self.assertTrue(run(["--rev", "HEAD", path])[1].startswith(path + ": 1 lines (1 sloc)\n"))
        self.assertTrue(run(["--source", "directory", path])[1].startswith(path + ": 3 lines (3 sloc)\n"))
        code, out, err = run(["--source", "directory", "--rev", "HEAD", path])
        self.assertEqual((code, out, err), (1, "", "Error: --rev requires a Git content source\n"))

    def test_vendored_by_repository_path(self):
        path = os.path.join(self.repo, "vendor", "lib.js")
        code, out, err = run([path])
        self.assertEqual((code, err), (0, ""))
        self.assertTrue(out.endswith("  appears to be a vendored file\n"), out)

    def test_untracked_file(self):
        path = os.path.join(self.repo, "new.py")
        code, out, err = run([path])
        self.assertEqual((code, out), (1, ""))
        self.assertTrue(err.startswith("Error: file new.py is absent from Git revision: "), err)
        self.assertEqual(run(["--source", "directory", "--json", path])[0], 0)


if __name__ == "__main__":
    unittest.main()

"""`analyze formats` on real files of this machine (an ELF program, a PNG image, a gzip stream, a class file compiled
here, XML and JSON documents), with python's own parsers deciding which documents are well formed, and the census
over a Git tree: the committed blobs are read, not the working files."""

import glob
import json
import os
import re
import shutil
import subprocess
import unittest
import xml.parsers.expat
import zlib
import gzip
import struct

from support import ScratchCase, git

BIN = os.environ.get("TOVRIK_BIN", "")
WINDOW = 65536


def run(*args, cwd=None):
    return subprocess.run([BIN, *args], capture_output=True, timeout=300, cwd=cwd)


def first_file(patterns, accept=lambda data: True):
    """The first existing file (sorted paths) under the patterns whose bytes pass `accept`, else None."""
    for pattern in patterns:
        for path in sorted(glob.glob(pattern, recursive=True)):
            if os.path.isfile(path) and not os.path.islink(path) and 0 < os.path.getsize(path) <= WINDOW:
                with open(path, "rb") as f:
                    data = f.read()
                if accept(data):
                    return data
    return None


def png_bytes():
    found = first_file(["/usr/share/gitweb/static/*.png", "/usr/share/icons/**/*.png", "/usr/share/**/*.png"],
                       lambda d: d.startswith(b"\x89PNG\r\n\x1a\n"))
    if found:
        return found
    # No image on this machine: a 1x1 grey PNG written by hand.
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"\x00\x80")) + chunk(b"IEND", b""))


def gzip_bytes():
    found = first_file(["/usr/share/doc/*/changelog.Debian.gz", "/usr/share/doc/**/*.gz"],
                       lambda d: d.startswith(b"\x1f\x8b\x08"))
    return found if found else gzip.compress(b"hello\n" * 100)


XML_DECL = re.compile(rb"""^<\?xml[ \t\r\n]+version[ \t\r\n]*=[ \t\r\n]*(['"])1\.0\1"""
                      rb"""([ \t\r\n]+encoding[ \t\r\n]*=[ \t\r\n]*(['"])(?i:utf-8)\3)?"""
                      rb"""([ \t\r\n]+standalone[ \t\r\n]*=[ \t\r\n]*(['"])(yes|no)\5)?[ \t\r\n]*\?>""")


def xml_class(data):
    """'valid' for a UTF-8 document without a DTD that expat accepts and whose depth stays within 64; 'dtd' for one
    that carries a document type declaration (refused whatever it declares); None for anything else."""
    try:
        data.decode("utf-8")
    except UnicodeDecodeError:
        return None
    if data.startswith(b"\xef\xbb\xbf"):
        return None
    if data.startswith(b"<?xml") and not XML_DECL.match(data):
        return None
    if b"<!DOCTYPE" in data:
        return "dtd" if data.lstrip().startswith((b"<?xml", b"<!DOCTYPE", b"<!--")) else None
    depth = [0, 0]

    def start(name, attrs):
        depth[0] += 1
        depth[1] = max(depth[1], depth[0])

    def end(name):
        depth[0] -= 1

    parser = xml.parsers.expat.ParserCreate(namespace_separator=" ")
    parser.StartElementHandler = start
    parser.EndElementHandler = end
    try:
        parser.Parse(data, True)
    except xml.parsers.expat.ExpatError:
        return None
    return "valid" if depth[1] <= 64 else None


def json_valid(data):
    """Whether python's json reads the bytes as one strict document (no NaN or Infinity, no lone surrogate escape)
    nested at most 64 deep."""
    if data.startswith(b"\xef\xbb\xbf") or re.search(rb"\\u[dD][89a-fA-F]", data):
        return False

    def refuse(name):
        raise ValueError(name)

    try:
        value = json.loads(data.decode("utf-8"), parse_constant=refuse)
    except (ValueError, UnicodeDecodeError):
        return False

    def depth(v):
        if isinstance(v, dict):
            return 1 + max((depth(x) for x in v.values()), default=0)
        if isinstance(v, list):
            return 1 + max((depth(x) for x in v), default=0)
        return 0

    return depth(value) <= 64


def sample(patterns, keep, limit):
    """Up to `limit` (path, bytes) pairs of real files at most one window long that `keep` accepts."""
    found = []
    for pattern in patterns:
        for path in sorted(glob.glob(pattern, recursive=True)):
            if len(found) >= limit:
                return found
            if not os.path.isfile(path) or os.path.islink(path) or not 0 < os.path.getsize(path) < WINDOW // 2:
                continue
            with open(path, "rb") as f:
                data = f.read()
            if keep(data):
                found.append((path, data))
    return found


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class RealFiles(ScratchCase):
    def observations(self, *extra):
        proc = run("analyze", "formats", "--json", "--source", "directory", *extra, self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        section = json.loads(proc.stdout)["formats"]
        return {o["path"]: o for o in section["observations"]}, section

    def test_binaries(self):
        sig = lambda fmt, validation="header_magic_only": {"format": fmt, "basis": "signature_match",
                                                           "validation": validation}
        hint = lambda fmt: {"format": fmt, "basis": "extension_hint"}
        with open("/bin/ls", "rb") as f:
            self.write("bin/ls", f.read())
        self.write("img/logo.png", png_bytes())
        self.write("doc/changelog.gz", gzip_bytes())
        rows = [("bin/ls", [sig("elf")]),
                ("img/logo.png", [hint("png"), sig("png")]),
                ("doc/changelog.gz", [hint("gzip"), sig("gzip")])]
        javac = shutil.which("javac")
        self.assertTrue(javac, "javac is missing (scripts/deps.sh installs openjdk-17-jdk-headless)")
        src = os.path.join(self.tmp, "java")
        os.makedirs(src)
        with open(os.path.join(src, "Hello.java"), "w") as f:
            f.write("public class Hello { public static void main(String[] a) { System.out.println(1); } }\n")
        subprocess.run([javac, "-d", src, os.path.join(src, "Hello.java")], check=True, capture_output=True,
                       timeout=300)
        rows.append(("java/Hello.class", [hint("java_class"),
                                          sig("java_class", "header_magic_and_plausible_version_only")]))
        obs, section = self.observations()
        for path, want in rows:
            with self.subTest(path=path):
                size = os.path.getsize(os.path.join(self.tmp, path))
                self.assertEqual(obs[path]["evidence"], want)
                self.assertEqual(obs[path]["bytes"], size)
                # A window of 64 KiB, and one byte more to tell a whole file from a prefix.
                self.assertEqual(obs[path]["bytes_read"], min(size, WINDOW + 1))
                self.assertEqual(obs[path]["read_scope"], "complete" if size <= WINDOW else "prefix")
        self.assertEqual(section["status"], "complete")

    def test_documents_judged_by_python(self):
        xml_files = sample(["/usr/share/maven-repo/**/*.pom", "/usr/share/xml/**/*.xml", "/usr/share/**/*.xml"],
                           lambda d: xml_class(d) == "valid", 50)
        xml_files += sample(["/usr/share/xml/**/*.xml", "/usr/share/**/*.xml"], lambda d: xml_class(d) == "dtd", 10)
        json_files = sample(["/usr/share/doc/**/*.json", "/usr/share/cmake*/**/*.json", "/usr/lib/python3*/**/*.json",
                             "/usr/share/**/*.json"], lambda d: json_valid(d), 30)
        # scripts/deps.sh installs Maven's POMs and the XML catalogues; cmake brings JSON files.
        self.assertTrue(xml_files and json_files, "too few XML or JSON documents on this machine")
        want = {}
        for i, (path, data) in enumerate(xml_files):
            rel = "xml/%03d-%s" % (i, os.path.basename(path))
            self.write(rel, data)
            want[rel] = ("xml", xml_class(data), path)
        for i, (path, data) in enumerate(json_files):
            rel = "json/%03d-%s" % (i, os.path.basename(path))
            self.write(rel, data)
            want[rel] = ("json", "valid", path)
        obs, _ = self.observations()
        for rel, (fmt, kind, origin) in sorted(want.items()):
            with self.subTest(file=origin):
                o = obs[rel]
                formats = [(e["format"], e["basis"]) for e in o["evidence"]]
                if kind == "valid":
                    validation = ("utf8_single_root_token_syntax_no_dtd" if fmt == "xml"
                                  else "utf8_json_syntax_duplicate_keys_allowed")
                    self.assertIn({"format": fmt, "basis": "complete_validation", "validation": validation},
                                  o["evidence"])
                    self.assertEqual(o["diagnostics"], [])
                else:
                    self.assertIn("xml_dtd_or_directive_unsupported", o["diagnostics"])
                    self.assertNotIn(("xml", "complete_validation"), formats)
                    self.assertNotIn(("xml", "parsed_prefix"), formats)

    def test_walk_omissions_and_size_limit(self):
        # A link is left out by the walk, a file above --max-file-bytes by the census; the metadata census counts
        # the link without changing its status, the format census reports both as partial.
        self.write("big.txt", b"0123456789abcdefghij")
        self.write("small.txt", b"hi\n")
        os.symlink("small.txt", os.path.join(self.tmp, "link.txt"))
        _, section = self.observations("--max-file-bytes", "10")
        self.assertEqual(section["status"], "partial")
        self.assertEqual(section["omissions"], {"non_regular_file": 1, "source_file_size_limit": 1})
        self.assertEqual(section["limits"]["max_source_file_bytes"], 10)
        self.assertEqual((section["coverage"]["selected_files"], section["coverage"]["selected_bytes"],
                          section["coverage"]["inspected_files"], section["coverage"]["omitted_files"]),
                         (2, 23, 1, 1))
        proc = run("analyze", "discovery", "--json", "--source", "directory", self.tmp)
        discovery = json.loads(proc.stdout)["discovery"]
        self.assertEqual((discovery["status"], discovery["omissions"]), ("complete", {"non_regular_file": 1}))

    def test_text_form_of_real_files(self):
        self.write("img/logo.png", png_bytes())
        proc = run("analyze", "formats", "--source", "directory", self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        size = len(png_bytes())
        self.assertEqual(proc.stdout.decode(),
                         "Format evidence; source: directory; status: complete\n"
                         "Inspected 1 of 1 selected files; read %d bytes; 1 complete reads and 0 prefixes.\n"
                         "\"img/logo.png\": %d bytes; inspected %d (complete)\n"
                         "  png: extension_hint\n"
                         "  png: signature_match (header_magic_only)\n"
                         "Prefixes and signatures do not validate whole files or establish their purpose.\n"
                         % (size, size, size))


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class GitTree(ScratchCase):
    def setUp(self):
        super().setUp()
        git(self.tmp, "init", "-q")

    def test_committed_blobs_are_read(self):
        self.write("data/a.json", b'{"k": [1, 2]}\n')
        self.write("img/logo.png", png_bytes())
        git(self.tmp, "add", "-A")
        git(self.tmp, "commit", "-qm", "one")
        tree = git(self.tmp, "rev-parse", "HEAD^{tree}")
        # Working-file changes after the commit are not part of the census.
        self.write("data/a.json", b"not json at all, and longer than before\n")
        self.write("untracked.txt", b"x\n")
        outs = []
        for workers in ("1", "16"):
            proc = run("analyze", "formats", "--json", "--workers", workers, self.tmp)
            self.assertEqual(proc.returncode, 0, proc.stderr)
            outs.append(proc.stdout)
        self.assertEqual(outs[0], outs[1])
        report = json.loads(outs[0])
        section = report["formats"]
        self.assertEqual(report["schema_version"], "1.5.0")
        self.assertEqual(section["source"], {"mode": "git", "tree": tree, "consistency": "selected_git_tree"})
        obs = {o["path"]: o for o in section["observations"]}
        self.assertEqual(sorted(obs), ["data/a.json", "img/logo.png"])
        self.assertEqual(obs["data/a.json"]["bytes"], 14)
        self.assertIn({"format": "json", "basis": "complete_validation",
                       "validation": "utf8_json_syntax_duplicate_keys_allowed"}, obs["data/a.json"]["evidence"])
        self.assertEqual(section["coverage"]["selected_files"], 2)
        self.assertEqual(section["status"], "complete")

    def test_tree_size_limit_skips_the_census(self):
        for i in range(3):
            self.write("f%d.txt" % i, b"x\n")
        git(self.tmp, "add", "-A")
        git(self.tmp, "commit", "-qm", "one")
        proc = run("analyze", "formats", "--json", "--tree-size", "2", self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        section = json.loads(proc.stdout)["formats"]
        self.assertEqual(section["status"], "skipped")
        self.assertEqual(section["omissions"], {"tree_size_limit": 1})
        self.assertEqual(section["observations"], [])
        self.assertIn(b"(tree_size_limit)", proc.stderr)


if __name__ == "__main__":
    unittest.main()

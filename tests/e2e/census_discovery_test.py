"""`analyze discovery` and `analyze formats` on fixture trees made here: the sections' JSON as python's json reads
it, the worker-count independence, the bounded samples and their text form."""

import json
import os
import shutil
import subprocess
import unittest

from support import ScratchCase, git

BIN = os.environ.get("TOVRIK_BIN", "")


def run(*args):
    return subprocess.run([BIN, *args], capture_output=True, timeout=300)


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class Discovery(ScratchCase):
    def write(self, rel, data=b"x"):
        path = os.path.join(self.tmp, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    def test_samples_omissions_and_worker_independence(self):
        for i in range(300):
            self.write("svc%03d/package.json" % i, b"{}")
        self.write("dist/app.whl", b"PK")
        self.write("lib/libz.so.1.2.13", b"\x7fELF")
        outs = []
        for workers in ("1", "16"):
            proc = run("analyze", "discovery", "--json", "--source", "directory", "--workers", workers, self.tmp)
            self.assertEqual(proc.returncode, 0, proc.stderr)
            outs.append(proc.stdout)
        self.assertEqual(outs[0], outs[1])
        section = json.loads(outs[0])["discovery"]
        self.assertEqual(section["status"], "partial")
        self.assertEqual(section["omitted_candidates"], {"manifest": 44})
        self.assertEqual(section["linguist_data_commit"], "e0c78d62c42abae6122235d8e68a7aa43eef89da")
        self.assertEqual(section["source"], {"mode": "directory", "consistency": "live_directory_metadata"})
        manifests = [c["path"] for c in section["candidates"] if c["kind"] == "manifest"]
        self.assertEqual(manifests, ["svc%03d/package.json" % i for i in range(256)])
        artifacts = {c["path"]: c["format"] for c in section["candidates"] if c["kind"] == "artifact"}
        self.assertEqual(artifacts, {"dist/app.whl": "python_wheel", "lib/libz.so.1.2.13": "shared_library"})
        self.assertEqual(section["inventory"]["files"], 302)
        self.assertEqual(section["classification_bytes_read"], 0)

    def test_text_form(self):
        self.write("Cargo.toml", b"[package]\n")
        proc = run("analyze", "discovery", "--source", "directory", self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(proc.stdout.decode().splitlines()[:3],
                         ["Metadata discovery; source: directory; status: complete",
                          "1 regular files, 10 bytes; content inspection: none",
                          "manifest: 1 files, 10 bytes (filename)"])
        self.assertIn('manifest: "Cargo.toml" (cargo; filename)', proc.stdout.decode())


    def test_only_discovery_selects_the_census(self):
        self.write("go.mod", b"module m\n")
        for args, present in ((["analyze", "discovery"], True), (["analyze", "all", "--discovery"], True),
                              (["analyze", "all"], False), (["analyze", "formats"], False)):
            with self.subTest(args=args):
                proc = run(*args, "--json", "--source", "directory", self.tmp)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                self.assertEqual("discovery" in json.loads(proc.stdout), present)

    def test_head_warning_is_printed_for_the_census(self):
        # Git metadata without HEAD: the scan falls back to the directory and says so, except for the language
        # statistics under the automatic source.
        os.makedirs(os.path.join(self.tmp, ".git"))
        self.write("a.txt", b"x\n")
        warning = b"warning: .git/HEAD: HEAD reference not found; git mode not available, using directory scan " \
                  b"(git_head_not_found)\n"
        discovery = run("analyze", "discovery", self.tmp)
        self.assertEqual(discovery.returncode, 0, discovery.stderr)
        self.assertEqual(discovery.stderr, warning)
        self.assertTrue(discovery.stdout.startswith(b"Metadata discovery; source: directory; status: complete\n"))
        self.assertEqual(run(self.tmp).stderr, b"")
        self.assertNotEqual(run("analyze", "discovery", "--source", "git", self.tmp).returncode, 0)

    def test_unsupported_attribute_file_makes_it_partial(self):
        self.write("real.attributes", b"*.txt text\n")
        os.symlink("real.attributes", os.path.join(self.tmp, ".gitattributes"))
        proc = run("analyze", "discovery", "--json", "--source", "directory", self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        report = json.loads(proc.stdout)
        codes = [w["code"] for w in report["warnings"]]
        self.assertIn("unsupported_gitattributes", codes)
        section = report["discovery"]
        self.assertEqual(section["status"], "partial")
        self.assertEqual(section["omissions"].get("unsupported_gitattributes"), codes.count("unsupported_gitattributes"))


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class DiscoveryOfGit(ScratchCase):
    """The census of a Git tree names the tree it counted and the commit the tree came from."""

    def setUp(self):
        super().setUp()
        git(self.tmp, "init", "-q")
        for rel, data in (("Cargo.toml", "[package]\n"), ("src/main.rs", "fn main() {}\n")):
            os.makedirs(os.path.dirname(os.path.join(self.tmp, rel)), exist_ok=True)
            with open(os.path.join(self.tmp, rel), "w") as f:
                f.write(data)
        git(self.tmp, "add", "-A")
        git(self.tmp, "commit", "-qm", "one")
        self.first = git(self.tmp, "rev-parse", "HEAD")
        self.first_tree = git(self.tmp, "rev-parse", "HEAD^{tree}")
        with open(os.path.join(self.tmp, "package.json"), "w") as f:
            f.write("{}")
        git(self.tmp, "add", "-A")
        git(self.tmp, "commit", "-qm", "two")
        self.head = git(self.tmp, "rev-parse", "HEAD")
        self.head_tree = git(self.tmp, "rev-parse", "HEAD^{tree}")

    def section(self, *args):
        proc = run("analyze", "discovery", "--json", *args, self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        return json.loads(proc.stdout)["discovery"]

    def test_source_identity(self):
        cases = [
            ((), {"mode": "git", "tree": self.head_tree, "commit": self.head, "consistency": "selected_git_tree"}, 3),
            (("--rev", self.first[:12]),
             {"mode": "git", "tree": self.first_tree, "commit": self.first, "consistency": "selected_git_tree"}, 2),
            # A tree named directly comes from no commit.
            (("--tree", self.first_tree),
             {"mode": "git", "tree": self.first_tree, "consistency": "selected_git_tree"}, 2),
            (("--source", "directory"), {"mode": "directory", "consistency": "live_directory_metadata"}, 3),
        ]
        for args, source, files in cases:
            with self.subTest(args=args):
                section = self.section(*args)
                self.assertEqual(section["source"], source)
                self.assertEqual(section["inventory"]["files"], files)
                self.assertEqual(section["status"], "complete")
        manifests = [c["path"] for c in self.section()["candidates"] if c["kind"] == "manifest"]
        self.assertEqual(manifests, ["Cargo.toml", "package.json"])

    def test_tree_size_limit_skips_the_census(self):
        section = self.section("--tree-size", "2")
        self.assertEqual(section["status"], "skipped")
        self.assertEqual(section["omissions"], {"tree_size_limit": 1})
        self.assertEqual(section["inventory"], {"files": 0, "bytes": 0})
        self.assertEqual(section["source"]["commit"], self.head)


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class Formats(ScratchCase):
    def test_file_count_limit_and_real_files(self):
        for i in range(5000):
            d = os.path.join(self.tmp, "d%d" % (i % 10))
            os.makedirs(d, exist_ok=True)
            with open(os.path.join(d, "f%05d.txt" % i), "w") as f:
                f.write("t")
        outs = []
        for workers in ("1", "16"):
            proc = run("analyze", "formats", "--json", "--source", "directory", "--workers", workers, self.tmp)
            self.assertEqual(proc.returncode, 0, proc.stderr)
            outs.append(proc.stdout)
        self.assertEqual(outs[0], outs[1])
        section = json.loads(outs[0])["formats"]
        self.assertEqual(section["coverage"]["inspected_files"], 4096)
        self.assertEqual(section["coverage"]["omitted_files"], 904)
        self.assertEqual(section["omissions"], {"file_count_limit": 904})
        self.assertEqual(section["status"], "partial")
        self.assertEqual(json.loads(outs[0])["schema_version"], "1.5.0")

    def test_binaries_and_documents(self):
        shutil.copy("/bin/ls", os.path.join(self.tmp, "ls"))
        with open(os.path.join(self.tmp, "data.json"), "w") as f:
            json.dump({"a": [1, {"b": None}]}, f)
        with open(os.path.join(self.tmp, "doc.xml"), "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<a><b x="1"/></a>\n')
        proc = run("analyze", "formats", "--json", "--source", "directory", self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        obs = {o["path"]: o for o in json.loads(proc.stdout)["formats"]["observations"]}
        self.assertEqual(obs["ls"]["evidence"], [{"format": "elf", "basis": "signature_match",
                                                  "validation": "header_magic_only"}])
        self.assertIn({"format": "json", "basis": "complete_validation",
                       "validation": "utf8_json_syntax_duplicate_keys_allowed"}, obs["data.json"]["evidence"])
        self.assertIn({"format": "xml", "basis": "complete_validation",
                       "validation": "utf8_single_root_token_syntax_no_dtd"}, obs["doc.xml"]["evidence"])
        text = run("analyze", "formats", "--source", "directory", self.tmp).stdout.decode()
        self.assertTrue(text.endswith("Prefixes and signatures do not validate whole files or establish their purpose.\n"))


if __name__ == "__main__":
    unittest.main()

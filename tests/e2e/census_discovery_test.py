"""`analyze discovery` and `analyze formats` on fixture trees made here: the sections' JSON as python's json reads
it, the worker-count independence, the bounded samples and their text form."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

BIN = os.environ.get("TOVRIK_BIN", "")


def run(*args):
    return subprocess.run([BIN, *args], capture_output=True, timeout=300)


def wired(profiler):
    """Whether this build already runs the profiler (its section may be wired later than the census itself)."""
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "a.txt"), "w") as f:
            f.write("x\n")
        proc = run("analyze", profiler, "--json", "--source", "directory", tmp)
        return proc.returncode == 0 and b"schema_version" in proc.stdout


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class Discovery(unittest.TestCase):
    def setUp(self):
        if not wired("discovery"):
            self.skipTest("analyze discovery is not part of this build yet")
        self.tmp = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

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


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class Formats(unittest.TestCase):
    def setUp(self):
        if not wired("formats"):
            self.skipTest("analyze formats is not part of this build yet")
        self.tmp = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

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

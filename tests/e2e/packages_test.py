"""`analyze packages` (and the package flags of `analyze all`) on Syft documents written here in the shape of that
tool's JSON snapshots and schema 16.1.10. Oracles: python's hashlib and json give the report and location digests
(the location digest through an escaping written here from the JSON writer's rules), git gives the tree id, and
every output is searched for the planted credentials."""

import hashlib
import json
import os
import subprocess
import unittest

from support import ScratchCase, git

BIN = os.environ.get("TOVRIK_BIN", "")

SECRETS = ["PLANTEDPASS1", "PLANTEDTOKEN2", "PLANTEDKEY3", "PLANTEDPASS4", "PLANTEDTOKEN5"]


def run(*args, cwd=None):
    return subprocess.run([BIN, *args], capture_output=True, timeout=300, cwd=cwd)


def escape(text):
    """A JSON string as the program's writer escapes it: quote, backslash, \\b \\f \\n \\r \\t, other controls and
    <, >, & as \\u00xx, U+2028 and U+2029 escaped, everything else as UTF-8."""
    out = ['"']
    named = {'"': '\\"', "\\": "\\\\", "\b": "\\b", "\f": "\\f", "\n": "\\n", "\r": "\\r", "\t": "\\t"}
    for ch in text:
        if ch in named:
            out.append(named[ch])
        elif ord(ch) < 0x20 or ch in "<>&":
            out.append("\\u%04x" % ord(ch))
        elif ch in "\u2028\u2029":
            out.append("\\u%04x" % ord(ch))
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def location_digest(path, access):
    return hashlib.sha256(("[" + escape(path) + "," + escape(access) + "]").encode("utf-8")).hexdigest()


def artifact(ident, name, version, purl, locations, metadata_type="python-package",
             found_by="python-installed-package-cataloger", metadata=None):
    return {"id": ident, "name": name, "version": version, "type": "python", "foundBy": found_by,
            "locations": locations, "licenses": [], "language": "python", "cpes": [], "purl": purl,
            "metadataType": metadata_type, "metadata": metadata if metadata is not None else {"name": name}}


def document(artifacts, relationships=(), files=(), source_type="directory"):
    return {
        "artifacts": list(artifacts),
        "artifactRelationships": list(relationships),
        "files": list(files),
        "source": {"id": "d1563248892cd59af469f406eee907c76fa4f9041f5410d45b93aef903bc4216", "name": "checkout",
                   "version": "", "type": source_type, "metadata": {"path": "/checkout"}},
        "distro": {"prettyName": "debian", "name": "debian", "id": "debian", "version": "12"},
        "descriptor": {"name": "syft", "version": "1.18.1", "configuration": {
            "catalogers": {"requested": {"default": ["directory"]}, "used": ["python-installed-package-cataloger"]},
            "search": {"scope": "squashed"},
            "registry": {"auth": [{"authority": "registry.example", "username": "u", "password": SECRETS[0],
                                   "token": SECRETS[1]}]},
            "packages": {"java-archive": {"use-network": False}}}},
        "schema": {"version": "16.1.10",
                   "url": "https://raw.githubusercontent.com/anchore/syft/main/schema/json/schema-16.1.10.json"},
    }


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class Packages(ScratchCase):
    def setUp(self):
        super().setUp()
        self.repo = os.path.join(self.tmp, "repo")
        os.makedirs(self.repo)
        self.write("repo/services/api/api.csproj",
                   '<Project Sdk="Microsoft.NET.Sdk"><PropertyGroup><TargetFramework>net8.0</TargetFramework>'
                   '</PropertyGroup></Project>\n')
        self.write("repo/services/api/Program.cs", "class P {}\n")
        self.write("repo/lib/pom.xml", "<project><modelVersion>4.0.0</modelVersion><groupId>g</groupId>"
                   "<artifactId>a</artifactId><version>1</version></project>\n")
        git(self.repo, "init", "-q")
        git(self.repo, "add", "-A")
        git(self.repo, "commit", "-q", "-m", "init")
        self.tree = git(self.repo, "rev-parse", "HEAD^{tree}")

    def save(self, doc, name="syft.json"):
        data = json.dumps(doc, indent=1).encode("utf-8")
        return self.write(name, data), data

    def test_snapshot_shaped_report_is_imported_and_associated(self):
        locations = [
            {"path": "/checkout/services/api/api.csproj", "accessPath": "/checkout/services/api/api.csproj",
             "annotations": {"evidence": "primary"}},
            {"path": "/checkout/services/api/obj/<x>&\u00e9.json", "layerID": "",
             "accessPath": "/checkout/services/api/obj/<x>&\u00e9.json"},
            {"path": "/checkout/lib/target/a.jar", "accessPath": "/checkout/lib/target/a.jar:META-INF/MANIFEST.MF"},
            {"path": "/elsewhere/x", "accessPath": "/elsewhere/x"},
        ]
        doc = document([
            artifact("a1", "requests", "2.31.0", "pkg:pypi/requests@2.31.0", locations),
            artifact("a0", "leftpad", "1.0.0", "pkg:npm/leftpad@1.0.0", [],
                     metadata_type="javascript-npm-package", found_by="javascript-package-cataloger"),
        ], relationships=[
            {"parent": "a1", "child": "f1", "type": "evident-by"},
            {"parent": "a1", "child": "zz", "type": "contains"},
        ], files=[{"id": "f1", "location": {"path": "/checkout/lib/pom.xml"}}])
        path, data = self.save(doc)
        proc = run("analyze", "packages", "--json", "--syft-report", path, "--syft-root", "/checkout", self.repo)
        self.assertEqual(proc.returncode, 0, proc.stderr.decode())
        report = json.loads(proc.stdout)
        self.assertEqual(report["schema_version"], "1.3.0")
        pe = report["package_evidence"]
        self.assertEqual(pe["report_sha256"], hashlib.sha256(data).hexdigest())
        self.assertEqual(pe["report_bytes"], len(data))
        self.assertEqual(pe["provider"]["version"], "1.18.1")
        self.assertEqual(pe["provider"]["configuration"]["catalogers"], ["python-installed-package-cataloger"])
        self.assertEqual(pe["provider"]["configuration"]["scope"], "squashed")
        self.assertEqual(pe["provider"]["configuration"]["settings"], {"packages.java-archive.use-network": False})
        self.assertEqual(pe["source"]["id_sha256"], hashlib.sha256(doc["source"]["id"].encode()).hexdigest())
        self.assertEqual([p["id"] for p in pe["packages"]], ["a0", "a1"])
        self.assertEqual(pe["packages"][0]["basis"], "manifest-declaration")

        requests = pe["packages"][1]
        want = sorted(location_digest(l["path"], l["accessPath"]) for l in locations)
        self.assertEqual([l["original_sha256"] for l in requests["locations"]], want)
        by_digest = {l["original_sha256"]: l for l in requests["locations"]}
        first = by_digest[location_digest(locations[0]["path"], locations[0]["accessPath"])]
        self.assertEqual((first["state"], first["association"], first["path"], first["evidence"], first["project_ids"]),
                         ("mapped", "source-unverified", "services/api/api.csproj", "primary",
                          ["services/api/api.csproj"]))
        nested = by_digest[location_digest(locations[2]["path"], locations[2]["accessPath"])]
        self.assertEqual((nested["state"], nested["access_path"]),
                         ("nested-archive", "lib/target/a.jar:META-INF/MANIFEST.MF"))
        outside = by_digest[location_digest(locations[3]["path"], locations[3]["accessPath"])]
        self.assertEqual((outside["state"], outside["association"]), ("external", "external"))
        self.assertNotIn("path", outside)
        self.assertEqual(pe["files"][0]["location"]["original_sha256"], location_digest("/checkout/lib/pom.xml", ""))
        self.assertEqual(pe["files"][0]["location"]["project_ids"], ["lib/pom.xml"])
        self.assertEqual([(r["child"], r["state"]) for r in pe["relationships"]],
                         [("f1", "reported"), ("zz", "unresolved-endpoint")])
        self.assertEqual(pe["diagnostics"], [{"code": "package-evidence-unavailable", "count": 1},
                                             {"code": "relationship-endpoint-unavailable", "count": 1}])
        self.assertEqual(pe["status"], "partial")

        text = run("analyze", "packages", "--syft-report", path, "--syft-root", "/checkout", self.repo)
        self.assertEqual(text.returncode, 0, text.stderr.decode())
        self.assertEqual(text.stdout.decode(), (
            "Package evidence: syft 1.18.1; status: partial; source match: unknown\n"
            "2 packages; 2 relationships; report SHA-256: %s\n"
            '"leftpad" "1.0.0" (python; manifest-declaration)\n'
            '"requests" "2.31.0" (python; installed-package)\n'
            "Package locations, external: 1\n"
            "Package locations, nested-archive: 1\n"
            "Package locations, source-unverified: 2\n"
            "package-evidence-unavailable: 1\n"
            "relationship-endpoint-unavailable: 1\n") % hashlib.sha256(data).hexdigest())

    def test_source_binding(self):
        path, data = self.save(document([artifact("a1", "requests", "2.31.0", "pkg:pypi/requests@2.31.0", [
            {"path": "/services/api/Program.cs", "accessPath": "/services/api/Program.cs"}])]))
        digest = hashlib.sha256(data).hexdigest()

        def section(*flags):
            proc = run("analyze", "packages", "--json", "--syft-report", path, "--syft-root", "/", *flags, self.repo)
            self.assertEqual(proc.returncode, 0, proc.stderr.decode())
            return json.loads(proc.stdout)["package_evidence"]

        matched = section("--syft-report-sha256", digest.upper(), "--syft-source-tree", self.tree)
        self.assertEqual(matched["source"]["match"], "matched")
        self.assertEqual(matched["source"]["identity"], {"kind": "git-tree", "algorithm": "git-sha1",
                                                         "digest": self.tree})
        self.assertEqual(matched["coverage"]["snapshot"], "matched")
        self.assertEqual(matched["packages"][0]["locations"][0]["association"], "matched")
        other_tree = section("--syft-report-sha256", digest, "--syft-source-tree", "0" * 40)
        self.assertEqual(other_tree["source"]["match"], "mismatched")
        self.assertEqual(other_tree["source"]["match_basis"],
                         "Caller-bound report source differs from the selected source identity")
        self.assertEqual(other_tree["packages"][0]["locations"][0]["association"], "source-mismatch")
        self.assertIn({"code": "source-identity-mismatch", "count": 1}, other_tree["diagnostics"])
        other_report = section("--syft-report-sha256", "1" * 64, "--syft-source-tree", self.tree)
        self.assertEqual(other_report["source"]["match_basis"], "Caller binding identifies a different report digest")

        plain = os.path.join(self.tmp, "plain")
        os.makedirs(plain)
        proc = run("analyze", "packages", "--syft-report", path, "--syft-report-sha256", digest,
                   "--syft-source-tree", self.tree, plain)
        self.assertEqual((proc.returncode, proc.stderr.decode()),
                         (1, "Error: --syft-source-tree requires an available selected Git tree\n"))

    def test_refusals(self):
        path, _ = self.save(document([]))
        os.symlink(path, os.path.join(self.tmp, "link.json"))
        os.makedirs(os.path.join(self.tmp, "dir.json"))
        os.mkfifo(os.path.join(self.tmp, "fifo.json"))
        wrong_schema = document([])
        wrong_schema["schema"]["version"] = "16.0.43"
        old, _ = self.save(wrong_schema, "old.json")
        broken, _ = self.save({"artifacts": []}, "broken.json")
        big = self.write("big.json", b" " * 16777217)
        # The flag checks are covered in-process; these need real files.
        cases = [
            (["packages", "--syft-report", os.path.join(self.tmp, "link.json")],
             "open Syft report: Syft report must be a regular file"),
            (["packages", "--syft-report", os.path.join(self.tmp, "dir.json")],
             "open Syft report: Syft report must be a regular file"),
            (["packages", "--syft-report", os.path.join(self.tmp, "fifo.json")],
             "open Syft report: Syft report must be a regular file"),
            (["packages", "--syft-report", big],
             "--syft-report exceeds --syft-report-max-bytes (16777216): Syft report exceeds import limits"),
            (["packages", "--syft-report", old],
             "--syft-report requires native Syft JSON schema 16.1.10: unsupported Syft JSON schema"),
            (["packages", "--syft-report", broken],
             "import --syft-report: invalid Syft report: missing artifactRelationships"),
        ]
        for args, message in cases:
            proc = run("analyze", *args, self.repo)
            self.assertEqual((proc.returncode, proc.stderr.decode(), proc.stdout), (1, "Error: " + message + "\n", b""),
                             args)
        # The assessment takes the package flags too.
        proc = run("analyze", "assessment", "--json", "--syft-report", broken, self.repo)
        self.assertEqual((proc.returncode, proc.stderr.decode()),
                         (1, "Error: import --syft-report: invalid Syft report: missing artifactRelationships\n"))

    def test_planted_credentials_never_reach_any_output(self):
        doc = document([
            artifact("a1", "https://user:%s@example.com/pkg" % SECRETS[2], "1.0", "pkg:npm/x@1.0?token=" + SECRETS[3],
                     [{"path": "/services/api/Program.cs", "accessPath": "/services/api/Program.cs"}]),
            artifact("a2", "tool", "u%%3A%s%%40host" % SECRETS[4], "pkg:npm/tool@1",
                     [{"path": "/services/api/Program.cs", "accessPath": "/x"}]),
        ])
        path, _ = self.save(doc)
        outputs = []
        for args in (["packages", "--json"], ["packages"], ["all", "--json"], ["all"]):
            proc = run("analyze", *args, "--syft-report", path, "--syft-root", "/", self.repo)
            self.assertEqual(proc.returncode, 0, proc.stderr.decode())
            outputs.append(proc.stdout + proc.stderr)
        for out in outputs:
            for secret in SECRETS:
                self.assertNotIn(secret.encode(), out)
        pe = json.loads(outputs[0])["package_evidence"]
        codes = {d["code"]: d["count"] for d in pe["diagnostics"]}
        self.assertEqual(codes["redacted-package-name"], 1)
        self.assertEqual(codes["redacted-package-version"], 1)
        self.assertEqual(codes["redacted-package-purl"], 1)
        self.assertIn(b"Package evidence: syft 1.18.1", outputs[3])


if __name__ == "__main__":
    unittest.main()

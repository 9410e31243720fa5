"""`analyze environments` and `analyze all --environments` on directories and Git repositories made here: nested
global.json files over .csproj projects, toolchain version files, a Python constraint conflict, crafted files
whose texts pass the report's bounds (the run still succeeds), and the skipped section of a tree-size limit."""

import json
import os
import subprocess
import unittest
import zlib

from support import ScratchCase, git

BIN = os.environ.get("TOVRIK_BIN", "")


def run(*args):
    return subprocess.run([BIN, *args], capture_output=True, timeout=300)


class EnvironmentsTest(ScratchCase):
    def fixture(self):
        self.write("global.json", '{"sdk": {"version": "8.0.100"}}\n')
        self.write("src/global.json", '// inner\n{"sdk": {"version": "9.0.100", "rollForward": "latestMinor"},}\n')
        self.write("app/app.csproj", '<Project Sdk="Microsoft.NET.Sdk"><PropertyGroup>'
                                     '<TargetFramework>net8.0</TargetFramework></PropertyGroup></Project>\n')
        self.write("src/lib/lib.csproj", '<Project Sdk="Microsoft.NET.Sdk"></Project>\n')
        self.write("web/.node-version", "18\n")
        self.write("web/.nvmrc", "20\n")
        self.write("rust-toolchain.toml", '[toolchain]\nchannel = "1.75.0"\n')

    def section(self, *args):
        proc = run("analyze", "environments", "--json", *args, self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        return json.loads(proc.stdout)

    def test_directory_report(self):
        self.fixture()
        report = self.section("--source", "directory")
        self.assertEqual(report["schema_version"], "1.7.0")
        env = report["environments"]
        self.assertEqual(env["status"], "complete")
        self.assertEqual(env["source"], "directory")
        self.assertNotIn("tree", env)
        selections = {s["project_id"]: s for s in env["selections"]}
        self.assertEqual(sorted(selections), ["app/app.csproj", "src/lib/lib.csproj"])
        app, lib = selections["app/app.csproj"], selections["src/lib/lib.csproj"]
        self.assertEqual((app["global_json"], app["sdk_version"], app["roll_forward"], app["state"]),
                         ("global.json", "8.0.100", "patch", "declared"))
        self.assertEqual((lib["global_json"], lib["sdk_version"], lib["roll_forward"], lib["context_id"]),
                         ("src/global.json", "9.0.100", "latestMinor", "src/lib/lib.csproj@src/lib"))
        self.assertEqual([d["code"] for d in env["diagnostics"]], ["global-json-lenient-syntax"])
        self.assertEqual(env["conflicts"], [{
            "context_id": "toolchain:node@web", "dimension": "toolchain-declaration", "values": ["18", "20"],
            "evidence": ["web/.node-version", "web/.nvmrc"],
            "explanation": "Same-directory declarations for this tool disagree; manager-specific precedence was "
                           "not inferred."}])
        self.assertEqual([d["source_path"] for d in env["toolchain_declarations"]],
                         ["rust-toolchain.toml", "web/.node-version", "web/.nvmrc"])
        self.assertEqual(env["coverage"]["global_json_read"], 2)
        kinds = sorted((r["project_id"], r["kind"], r["value"]) for r in env["requirements"])
        self.assertIn(("app/app.csproj", "target-framework", "net8.0"), kinds)
        self.assertEqual(list(env)[:6], ["provider", "provider_version", "status", "source", "semantics_reference",
                                         "limits"])

    def test_text_and_all(self):
        self.fixture()
        proc = run("analyze", "environments", "--source", "directory", self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        text = proc.stdout.decode()
        self.assertTrue(text.startswith("Declared environments: complete\nProject contexts: 2; retained requirements: "),
                        text)
        self.assertIn('SDK context "src/lib/lib.csproj": global.json "src/global.json", version "9.0.100", '
                      'roll-forward "latestMinor" (declared)\n', text)
        self.assertIn('Conflict "toolchain:node@web": toolchain-declaration ["18" "20"] (Same-directory', text)
        self.assertIn('Diagnostic "src/global.json": global-json-lenient-syntax\n', text)
        proc = run("analyze", "all", "--environments", "--source", "directory", self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertIn("\nLayouts:\n", proc.stdout.decode())
        self.assertIn("\n\nEnvironments:\nDeclared environments: complete\n", proc.stdout.decode())
        proc = run("analyze", "all", "--environments", "--json", "--source", "directory", self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        report = json.loads(proc.stdout)
        self.assertEqual(report["schema_version"], "1.7.0")
        self.assertIn("environments", report)
        self.assertIn("declarations", report)  # environments imply the declarations section

    def test_git_source_names_the_tree(self):
        self.fixture()
        git(self.tmp, "init", "-q")
        git(self.tmp, "add", "-A")
        git(self.tmp, "commit", "-qm", "one")
        tree = git(self.tmp, "rev-parse", "HEAD^{tree}")
        env = self.section()["environments"]
        self.assertEqual((env["source"], env["tree"]), ("git", tree))
        self.assertEqual(len(env["selections"]), 2)

    def test_crafted_texts_never_fail_the_run(self):
        # An unknown rollForward policy of 9,000 bytes, a requires-python value near the text bound, and a
        # requirement value past it: the run succeeds, with diagnostics, boundaries and omissions.
        self.write("global.json", '{"sdk": {"version": "8.0.100", "rollForward": "%s"}}' % ("r" * 9000))
        self.write("app/app.csproj", '<Project Sdk="Microsoft.NET.Sdk"></Project>\n')
        self.write("py/pyproject.toml", '[project]\nname = "p"\nrequires-python = "~=%s"\n' % ("3" * 8185))
        for args in (("analyze", "environments", "--json"), ("analyze", "all", "--environments", "--json")):
            proc = run(*args, "--source", "directory", self.tmp)
            self.assertEqual(proc.returncode, 0, proc.stderr)
            env = json.loads(proc.stdout)["environments"]
            self.assertEqual(env["status"], "partial")
            app = [s for s in env["selections"] if s["project_id"] == "app/app.csproj"][0]
            self.assertNotIn("roll_forward", app)
            self.assertEqual(app["state"], "unresolved")
            self.assertIn("unsupported-roll-forward", [d["code"] for d in env["diagnostics"]])
            for b in env["boundaries"]:
                self.assertLessEqual(len(b.get("detail", "").encode()), 8192)

    def test_damaged_objects_under_continue(self):
        # A Git object that cannot be read leaves the inventory incomplete: the section is skipped with the
        # omission's code. A blob that reads short is a file read error, which under "continue" leaves the
        # inventory complete.
        self.fixture()
        self.write("b.txt", "hello\n")
        self.write("c.txt", "world\n")
        git(self.tmp, "init", "-q")
        git(self.tmp, "add", "-A")
        git(self.tmp, "commit", "-qm", "one")

        def blob(path):
            oid = git(self.tmp, "rev-parse", "HEAD:" + path)
            return os.path.join(self.tmp, ".git", "objects", oid[:2], oid[2:])

        short = blob("c.txt")
        os.chmod(short, 0o644)
        with open(short, "wb") as f:
            f.write(zlib.compress(b"blob 999999\0world\n"))
        env = self.section("--on-error", "continue")["environments"]
        self.assertEqual(env["status"], "complete")
        self.assertEqual(len(env["selections"]), 2)
        garbage = blob("b.txt")
        os.chmod(garbage, 0o644)
        with open(garbage, "wb") as f:
            f.write(b"this is not a zlib stream")
        env = self.section("--on-error", "continue")["environments"]
        self.assertEqual(env["status"], "skipped")
        self.assertEqual([b["reason"] for b in env["boundaries"]], ["missing_git_object"])
        self.assertEqual(env["source"], "git")

    def test_tree_size_limit_skips_the_section(self):
        self.fixture()
        proc = run("analyze", "environments", "--json", "--source", "directory", "--tree-size", "2", self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        env = json.loads(proc.stdout)["environments"]
        self.assertEqual(env["status"], "skipped")
        self.assertEqual([b["reason"] for b in env["boundaries"]], ["tree_size_limit"])
        self.assertEqual(env["selections"], [])


if __name__ == "__main__":
    unittest.main()

"""`analyze explain` end to end on a Git repository with a .NET project, Go and Markdown files: the fresh road for a
file and for a project, the saved-report road over profile reports written by `analyze`, the reuse of an embedded
explanation, the text form, the flags each road refuses with their exact texts, the saved-report bounds, and the
source identity derived from a saved report's sections. Every JSON output is checked by three validators of the
profile schema set: our own saved-report loader (each output is read back with --report), python's jsonschema and
ajv; the explanation section also against the explanation schema alone, and its observation id against hashlib."""

import hashlib
import json
import os
import subprocess
import sys
import unittest

from support import BIN, ScratchCase, git, require_tool

SOURCE_DIR = os.environ.get("TOVRIK_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
SCHEMA_DIR = os.path.join(SOURCE_DIR, "src", "schemas", "data")
BASE_URI = "https://tovrik.invalid/schema/"
sys.path.insert(0, os.path.join(SOURCE_DIR, "src", "explain", "testdata"))
import observation_ids  # noqa: E402

APP = """<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup><TargetFramework>net8.0</TargetFramework></PropertyGroup>
  <ItemGroup>
    <ProjectReference Include="../lib/lib.csproj" />
    <PackageReference Include="Serilog" Version="3.1.1" />
  </ItemGroup>
</Project>
"""

FILES = {
    "src/main.go": "package main\n\nfunc main() {}\n",
    "README.md": "# demo\n",
    "app/app.csproj": APP,
    "app/Program.cs": "class Program { static void Main() { } }\n",
    "lib/lib.csproj": '<Project Sdk="Microsoft.NET.Sdk"></Project>\n',
    "docs/gen.txt": "generated\n",
    ".gitattributes": "docs/gen.txt linguist-generated=true\n",
}

PY_VALIDATE = """
import json, sys
import jsonschema
schema_dir, base = sys.argv[1], sys.argv[2]
store = {}
import os
for name in os.listdir(schema_dir):
    if name.endswith('.schema.json'):
        s = json.load(open(os.path.join(schema_dir, name)))
        s['$id'] = base + name
        store[base + name] = s
cls = jsonschema.Draft202012Validator
for uri in store:
    cls.check_schema(store[uri])
for arg in sys.argv[3:]:
    name, path = arg.split('=', 1)
    schema = store[base + name + '.schema.json']
    resolver = jsonschema.RefResolver(base + name + '.schema.json', schema, store=store)
    errors = sorted(cls(schema, resolver=resolver).iter_errors(json.load(open(path))), key=str)
    print(len(errors), errors[0].message[:200] if errors else '')
"""

AJV_VALIDATE = """
'use strict';
const fs = require('fs');
const path = require('path');
const [npmDir, schemaDir, base, ...docs] = process.argv.slice(1);
const Ajv2020 = require(path.resolve(npmDir, 'node_modules/ajv/dist/2020')).default;
const ajv = new Ajv2020({strict: true});
for (const name of fs.readdirSync(schemaDir)) {
  if (!name.endsWith('.schema.json')) continue;
  const s = JSON.parse(fs.readFileSync(path.join(schemaDir, name), 'utf8'));
  s.$id = base + name;
  ajv.addSchema(s);
}
for (const arg of docs) {
  const at = arg.indexOf('=');
  const validate = ajv.getSchema(base + arg.slice(0, at) + '.schema.json');
  const ok = validate(JSON.parse(fs.readFileSync(arg.slice(at + 1), 'utf8')));
  process.stdout.write((ok ? 0 : validate.errors.length) + ' ' + (ok ? '' : JSON.stringify(validate.errors[0]).slice(0, 200)) + '\\n');
}
"""


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def run(*args):
    proc = subprocess.run([BIN, *args], capture_output=True, timeout=300)
    return proc.returncode, proc.stdout.decode("utf-8"), proc.stderr.decode("utf-8")


class ExplainCase(ScratchCase):
    def setUp(self):
        super().setUp()
        self.repo = os.path.join(self.tmp, "repo")
        for rel, text in FILES.items():
            self.write("repo/" + rel, text)
        git(self.repo, "init", "-q")
        git(self.repo, "add", "-A")
        git(self.repo, "commit", "-q", "-m", "one")
        self.tree = git(self.repo, "rev-parse", "HEAD^{tree}")
        self.outputs = []

    def ok(self, *args):
        code, out, err = run(*args)
        self.assertEqual(code, 0, (args, err))
        return out, err

    def fails(self, *args):
        code, out, err = run(*args)
        self.assertEqual((code, out), (1, ""), args)
        self.assertTrue(err.startswith("Error: ") and err.endswith("\n") and err.count("\n") == 1, err)
        return err[len("Error: "):-1]

    def explain_json(self, *args):
        """The profile report of one explain run with --json, kept for the schema check at the end."""
        out, _ = self.ok("analyze", "explain", "--json", *args)
        self.assertTrue(out.endswith("}\n"))
        path = self.write("out/%d.json" % len(self.outputs), out)
        self.outputs.append(path)
        return json.loads(out)

    def saved(self, name, *args):
        """A profile report written by `analyze ... --json`, saved as a file; its path and SHA-256."""
        out, _ = self.ok("analyze", *args, "--json", self.repo)
        path = self.write(name, out)
        return path, hashlib.sha256(out.encode("utf-8")).hexdigest()

    def check_outputs(self):
        """Every JSON output against the profile schema set (python's jsonschema and ajv) and read back by our own
        loader; each explanation alone against the explanation schema and its id against hashlib."""
        docs = []
        for i, path in enumerate(self.outputs):
            doc = load(path)
            expl = doc["explanation"]
            self.assertEqual(observation_ids.observation_id(expl), expl["observation_id"], path)
            section = self.write("sections/%d.json" % i, json.dumps(expl))
            docs += ["profile=" + path, "explanation=" + section]
            # Ours: the saved-report loader accepts the output (shape, schema, canonical explanation) and answers
            # the same query from it.
            kind = "--project" if expl["query"]["kind"] == "project" else "--file"
            code, _, err = run("analyze", "explain", "--report", path, kind, expl["query"]["path"], "--json")
            self.assertEqual(code, 0, (path, err))
        python = require_tool("python3-jsonschema", "/usr/bin/python3")
        check = subprocess.run([python, "-c", PY_VALIDATE, SCHEMA_DIR, BASE_URI, *docs], capture_output=True,
                               text=True)
        self.assertEqual((check.returncode, check.stdout), (0, "0 \n" * len(docs)), check.stderr)
        node = require_tool("node")
        subprocess.run([os.path.join(SOURCE_DIR, "scripts", "deps.sh"), "--npm"], check=True,
                       stdout=subprocess.DEVNULL)
        npm = os.path.join(SOURCE_DIR, "build", "npm")
        check = subprocess.run([node, "-e", AJV_VALIDATE, npm, SCHEMA_DIR, BASE_URI, *docs], capture_output=True,
                               text=True)
        self.assertEqual((check.returncode, check.stdout), (0, "0 \n" * len(docs)), check.stderr)


class FreshRoad(ExplainCase):
    def test_file(self):
        doc = self.explain_json("--file", "src/main.go", self.repo)
        self.assertEqual(doc["schema_version"], "1.6.0")
        expl = doc["explanation"]
        self.assertEqual(expl["query"], {"kind": "language-path", "path": "src/main.go"})
        self.assertEqual(expl["source"], {"mode": "git", "tree": self.tree, "consistency": "selected_git_tree"})
        self.assertEqual(expl["scope"]["evidence"], "fresh")
        self.assertEqual((expl["decision"]["status"], expl["decision"]["reported_language"]), ("included", "Go"))
        reason = expl["decision"]["reason"]
        # The rest of the report is the scan's own.
        self.assertGreater(doc["summary"]["scanned_files"], 1)

        # A generated file, with the attribute that decided it, from the directory.
        doc = self.explain_json("--file", "docs/gen.txt", "--source", "directory", self.repo)
        expl = doc["explanation"]
        self.assertEqual(expl["source"], {"mode": "directory", "consistency": "live_directory"})
        self.assertEqual([(o["attribute"], o["value"], o.get("source"), o.get("line")) for o in expl["overrides"]],
                         [("linguist-generated", "true", ".gitattributes", 1)])

        # The text form: the explanation's lines only.
        out, err = self.ok("analyze", "explain", "--file", "src/main.go", self.repo)
        lines = out.split("\n")
        self.assertEqual(lines[0], "src/main.go: included (%s)" % reason)
        self.assertTrue(lines[1].startswith("language: Go"), out)
        self.assertEqual(lines[2], "source: git tree %s (selected_git_tree)" % self.tree)
        self.assertEqual(err, "")
        self.check_outputs()

    def test_project(self):
        doc = self.explain_json("--project", "app/app.csproj", self.repo)
        self.assertEqual(doc["schema_version"], "1.6.0")
        self.assertIn("declarations", doc)
        expl = doc["explanation"]
        self.assertEqual((expl["decision"]["status"], expl["decision"]["reason"]), ("reported", "fresh_project_evidence"))
        self.assertEqual(expl["scope"]["evidence"], "fresh")
        self.assertEqual(expl["source"], {"mode": "git", "tree": self.tree, "consistency": "selected_git_tree"})
        kinds = sorted(f["kind"] for f in expl["facts"])
        self.assertIn("project", kinds)
        self.assertIn("reference:project-reference", kinds)
        self.assertEqual(expl["steps"][0]["evidence"], "%d bounded facts" % len(expl["facts"]))

        out, _ = self.ok("analyze", "explain", "--project", "app/app.csproj", self.repo)
        self.assertEqual(out.split("\n")[:4], ["app/app.csproj: reported (fresh_project_evidence)",
                                               "source: git tree %s (selected_git_tree)" % self.tree,
                                               "extent: not retained for project facts",
                                               out.split("\n")[3]])
        self.assertTrue(out.split("\n")[3].startswith("fact: "), out)

        # A project no declaration names.
        doc = self.explain_json("--project", "nothing/pom.xml", self.repo)
        self.assertEqual(doc["explanation"]["decision"], {"status": "unavailable", "reason": "project_not_reported"})
        self.assertEqual(doc["explanation"]["status"], "partial")
        self.check_outputs()

    def test_revision_and_tree_size(self):
        os.makedirs(os.path.join(self.repo, "cmd"))
        git(self.repo, "mv", "src/main.go", "cmd/main.go")
        git(self.repo, "commit", "-q", "-m", "two")
        # --rev with the automatic source scans Git at that revision, where src/main.go still is.
        doc = self.explain_json("--file", "src/main.go", "--rev", "HEAD~1", self.repo)
        self.assertEqual(doc["explanation"]["source"]["tree"], self.tree)
        self.assertEqual(doc["explanation"]["decision"]["reported_language"], "Go")
        # At HEAD the path is gone.
        doc = self.explain_json("--file", "src/main.go", self.repo)
        self.assertNotEqual(doc["explanation"]["source"]["tree"], self.tree)
        self.assertNotEqual(doc["explanation"]["decision"]["status"], "included")
        # --tree-size 0 scans with a limit of one entry (not the scan's own default for 0), which this tree passes:
        # the scan records the limit as a warning; the text form still writes only the explanation, the warning
        # goes to standard error.
        code, out, err = run("analyze", "explain", "--file", "cmd/main.go", "--tree-size", "0", self.repo)
        self.assertEqual(code, 0, err)
        self.assertTrue(err.startswith("warning: .: ") and err.endswith(" (tree_size_limit)\n"), err)
        self.assertEqual(out.split("\n")[0], "cmd/main.go: unavailable (tree_size_limit)")
        doc = self.explain_json("--file", "cmd/main.go", "--tree-size", "0", self.repo)
        self.assertEqual(doc["summary"]["scanned_files"], 0)
        self.assertEqual(doc["explanation"]["decision"], {"status": "unavailable", "reason": "tree_size_limit"})
        self.assertEqual([w["code"] for w in doc["warnings"]], ["tree_size_limit"])
        self.check_outputs()


class SavedRoad(ExplainCase):
    def test_project_and_file_from_a_saved_report(self):
        path, digest = self.saved("all.json", "all", "--declarations", "--breakdown")
        doc = self.explain_json("--report", path, "--project", "app/app.csproj")
        saved = load(path)
        self.assertEqual({k: doc[k] for k in doc if k != "explanation"},
                         {"schema_version": "1.6.0", "root": saved["root"],
                          "summary": {"scanned_files": 0, "analyzed_files": 0, "skipped_files": 0,
                                      "language_bytes": 0},
                          "languages": [], "ecosystems": [], "frameworks": [], "layouts": [], "warnings": []})
        expl = doc["explanation"]
        self.assertEqual(expl["source"], {"mode": "git", "tree": self.tree, "consistency": "retained_selected_git_tree",
                                          "report_sha256": digest})
        self.assertEqual((expl["decision"]["status"], expl["decision"]["reason"]),
                         ("reported", "retained_project_evidence"))
        self.assertEqual(expl["steps"][0]["rule"], "retained-project-facts")

        doc = self.explain_json("--report", path, "--file", "src/main.go")
        self.assertEqual(doc["explanation"]["decision"],
                         {"status": "included", "reason": "retained_language_file", "reported_language": "Go"})
        # Absence from every file list is never an exclusion.
        doc = self.explain_json("--report", path, "--file", "docs/gen.txt")
        self.assertEqual(doc["explanation"]["decision"],
                         {"status": "unavailable", "reason": "language_inclusion_not_retained"})
        self.assertEqual(doc["explanation"]["omissions"], [{"reason": "exclusion_reason_not_retained", "count": 1}])

        # Without file lists the language answer is not retained.
        path, _ = self.saved("nofiles.json", "all", "--declarations")
        doc = self.explain_json("--report", path, "--file", "src/main.go")
        self.assertEqual(doc["explanation"]["decision"], {"status": "unavailable", "reason": "file_detail_not_retained"})
        self.assertEqual(doc["explanation"]["steps"], [])
        # One row carrying an empty list is enough for the lists to be retained: the path is then only not found.
        saved = load(path)
        saved["languages"][0]["files"] = []
        path = self.write("emptyfiles.json", json.dumps(saved, indent=2) + "\n")
        doc = self.explain_json("--report", path, "--file", "src/main.go")
        self.assertEqual(doc["explanation"]["decision"],
                         {"status": "unavailable", "reason": "language_inclusion_not_retained"})
        self.assertEqual(doc["explanation"]["omissions"], [{"reason": "exclusion_reason_not_retained", "count": 1}])
        self.check_outputs()

    def test_embedded_explanation_is_reused(self):
        fresh = self.explain_json("--file", "src/main.go", self.repo)
        path = self.write("fresh.json", json.dumps(fresh, indent=2) + "\n")
        digest = hashlib.sha256(read_bytes(path)).hexdigest()
        doc = self.explain_json("--report", path, "--file", "src/main.go")
        expl, before = doc["explanation"], fresh["explanation"]
        self.assertEqual(expl["scope"]["evidence"], "retained")
        self.assertEqual(expl["source"], {"mode": "git", "tree": self.tree, "consistency": "retained_selected_git_tree",
                                          "report_sha256": digest})
        for member in ("decision", "steps", "extent", "overrides", "status"):
            self.assertEqual(expl[member], before[member], member)
        self.assertNotEqual(expl["observation_id"], before["observation_id"])
        # The output of the saved road is a saved report too, and reads back the same answer.
        again_path = self.write("again.json", json.dumps(doc, indent=2) + "\n")
        again = self.explain_json("--report", again_path, "--file", "src/main.go")["explanation"]
        self.assertEqual((again["decision"], again["steps"]), (expl["decision"], expl["steps"]))
        self.check_outputs()

    def test_source_identities(self):
        # Only a directory-mode declarations section: the derived consistency behind the retained prefix.
        path, digest = self.saved("dir.json", "declarations", "--source", "directory")
        expl = self.explain_json("--report", path, "--project", "app/app.csproj")["explanation"]
        self.assertEqual(expl["source"], {"mode": "directory", "consistency": "retained_live_directory",
                                          "report_sha256": digest})
        # No sourced section: an unknown source, still valid because it is bound to the report's digest.
        path, digest = self.saved("plain.json", "all")
        expl = self.explain_json("--report", path, "--project", "app/app.csproj")["explanation"]
        self.assertEqual(expl["source"], {"mode": "unknown", "consistency": "unknown_source_in_saved_report",
                                          "report_sha256": digest})
        self.assertEqual(expl["decision"]["reason"], "project_detail_not_retained")
        # Declarations for one tree and metrics for another.
        path, _ = self.saved("both.json", "all", "--declarations", "--metrics")
        doc = load(path)
        doc["metrics"]["tree"] = "b" * 40
        self.write("conflict.json", json.dumps(doc, indent=2))
        self.assertEqual(self.fails("analyze", "explain", "--report", os.path.join(self.tmp, "conflict.json"),
                                    "--project", "app/app.csproj"),
                         "saved evidence has conflicting source identities")
        self.check_outputs()


class Refusals(ExplainCase):
    def test_flags_on_each_road(self):
        report, _ = self.saved("all.json", "all", "--declarations")
        one = "explain requires exactly one of --file or --project"
        cases = [
            # The query comes before any other check.
            ([], one),
            (["--file", "a.go", "--project", "app/app.csproj"], one),
            (["--breakdown", self.repo], one),
            (["--file", "a.go", "--breakdown", self.repo], "--breakdown does not apply to explanations"),
            (["--file", "a.go", "--strategies", "--report", report], "--strategies does not apply to explanations"),
            (["--file", "a.go", "--report", report, "--breakdown"], "--breakdown does not apply to explanations"),
            (["--file", "a.go", "--report", report, "--workers", "2", self.repo],
             "--report cannot be combined with a source directory"),
            (["--file", "a.go", "--report", report, "--workers", "2"],
             "--workers does not apply to saved-report explanations"),
            (["--file", "a.go", "--report", report, "--max-file-bytes", "9"],
             "--max-file-bytes does not apply to saved-report explanations"),
            (["--file", "a.go", "--report", report, "--source", "git"],
             "--source does not apply to saved-report explanations"),
            (["--file", "a.go", "--report", report, "--rev", "HEAD"], "--rev does not apply to saved-report explanations"),
            (["--file", "a.go", "--report", report, "--tree", self.tree],
             "--tree does not apply to saved-report explanations"),
            (["--file", "a.go", "--report", report, "--on-error", "fail"],
             "--on-error does not apply to saved-report explanations"),
            (["--file", "a.go", "--report", report, "--tree-size", "3"],
             "--tree-size does not apply to saved-report explanations"),
            (["--file", "a.go", "--workers", "-1", self.repo], "workers and max-file-bytes must not be negative"),
            (["--file", "a.go", "--max-file-bytes", "-1", self.repo], "workers and max-file-bytes must not be negative"),
            (["--file", "a.go", "--source", "gti", self.repo],
             "--source must be auto, git, or directory; did you mean git?"),
            (["--file", "a.go", "--tree", "", self.repo], "--tree requires a full Git tree object ID"),
            (["--file", "a.go", "--on-error", "contine", self.repo],
             "--on-error must be fail or continue; did you mean continue?"),
            (["--file", "a.go", "--rev", "HEAD", "--source", "directory", self.repo], "--rev requires a Git content source"),
            # An exact Git tree with the directory source would scan the current files: refused.
            (["--file", "a.go", "--tree", self.tree, "--source", "directory", self.repo],
             "--tree requires a Git content source"),
            (["--file", "./src/main.go", self.repo], "explanation path must be a clean root-relative file path"),
            (["--file", "src\\main.go", self.repo], "explanation path must be a clean root-relative file path"),
            (["--file", "./src/main.go", "--report", report], "explanation path must be normalized and root-relative"),
            (["--file", "src\\main.go", "--report", report], "explanation path must be normalized and root-relative"),
            (["--project", "./app/app.csproj", self.repo], "explanation project must be normalized and root-relative"),
            (["--project", "app\\app.csproj", "--report", report],
             "explanation project must be normalized and root-relative"),
        ]
        for args, want in cases:
            self.assertEqual(self.fails("analyze", "explain", *args), want, args)

    def test_saved_report_input(self):
        good, _ = self.saved("all.json", "all", "--declarations")
        text = read_bytes(good).decode("utf-8")
        big = self.write("big.json", text + " " * (33554433 - len(text.encode("utf-8"))))
        exact = self.write("exact.json", text + " " * (33554432 - len(text.encode("utf-8"))))
        link = os.path.join(self.tmp, "link.json")
        os.symlink(good, link)
        # One step past the newest version the profile schema names.
        with open(os.path.join(SCHEMA_DIR, "profile.schema.json"), encoding="utf-8") as f:
            newest = json.load(f)["properties"]["schema_version"]["enum"][-1]
        unknown = "1.%d.0" % (int(newest.split(".")[1]) + 1)
        cases = [
            (os.path.join(self.tmp, "missing.json"), "cannot open saved report"),
            (self.tmp, "cannot open saved report"),
            (link, "cannot open saved report"),
            (big, "saved report exceeds comparison limits"),
            (self.write("bad.json", "{"), "saved report: invalid tovrik profile JSON"),
            (self.write("version.json", text.replace('"schema_version": "1.4.0"', '"schema_version": "%s"' % unknown)),
             "saved report: unsupported tovrik profile schema"),
        ]
        for path, want in cases:
            self.assertEqual(self.fails("analyze", "explain", "--report", path, "--file", "src/main.go"), want, path)
        # Exactly the input limit is read.
        self.ok("analyze", "explain", "--report", exact, "--file", "src/main.go")
        # A forged explanation section is refused by the loader before anything is explained.
        fresh = self.explain_json("--file", "src/main.go", self.repo)
        fresh["explanation"]["status"] = "partial"
        forged = self.write("forged.json", json.dumps(fresh, indent=2))
        self.assertEqual(self.fails("analyze", "explain", "--report", forged, "--file", "src/main.go"),
                         "saved report: invalid tovrik profile JSON")
        self.check_outputs()


if __name__ == "__main__":
    unittest.main()

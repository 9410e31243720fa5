"""`plan` end to end: the selection checks and their messages, the saved-report file checks, plans from reports
that `analyze` saved over a repository made with git, their agreement with the planning schema (python's jsonschema
and ajv), the text rendering, and the argument vectors of a plan run as they stand on the same repository."""

import json
import os
import subprocess
import unittest

from support import BIN, ScratchCase, git, require_tool

SOURCE_DIR = os.environ.get("TOVRIK_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
SCHEMA = os.path.join(SOURCE_DIR, "src", "schemas", "data", "planning.schema.json")
WORKER = os.environ.get("TOVRIK_STRUCTURE_WORKER", "")

MODULES = ["assessment", "availability", "declarations", "discovery", "environments", "focus", "formats",
           "lockfiles", "metrics", "structure"]
QUESTIONS = ["repository-measurements", "source-availability", "project-declarations", "content-inventory",
             "environments", "project-scope", "content-formats", "lockfile-declarations", "code-metrics",
             "source-structure"]

FILES = {
    "src/Api/Api.csproj": '<Project Sdk="Microsoft.NET.Sdk"><PropertyGroup><TargetFramework>net8.0'
                          '</TargetFramework></PropertyGroup></Project>\n',
    "src/Api/Program.cs": "class Program { static void Main() { } }\n",
    "web/package.json": '{"name": "web", "version": "1.0.0", "dependencies": {"left-pad": "1.3.0"}}\n',
    "web/index.js": "module.exports = 1;\n",
    "svc/go.mod": "module example.com/svc\n\ngo 1.21\n",
    "svc/main.go": "package main\n\nfunc main() {}\n",
    "data/table.csv": "a,b\n1,2\n",
    "README.md": "# fixture\n",
}


def run(*args, cwd=None):
    proc = subprocess.run([BIN, *args], capture_output=True, timeout=300, cwd=cwd)
    return proc.returncode, proc.stdout, proc.stderr.decode("utf-8")


class PlanCase(ScratchCase):
    def setUp(self):
        super().setUp()
        self.repo = os.path.join(self.tmp, "repo")
        for rel, text in FILES.items():
            self.write(os.path.join("repo", rel), text)
        git(self.repo, "init", "-q")
        git(self.repo, "add", "-A")
        git(self.repo, "commit", "-qm", "init")
        self.tree = git(self.repo, "rev-parse", "HEAD^{tree}")

    def saved(self, *analyze, name="report.json"):
        """The report `analyze ANALYZE --json` writes for the repository, saved under `name`."""
        code, out, err = run("analyze", *analyze, "--json", self.repo)
        self.assertEqual(code, 0, err)
        return self.write(name, out)

    def plan(self, report, *args):
        code, out, err = run("plan", report, *args, "--json")
        self.assertEqual(code, 0, err)
        self.assertEqual(err, "")
        self.assertTrue(out.endswith(b"\n") and out.count(b"\n") == 1, out)
        return out, json.loads(out)


class SelectionTest(PlanCase):
    def test_selection_errors(self):
        report = self.saved("discovery")
        p = "Error: invalid planning input: "
        lim = "Error: planning limit exceeded: "
        cases = [
            ([], p + "select at least one --module or --question; use: tovrik plan report.json --module "
                     "declarations --json; list choices with: tovrik capabilities --json"),
            (["--module", "declaration"], p + 'unknown --module "declaration"; did you mean --module declarations?; '
                                              "list choices with: tovrik capabilities --json"),
            (["--module", "zzzzz"], p + 'unknown --module "zzzzz"; list choices with: tovrik capabilities --json'),
            (["--question", "code-metric"], p + 'unknown --question "code-metric"; did you mean --question '
                                                "code-metrics?; list choices with: tovrik capabilities --json"),
            (["--module", "\u202edeclarations"],
             p + 'unknown --module "\\\\u202edeclarations"; list choices with: tovrik capabilities --json'),
            (["--module", "focus", "--project", "a.csproj", "--project", "b.csproj"],
             lim + "--project accepts one primary project"),
            (["--module", "declarations", "--project", "a.csproj"],
             p + "--project requires --module focus or --question project-scope"),
            (["--module", "focus", "--project", "a/../b.csproj"],
             p + "--project requires a confined root-relative manifest path, such as app/app.csproj"),
            (["--module", "focus", "--project", "-x"],
             p + "--project requires a confined root-relative manifest path, such as app/app.csproj"),
            (["--module", "declarations", "--input", "structural-worker"],
             p + 'unsupported --input "structural-worker"; --input structural-worker applies only when structure '
                 "is selected; list prerequisites with: tovrik capabilities --json"),
            (["--module", "structure", "--input", "structural-worke"],
             p + 'unsupported --input "structural-worke"; did you mean --input structural-worker?; list '
                 "prerequisites with: tovrik capabilities --json"),
            (["--module", "metrics", "--input", "gpu"],
             p + 'unsupported --input "gpu"; remove --input for modules without caller-supplied prerequisites; '
                 "list prerequisites with: tovrik capabilities --json"),
            (["--module", "x" * 257], lim + "selection values must contain 1..256 bytes"),
            (["--module", "metrics", "--input", "a,,b"], lim + "selection values must contain 1..256 bytes"),
            (["--module", ",".join(["metrics"] * 65)], lim + "select at most 64 module/question requests and 64 "
                                                             "inputs"),
        ]
        for args, want in cases:
            with self.subTest(args=args[:4]):
                code, out, err = run("plan", report, *args)
                self.assertEqual((code, out, err), (1, b"", want + "\n"))
        # The selection is checked before the file: a wrong selection never reaches a missing report.
        code, _, err = run("plan", os.path.join(self.tmp, "missing.json"), "--module", "declaration")
        self.assertIn("unknown --module", err)

    def test_arguments_and_scan_flags(self):
        report = self.saved("discovery")
        one = "Error: plan requires one saved aggregate report; use: tovrik plan report.json --module declarations " \
              "--json\n"
        self.assertEqual(run("plan", "--module", "metrics"), (1, b"", one))
        self.assertEqual(run("plan", report, report, "--module", "metrics"), (1, b"", one))
        scan = "Error: --workers does not apply to plan; set scan options when creating a report with tovrik " \
               "analyze discovery --json /checkout\n"
        self.assertEqual(run("plan", report, "--workers", "2"), (1, b"", scan))
        self.assertEqual(run("plan", report, "--tree", self.tree, "--workers", "2", "--module", "nope"),
                         (1, b"", scan))

    def test_lists_and_help(self):
        report = self.saved("discovery")
        _, doc = self.plan(report, "--module", "declarations,formats", "--question", "code-metrics")
        self.assertEqual([d["module"] for d in doc["decisions"]], ["declarations", "formats", "metrics"])
        _, doc = self.plan(report, "--module", "focus", "--project", "a,b.csproj")
        self.assertEqual(doc["steps"][0]["scope"]["projects"], ["a,b.csproj"])

        # The help lists the planner's modules and questions; the documented ones keep their order among those of
        # sections added later.
        code, out, err = run("capabilities", "--json")
        self.assertEqual(code, 0, err)
        modules = json.loads(out)["modules"]
        ids, questions = [m["id"] for m in modules], [m["question"] for m in modules]
        self.assertEqual([m for m in ids if m in MODULES], MODULES)
        self.assertEqual([q for q in questions if q in QUESTIONS], QUESTIONS)
        code, out, err = run("plan", "--help")
        self.assertEqual(code, 0, err)
        text = out.decode()
        self.assertEqual(text.count("Modules: " + ", ".join(ids) + ".\nQuestions: " + ", ".join(questions) + ".\n"), 1)
        self.assertTrue(text.startswith("Read a saved aggregate profile and plan only the requested follow-ups."))
        self.assertIn("  tovrik plan first-pass.json --module structure --input structural-worker --json", text)
        self.assertIn("--module strings", text)
        code, helped, _ = run("help", "plan")
        self.assertEqual((code, helped), (0, out))


class FileTest(PlanCase):
    def test_saved_report_must_be_a_small_regular_file(self):
        report = self.saved("discovery")
        link = os.path.join(self.tmp, "link.json")
        os.symlink(report, link)
        cannot = "Error: cannot open saved report; supply a readable regular aggregate JSON report, for example " \
                 "one saved by: tovrik analyze discovery --json /checkout\n"
        for path in (self.tmp, link, os.path.join(self.tmp, "missing.json")):
            with self.subTest(path=path):
                self.assertEqual(run("plan", path, "--module", "metrics"), (1, b"", cannot))

        with open(report, "rb") as f:
            text = f.read()
        limit = 33554432
        exact = self.write("exact.json", text + b" " * (limit - len(text)))
        self.assertEqual(os.path.getsize(exact), limit)
        self.plan(exact, "--module", "metrics")
        over = self.write("over.json", text + b" " * (limit + 1 - len(text)))
        self.assertEqual(run("plan", over, "--module", "metrics"),
                         (1, b"", "Error: saved report: saved report exceeds comparison limits\n"))
        bad = self.write("bad.json", b'{"schema_version": "1.0.0"}')
        code, _, err = run("plan", bad, "--module", "metrics")
        self.assertEqual((code, err), (1, "Error: saved report: invalid tovrik profile JSON\n"))


class PlanDocumentTest(PlanCase):
    def validators(self, docs):
        """Each document against the planning schema by python's jsonschema and by ajv; both must accept all."""
        require_tool("python3-jsonschema", "/usr/bin/python3")
        node = require_tool("node")
        paths = [self.write("doc%d.json" % i, d) for i, d in enumerate(docs)]
        py = subprocess.run(["/usr/bin/python3", "-c", """
import json, sys
from jsonschema import Draft202012Validator as V
schema = json.load(open(sys.argv[1]))
V.check_schema(schema)
for p in sys.argv[2:]:
    errors = list(V(schema).iter_errors(json.load(open(p))))
    print(p, "valid" if not errors else "invalid " + errors[0].message[:200])
""", SCHEMA, *paths], capture_output=True, text=True)
        self.assertEqual(py.returncode, 0, py.stderr)
        self.assertNotIn("invalid", py.stdout)
        subprocess.run([os.path.join(SOURCE_DIR, "scripts", "deps.sh"), "--npm"], check=True, capture_output=True)
        npm = os.path.join(SOURCE_DIR, "build", "npm")
        js = subprocess.run([node, "-e", """
const fs = require('fs');
const Ajv2020 = require(process.argv[1] + '/node_modules/ajv/dist/2020').default;
const validate = new Ajv2020({strict: true}).compile(JSON.parse(fs.readFileSync(process.argv[2], 'utf8')));
for (const p of process.argv.slice(3)) {
  const ok = validate(JSON.parse(fs.readFileSync(p, 'utf8')));
  console.log(p, ok ? 'valid' : 'invalid ' + JSON.stringify(validate.errors[0]));
}
""", npm, SCHEMA, *paths], capture_output=True, text=True)
        self.assertEqual(js.returncode, 0, js.stderr)
        self.assertNotIn("invalid", js.stdout)
        self.assertEqual(len(js.stdout.splitlines()), len(docs))

    def test_plans_validate_and_their_argv_run(self):
        everything = self.saved("all", "--discovery", "--declarations", "--metrics", "--formats", "--lockfiles",
                                "--environments", "--availability", name="all.json")
        discovery = self.saved("discovery", name="discovery.json")
        docs = []
        for report in (everything, discovery):
            for extra in ([], ["--input", "structural-worker"]):
                out, doc = self.plan(report, "--module", ",".join(MODULES), "--project", "src/Api/Api.csproj",
                                     *extra)
                docs.append(out)
                self.assertEqual(doc["identity"]["source"], {"mode": "git", "tree": self.tree,
                                                             "status": "consistent"})
                for step in doc["steps"]:
                    argv = step["command"]["argv"]
                    self.assertEqual(argv[-2:], ["--", "{source}"])
                    self.assertEqual(argv[4:8], ["--source", "git", "--tree", self.tree])
        # The discovery report already holds discovery; the fuller one holds more.
        _, doc = self.plan(discovery, "--module", "discovery")
        self.assertEqual(doc["decisions"][0]["applicability"], "already_present")
        self.assertEqual(doc["steps"], [])
        self.validators(docs)

        # Every argument vector, run as it stands with the placeholders replaced, succeeds on the repository.
        _, doc = self.plan(discovery, "--module", ",".join(MODULES), "--project", "src/Api/Api.csproj",
                           "--input", "structural-worker")
        self.assertEqual(len(doc["steps"]), 9)
        for step in doc["steps"]:
            argv = [{"{source}": self.repo, "{structural-worker}": WORKER}.get(a, a) for a in step["command"]["argv"]]
            self.assertEqual(argv[0], "tovrik")
            with self.subTest(module=step["module"]):
                code, out, err = run(*argv[1:])
                self.assertEqual(code, 0, err)
                self.assertIsInstance(json.loads(out), dict)

    def test_structure_is_blocked_without_the_worker(self):
        report = self.saved("discovery")
        _, doc = self.plan(report, "--module", "structure")
        decision, step = doc["decisions"][0], doc["steps"][0]
        self.assertEqual(decision["applicability"], "blocked")
        self.assertEqual(decision["unresolved_inputs"], ["structural-worker"])
        self.assertEqual(step["command"]["argv"],
                         ["tovrik", "analyze", "structure", "--json", "--source", "git", "--tree", self.tree,
                          "--structural-worker", "{structural-worker}", "--", "{source}"])
        self.assertEqual(step["cost"]["class"], "external-worker")
        self.assertFalse(step["command"]["executable"])

    def test_conflicting_sections_block_every_module(self):
        # The discovery section of one commit and the formats section of the next disagree on the tree.
        with open(self.saved("discovery", name="first.json"), encoding="utf-8") as f:
            first = json.load(f)
        self.write("repo/more.txt", "more\n")
        git(self.repo, "add", "-A")
        git(self.repo, "commit", "-qm", "more")
        with open(self.saved("formats", name="second.json"), encoding="utf-8") as f:
            second = json.load(f)
        self.assertNotEqual(first["discovery"]["source"]["tree"], second["formats"]["source"]["tree"])
        first["formats"] = second["formats"]
        first["schema_version"] = "1.5.0"
        mixed = self.write("mixed.json", json.dumps(first))
        out, doc = self.plan(mixed, "--module", "declarations,formats,discovery")
        self.assertEqual(doc["identity"]["source"], {"mode": "", "status": "conflict"})
        self.assertEqual(len(doc["steps"]), 3)
        for decision in doc["decisions"]:
            self.assertEqual(decision["applicability"], "blocked")
            self.assertIn("source-consistency", decision["unresolved_inputs"])
        for step in doc["steps"]:
            self.assertNotIn("--source", step["command"]["argv"])
            self.assertEqual(step["command"]["argv"][-2:], ["--", "{source}"])
        self.validators([out])

    def test_text_rendering_and_invisible_characters(self):
        report = self.saved("discovery")
        project = "app/\u202egnp.csproj"
        code, out, err = run("plan", report, "--module", "focus,discovery", "--project", project)
        self.assertEqual(code, 0, err)
        text = out.decode()
        lines = text.splitlines()
        self.assertEqual(lines[0], "Follow-up plan: complete")
        self.assertTrue(lines[1].startswith("Saved report: ") and len(lines[1]) == len("Saved report: ") + 64)
        self.assertEqual(lines[2], "Declared root is evidence only; every command requires caller revalidation.")
        self.assertEqual(lines[3], "  discovery: already_present \u2014 the saved report already contains this module")
        self.assertTrue(lines[4].startswith("  focus: blocked \u2014 "))
        self.assertEqual(text.count("\nStep: "), 1)
        self.assertNotIn("\u202e", text)
        self.assertIn('"--project","app/\\u202egnp.csproj","--","{source}"]', text)
        self.assertIn("  Unresolved inputs: declarations\n", text)
        self.assertIn("  Revalidation required: source identity, source boundary, report freshness\n", text)

        out, doc = self.plan(report, "--module", "focus", "--project", project)
        self.assertNotIn("\u202e".encode(), out)
        self.assertIn(b'"app/\\u202egnp.csproj"', out)
        self.assertEqual(doc["steps"][0]["scope"]["projects"], [project])


if __name__ == "__main__":
    unittest.main()

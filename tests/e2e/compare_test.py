"""`compare` of two saved profile reports: every profiler's report of a Git fixture at two commits compared, the
documents checked against the comparison schema by python's jsonschema and ajv, composite ids and value digests
re-derived in python, the budgets at 5,000 changed files, the bounded text, and the refusals."""

import hashlib
import json
import os
import subprocess
import unittest

from packages_test import artifact, document, escape
from support import ScratchCase, git, optional_tool, require_tool

BIN = os.environ.get("TOVRIK_BIN", "")
SOURCE_DIR = os.environ.get("TOVRIK_SOURCE_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
WORKER = os.environ.get("TOVRIK_STRUCTURE_WORKER", "")
SCHEMA = os.path.join(SOURCE_DIR, "src", "schemas", "data", "comparison.schema.json")
NOTE = "\nText output shows at most 200 observations; use --json for the bounded structured comparison.\n"


def run(*args):
    proc = subprocess.run([BIN, *args], capture_output=True, timeout=600)
    return proc.returncode, proc.stdout.decode("utf-8"), proc.stderr.decode("utf-8")


def key(*parts):
    """The composite identity: each part as its byte length, ":" and the part."""
    return "".join("%d:%s" % (len(p.encode("utf-8")), p) for p in parts)


class Raw(str):
    """A JSON number kept as its literal text."""


def canonical(v):
    """The canonical JSON text: members sorted by key bytes, array elements sorted by their own text's bytes,
    numbers as written, strings escaped as the program's writer does."""
    if isinstance(v, dict):
        return "{" + ",".join(escape(k) + ":" + canonical(v[k]) for k in sorted(v, key=lambda k: k.encode())) + "}"
    if isinstance(v, list):
        return "[" + ",".join(sorted((canonical(e) for e in v), key=lambda t: t.encode())) + "]"
    if isinstance(v, Raw):
        return str(v)
    if isinstance(v, str):
        return escape(v)
    if v is True:
        return "true"
    if v is False:
        return "false"
    return "null"


def loads_raw(text):
    return json.loads(text, parse_int=Raw, parse_float=Raw)


def changes(doc, module):
    for m in doc["modules"]:
        if m["name"] == module:
            return m
    raise AssertionError("no module " + module)


RULES = json.dumps({"schema_version": "1.0.0", "rules": [{"id": "py", "match": {"extensions": [".py"]}}]})


class Validating:
    """Checks comparison documents with the schema oracles."""

    def validate(self, paths):
        """python's jsonschema and ajv (strict) both accept every document."""
        import jsonschema  # the oracle; missing it fails the test
        with open(SCHEMA, encoding="utf-8") as f:
            schema = json.load(f)
        jsonschema.Draft202012Validator.check_schema(schema)
        validator = jsonschema.Draft202012Validator(schema)
        for p in paths:
            with open(p, encoding="utf-8") as f:
                errors = [e.message for e in validator.iter_errors(json.load(f))]
            self.assertEqual(errors, [], p)
        node = optional_tool("node")
        npm = os.path.join(SOURCE_DIR, "build", "npm")
        if node is None:
            return
        # The npm step returns at once when the packages are in place, and waits for another test installing them.
        subprocess.run([os.path.join(SOURCE_DIR, "scripts", "deps.sh"), "--npm"], check=True, stdout=subprocess.DEVNULL)
        manifest = self.write("ajv.tsv", "".join("comparison\t%s\n" % p for p in paths))
        proc = subprocess.run([node, os.path.join(SOURCE_DIR, "src", "schemas", "testdata", "ajv_verdicts.js"), npm,
                               os.path.dirname(SCHEMA), manifest], capture_output=True, text=True)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(proc.stdout, "".join("%s\tvalid\n" % p for p in paths))


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class Profilers(Validating, ScratchCase):
    """A repository at two commits: the second adds an npm package with its registry file, a Rust crate, a .NET
    project, a Python file and a JSON file, changes a Python file and removes the only JavaScript file."""

    def setUp(self):
        super().setUp()
        self.repo = os.path.join(self.tmp, "repo")
        self.write("repo/web/package.json", '{"name": "web", "version": "1.0.0"}\n')
        self.write("repo/web/index.js", "const a = 1;\nconsole.log(a);\n")
        self.write("repo/tools/app.py", "def main():\n    return 1\n")
        self.write("repo/src/App/App.csproj", '<Project Sdk="Microsoft.NET.Sdk"></Project>\n')
        self.write("repo/src/App/Program.cs", "class P { static void Main() {} }\n")
        self.write("repo/.npmrc", "registry=https://registry.npmjs.org/\n")
        self.write("repo/config/a.json", '{"a": 1}\n')
        git(self.repo, "init", "-q")
        git(self.repo, "add", "-A")
        git(self.repo, "commit", "-q", "-m", "base")
        self.write("repo/web2/package.json", '{"name": "web2", "version": "2.0.0"}\n')
        self.write("repo/web2/.npmrc", "@acme:registry=https://npm.acme.example/\n")
        self.write("repo/tools/new.py", "import os\nprint(os.name)\n")
        self.write("repo/tools/app.py", "def main():\n    if True:\n        return 2\n    return 1\n")
        self.write("repo/rust/Cargo.toml", '[package]\nname = "r"\nversion = "0.1.0"\n')
        self.write("repo/rust/src/main.rs", "fn main() {}\n")
        self.write("repo/src/New/New.csproj", '<Project Sdk="Microsoft.NET.Sdk"></Project>\n')
        self.write("repo/config/b.json", '{"b": [1, 2]}\n')
        os.remove(os.path.join(self.repo, "web", "index.js"))
        git(self.repo, "add", "-A")
        git(self.repo, "commit", "-q", "-m", "head")
        self.write("rules.json", RULES)
        base_syft = document([artifact("a1", "requests", "2.31.0", "pkg:pypi/requests@2.31.0", [])])
        head_syft = document([artifact("a1", "requests", "2.32.0", "pkg:pypi/requests@2.32.0", []),
                              artifact("a2", "flask", "3.0.0", "pkg:pypi/flask@3.0.0", [])])
        self.write("base-syft.json", json.dumps(base_syft))
        self.write("head-syft.json", json.dumps(head_syft))

    def profile(self, rev, args, name):
        args = [a.replace("SYFT", os.path.join(self.tmp, rev + "-syft.json")) for a in args]
        code, out, err = run("analyze", *args, "--json", "--rev", "HEAD~1" if rev == "base" else "HEAD", self.repo)
        self.assertEqual(code, 0, err)
        return self.write(name, out)

    def compare(self, base, head, *flags):
        code, out, err = run("compare", *flags, base, head)
        self.assertEqual((code, err), (0, ""))
        return out

    def test_every_profiler_names_its_changed_entities(self):
        rules = os.path.join(self.tmp, "rules.json")
        cases = [
            # (analyze arguments, module, ids that must be among its changes with their statuses)
            (["all"], "languages", {"Rust": "added", "JavaScript": "removed", "Python": "changed"}),
            (["all"], "summary", {"inventory": "changed"}),
            (["all"], "ecosystems", {key("ecosystem", "cargo", "rust", "manifests"): "unavailable"}),
            (["discovery"], "discovery", {"inventory": "changed"}),
            (["formats"], "formats", {"config/b.json": "added"}),
            (["projects"], "projects", {"project:src/New/New.csproj": "added"}),
            (["declarations"], "declarations", {"web2/package.json": "added", "rust/Cargo.toml": "added"}),
            (["registries"], "registries", {key("web2/.npmrc", "npm"): "added"}),
            (["metrics", "--files"], "metrics", {"directory:tools": "changed"}),
            # Files outside the metrics scope are skipped, so the metrics cannot prove an absence.
            (["metrics", "--files"], "metrics_files",
             {"tools/new.py": "unavailable", "web/index.js": "unavailable", "tools/app.py": "changed"}),
            (["rules", "--rules-file", rules], "rules", {"observation:" + key("py", "tools/new.py", "metadata"): "added"}),
            (["packages", "--syft-report", "SYFT", "--syft-root", "/checkout"], "package_evidence",
             {"package:a2": "unavailable", "package:a1": "changed"}),
        ]
        if WORKER:
            cases.append((["structure", "--structural-worker", WORKER, "--hotspots"], "hotspots", {}))
        docs = []
        compared = {}  # the comparison of each profiler's arguments, made once: several cases read the same one
        for i, (args, module, want) in enumerate(cases):
            if tuple(args) not in compared:
                base = self.profile("base", args, "base%d.json" % i)
                head = self.profile("head", args, "head%d.json" % i)
                out = self.compare(base, head, "--json")
                self.assertEqual(out, self.compare(base, head, "--json"), "two runs are byte-identical")
                self.assertTrue(out.endswith("}\n") and out.count("\n") == 1)
                compared[tuple(args)] = json.loads(out)
                docs.append(self.write("comparison%d.json" % i, out))
            doc = compared[tuple(args)]
            m = changes(doc, module)
            got = {c["id"]: c["status"] for c in m["changes"]}
            for ident, status in want.items():
                self.assertEqual(got.get(ident), status, "%s %s: %s in %s" % (args[0], module, ident, sorted(got)))
            if module == "hotspots":
                self.assertIn(m["status"], ("changed", "unavailable", "unchanged"))
            else:
                self.assertEqual(m["status"], "unavailable" if set(want.values()) == {"unavailable"} else "changed")
            self.assertEqual(doc["status"], "complete")
            self.assertEqual([x["name"] for x in doc["modules"][:15]],
                             ["languages", "summary", "ecosystems", "frameworks", "layouts", "projects",
                              "declarations", "discovery", "registries", "package_evidence", "metrics",
                              "metrics_files", "rules", "graph", "structure"])
        # The graph is listed but never compared entity by entity.
        base = self.profile("base", ["graph"], "graph-base.json")
        head = self.profile("head", ["graph"], "graph-head.json")
        doc = json.loads(self.compare(base, head, "--json"))
        self.assertEqual((changes(doc, "graph")["status"], changes(doc, "graph")["changes"]), ("incomparable", []))
        docs.append(self.write("graph-comparison.json", json.dumps(doc)))
        self.validate(docs)

    def test_identical_reports_and_python_rederivation(self):
        base = self.profile("base", ["all", "--declarations"], "base.json")
        head = self.profile("head", ["all", "--declarations"], "head.json")
        same = json.loads(self.compare(base, base, "--json"))
        self.assertEqual(same["status"], "complete")
        self.assertEqual(len(same["modules"]), 15)
        self.assertEqual([m["changes"] for m in same["modules"]], [[]] * 15)
        self.assertTrue(all(m["status"] in ("unchanged", "unavailable") for m in same["modules"]))
        with open(base, "rb") as f:
            data = f.read()
        self.assertEqual(same["base"]["report_sha256"], hashlib.sha256(data).hexdigest())
        self.assertEqual(same["base"]["report_bytes"], len(data))

        # Every added declaration's field values, and every added language row's, digest as python's canonical
        # text does; the finding ids are python's composite keys.
        doc = json.loads(self.compare(base, head, "--json"))
        with open(head, encoding="utf-8") as f:
            report = loads_raw(f.read())
        projects = {p["id"]: p for p in report["declarations"]["projects"]}
        languages = {}
        for row in report["languages"]:
            languages[row["name"]] = dict(row, population="included_language_statistics",
                                          denominator_language_bytes=report["summary"]["language_bytes"])
        checked = 0
        for module, entities in (("declarations", projects), ("languages", languages)):
            for c in changes(doc, module)["changes"]:
                if c["status"] != "added":
                    continue
                entity = entities[c["id"]]
                self.assertEqual([f["field"] for f in c["fields"]], sorted(entity, key=lambda k: k.encode()))
                for f in c["fields"]:
                    text = canonical(entity[f["field"]])
                    self.assertEqual(f["head"]["sha256"], hashlib.sha256(text.encode("utf-8")).hexdigest())
                    self.assertEqual(f["head"]["bytes"], len(text.encode("utf-8")))
                    if not f["head"]["omitted"]:
                        self.assertEqual(canonical(loads_raw(json.dumps(f["head"]["data"]))), text)
                    checked += 1
        self.assertGreater(checked, 10)
        ids = {c["id"] for c in changes(doc, "ecosystems")["changes"]}
        new = [f for f in report["ecosystems"] if f["root"] in ("rust", "web2")]
        self.assertTrue(new)
        for finding in new:
            self.assertIn(key(finding["kind"], finding["name"], finding["root"], finding["detector"]), ids)

    def test_text_summary(self):
        base = self.profile("base", ["metrics", "--files"], "base.json")
        head = self.profile("head", ["metrics", "--files"], "head.json")
        text = self.compare(base, head)
        with open(base, "rb") as f:
            base_sha = hashlib.sha256(f.read()).hexdigest()
        self.assertTrue(text.startswith("Saved-report comparison: complete\nBase: " + base_sha + "\nHead: "), text)
        self.assertIn("\nmetrics_files: changed (observed_only) \u2014 0 added, 0 removed, 1 changed, 5 unchanged, "
                      "8 unavailable\n", text)
        self.assertIn('\n  unavailable "tools/new.py" [counts, grammar, language, path, status]\n', text)
        self.assertIn('\n  changed language:("Python", "Python") [bytes, code, ', text)
        self.assertIn("  metrics classifier and full selection provenance unavailable\n", text)
        self.assertNotIn("\ndeclarations:", text)  # unavailable on both sides: not even a heading
        self.assertNotIn(NOTE, text)


def toolchain_id(path, tool, kind, scope):
    return "toolchain:" + key(path, tool, kind, scope)


def bump(row, name, by=1):
    row[name] += by


# One row per module: (report, module, edit of the saved report, the ids the comparison must name with their
# statuses). The edit changes exactly that module's input; every other module must compare as the report does
# with itself.
EDITS = [
    ("all", "assessment", lambda d: d["assessment"]["inventory"]["files"].update(scope="edited"),
     {"inventory:files": "changed"}),
    ("all", "assessment", lambda d: bump(d["assessment"]["manifest_candidates"][1], "bytes"),
     {"manifest:" + key("global.json", "toolchain", "dotnet"): "changed"}),
    ("all", "assessment", lambda d: bump(d["assessment"]["filename_candidates"][0], "bytes"),
     {"filename_kind:lockfile": "changed"}),
    ("all", "lockfiles", lambda d: d["lockfiles"]["contexts"][0].update(lockfile_version="2"),
     {"context:src/App/App.csproj": "changed"}),
    ("all", "environments", lambda d: d["environments"]["toolchain_declarations"][0].update(values=["20"]),
     {toolchain_id("web/.nvmrc", "node", "nvmrc", "web"): "changed"}),
    ("all", "availability_lfs", lambda d: bump(d["availability"]["lfs"][0], "declared_object_bytes"),
     {"assets/model.bin": "changed"}),
    ("all", "availability_gitlinks", lambda d: d["availability"]["gitlinks"][0].update(commit="c" * 40),
     {"vendor/dep": "changed"}),
    ("all", "availability_submodules", lambda d: d["availability"]["submodules"][0].update(has_gitlink=False),
     {"vendor/dep": "changed"}),
    # Diagnostics never prove an absence, so a new one is "unavailable" rather than "added".
    ("all", "availability_diagnostics",
     lambda d: d["availability"]["diagnostics"].append({"path": "assets/model.bin", "code": "c", "message": "m"}),
     {key("assets/model.bin", "c", "m"): "unavailable"}),
    ("all", "availability_references",
     lambda d: d["availability"]["references"].append({
         "project": "src/App/App.csproj", "kind": "project-reference", "target": "src/Gone/Gone.csproj",
         "evidence": "src/App/App.csproj", "qualification": "unqualified"}),
     {key("src/App/App.csproj", "project-reference", "src/Gone/Gone.csproj", "src/App/App.csproj"): "unavailable"}),
    ("sparse", "availability_sparse",
     lambda d: d["availability"]["sparse"].remove(
         {"kind": "skip_worktree", "path": "src/Lib/L.cs", "evidence": ".git/index", "supported": True}),
     {key("skip_worktree", "src/Lib/L.cs", ".git/index"): "removed"}),
    ("focus", "focus_primary", lambda d: bump(d["focus"]["primary"][1], "bytes"),
     {"file:src/App/Program.cs": "changed"}),
    ("focus", "focus_related", lambda d: bump(d["focus"]["related"][0]["files"][0], "bytes"),
     {"file:" + key("src/Lib/Lib.csproj", "src/Lib/L.cs"): "changed"}),
    ("focus", "focus_context", lambda d: d["focus"]["context"][0].update(state="unparsed"),
     {key("src/App/App.csproj", "global.json", "dotnet-configuration", "supported-ancestor-configuration-name",
          "global.json"): "changed"}),
    ("focus", "focus_relations", lambda d: d["focus"]["relations"][1].update(state="unresolved"),
     {key("src/App/App.csproj", "src/Lib/Lib.csproj", "project-reference", "declaration", "../Lib/Lib.csproj",
          "src/App/App.csproj"): "changed"}),
    # The query left one project out, so neither side proves an absence.
    ("affected", "focus_affected_projects",
     lambda d: d["focus"]["affected_projects"]["projects"][0].update(applicability="declared"),
     {key("src/App/App.csproj", "supported-ancestor-configuration-name", "candidate", "global.json"): "unavailable",
      key("src/App/App.csproj", "supported-ancestor-configuration-name", "declared", "global.json"): "unavailable"}),
    ("focus", "focused_metrics_primary",
     lambda d: d["focused_metrics"]["primary"]["files"][1]["counts"].update(lines=2),
     {"primary:file:src/App/Program.cs": "changed"}),
    ("focus", "focused_metrics_related",
     lambda d: d["focused_metrics"]["related"][0]["metrics"]["directories"][0].update(lines=9),
     {"project:src/Lib/Lib.csproj:directory:src/Lib": "changed"}),
]


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class ModuleEdits(Validating, ScratchCase):
    """Every targeted and assessment module: a saved report compared with a copy edited in that module alone."""

    def setUp(self):
        super().setUp()
        self.repo = os.path.join(self.tmp, "repo")
        self.write("repo/web/package.json", json.dumps({"name": "web", "version": "1.0.0", "engines": {
            "node": ">=18"}, "dependencies": {"left-pad": "^1.3.0"}}) + "\n")
        self.write("repo/web/package-lock.json", json.dumps({
            "name": "web", "version": "1.0.0", "lockfileVersion": 3, "requires": True,
            "packages": {"": {"name": "web", "version": "1.0.0", "dependencies": {"left-pad": "^1.3.0"}},
                         "node_modules/left-pad": {"version": "1.3.0"}}}) + "\n")
        self.write("repo/web/.nvmrc", "18\n")
        self.write("repo/web/index.js", "const a = 1;\n")
        self.write("repo/global.json", '{"sdk": {"version": "8.0.100", "rollForward": "latestFeature"}}\n')
        self.write("repo/src/App/App.csproj",
                   '<Project Sdk="Microsoft.NET.Sdk"><PropertyGroup><TargetFramework>net8.0</TargetFramework>'
                   "<RestorePackagesWithLockFile>true</RestorePackagesWithLockFile></PropertyGroup><ItemGroup>"
                   '<ProjectReference Include="../Lib/Lib.csproj" /><ProjectReference Include="../Gone/Gone.csproj" />'
                   '<PackageReference Include="Newtonsoft.Json" Version="13.0.3" /></ItemGroup></Project>\n')
        self.write("repo/src/App/packages.lock.json", json.dumps({"version": 1, "dependencies": {"net8.0": {
            "Newtonsoft.Json": {"type": "Direct", "requested": "[13.0.3, )", "resolved": "13.0.3"}}}}) + "\n")
        self.write("repo/src/App/Program.cs", "class P { static void Main() {} }\n")
        self.write("repo/src/Lib/Lib.csproj", '<Project Sdk="Microsoft.NET.Sdk"><PropertyGroup><TargetFramework>'
                   "net8.0</TargetFramework></PropertyGroup></Project>\n")
        self.write("repo/src/Lib/L.cs", "class L {}\n")
        self.write("repo/.gitattributes", "*.bin filter=lfs diff=lfs merge=lfs -text\n")
        self.write("repo/assets/model.bin", "version https://git-lfs.github.com/spec/v1\noid sha256:" + "a" * 64 +
                   "\nsize 12\n")
        self.write("repo/.gitmodules", '[submodule "vendor/dep"]\n\tpath = vendor/dep\n'
                   "\turl = https://example.com/dep.git\n")
        git(self.repo, "init", "-q")
        git(self.repo, "add", "-A")
        git(self.repo, "update-index", "--add", "--cacheinfo", "160000," + "b" * 40 + ",vendor/dep")
        git(self.repo, "commit", "-q", "-m", "base")
        sparse = os.path.join(self.tmp, "sparse")
        git(self.tmp, "clone", "-q", self.repo, sparse)
        git(sparse, "sparse-checkout", "set", "--cone", "web")
        self.reports = {}
        for name, args, root in [
                ("all", ["all", "--assessment", "--lockfiles", "--environments", "--availability", "--declarations"],
                 self.repo),
                ("focus", ["focus", "--project", "src/App/App.csproj", "--related-project", "src/Lib/Lib.csproj",
                           "--metrics", "--files"], self.repo),
                ("affected", ["focus", "--affected-by", "global.json"], self.repo),
                ("sparse", ["availability", "--source", "directory"], sparse),
                ("explain", ["explain", "--file", "web/index.js"], self.repo),
                ("explain-other", ["explain", "--file", "src/App/Program.cs"], self.repo)]:
            code, out, err = run("analyze", *args, "--json", root)
            self.assertEqual(code, 0, err)
            self.reports[name] = self.write(name + ".json", out)

    def compare(self, base, head):
        code, out, err = run("compare", "--json", base, head)
        self.assertEqual((code, err), (0, ""), head)
        return json.loads(out)

    def test_each_module_names_exactly_its_change(self):
        same = {name: self.compare(path, path) for name, path in self.reports.items()}
        docs = []
        covered = set()
        for i, (report, module, edit, want) in enumerate(EDITS):
            with open(self.reports[report], encoding="utf-8") as f:
                doc = json.load(f)
            edit(doc)
            edited = self.write("edited%d.json" % i, json.dumps(doc, indent=2))
            out = self.compare(self.reports[report], edited)
            docs.append(self.write("comparison%d.json" % i, json.dumps(out)))
            unchanged = {m["name"]: m for m in same[report]["modules"]}
            self.assertEqual([m["name"] for m in out["modules"]], list(unchanged), module)
            for m in out["modules"]:
                if m["name"] != module:
                    self.assertEqual(m, unchanged[m["name"]], "%s: only %s may differ" % (module, module))
                    continue
                got = {c["id"]: c["status"] for c in m["changes"]}
                self.assertEqual(got, want, module)
                self.assertEqual(m["status"], "unavailable" if set(want.values()) == {"unavailable"} else "changed")
                self.assertEqual(m["metadata"], [], module)
                covered.add(module)
        self.assertEqual(covered, {row[1] for row in EDITS})
        # Every listed targeted module, with the scope texts of the module table.
        names = [m["name"] for m in same["all"]["modules"]][15:]
        self.assertEqual(names, ["availability_lfs", "availability_gitlinks", "availability_submodules",
                                 "availability_sparse", "availability_references", "availability_diagnostics",
                                 "environments", "lockfiles", "assessment"])
        self.assertEqual([m["name"] for m in same["focus"]["modules"]][15:],
                         ["focus_primary", "focus_related", "focus_context", "focus_relations",
                          "focused_metrics_primary", "focused_metrics_related"])
        # A Git tree's checkout metadata is never inspected: the sparse module is not compared there.
        sparse = changes(same["all"], "availability_sparse")
        self.assertEqual((sparse["status"], sparse["reasons"]),
                         ("incomparable", ["checkout_metadata_not_inspected_for_git_tree"]))
        # Explanations are listed but their traces are not compared; the focused report's populations are marked.
        explained = self.compare(self.reports["explain"], self.reports["explain-other"])
        m = changes(explained, "explanation")
        self.assertEqual((m["status"], m["reasons"], m["changes"]),
                         ("incomparable", ["semantic_trace_comparison_not_supported"], []))
        for name in ("languages", "summary", "ecosystems", "frameworks", "layouts", "metrics", "metrics_files"):
            self.assertIn("repository_population_not_inspected_by_focused_report",
                          changes(same["focus"], name)["reasons"], name)
            self.assertIn("repository_population_not_inspected_by_standalone_targeted_report",
                          changes(explained, name)["reasons"], name)
        docs.append(self.write("explained.json", json.dumps(explained)))
        docs.extend(self.write("same-%s.json" % name, json.dumps(d)) for name, d in same.items())
        self.validate(docs)


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class LockfilesAndEnvironments(Validating, ScratchCase):
    def test_two_commits_agree_with_git(self):
        """The second commit raises the SDK in global.json, changes .nvmrc and adds an npm lockfile: the lockfile,
        environment and assessment changes named are those inputs and nothing else."""
        repo = os.path.join(self.tmp, "repo")
        self.write("repo/global.json", '{"sdk": {"version": "8.0.100"}}\n')
        self.write("repo/App/App.csproj", '<Project Sdk="Microsoft.NET.Sdk"><PropertyGroup><TargetFramework>'
                   "net8.0</TargetFramework></PropertyGroup></Project>\n")
        self.write("repo/web/package.json", '{"name": "web", "version": "1.0.0", "dependencies": {"a": "1.0.0"}}\n')
        self.write("repo/web/.nvmrc", "18\n")
        self.write("repo/README.md", "base\n")
        git(repo, "init", "-q")
        git(repo, "add", "-A")
        git(repo, "commit", "-q", "-m", "base")
        self.write("repo/global.json", '{"sdk": {"version": "9.0.100"}}\n')
        self.write("repo/web/.nvmrc", "20\n")
        self.write("repo/web/package-lock.json", json.dumps({
            "name": "web", "version": "1.0.0", "lockfileVersion": 3, "requires": True,
            "packages": {"": {"name": "web", "version": "1.0.0", "dependencies": {"a": "1.0.0"}},
                         "node_modules/a": {"version": "1.0.0"}}}) + "\n")
        self.write("repo/README.md", "head\n")
        git(repo, "add", "-A")
        git(repo, "commit", "-q", "-m", "head")
        self.assertEqual(git(repo, "diff", "--name-status", "HEAD~1", "HEAD").splitlines(),
                         ["M\tREADME.md", "M\tglobal.json", "M\tweb/.nvmrc", "A\tweb/package-lock.json"])
        paths = []
        for rev in ("HEAD~1", "HEAD"):
            code, out, err = run("analyze", "all", "--assessment", "--lockfiles", "--environments", "--json",
                                 "--rev", rev, repo)
            self.assertEqual(code, 0, err)
            paths.append(self.write(rev.replace("~", "-") + ".json", out))
        code, out, err = run("compare", "--json", *paths)
        self.assertEqual((code, err), (0, ""))
        doc = json.loads(out)
        got = {m["name"]: {c["id"]: (c["status"], sorted(f["field"] for f in c["fields"])) for c in m["changes"]}
               for m in doc["modules"] if m["name"] in ("lockfiles", "environments")}
        self.assertEqual(got["lockfiles"], {"context:web/package.json": ("changed", [
            "association_state", "boundaries", "checks", "lockfile_path", "lockfile_version"])})
        self.assertEqual(got["environments"], {
            "selection:" + key("App/App.csproj@App", "App/App.csproj", "App", "modeled-project-root"):
                ("changed", ["sdk_version"]),
            toolchain_id("web/.nvmrc", "node", "nvmrc", "web"): ("changed", ["values"])})
        assessment = {c["id"]: c["status"] for c in changes(doc, "assessment")["changes"]}
        self.assertEqual(assessment.get("filename_kind:lockfile"), "added")
        self.assertEqual(assessment.get("lockfiles:" + key("npm", "covered")), "changed")
        self.assertTrue(all(i.startswith(("inventory:", "filename_", "lockfile", "structure:")) for i in assessment),
                        sorted(assessment))
        self.assertEqual(changes(doc, "assessment")["compatibility"], "compatible")
        self.validate([self.write("comparison.json", out)])


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class Budgets(ScratchCase):
    def test_5000_changed_files(self):
        """5,000 changed files: 4,096 changes kept, the rest counted, the document partial; the text shows 200."""
        repo = os.path.join(self.tmp, "repo")
        for i in range(5000):
            self.write("repo/d%d/f%04d.py" % (i % 50, i), "x = %d\n" % i)
        git(repo, "init", "-q")
        git(repo, "add", "-A")
        git(repo, "commit", "-q", "-m", "base")
        for i in range(5000):
            self.write("repo/d%d/f%04d.py" % (i % 50, i), "x = %d\ny = x\n" % i)
        git(repo, "commit", "-q", "-a", "-m", "head")
        paths = []
        for rev in ("HEAD~1", "HEAD"):
            code, out, err = run("analyze", "metrics", "--files", "--json", "--rev", rev, repo)
            self.assertEqual(code, 0, err)
            paths.append(self.write(rev.replace("~", "") + ".json", out))
        code, out, err = run("compare", "--json", *paths)
        self.assertEqual((code, err), (0, ""))
        doc = json.loads(out)
        self.assertEqual(doc["status"], "partial")
        files = changes(doc, "metrics_files")
        self.assertEqual(files["counts"]["changed"], 5000)
        # Each file's change carries both count records (about 2.5 KB), so the 7 MiB of change text binds before the
        # 4,096 changes do; the small modules keep all their changes under the fair second pass.
        kept = sum(len(m["changes"]) for m in doc["modules"])
        self.assertLess(kept, 4096)
        self.assertEqual(files["counts"]["omitted_changes"] + len(files["changes"]), 5000)
        self.assertEqual(files["reasons"][-1], "comparison_output_limit")
        self.assertEqual(changes(doc, "metrics")["counts"]["omitted_changes"], 0)
        self.assertGreater(len(changes(doc, "metrics")["changes"]), 50)
        Profilers.validate(self, [self.write("comparison.json", out)])

        code, text, err = run("compare", *paths)
        self.assertEqual((code, err), (0, ""))
        lines = [line for line in text.split("\n") if line.startswith("  changed ")]
        self.assertEqual(len(lines), 200)
        self.assertTrue(text.endswith(NOTE))


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class Refusals(ScratchCase):
    def test_inputs(self):
        repo = os.path.join(self.tmp, "repo")
        self.write("repo/a.py", "x = 1\n")
        git(repo, "init", "-q")
        git(repo, "add", "-A")
        git(repo, "commit", "-q", "-m", "base")
        code, profile, _ = run("analyze", "discovery", "--json", repo)
        good = self.write("good.json", profile)
        code, saved_map, err = run("map", "--json", repo)
        self.assertEqual(code, 0, err)
        map_path = self.write("map.json", saved_map)
        limit = 33554432
        exact = self.write("exact.json", profile + " " * (limit - len(profile.encode())))
        over = self.write("over.json", profile + " " * (limit + 1 - len(profile.encode())))
        os.symlink(good, os.path.join(self.tmp, "link.json"))
        cases = [
            (["compare", good], "Error: compare requires two saved aggregate reports; use: tovrik compare base.json "
                                "head.json --json\n"),
            (["compare", "--source", "git", good, good], "Error: --source does not apply to saved-report "
             "comparison; set scan options when creating a report with tovrik analyze discovery --json /checkout\n"),
            (["compare", good, map_path], 'Error: head report is a map document (kind: "map"); use: tovrik map '
                                          "compare\n"),
            (["compare", os.path.join(self.tmp, "link.json"), good], "Error: cannot open base report; supply a "
             "readable regular aggregate JSON report, for example one saved by: tovrik analyze discovery --json "
             "/checkout\n"),
            (["compare", good, over], "Error: head report: saved report exceeds comparison limits\n"),
            (["map", "compare", good, map_path], "Error: base map appears to be a legacy profile document (no kind "
                                                 "field); use: tovrik compare\n"),
        ]
        for args, want in cases:
            code, out, err = run(*args)
            self.assertEqual((code, out, err), (1, "", want), args)
        code, out, err = run("compare", "--json", good, exact)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(json.loads(out)["head"]["report_bytes"], limit)


if __name__ == "__main__":
    unittest.main()

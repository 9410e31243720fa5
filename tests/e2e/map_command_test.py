"""`tovrik map`: the map of a Git revision, a Git tree or a plain directory as JSON when stdout is not a terminal,
the summary on a terminal, the directory digest, attachments and the optional side outputs. Fixtures are made
here with git, which is also the oracle for commits, trees and the directory digest."""

import json
import os
import shutil
import subprocess
import time
import unittest

from one_write import assert_one_write
from support import BIN, ScratchCase, git, require_tool


def run(*args, cwd=None):
    proc = subprocess.run([BIN, "map", *args], capture_output=True, timeout=300, cwd=cwd)
    return proc.returncode, proc.stdout, proc.stderr.decode("utf-8")


def coverage(doc, question):
    return [q for q in doc["coverage"] if q["question"] == question and q["scope"] == "."][0]


def paths(doc):
    return {p for n in doc["nodes"] for p in n["paths"]}


class MapRepository(ScratchCase):
    """A two-commit repository: a Go service, then an npm app added in the second commit."""

    def setUp(self):
        super().setUp()
        self.repo = os.path.join(self.tmp, "repo")
        os.makedirs(self.repo)
        self.write("repo/svc/go.mod", "module example.com/svc\n\ngo 1.22\n")
        self.write("repo/svc/main.go", 'package main\n\nimport "net/http"\n\nfunc main() { http.ListenAndServe(":8080", nil) }\n')
        self.write("repo/svc/Dockerfile", "FROM golang:1.22\nCOPY . .\nRUN go build -o /svc .\nCMD [\"/svc\"]\n")
        git(self.repo, "init", "-q")
        git(self.repo, "add", "-A")
        git(self.repo, "commit", "-qm", "one")
        self.write("repo/web/package.json", '{"name": "web", "dependencies": {"express": "^4.19.0"}}\n')
        self.write("repo/web/index.js", 'require("express")().listen(3000);\n')
        git(self.repo, "add", "-A")
        git(self.repo, "commit", "-qm", "two")

    def test_revisions_and_trees_as_git_names_them(self):
        cases = [
            ([], "HEAD", "HEAD"),
            (["--rev", "HEAD~1"], "HEAD~1", "HEAD~1"),
            (["--rev", "main"], "main", "main"),
        ]
        for flags, rev, label in cases:
            code, out, err = run("--json", *flags, self.repo)
            self.assertEqual(code, 0, err)
            doc = json.loads(out)
            self.assertEqual(doc["kind"], "map")
            self.assertEqual(doc["source"]["mode"], "git")
            self.assertEqual(doc["source"]["revision"], label)
            self.assertEqual(doc["source"]["commit"], git(self.repo, "rev-parse", rev))
            self.assertEqual(doc["source"]["tree"], git(self.repo, "rev-parse", rev + "^{tree}"))
            self.assertEqual(coverage(doc, "source_binding")["status"], "complete")
            self.assertEqual("web/package.json" in paths(doc), rev != "HEAD~1", flags)

        first_tree = git(self.repo, "rev-parse", "HEAD~1^{tree}")
        code, out, err = run("--tree", first_tree, self.repo)  # redirected: JSON without --json
        self.assertEqual(code, 0, err)
        doc = json.loads(out)
        self.assertEqual(doc["source"]["revision"], "tree:" + first_tree)
        self.assertEqual(doc["source"]["tree"], first_tree)
        self.assertNotIn("web/package.json", paths(doc))
        self.assertIn("svc/go.mod", paths(doc))

    def test_directory_digest_is_the_tree_git_would_write(self):
        code, out, err = run("--source", "directory", self.repo)
        self.assertEqual(code, 0, err)
        doc = json.loads(out)
        self.assertEqual(doc["source"]["mode"], "directory")
        self.assertEqual(doc["source"]["digest"], {
            "algorithm": "git-sha1", "scope": "gitignore_filtered", "normalization": "git_normalized",
            "value": git(self.repo, "rev-parse", "HEAD^{tree}")})
        binding = coverage(doc, "source_binding")
        self.assertEqual(binding["status"], "partial")
        self.assertEqual(binding["reasons"], ["windows_checkout_semantics"])

        # A plain copy without .git: the raw digest of every entry.
        plain = os.path.join(self.tmp, "plain")
        shutil.copytree(self.repo, plain, ignore=shutil.ignore_patterns(".git"))
        code, out, err = run("--set", "source.digest=raw", plain)
        self.assertEqual(code, 0, err)
        doc = json.loads(out)
        self.assertEqual(doc["source"]["digest"]["value"], git(self.repo, "rev-parse", "HEAD^{tree}"))
        self.assertEqual(doc["source"]["digest"]["scope"], "all_entries")
        self.assertEqual(doc["source"]["digest"]["normalization"], "raw")
        self.assertEqual(coverage(doc, "source_binding"),
                         {"question": "source_binding", "scope": ".", "status": "complete", "reasons": []})

        code, out, err = run("--set", "source.digest=off", plain)
        self.assertEqual(code, 0, err)
        doc = json.loads(out)
        self.assertNotIn("digest", doc["source"])
        self.assertEqual(coverage(doc, "source_binding"),
                         {"question": "source_binding", "scope": ".", "status": "unknown",
                          "reasons": ["source_digest_disabled"]})

    def test_worker_count_changes_no_byte(self):
        for source in ("git", "directory"):
            outs = []
            for workers in ("1", "16"):
                code, out, err = run("--json", "--source", source, "--workers", workers, self.repo)
                self.assertEqual(code, 0, err)
                outs.append(out)
            self.assertEqual(outs[0], outs[1], source)

    def test_output_is_one_write(self):
        for flags in (["--json"], ["--summary"]):
            assert_one_write(self, [BIN, "map", *flags, self.repo], os.path.join(self.tmp, "map.json"),
                             os.path.join(self.tmp, "strace.log"))

    def test_bad_attach_binding_fails_after_the_scan(self):
        # The tree-size warning on stderr shows the scan ran before the value was looked at.
        code, out, err = run("--budget-files", "1", "--attach-binding", "Caller-Asserted", self.repo)
        self.assertEqual(code, 1)
        self.assertEqual(out, b"")
        self.assertIn("(tree_size_limit)\n", err)
        self.assertTrue(err.endswith("Error: --attach-binding supports only caller-asserted\n"), err)
        # Without attachments the right value changes nothing.
        base = run("--json", self.repo)[1]
        self.assertEqual(run("--json", "--attach-binding", "caller-asserted", self.repo)[1], base)

    def test_attachments(self):
        sarif = self.write("lint.sarif", json.dumps({"version": "2.1.0", "runs": [
            {"tool": {"driver": {"name": "semgrep", "version": "1.0"}},
             "versionControlProvenance": [{"repositoryUri": "https://example.com/r",
                                           "revisionId": git(self.repo, "rev-parse", "HEAD")}],
             "results": [{"ruleId": "r1", "message": {"text": "m"}, "locations": [
                 {"physicalLocation": {"artifactLocation": {"uri": "svc/main.go"}}}]}]}]}))
        code, out, err = run("--json", "--attach", " SARIF = " + sarif, self.repo)
        self.assertEqual(code, 0, err)
        doc = json.loads(out)
        self.assertEqual([(e["tool"], e["binding"]) for e in doc["coverage_ledger"]], [("semgrep", "verified")])
        self.assertNotIn("no_analyzer_report_attached", coverage(doc, "analyzer_coverage")["reasons"])
        cases = [
            ("sarif", "Error: --attach requires KIND=PATH; supported kinds: syft-json, sarif, noir-json, "
                      "bifrost-code-query-json\n"),
            ("csv=x", 'Error: unsupported --attach kind "csv"; expected syft-json, sarif, noir-json, or '
                      "bifrost-code-query-json\n"),
        ]
        for value, want in cases:
            code, out, err = run("--attach", value, self.repo)
            self.assertEqual((code, out, err), (1, b"", want), value)
        code, out, err = run("--attach", "sarif=" + os.path.join(self.tmp, "none.sarif"), self.repo)
        self.assertEqual((code, out), (1, b""))
        self.assertTrue(err.startswith("Error: attach sarif: "), err)

    def test_long_tool_texts_never_fail_the_map(self):
        # Names and versions past the map's 8,192-byte text bound, in every place a report can carry one: the map is
        # still made, the tools fall back to their default names, and the saved map reads back.
        long = "v" * 9000
        syft = self.write("syft.json", json.dumps({
            "descriptor": {"name": long, "version": long}, "source": {"type": "directory"},
            "artifacts": [{"id": "a", "name": long, "version": long, "type": "npm",
                           "locations": [{"path": "web/package.json"}]}]}))
        noir = self.write("noir.json", json.dumps({"version": long, "endpoints": [
            {"method": "GET", "path": "/orders", "file": "web/index.js", "line": 1}]}))
        code, out, err = run("--json", "--attach", "syft=" + syft, "--attach", "noir=" + noir, self.repo)
        self.assertEqual(code, 0, err)
        doc = json.loads(out)
        tools = sorted((n["name"], n["properties"]["version"], n["properties"]["refused_values"])
                       for n in doc["nodes"] if n["kind"] == "tool_run")
        self.assertEqual(tools, [("noir", "unknown", "1"), ("syft", "unknown", "4")])
        self.assertFalse([n for n in doc["nodes"] if long in json.dumps(n)])
        saved = self.write("map.json", out.decode("utf-8"))
        proc = subprocess.run([BIN, "map", "compare", saved, saved], capture_output=True, timeout=300)
        self.assertEqual(proc.returncode, 0, proc.stderr)

    def test_caller_asserted_binding_on_a_fully_digested_directory(self):
        # A report with no identity of its own: only the caller's assertion can bind it, and only to a plain
        # directory whose raw digest is complete.
        plain = os.path.join(self.tmp, "plain")
        shutil.copytree(self.repo, plain, ignore=shutil.ignore_patterns(".git"))
        sarif = self.write("lint.sarif", json.dumps({"version": "2.1.0", "runs": [
            {"tool": {"driver": {"name": "semgrep", "version": "1.0"}},
             "results": [{"ruleId": "r1", "message": {"text": "m"}, "locations": [
                 {"physicalLocation": {"artifactLocation": {"uri": "svc/main.go"}}}]}]}]}))
        cases = [
            (["--set", "source.digest=raw", "--attach-binding", "caller-asserted"], plain,
             ("caller_asserted", "caller_asserted_report_binding")),
            (["--set", "source.digest=raw"], plain, ("unknown", "report_has_no_snapshot_identity")),
            # The default digest is partial on this platform: the assertion cannot take effect.
            (["--attach-binding", "caller-asserted"], plain, ("unknown", "report_has_no_snapshot_identity")),
            (["--set", "source.digest=off", "--attach-binding", "caller-asserted"], plain,
             ("unknown", "report_has_no_snapshot_identity")),
            # A Git map has no digest of a directory to assert against.
            (["--attach-binding", "caller-asserted"], self.repo, ("unknown", "report_has_no_snapshot_identity")),
        ]
        for flags, path, want in cases:
            code, out, err = run("--json", *flags, "--attach", "sarif=" + sarif, path)
            self.assertEqual(code, 0, err)
            doc = json.loads(out)
            self.assertEqual([(e["tool"], e["binding"], e["reason"]) for e in doc["coverage_ledger"]],
                             [("semgrep",) + want], flags)

    def test_side_outputs(self):
        # A side output that cannot be written is a warning, its path shown terminal-safe.
        for name, shown in (("missing", "missing"), ("no\x1b[31mne\r", "no\\x1b[31mne\\r")):
            with self.subTest(name=shown):
                missing = os.path.join(self.tmp, name, "out")
                code, out, err = run("--stats-json", missing, "--memprofile", missing + ".heap", self.repo)
                self.assertEqual(code, 0, err)
                json.loads(out)
                self.assertNotIn("\x1b", err)
                self.assertNotIn("\r", err)
                lines = err.splitlines()
                self.assertEqual(len(lines), 2, err)
                shown_path = os.path.join(self.tmp, shown, "out")
                self.assertTrue(lines[0].startswith("warning: write " + shown_path + ": "), err)
                self.assertTrue(lines[1].startswith("warning: --memprofile: create " + shown_path + ".heap: "), err)
        missing = os.path.join(self.tmp, "missing", "out")

        stats = os.path.join(self.tmp, "stats.json")
        code, out, err = run("--stats-json", stats, "--source", "directory", self.repo)
        self.assertEqual((code, err), (0, ""))
        doc = json.load(open(stats))
        self.assertEqual((doc["kind"], doc["command"], doc["source_mode"]), ("run-stats", "map", "directory"))
        self.assertGreater(doc["deterministic_costs"]["files_content_read"], 0)

        code, out, err = run("--cpuprofile", missing, self.repo)
        self.assertEqual((code, out), (1, b""))
        self.assertTrue(err.startswith("Error: --cpuprofile: create " + missing + ": "), err)

    def test_terminal_gets_the_summary(self):
        tmux = require_tool("tmux")
        session = "tovrik-map-%d" % os.getpid()
        capture = os.path.join(self.tmp, "pane.txt")
        command = "%s map %s; sleep 30" % (BIN, self.repo)
        subprocess.run([tmux, "new-session", "-d", "-s", session, "-x", "200", "-y", "50", command], check=True)
        try:
            text = ""
            for _ in range(600):
                text = subprocess.run([tmux, "capture-pane", "-p", "-t", session], capture_output=True,
                                      check=True).stdout.decode("utf-8")
                if "Use --json for evidence" in text:
                    break
                time.sleep(0.1)
        finally:
            subprocess.run([tmux, "kill-session", "-t", session], capture_output=True)
        with open(capture, "w") as f:
            f.write(text)
        lines = [line.rstrip() for line in text.splitlines() if line.strip()]
        self.assertEqual(lines[0], "Directory map: partial (git source)", text)
        self.assertIn("Components: 2 (go 1, npm 1)", lines)
        self.assertEqual(lines[-1], "Use --json for evidence and full coverage details.")
        # --json on a terminal, and the same summary when asked for with a redirected stdout.
        code, out, err = run("--summary", self.repo)
        self.assertEqual(code, 0, err)
        self.assertEqual([line for line in out.decode("utf-8").splitlines()], lines)


class MapRefusals(ScratchCase):
    def test_paths_and_formats(self):
        self.write("file.txt", "x\n")
        cases = [
            ([os.path.join(self.tmp, "file.txt")], "Error: map requires a directory\n"),
            (["--json", "--summary", self.tmp], "Error: --json and --summary select different map output formats\n"),
            (["--source", "directory", "--tree", "0" * 40, self.tmp], "Error: --rev and --tree require a Git source\n"),
            ([self.tmp, self.tmp], "Error: expected at most one directory path, received 2\n"),
        ]
        for args, want in cases:
            self.assertEqual(run(*args), (1, b"", want), args)
        # No path maps the working directory.
        code, out, err = run("--json", cwd=self.tmp)
        self.assertEqual(code, 0, err)
        self.assertEqual(json.loads(out)["source"]["mode"], "directory")


class MapWithheldNames(ScratchCase):
    def test_a_dependency_names_its_service_as_the_service_does(self):
        # A Compose service whose name holds a tab: withheld from the node's name and identity, and from the
        # discriminator of the edge of the service that depends on it alike.
        self.write("compose.yaml", 'services:\n  "d\\tb":\n    image: postgres:16\n  app:\n    image: shop/app:1\n'
                                   '    depends_on: ["d\\tb"]\n')
        code, out, err = run("--json", "--source", "directory", self.tmp)
        self.assertEqual(code, 0, err)
        doc = json.loads(out)
        services = {n["id"]: n for n in doc["nodes"] if n["kind"] == "deployable"}
        [edge] = [e for e in doc["edges"] if e["type"] == "depends_on"]
        target = services[edge["to"]]
        self.assertNotIn("name", target)
        self.assertEqual(target["properties"]["name_withheld"], "control_characters")
        self.assertTrue(target["discriminator"].startswith("compose:service:withheld:"), target)
        self.assertEqual(edge["discriminator"],
                         "compose-depends_on:" + target["discriminator"][len("compose:service:"):])
        self.assertNotIn("\\t", out.decode("utf-8"))  # no tab in any value of the map, escaped or not


if __name__ == "__main__":
    unittest.main()

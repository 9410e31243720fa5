"""The saved-map commands on maps of real checkouts: `map compare` and its exit statuses, `map route` and `map locate`
on real SARIF logs."""

import csv
import io
import json
import os
import subprocess
import unittest

from support import BIN, ScratchCase, git, require_tool

SOURCE_DIR = os.environ.get("TOVRIK_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
COMPARE_SCHEMA = os.path.join(SOURCE_DIR, "src", "schemas", "data", "map-compare.schema.json")
SARIF_SCHEMA = os.path.join(SOURCE_DIR, "src", "providerjoin", "testdata", "sarif-schema-2.1.0.json")


def run(*args, **kwargs):
    proc = subprocess.run([BIN, *args], capture_output=True, timeout=120, **kwargs)
    return proc.returncode, proc.stdout, proc.stderr.decode("utf-8")


def map_json(path):
    """The saved map of the checkout at `path`, as `map --json` writes it."""
    code, out, err = run("map", "--json", path)
    assert code == 0 and json.loads(out).get("kind") == "map", err
    return out


def unbound(text):
    """The same map as the map of a plain directory without a content digest."""
    doc = json.loads(text)
    doc["source"] = {"mode": "directory"}
    doc["coverage"] = [c for c in doc["coverage"] if c["question"] != "source_binding"]
    doc["coverage"].append({"question": "source_binding", "scope": ".", "status": "unknown",
                            "reasons": ["live_directory_has_no_full_content_digest"]})
    return json.dumps(doc).encode()


def validator(schema_path, draft):
    require_tool("python3-jsonschema", "/usr/bin/python3")
    return ["/usr/bin/python3", "-c", """
import json, sys
import jsonschema
cls = getattr(jsonschema, sys.argv[1])
schema = json.load(open(sys.argv[2]))
cls.check_schema(schema)
for path in sys.argv[3:]:
    errors = sorted(cls(schema).iter_errors(json.load(open(path))), key=str)
    print(len(errors), errors[0].message[:200] if errors else "")
""", draft, schema_path]


class MapSavedCase(ScratchCase):
    def save(self, name, data):
        return self.write(name, data)

    def checkout(self):
        """Two commits of one repository and the maps of both: a web component, then a library beside it."""
        repo = os.path.join(self.tmp, "repo")
        self.write("repo/web/package.json", '{"name": "web", "version": "1.0.0", "dependencies": {"express": "4"}}')
        self.write("repo/web/index.js", "require('express')().listen(8080);\n")
        git(repo, "init", "-q")
        git(repo, "add", "-A")
        git(repo, "commit", "-q", "-m", "web")
        before = map_json(repo)
        self.write("repo/lib/package.json", '{"name": "lib", "version": "2.0.0"}')
        self.write("repo/lib/index.js", "module.exports = 1;\n")
        git(repo, "add", "-A")
        git(repo, "commit", "-q", "-m", "lib")
        return before, map_json(repo)


class MapCompareExitCodes(MapSavedCase):
    def test_exit_code_matrix(self):
        before, after = self.checkout()
        self.assertEqual(json.loads(before)["source"]["mode"], "git")
        maps = {"before": before, "after": after, "before-dir": unbound(before), "after-dir": unbound(after)}
        paths = {name: self.save(name + ".json", text) for name, text in maps.items()}
        paths["missing"] = os.path.join(self.tmp, "missing.json")
        # base, head: without --exit-code, with it, with --on-uncertain allow.
        cases = [
            ("before", "before", (0, 0, 0)),
            ("before", "after", (0, 1, 1)),
            # Changed, and the library's removal cannot be confirmed by the partial component coverage of the head
            # map: uncertain, and "allow" takes the observed change.
            ("after", "before", (0, 2, 1)),
            ("before-dir", "before-dir", (0, 2, 0)),
            ("before-dir", "after-dir", (0, 2, 1)),
            ("before", "missing", (1, 3, 3)),
        ]
        modes = [[], ["--exit-code"], ["--exit-code", "--on-uncertain", "allow"]]
        for base, head, want in cases:
            for mode, code in zip(modes, want):
                got, out, err = run("map", "compare", *mode, paths[base], paths[head])
                self.assertEqual(got, code, (base, head, mode, err))
                if head == "missing":
                    self.assertEqual(out, b"")
                    self.assertEqual(err, "Error: cannot open head map; supply a readable regular JSON document "
                                          "saved by tovrik map --json\n")
                else:
                    # The report comes first; an outcome exit prints nothing more.
                    self.assertTrue(out.startswith(b"Map comparison: "), out)
                    self.assertEqual(err, "")
        counts = json.loads(run("map", "compare", "--json", paths["after"], paths["before"])[1])
        self.assertEqual((counts["status"], counts["counts"]["indeterminate_removal"] > 0), ("changed", True))

    def test_outputs_and_schema(self):
        before, after = self.checkout()
        base, head = self.save("before.json", before), self.save("after.json", after)
        code, out, err = run("map", "compare", "--json", base, head)
        self.assertEqual((code, err), (0, ""))
        doc = json.loads(out)
        self.assertEqual((doc["kind"], doc["status"], doc["source_binding"]), ("map_comparison", "changed", "different"))
        self.assertGreater(doc["counts"]["added"], 0)
        self.assertEqual(out, out.strip() + b"\n")
        reports = [self.save("changed.json", out)]
        reports.append(self.save("dir.json", run("map", "compare", "-j", self.save("b.json", unbound(before)),
                                                 self.save("h.json", unbound(after)))[1]))
        check = subprocess.run(validator(COMPARE_SCHEMA, "Draft202012Validator") + reports, capture_output=True,
                               text=True)
        self.assertEqual((check.returncode, check.stdout), (0, "0 \n0 \n"), check.stderr)

        code, md, _ = run("map", "compare", "--format", "markdown", base, head)
        self.assertEqual(code, 0)
        self.assertTrue(md.startswith(b"## Architecture diff: "), md)
        code, text, _ = run("map", "compare", base, head)
        self.assertEqual(text.split(b"\n")[:3],
                         [b"Map comparison: changed", b"Source binding: different", b"Observer compatibility: same"])

    def test_saved_profile_and_other_kinds_name_compare(self):
        before, _ = self.checkout()
        map_path = self.save("map.json", before)
        code, profile, _ = run("analyze", "all", "--json", os.path.join(self.tmp, "repo"))
        self.assertEqual(code, 0)
        profile_path = self.save("profile.json", profile)
        for args, label in [
            (["map", "compare", profile_path, map_path], "base map"),
            (["map", "compare", "--exit-code", map_path, profile_path], "head map"),
            (["map", "route", profile_path], "map document"),
            (["map", "locate", profile_path, map_path], "map document"),
        ]:
            code, out, err = run(*args)
            self.assertEqual(out, b"")
            self.assertEqual(err, "Error: %s appears to be a legacy profile document (no kind field); use: tovrik "
                                  "compare\n" % label)
            self.assertEqual(code, 3 if "--exit-code" in args else 1)
        comparison = self.save("comparison.json", run("map", "compare", "-j", map_path, map_path)[1])
        code, _, err = run("map", "compare", comparison, map_path)
        self.assertEqual(err, 'Error: base map is not a map document (kind: "map_comparison"); use: tovrik '
                              'compare\n')


class MapRoute(MapSavedCase):
    def test_empty_map(self):
        os.mkdir(os.path.join(self.tmp, "empty"))
        path = self.save("empty.json", map_json(os.path.join(self.tmp, "empty")))
        self.assertEqual(run("map", "route", "--json", path), (0, b"[]\n", ""))
        self.assertEqual(run("map", "route", path), (0, b"", ""))

    def test_text_rows_are_the_plans(self):
        _, after = self.checkout()
        path = self.save("map.json", after)
        code, out, err = run("map", "route", "--json", path)
        self.assertEqual((code, err), (0, ""))
        plans = json.loads(out)
        self.assertEqual(sorted({p["scope"] for p in plans}), ["lib", "web"])
        code, text, _ = run("map", "route", path)
        rows = list(csv.reader(io.StringIO(text.decode()), delimiter="\t", quoting=csv.QUOTE_NONE))
        self.assertEqual(rows, [[p["tool"], p["scope"], p["report_kind"], p["reason"]] for p in plans])


class MapLocate(MapSavedCase):
    def flawfinder_log(self):
        require_tool("flawfinder")
        self.write("src/src/package.json", '{"name": "native", "version": "1.0.0"}')
        self.write("src/src/a.c", "#include <string.h>\nvoid f(char *d, const char *s) { strcpy(d, s); }\n")
        self.write("src/b.c", "#include <stdio.h>\nvoid g(char *b) { gets(b); }\n")
        root = os.path.join(self.tmp, "src")
        log = subprocess.run(["flawfinder", "--sarif", "."], cwd=root, capture_output=True, check=True).stdout
        return self.save("map.json", map_json(root)), self.save("flawfinder.sarif", log)

    def test_flawfinder_log(self):
        map_path, log_path = self.flawfinder_log()
        code, out, err = run("map", "locate", "--uri-base", "SRCROOT=.", map_path, log_path)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(run("map", "locate", "--uri-base", "%SRCROOT%=.", map_path, log_path)[1], out)
        annotated = json.loads(out)
        original = json.load(open(log_path))
        seen = []
        for run_a, run_b in zip(original["runs"], annotated["runs"]):
            for result_a, result_b in zip(run_a["results"], run_b["results"]):
                for loc_a, loc_b in zip(result_a["locations"], result_b["locations"]):
                    owner = loc_b["properties"].pop("tovrik.map")
                    if not loc_b["properties"]:
                        del loc_b["properties"]
                    seen.append((loc_a["physicalLocation"]["artifactLocation"]["uri"], owner["resolution"],
                                 len(owner["components"])))
        self.assertEqual(annotated, original, "only the location properties change")
        self.assertEqual(sorted(set(seen)), [("./b.c", "not_in_snapshot", 0), ("./src/a.c", "resolved", 1)])

        located = self.save("located.sarif", out)
        check = subprocess.run(validator(SARIF_SCHEMA, "Draft4Validator") + [log_path, located], capture_output=True,
                               text=True)
        self.assertEqual((check.returncode, check.stdout), (0, "0 \n0 \n"), check.stderr)

    def test_eslint_log_with_file_uris(self):
        """eslint's own SARIF log (its SARIF formatter, from the npm oracle packages) names files by absolute
        file: URIs; --source-uri relativizes them, and a file outside the checkout stays outside."""
        require_tool("node")
        subprocess.run([os.path.join(SOURCE_DIR, "scripts", "deps.sh"), "--npm"], check=True, stdout=subprocess.DEVNULL)
        npm = os.path.join(SOURCE_DIR, "build", "npm", "node_modules")
        self.write("checkout/package.json", '{"name": "app", "version": "1.0.0"}')
        self.write("checkout/src/a.js", "var x = 1;\nfunction f() { return y; }\n")
        self.write("elsewhere/c.js", "let other = 3\n")
        self.write("eslintrc.json", '{"root": true, "rules": {"no-unused-vars": "error", "no-undef": "error"}, '
                                    '"parserOptions": {"ecmaVersion": 2020}}')
        lint = subprocess.run([os.path.join(npm, ".bin", "eslint"), "--no-eslintrc", "-c", "eslintrc.json", "-f",
                               os.path.join(npm, "@microsoft", "eslint-formatter-sarif", "sarif.js"), "checkout",
                               "elsewhere"], cwd=self.tmp, capture_output=True, env=dict(os.environ,
                                                                                        ESLINT_USE_FLAT_CONFIG="false"))
        self.assertEqual(lint.returncode, 1, lint.stderr)  # eslint exits 1 when it reports errors
        self.assertIn(b'"file:///', lint.stdout)
        checkout = os.path.join(self.tmp, "checkout")
        map_path, log_path = self.save("map.json", map_json(checkout)), self.save("eslint.sarif", lint.stdout)
        code, out, err = run("map", "locate", "--source-uri", checkout, map_path, log_path)
        self.assertEqual((code, err), (0, ""))
        seen = set()
        for result in json.loads(out)["runs"][0]["results"]:
            for loc in result["locations"]:
                uri = loc["physicalLocation"]["artifactLocation"]["uri"]
                seen.add((os.path.relpath(uri[len("file://"):], self.tmp), loc["properties"]["tovrik.map"]["resolution"]))
        self.assertEqual(sorted(seen), [("checkout/src/a.js", "resolved"), ("elsewhere/c.js", "outside_root")])
        located = self.save("located.sarif", out)
        check = subprocess.run(validator(SARIF_SCHEMA, "Draft4Validator") + [log_path, located], capture_output=True,
                               text=True)
        self.assertEqual((check.returncode, check.stdout), (0, "0 \n0 \n"), check.stderr)

    def test_flawfinder_summary(self):
        map_path, log_path = self.flawfinder_log()
        code, out, err = run("map", "locate", "--summary", "--uri-base", "SRCROOT=.", map_path, log_path)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(run("map", "locate", "--summary", "--json", "--uri-base", "SRCROOT=.", map_path,
                             log_path)[1], out)
        summary = json.loads(out)
        self.assertEqual(out, (json.dumps(summary, indent=2) + "\n").encode())
        self.assertEqual([(r["index"], r["tool"]) for r in summary["runs"]], [(0, "Flawfinder")])
        locations = sum(len(r["locations"]) for r in json.load(open(log_path))["runs"][0]["results"])
        self.assertEqual(sum(summary["resolutions"].values()), locations)
        self.assertTrue(all(n["kind"] in ("component", "content") for n in summary["node_counts"]), summary)

    def test_input_bounds(self):
        map_path, log_path = self.flawfinder_log()
        big = self.write("big.sarif", b"")
        with open(big, "wb") as f:
            f.truncate(67108865)
        self.assertEqual(run("map", "locate", map_path, big), (1, b"", "Error: SARIF report exceeds 67108864-byte limit\n"))
        self.assertEqual(run("map", "locate", "--source-digest", "git-sha1:all", map_path, log_path),
                         (1, b"", "Error: --source-digest requires ALGORITHM:SCOPE:VALUE\n"))


if __name__ == "__main__":
    unittest.main()

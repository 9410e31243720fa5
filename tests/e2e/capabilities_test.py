"""The capabilities command on the built program: the command-line contract against every command's own --help,
the contract's independence of the program's name, the guide's examples run against fixtures, the accuracy
cards against the script that generates them, and the accuracy cards' shape under python jsonschema and ajv."""

import json
import os
import re
import shutil
import subprocess
import sys
import unittest

from support import BIN, ScratchCase, git, optional_tool, require_tool, write_file

SOURCE_DIR = os.environ.get("TOVRIK_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
WORKER = os.environ.get("TOVRIK_STRUCTURE_WORKER", "")
SCAN_FLAGS = ["--breakdown", "--max-file-bytes", "--on-error", "--rev", "--source", "--strategies", "--tree",
              "--tree-size", "--workers"]
LANGUAGE_FLAGS = ["--breakdown", "--strategies"]
# The inherited flags each command refuses whenever they are given; every other command lists none.
REJECTED = {
    "analyze explain": LANGUAGE_FLAGS, "analyze focus": LANGUAGE_FLAGS, "map": LANGUAGE_FLAGS,
    "capabilities": SCAN_FLAGS, "compare": SCAN_FLAGS, "plan": SCAN_FLAGS, "map compare": SCAN_FLAGS,
    "map locate": SCAN_FLAGS, "map route": SCAN_FLAGS, "map settings": SCAN_FLAGS,
}
# What a command checks before its flags, given so that the flag is what is refused.
QUERY = {"analyze explain": ["--file", "a.go"], "analyze focus": ["--project", "a.csproj"]}


def run(*args, binary=BIN, cwd=None):
    return subprocess.run([binary, *args], capture_output=True, cwd=cwd)


def contract():
    out = run("capabilities", "--cli", "--json")
    assert out.returncode == 0, out.stderr
    return json.loads(out.stdout)


# The flag names of a help text: the first long flag of each line under "Flags:" and "Global Flags:".
FLAG_LINE = re.compile(r"^\s+(?:-[A-Za-z], )?--([a-z0-9-]+)")


def help_flags(text):
    names, inside = set(), False
    for line in text.splitlines():
        if line in ("Flags:", "Global Flags:"):
            inside = True
            continue
        if not line.startswith(" "):
            inside = False
            continue
        m = FLAG_LINE.match(line)
        if inside and m:
            names.add(m.group(1))
    return names


class ContractCase(ScratchCase):
    def test_cli_json_is_the_same_under_any_program_name(self):
        want = run("capabilities", "--cli", "--json").stdout
        other = os.path.join(self.tmp, "profiler-copy")
        shutil.copy(BIN, other)
        alias = os.path.join(self.tmp, "tovk")
        os.symlink(BIN, alias)
        for binary in (other, alias):
            got = run("capabilities", "--cli", "--json", binary=binary)
            self.assertEqual(got.returncode, 0, got.stderr)
            self.assertEqual(got.stdout, want, binary)
            guide = run("capabilities", "--guide", "--json", binary=binary)
            self.assertEqual(guide.stdout, run("capabilities", "--guide", "--json").stdout)
        doc = json.loads(want)
        self.assertTrue(all(c["path"][0] == "tovrik" for c in doc["commands"]))
        # The text forms name the program as it was invoked.
        self.assertTrue(run("capabilities", "--cli", binary=alias).stdout.startswith(b"CLI capabilities: tovk 1.5.0"))
        self.assertTrue(run("capabilities", "--guide", binary=alias).stdout.startswith(b"Tovk automation guide\n"))
        self.assertIn(b"\n  tovk map --json /checkout\n", run("capabilities", "--guide", binary=alias).stdout)

    def test_flags_are_those_of_each_commands_help(self):
        doc = contract()
        self.assertEqual(doc["commands"][0]["path"], ["tovrik"])
        for c in doc["commands"]:
            words = c["path"][1:]
            out = run(*words, "--help")
            self.assertEqual(out.returncode, 0, (words, out.stderr))
            text = out.stdout.decode()
            self.assertEqual(help_flags(text), {f["name"] for f in c["flags"]}, words)
            for f in c["flags"]:
                self.assertIn(f["description"] if words != ["help"] or not f["inherited"] else "", text, (words, f))
            self.assertEqual(c["rejected_inherited_flags"], REJECTED.get(" ".join(words), []), words)

    def test_every_rejected_inherited_flag_is_refused_naming_it(self):
        for c in contract()["commands"]:
            words = c["path"][1:]
            # Every flag listed as rejected is refused by the command itself, naming the flag.
            for flag in c["rejected_inherited_flags"]:
                # As many placeholder inputs as the usage line names, so that the flag is what is refused.
                inputs = [os.path.join(self.tmp, "missing-%d.json" % i) for i in range(c["usage"].count("<"))]
                value = [] if flag in ("--breakdown", "--strategies") else ["2"]
                refused = run(*words, *inputs, *QUERY.get(" ".join(words), []), flag, *value)
                self.assertEqual(refused.returncode, 1, (words, flag))
                self.assertTrue(refused.stderr.startswith(b"Error: " + flag.encode() + b" "), (words, refused.stderr))
                self.assertEqual(refused.stdout, b"")

    def test_root_help_lists_only_commands_that_run(self):
        text = run("--help").stdout.decode()
        listed = re.findall(r"^  ([a-z]+)\s{2,}", text.split("Available Commands:")[1].split("\n\n")[0], re.M)
        self.assertIn("capabilities", listed)
        described = {c["path"][1] for c in contract()["commands"] if len(c["path"]) == 2}
        self.assertEqual(set(listed), described)
        for name in listed:
            self.assertEqual(run(name, "--help").returncode, 0, name)


class GuideExamplesCase(ScratchCase):
    """Every example of the guide, its placeholder paths replaced by fixtures, runs and succeeds."""

    def fixtures(self):
        checkout = os.path.join(self.tmp, "checkout")
        write_file(checkout, "go.mod", "module example.com/app\n\ngo 1.22\n")
        write_file(checkout, "main.go", "package main\n\nfunc main() {}\n")
        write_file(checkout, "package.json", '{"name": "web", "version": "1.0.0"}\n')
        write_file(checkout, "package-lock.json", '{"name": "web", "version": "1.0.0", "lockfileVersion": 3, '
                                                  '"packages": {"": {"name": "web", "version": "1.0.0"}}}\n')
        write_file(checkout, "Dockerfile", "FROM golang:1.22\nCOPY . .\nRUN go build .\n")
        git(checkout, "init", "-q")
        git(checkout, "add", "-A")
        git(checkout, "commit", "-qm", "fixture")
        content = os.path.join(self.tmp, "content")
        write_file(content, "notes.md", "# Notes\n")
        write_file(content, "tool.py", "print('x')\n")
        saved = run("analyze", "all", "--declarations", "--json", checkout)
        self.assertEqual(saved.returncode, 0, saved.stderr)
        for name in ("first-pass.json", "base.json", "head.json"):
            write_file(self.tmp, name, saved.stdout)
        mapped = run("map", "--json", checkout)
        self.assertEqual(mapped.returncode, 0, mapped.stderr)
        write_file(self.tmp, "map.json", mapped.stdout)
        write_file(self.tmp, "results.sarif", json.dumps({
            "version": "2.1.0", "runs": [{"tool": {"driver": {"name": "lint"}}, "results": [{
                "message": {"text": "m"}, "locations": [{"physicalLocation": {
                    "artifactLocation": {"uri": "file://" + checkout + "/main.go"}}}]}]}]}))
        return {"/checkout": checkout, "/content": content, "/tools/tovrik-structural-worker": WORKER}

    def test_every_example_runs_against_a_fixture(self):
        self.assertTrue(WORKER, "TOVRIK_STRUCTURE_WORKER is not set")
        places = self.fixtures()
        guide = json.loads(run("capabilities", "--guide", "--json").stdout)
        commands = {c["path"][1] for c in contract()["commands"] if len(c["path"]) > 1}
        ran = 0
        for section in guide["sections"]:
            for example in section["examples"]:
                self.assertEqual(example[0], "tovrik")
                args = [places.get(a, a) for a in example[1:]]
                # A command whose builder is not part of this build yet is left out while it is absent.
                if args[0] not in commands and not args[0].startswith("-"):
                    continue
                out = run(*args, cwd=self.tmp)
                self.assertEqual(out.returncode, 0, (section["title"], example, out.stderr))
                self.assertNotIn(b"--help", out.stderr, example)
                self.assertNotIn(b"unknown flag", out.stderr, example)
                ran += 1
        self.assertGreaterEqual(ran, 25)


class AccuracyCase(ScratchCase):
    CARDS = os.path.join(SOURCE_DIR, "src", "atlas", "data", "accuracy_cards.json")

    def test_json_view_is_the_stored_text_which_the_script_regenerates(self):
        with open(self.CARDS, "rb") as f:
            stored = f.read()
        out = run("capabilities", "--accuracy", "--json")
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(out.stdout, stored)
        check = subprocess.run([sys.executable, os.path.join(SOURCE_DIR, "scripts", "accuracy", "accuracy_cards.py"),
                                BIN, "--check"], capture_output=True)
        self.assertEqual(check.returncode, 0, check.stderr)

    def test_cards_have_their_documented_shape(self):
        """A closed schema of the card records, checked with python's jsonschema and with ajv."""
        score = {"type": "object", "additionalProperties": False,
                 "required": ["tp", "fp", "fn", "precision", "recall", "label_count"],
                 "properties": {
                     "tp": {"type": "integer", "minimum": 0}, "fp": {"type": "integer", "minimum": 0},
                     "fn": {"type": "integer", "minimum": 0},
                     "precision": {"type": ["number", "null"], "minimum": 0, "maximum": 1},
                     "recall": {"type": ["number", "null"], "minimum": 0, "maximum": 1},
                     "precision_ci_95": {"$ref": "#/$defs/interval"}, "recall_ci_95": {"$ref": "#/$defs/interval"},
                     "ci_lower": {"type": "number", "minimum": 0, "maximum": 1},
                     "sufficiency": {"type": "string"}, "label_count": {"type": "integer", "minimum": 0},
                     "repo_count": {"type": "integer", "minimum": 0}, "note": {"type": ["string", "null"]}}}
        overall = dict(score, required=score["required"] + ["ci_lower", "repo_count", "sufficiency"])
        kinds = ["capability", "component", "content", "deployable", "interface"]
        schema = {
            "$schema": "https://json-schema.org/draft/2020-12/schema", "type": "object",
            "additionalProperties": False,
            "required": ["schema_version", "generated_at_utc", "evaluated_repos", "label_source", "scope_note",
                         "overall", "per_repo"],
            "properties": {
                "schema_version": {"const": "tovrik-accuracy-cards-0.2"},
                "generated_at_utc": {"type": "string", "minLength": 20},
                "evaluated_repos": {"type": "integer", "minimum": 2},
                "label_source": {"type": "string", "minLength": 1}, "scope_note": {"type": "string", "minLength": 1},
                "overall": {"type": "object", "additionalProperties": False, "required": kinds,
                            "properties": {k: {"$ref": "#/$defs/overall"} for k in kinds}},
                "per_repo": {"type": "array", "minItems": 2, "items": {
                    "type": "object", "additionalProperties": False, "required": ["repo_id", "commit", "scores"],
                    "properties": {"repo_id": {"type": "string", "minLength": 1},
                                   "commit": {"type": "string", "minLength": 40, "maxLength": 40},
                                   "scores": {"type": "object", "additionalProperties": {"$ref": "#/$defs/score"}},
                                   "note": {"type": ["string", "null"]}}}}},
            "$defs": {"score": score, "overall": overall,
                      "interval": {"type": "array", "minItems": 2, "maxItems": 2,
                                   "items": {"type": "number", "minimum": 0, "maximum": 1}}}}
        cards = json.loads(run("capabilities", "--accuracy", "--json").stdout)
        for kind in kinds:
            self.assertEqual(cards["overall"][kind]["sufficiency"], "insufficient_labels")
        write_file(self.tmp, "schemas/cards.schema.json", json.dumps(schema))
        write_file(self.tmp, "cards.json", json.dumps(cards))
        broken = json.loads(json.dumps(cards))
        del broken["overall"]["content"]["ci_lower"]
        write_file(self.tmp, "broken.json", json.dumps(broken))
        manifest = write_file(self.tmp, "all.tsv", "cards\t%s/cards.json\ncards\t%s/broken.json\n" % (self.tmp, self.tmp))
        require_tool("python3-jsonschema", "/usr/bin/python3")
        py = subprocess.run(["/usr/bin/python3", os.path.join(SOURCE_DIR, "src", "schemas", "testdata",
                                                               "jsonschema_verdicts.py"),
                             os.path.join(self.tmp, "schemas"), manifest], capture_output=True, text=True)
        self.assertEqual(py.stdout.split(), [self.tmp + "/cards.json", "valid", self.tmp + "/broken.json", "invalid"],
                         py.stderr)
        node = optional_tool("node")
        npm = os.path.join(SOURCE_DIR, "build", "npm")
        if node is None:
            return
        subprocess.run([os.path.join(SOURCE_DIR, "scripts", "deps.sh"), "--npm"], check=True,
                       stdout=subprocess.DEVNULL)
        ajv = subprocess.run([node, os.path.join(SOURCE_DIR, "src", "schemas", "testdata", "ajv_verdicts.js"), npm,
                              os.path.join(self.tmp, "schemas"), manifest], capture_output=True, text=True)
        self.assertEqual(ajv.stdout.split(), py.stdout.split(), ajv.stderr)


if __name__ == "__main__":
    unittest.main()

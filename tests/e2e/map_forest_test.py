"""`map --forest` end to end on forests made with git at test time: work trees, a nested work tree, a submodule, a
bare repository, an empty HEAD, a repository inside node_modules, untracked files and links, and Git directories
whose alternates or common directory lead outside the forest (never read). The document is checked against its
schema with python's jsonschema and with ajv."""

import json
import os
import subprocess
import unittest

from one_write import assert_one_write
from support import BIN, ScratchCase, git, require_tool, write_file

SOURCE_DIR = os.environ.get("TOVRIK_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
SCHEMAS = os.path.join(SOURCE_DIR, "src", "schemas", "data")
# A file name that exists only outside the forest: no output may ever name it.
OUTSIDE_MARK = "only-outside-the-forest.txt"


def run(*args):
    p = subprocess.run([BIN, "map", "--forest", *args], capture_output=True)
    return p.returncode, p.stdout, p.stderr.decode("utf-8", "replace")


def forest_json(path, *args):
    code, out, err = run(*args, path)
    if code != 0:
        raise AssertionError("map --forest failed (%d): %s" % (code, err))
    return out


def commit_repo(path, files):
    """A repository at path whose one commit holds the files (name: text); returns the path."""
    for name, data in files.items():
        write_file(path, name, data)
    git(path, "init", "-q")
    git(path, "add", "-A")
    git(path, "commit", "-q", "-m", os.path.basename(path))
    return path


def question(doc, name):
    return next(q for q in doc["coverage"] if q["question"] == name)


def validate(case, text):
    """The forest document, and every map inside it, against the schemas: python's jsonschema, then ajv."""
    require_tool("python3-jsonschema", "/usr/bin/python3")
    work = os.path.join(case.tmp, "validation")
    os.makedirs(work, exist_ok=True)
    doc_path = os.path.join(work, "forest-doc.json")
    with open(doc_path, "wb") as f:
        f.write(text)
    doc = json.loads(text)
    maps = [doc["residual"]] + [r["map"] for r in doc["roots"] if "map" in r]
    map_paths = []
    for i, m in enumerate(maps):
        p = os.path.join(work, "forest-map-%d.json" % i)
        with open(p, "w") as f:
            json.dump(m, f)
        map_paths.append(p)
    script = """
import json, sys
import jsonschema
for schema_path, doc_path in zip(sys.argv[1::2], sys.argv[2::2]):
    schema = json.load(open(schema_path))
    jsonschema.Draft202012Validator.check_schema(schema)
    errors = sorted(jsonschema.Draft202012Validator(schema).iter_errors(json.load(open(doc_path))), key=str)
    print(doc_path, len(errors), errors[0].message[:300] if errors else "")
"""
    pairs = [os.path.join(SCHEMAS, "forest.schema.json"), doc_path]
    for p in map_paths:
        pairs += [os.path.join(SCHEMAS, "map.schema.json"), p]
    out = subprocess.run(["/usr/bin/python3", "-c", script, *pairs], capture_output=True, check=True)
    for line in out.stdout.decode().splitlines():
        path, count, message = line.split(" ", 2)
        case.assertEqual(count, "0", "%s: %s" % (path, message))

    node = require_tool("node")
    subprocess.run([os.path.join(SOURCE_DIR, "scripts", "deps.sh"), "--npm"], check=True, capture_output=True)
    manifest = os.path.join(work, "ajv.tsv")
    with open(manifest, "w") as f:
        f.write("forest\t%s\n" % doc_path)
        for p in map_paths:
            f.write("map\t%s\n" % p)
    verdicts = subprocess.run([node, os.path.join(SOURCE_DIR, "src", "schemas", "testdata", "ajv_verdicts.js"),
                               os.path.join(SOURCE_DIR, "build", "npm"), SCHEMAS, manifest],
                              capture_output=True, check=True).stdout.decode()
    for line in verdicts.splitlines():
        case.assertTrue(line.endswith("\tvalid"), line)
    return doc


class ForestOfRepositories(ScratchCase):
    """One forest with every kind of root and the ways a root can fail."""

    def repo(self, rel, files, remotes=()):
        path = commit_repo(os.path.join(self.forest, rel), files)
        for name, url in remotes:
            git(path, "remote", "add", name, url)
        return path

    def setUp(self):
        super().setUp()
        self.forest = os.path.join(self.tmp, "forest")
        outside = os.path.join(self.tmp, "outside")
        os.makedirs(outside)
        write_file(outside, "lib/" + OUTSIDE_MARK, "secret\n")
        write_file(outside, "lib/lib.py", "print('outside')\n")
        git(os.path.join(outside, "lib"), "init", "-q")
        git(os.path.join(outside, "lib"), "add", "-A")
        git(os.path.join(outside, "lib"), "commit", "-q", "-m", "outside")
        outside_git = os.path.join(outside, "lib", ".git")
        outside_commit = git(os.path.join(outside, "lib"), "rev-parse", "HEAD")

        write_file(self.forest, "README.md", "# the forest\n")
        write_file(self.forest, "tools/run.py", "print('residual')\n")
        app = self.repo("app", {"go.mod": "module example.com/app\n\ngo 1.21\n",
                                "main.go": "package main\n\nfunc main() {}\n"},
                        remotes=[("mirror", "https://mirror.example/app.git"),
                                 ("origin", "https://user:s3cret@github.com/o/app.git")])
        write_file(app, "notes.txt", "not committed\n")
        os.symlink("main.go", os.path.join(app, "link.go"))
        self.repo("app/nested", {"lib.rs": "pub fn f() {}\n"})
        # A repository inside a dependency folder is part of that folder, not a root.
        write_file(app, "node_modules/dep/package.json", '{"name": "dep", "version": "1.0.0"}\n')
        self.repo("app/node_modules/dep", {"index.js": "module.exports = 1;\n"})
        git(self.forest, "clone", "-q", "--bare", app, "store.git")

        super_repo = self.repo("super", {"README.md": "super\n"})
        git(super_repo, "-c", "protocol.file.allow=always", "submodule", "add", "-q",
            os.path.join(outside, "lib"), "sub")
        git(super_repo, "commit", "-q", "-m", "sub")

        empty = self.repo("empty", {"a.txt": "a\n"})
        open(os.path.join(empty, ".git", "HEAD"), "w").close()

        # Objects only through alternates that name a directory outside the forest.
        git(self.forest, "clone", "-q", "--shared", os.path.join(outside, "lib"), "shared")
        # A Git directory whose common directory is outside the forest, with HEAD naming a commit found only there.
        linked = os.path.join(self.forest, "linked", ".git")
        os.makedirs(linked)
        with open(os.path.join(linked, "HEAD"), "w") as f:
            f.write(outside_commit + "\n")
        with open(os.path.join(linked, "commondir"), "w") as f:
            f.write(outside_git + "\n")

    def test_forest_document(self):
        text = forest_json(self.forest)
        self.assertTrue(text.endswith(b"}\n") and text.count(b"\n") == 1)
        self.assertNotIn(OUTSIDE_MARK.encode(), text)
        self.assertNotIn(b"s3cret", text)
        doc = validate(self, text)
        self.assertEqual((doc["kind"], doc["status"], doc["source"]["mode"], doc["source"]["path"]),
                         ("forest", "partial", "directory", "."))
        roots = {r["path"]: r for r in doc["roots"]}
        self.assertEqual([r["path"] for r in doc["roots"]],
                         ["app", "app/nested", "empty", "linked", "shared", "store.git", "super", "super/sub"])
        self.assertEqual(roots["app"]["kind"], "git_worktree")
        self.assertEqual(roots["app"]["head"], "refs/heads/main")
        self.assertEqual(roots["app"]["commit"], git(os.path.join(self.forest, "app"), "rev-parse", "HEAD"))
        self.assertEqual(roots["app"]["tree"], git(os.path.join(self.forest, "app"), "rev-parse", "HEAD^{tree}"))
        self.assertEqual(roots["app"]["committer_time"], 1577836800)
        self.assertEqual((roots["app"]["map_status"], roots["app"]["working_tree_only_files"],
                          roots["app"]["symlink_files"]), ("ok", 1, 1))
        self.assertEqual(roots["app"]["map"]["source"]["tree"], roots["app"]["tree"])
        map_paths = sorted(p for n in roots["app"]["map"]["nodes"] for p in n["paths"])
        self.assertIn("main.go", map_paths)
        self.assertNotIn("nested/lib.rs", map_paths)
        self.assertEqual([(r["name"], r.get("kind"), r["url"]) for r in roots["app"]["remotes"]],
                         [("mirror", None, "https://mirror.example/app.git"),
                          ("origin", None, "https://github.com/o/app.git")])
        self.assertEqual(roots["app/nested"]["map_status"], "ok")
        self.assertNotIn("working_tree_only_files", roots["app/nested"])

        # A remote outside the forest is withheld; one inside it becomes a forest-relative path.
        self.assertEqual(roots["super/sub"]["remotes"],
                         [{"name": "origin", "kind": "local_path", "url": None, "redacted": True}])
        self.assertEqual(roots["store.git"]["kind"], "git_bare")
        self.assertEqual(roots["store.git"]["map_status"], "ok")
        self.assertEqual(roots["store.git"]["remotes"], [{"name": "origin", "kind": "local_path", "url": "app"}])
        for key in ("working_tree_only_files", "symlink_files", "special_files"):
            self.assertNotIn(key, roots["store.git"])

        self.assertEqual((roots["empty"]["identity_status"], roots["empty"]["identity_reason"], roots["empty"]["head"]),
                         ("unknown", "head_empty", ""))
        self.assertNotIn("map_status", roots["empty"])
        self.assertNotIn("map", roots["empty"])
        # What lies outside the forest is never read: neither the alternates nor the common directory lead there.
        # The reason follows the words of the scan's error: the revision of "shared" names HEAD.
        for name, reason in (("shared", "head_unresolvable"), ("linked", "scan_error")):
            self.assertEqual((roots[name]["identity_status"], roots[name]["map_status"], roots[name]["map_reason"]),
                             ("resolved", "failed", reason), name)
            self.assertNotIn("map", roots[name])
            self.assertNotIn("tree", roots[name])

        self.assertEqual(question(doc, "roots"),
                         {"question": "roots", "scope": ".", "status": "partial",
                          "reasons": ["working_tree_only_files", "identity_unknown", "map_build_failed"]})
        self.assertEqual([q["question"] for q in doc["coverage"]],
                         ["source_binding", "roots", "residual", "environment_trees"])
        self.assertEqual(question(doc, "environment_trees")["status"], "complete")
        self.assertEqual([(t["path"], t["kind"], t["ecosystem"]) for t in doc["environment_trees"]],
                         [("app/node_modules", "dependency_tree", "npm")])
        self.assertEqual(doc["residual_totals"]["files"], 2)
        residual_paths = sorted(p for n in doc["residual"]["nodes"] for p in n["paths"])
        # The residual map holds the environment tree that discovery counted, and nothing of any root.
        self.assertIn("app/node_modules", residual_paths)
        self.assertFalse([p for p in residual_paths if p.startswith(("app/", "super/", "shared/"))
                          and p != "app/node_modules"], residual_paths)
        self.assertEqual(forest_json(self.forest, "--workers", "1"), forest_json(self.forest, "--workers", "7"))

    def test_summary(self):
        code, out, err = run("--summary", self.forest)
        self.assertEqual((code, err), (0, ""))
        lines = out.decode("utf-8").splitlines()
        self.assertEqual(lines[0], "Forest: partial (8 roots, 1 environment trees)")
        self.assertEqual(lines[2], "Roots:")
        app = next(line for line in lines if line.startswith("  app "))
        self.assertTrue(app.rstrip().endswith("Go · github.com"), app)
        self.assertIn(" main      ", app)
        self.assertIn(" 2020-01-01 ", app)
        sub = next(line for line in lines if line.startswith("  super/sub "))
        self.assertTrue(sub.endswith(" local"), sub)
        self.assertTrue([line for line in lines if line.startswith("  dependency_tree      npm                   1 tree(s), ")],
                        lines)
        self.assertIn("Residual (unrooted): 2 files, 31 B", lines)
        self.assertEqual(lines[-2:], ["Unknowns:", "  empty (head_empty)"])


class ForestEdges(ScratchCase):
    def test_plain_directory_and_repository_top(self):
        forest = os.path.join(self.tmp, "forest")
        write_file(forest, "docs/a.md", "# a\n")
        doc = validate(self, forest_json(forest))
        self.assertEqual(doc["roots"], [])
        self.assertNotIn("environment_trees", doc)
        self.assertEqual(question(doc, "roots"), {"question": "roots", "scope": ".", "status": "complete", "reasons": []})
        self.assertEqual(question(doc, "environment_trees")["status"], "complete")
        self.assertEqual(doc["residual_totals"], {"files": 1, "bytes": 4})

        # At the top of a repository: it is no root; its files, committed or not, are the residual's, and the
        # repositories its own .gitmodules lists are submodules.
        lib = os.path.join(self.tmp, "lib")
        write_file(lib, "lib.py", "x = 1\n")
        git(lib, "init", "-q")
        git(lib, "add", "-A")
        git(lib, "commit", "-q", "-m", "lib")
        write_file(forest, "top.txt", "t\n")
        git(forest, "init", "-q")
        git(forest, "-c", "protocol.file.allow=always", "submodule", "add", "-q", lib, "mods/lib")
        git(forest, "add", "-A")
        git(forest, "commit", "-q", "-m", "top")
        write_file(forest, "untracked.txt", "u\n")
        inner = os.path.join(forest, "inner")
        write_file(inner, "x.txt", "x\n")
        git(inner, "init", "-q")
        git(inner, "add", "-A")
        git(inner, "commit", "-q", "-m", "inner")
        doc = validate(self, forest_json(forest))
        self.assertEqual([(r["path"], r["kind"]) for r in doc["roots"]],
                         [("inner", "git_worktree"), ("mods/lib", "git_submodule")])
        self.assertEqual(doc["roots"][1]["remotes"], [{"name": "origin", "kind": "local_path", "url": None,
                                                       "redacted": True}])
        # docs/a.md, top.txt, untracked.txt and .gitmodules; nothing of inner or mods/lib.
        self.assertEqual(doc["residual_totals"]["files"], 4)

    def test_per_map_flags_take_no_effect_and_paths(self):
        # The flags of a single map are neither checked nor used in forest mode: a missing report, a bad binding
        # word, and side outputs that are never written.
        self.write("a.txt", "a\n")
        forest = os.path.join(self.tmp, "forest")
        write_file(forest, "a.txt", "a\n")
        base = forest_json(forest)
        stats = os.path.join(self.tmp, "stats.json")
        heap = os.path.join(self.tmp, "heap.pb.gz")
        for args in (["--attach", "syft-json=" + os.path.join(self.tmp, "missing.json")], ["--attach", "csv"],
                     ["--attach-binding", "Caller-Asserted"], ["--attach-binding", "caller-asserted"],
                     ["--stats-json", stats], ["--memprofile", heap]):
            self.assertEqual(run(*args, forest), (0, base, ""), args)
        self.assertFalse(os.path.exists(stats))
        self.assertFalse(os.path.exists(heap))
        # --rev turns the source into git before forest mode is chosen: that is the error, whatever else is given.
        cases = [
            (["--source", "git"], "--forest requires --source auto or --source directory"),
            (["--rev", "HEAD", "--attach", "x"], "--forest requires --source auto or --source directory"),
            (["--rev", "HEAD", "--stats-json", stats], "--forest requires --source auto or --source directory"),
        ]
        for args, message in cases:
            code, out, err = run(*args, forest)
            self.assertEqual((code, out, err), (1, b"", "Error: " + message + "\n"), args)
        self.assertFalse(os.path.exists(stats))
        code, out, err = run(os.path.join(self.tmp, "missing"))
        self.assertEqual((code, out, err), (1, b"", "Error: --forest requires a directory\n"))
        code, out, err = run(os.path.join(self.tmp, "a.txt"))
        self.assertEqual((code, out, err), (1, b"", "Error: map requires a directory\n"))

    def test_document_is_one_write(self):
        forest = os.path.join(self.tmp, "forest")
        commit_repo(os.path.join(forest, "app"), {"main.go": "package main\n\nfunc main() {}\n"})
        write_file(forest, "README.md", "# r\n")
        out_path = os.path.join(self.tmp, "forest.json")
        for flags in (["--json"], ["--summary"]):
            assert_one_write(self, [BIN, "map", "--forest", *flags, forest], out_path,
                             os.path.join(self.tmp, "strace.log"))
        self.assertEqual(json.loads(forest_json(forest))["roots"][0]["map_status"], "ok")


class ForestDepth(ScratchCase):
    """Repositories far below the forest's top: the walk has no depth limit of its own, and where the system's
    path length stops it the roots answer says so."""

    def test_deep_work_tree_is_a_root(self):
        forest = os.path.join(self.tmp, "forest")
        rel = "/".join(["d"] * 301)
        deep = commit_repo(os.path.join(forest, rel), {"main.go": "package main\n\nfunc main() {}\n"})
        doc = json.loads(forest_json(forest))
        self.assertEqual([(r["path"], r["identity_status"], r["map_status"], r["tree"]) for r in doc["roots"]],
                         [(rel, "resolved", "ok", git(deep, "rev-parse", "HEAD^{tree}"))])
        self.assertEqual(question(doc, "roots"), {"question": "roots", "scope": ".", "status": "complete",
                                                  "reasons": []})

    def test_paths_too_long_to_open_make_the_roots_partial(self):
        forest = os.path.join(self.tmp, "forest")
        app = commit_repo(os.path.join(forest, "app"), {"main.go": "package main\n\nfunc main() {}\n"})
        # Inside the work tree, 21 nested directories of 200-byte names (4,220 bytes of path): a Git directory at
        # the bottom is beyond what the system opens.
        fd = os.open(app, os.O_RDONLY | os.O_DIRECTORY)
        try:
            for _ in range(21):
                os.mkdir("n" * 200, dir_fd=fd)
                nxt = os.open("n" * 200, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
                os.close(fd)
                fd = nxt
            os.mkdir(".git", dir_fd=fd)
        finally:
            os.close(fd)
        try:
            doc = json.loads(forest_json(forest))
            self.assertEqual([(r["path"], r["map_status"]) for r in doc["roots"]], [("app", "ok")])
            self.assertEqual(question(doc, "roots"), {"question": "roots", "scope": ".", "status": "partial",
                                                      "reasons": ["path_length_limit_reached"]})
            self.assertEqual(doc["status"], "partial")
        finally:
            subprocess.run(["rm", "-rf", os.path.join(app, "n" * 200)], check=True)

if __name__ == "__main__":
    unittest.main()

"""The corpus collectors: samples from bare Git mirrors made here with git, split by repository, capped,
deduplicated and named after their origin; the split of packaged files by origin; and the content checks that
keep a file whose content belies its origin's label out of the corpus."""

import contextlib
import hashlib
import io
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import collect_corpus  # noqa: E402
import collect_mirrors  # noqa: E402
import label_rules  # noqa: E402


def git(cwd, *args):
    env = dict(os.environ, GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@e", GIT_COMMITTER_NAME="t",
               GIT_COMMITTER_EMAIL="t@e", GIT_AUTHOR_DATE="2020-01-01T00:00:00Z",
               GIT_COMMITTER_DATE="2020-01-01T00:00:00Z")
    return subprocess.run(["git", *args], cwd=cwd, env=env, check=True, capture_output=True).stdout.decode().strip()


def make_mirror(root, repo, files):
    """A bare mirror at root/<owner>+<name>/repo holding files (path -> bytes) in one commit; its commit id."""
    work = os.path.join(root, "work", repo.replace("/", "+"))
    os.makedirs(work)
    git(work, "init", "-q")
    for path, data in files.items():
        os.makedirs(os.path.dirname(os.path.join(work, path)) or work, exist_ok=True)
        with open(os.path.join(work, path), "wb") as f:
            f.write(data)
    git(work, "add", "-A")
    git(work, "commit", "-q", "-m", "c")
    bare = os.path.join(root, "mirrors", repo.replace("/", "+"), "repo")
    git(root, "clone", "-q", "--bare", work, bare)
    return git(work, "rev-parse", "HEAD")


def body(tag, n):
    return ("%s sample %d\n" % (tag, n)).encode() * 40  # 300 bytes and more


def tree(base):
    out = {}
    for dirpath, _, names in os.walk(base):
        for name in names:
            path = os.path.join(dirpath, name)
            with open(path, "rb") as f:
                out[os.path.relpath(path, base)] = f.read()
    return out


class MirrorCollectionTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name
        self.commits = {
            "a/one": make_mirror(self.root, "a/one", {
                "src/x%d.foo" % i: body("one", i) for i in range(6)} | {
                "src/small.foo": b"too small\n",
                "src/nul.foo": b"\0" * 400,
                "src/other.bar": body("bar", 0),
                "vendor/dep.foo": body("vendored", 0),
            }),
            "b/two": make_mirror(self.root, "b/two", {"lib/y%d.foo" % i: body("two", i) for i in range(6)}),
            "c/three": make_mirror(self.root, "c/three", {
                "t/z%d.foo" % i: body("three", i) for i in range(6)} | {"t/copy.foo": body("one", 0)}),
            "d/solo": make_mirror(self.root, "d/solo", {"only.baz": body("solo", 0)}),
        }
        self.saved = collect_mirrors.RULES
        collect_mirrors.RULES = [
            ("Foo", "a/one", (".foo",), None),
            ("Foo", "b/two", (".foo",), None),
            ("Foo", "c/three", (".foo",), None),
            ("Baz", "d/solo", (".baz",), None),
            ("Gone", "e/missing", (".foo",), None),
        ]

    def tearDown(self):
        collect_mirrors.RULES = self.saved
        self.tmp.cleanup()

    def collect(self, out, *extra):
        argv = sys.argv
        sys.argv = ["collect_mirrors.py", "--train", "5", "--holdout", "3", *extra,
                    os.path.join(self.root, "mirrors"), os.path.join(out, "train"), os.path.join(out, "holdout")]
        try:
            with contextlib.redirect_stderr(io.StringIO()):
                collect_mirrors.main()
        finally:
            sys.argv = argv
        return tree(os.path.join(out, "train")), tree(os.path.join(out, "holdout"))

    def test_split_by_repository_capped_and_named_after_origin(self):
        train, held = self.collect(os.path.join(self.root, "out"))
        origin = lambda path: path.split(os.sep)[1]  # noqa: E731
        one = "a+one@" + self.commits["a/one"]
        two = "b+two@" + self.commits["b/two"]
        three = "c+three@" + self.commits["c/three"]
        foo_train = [p for p in train if p.startswith("Foo" + os.sep)]
        # Round-robin over the training repositories, at most 5; the last repository is the held-out one.
        self.assertEqual(len(foo_train), 5)
        self.assertEqual({origin(p) for p in foo_train}, {one, two})
        self.assertEqual({origin(p) for p in held}, {three})
        self.assertEqual(len(held), 3)
        # c/three's copy of a sample of a/one is never on both sides.
        self.assertFalse(set(train.values()) & set(held.values()))
        # Too small, NUL bytes, other extensions and vendored paths never qualify.
        names = {os.path.basename(p) for p in train}
        self.assertTrue(names.isdisjoint({"src__small.foo", "src__nul.foo", "src__other.bar", "vendor__dep.foo"}))
        # A language with one repository trains on all of it; a missing mirror is left out.
        self.assertEqual(sorted(train[p] for p in train if p.startswith("Baz" + os.sep)), [body("solo", 0)])
        self.assertFalse(any(p.startswith("Gone") for p in list(train) + list(held)))
        # Each kept sample is its blob byte for byte.
        for path, data in train.items():
            if origin(path) == one:
                blob = os.path.basename(path).replace("__", "/")
                self.assertEqual(data, body("one", int(blob[len("src/x"):-len(".foo")])))

    def test_same_mirrors_give_the_same_corpus(self):
        first = self.collect(os.path.join(self.root, "first"))
        second = self.collect(os.path.join(self.root, "second"))
        self.assertEqual(first, second)

    def test_packaged_samples_come_first_and_contents_are_kept_once(self):
        out = os.path.join(self.root, "out")
        local = os.path.join(out, "train", "Foo", "deb+pkg")
        os.makedirs(local)
        for i in range(4):
            with open(os.path.join(local, "p%d.foo" % i), "wb") as f:
                f.write(body("packaged", i))
        with open(os.path.join(local, "dup.foo"), "wb") as f:
            f.write(body("one", 0))  # the same content as a.one's src/x0.foo
        train, held = self.collect(out, "--repository-share", "2")
        foo = [p for p in train if p.startswith("Foo" + os.sep)]
        from_repos = [p for p in foo if "@" in p]
        # 5 packaged samples fill the cap of 5, yet the repositories give their share of 2.
        self.assertEqual(len(foo), 7)
        self.assertEqual(len(from_repos), 2)
        self.assertNotIn(body("one", 0), [train[p] for p in from_repos])
        self.assertEqual(len(held), 3)


class OriginSplitTest(unittest.TestCase):
    def test_no_origin_on_both_sides_and_caps_hold(self):
        files = []
        for origin, n in (("deb+a", 10), ("deb+b", 6), ("deb+c", 3), ("npm+d", 2), ("local", 9)):
            files += [(origin, "/p/%s/%d" % (origin, i), b"x") for i in range(n)]
        files.sort(key=lambda f: hashlib.sha256(f[1].encode()).hexdigest())
        train, held = collect_corpus.split_by_origin(files, 12, 5)
        self.assertLessEqual(len(train), 12)
        self.assertLessEqual(len(held), 5)
        self.assertTrue(held)
        self.assertFalse({f[0] for f in train} & {f[0] for f in held})
        # Training takes the origins in turn: its first samples come from as many origins.
        origins = {f[0] for f in train}
        self.assertEqual({f[0] for f in train[:len(origins)]}, origins)

    def test_a_single_origin_only_trains(self):
        files = [("deb+a", "/p/%d" % i, b"x") for i in range(8)]
        train, held = collect_corpus.split_by_origin(files, 40, 25)
        self.assertEqual((len(train), len(held)), (8, 0))

    def test_perl_data_tables_are_not_perl_samples(self):
        perl = next(predicate for label, _, predicate in collect_corpus.RULES if label == "Perl")
        cases = (
            ("/usr/share/perl/5.36.0/Unicode/Collate.pm", True),
            ("/usr/share/perl/5.36.0/Unicode/Collate/CJK/Big5.pm", True),
            ("/usr/share/perl5/Debconf/Log.pm", True),
            ("/usr/share/perl/5.36.0/Unicode/Collate/Locale/se.pl", False),
            ("/usr/share/perl/5.36.0/unicore/Name.pm", False),
            ("/usr/lib/x86_64-linux-gnu/perl-base/unicore/lib/WB/NU.pl", False),
        )
        for path, wanted in cases:
            with self.subTest(path=path):
                self.assertEqual(bool(perl(path)), wanted)

    def test_origin_names_the_package(self):
        owners = {"/usr/share/x/a.pl": "perl-modules-5.36"}
        self.assertEqual(collect_corpus.origin_of("/usr/share/x/a.pl", owners), "deb+perl-modules-5.36")
        self.assertEqual(collect_corpus.origin_of("/n/node_modules/rxjs/src/a.ts", owners), "npm+rxjs")
        self.assertEqual(collect_corpus.origin_of("/n/node_modules/@types/node/a.ts", owners), "npm+@types+node")
        self.assertEqual(collect_corpus.origin_of("/etc/unowned.ini", owners), "local")


class LabelRulesTest(unittest.TestCase):
    def test_content_that_belies_the_label(self):
        c_api = (b"/* A C interface: class and namespace in a comment. */\n#ifdef __cplusplus\nextern \"C\" {\n"
                 b"#endif\n#define MAKE(x) friend class x##_Test\ntypedef struct glslang_input_s { int stage; }"
                 b" glslang_input_t;\n// template <T>\n")
        cases = (
            ("C++", "include/api.h", c_api, False),
            ("C++", "include/empty.h", b"// Copyright\n#ifndef X_H_\n#define X_H_\n#endif  // X_H_\n", False),
            ("C++", "include/ns.h", b"namespace fmt {\nint f();\n}\n", True),
            ("C++", "include/scope.h", b"int x = std::max(1, 2);\n", True),
            ("C++", "include/long_define.h", b"#define A(x) \\\n  class x {};\nint b;\n", False),
            ("C++", "src/plain.cc", c_api, True),  # only headers can be plain C in a C++ project
            ("C", "src/api.h", c_api, True),
            ("PLpgSQL", "sql/f.sql", b"CREATE FUNCTION f() RETURNS int AS $$ BEGIN RETURN 1; END $$ LANGUAGE plpgsql;", True),
            ("PLpgSQL", "sql/do.sql", b"DO $$\nBEGIN\n  PERFORM 1;\nEND\n$$;\n", True),
            ("PLpgSQL", "test/t.sql", b"\\set ON_ERROR_STOP true\nSELECT plan(1);\nGRANT ALL ON t TO r;\n", False),
            ("PLpgSQL", "sql/c.sql", b"CREATE FUNCTION f() RETURNS int AS 'lib', 'f' LANGUAGE C;\n", False),
            ("PLSQL", "src/p.sql", b"create or replace package body logger as\nend logger;\n/\n", True),
            ("PLSQL", "src/b.sql", b"set serveroutput on\nbegin\n  null;\nend;\n/\n", True),
            ("PLSQL", "src/grants.sql", b"grant execute on logger to &user;\ngrant select on logs to &user;\n", False),
            ("Text", "/usr/share/doc/x/README.txt", b"Read me.\n", True),
            ("Text", "/usr/lib/python3/dist-packages/x-1.0.egg-info/entry_points.txt", b"[console_scripts]\n", False),
            ("Text", "/usr/lib/python3/dist-packages/x-1.0.dist-info/top_level.txt", b"x\n", False),
            ("Perl", "lib/A.pm", b"package A;\n1;\n", True),
        )
        for label, path, data, wanted in cases:
            with self.subTest(label=label, path=path):
                self.assertEqual(label_rules.fits(label, path, data), wanted)

    def test_mirror_collection_leaves_out_what_does_not_fit(self):
        with tempfile.TemporaryDirectory() as root:
            cxx = b"namespace n {\nclass A {};\n}\n" * 20
            plain = b"typedef struct s { int a; } s_t;\n" * 20
            make_mirror(root, "a/cxx", {"include/a.h": cxx, "include/plain.h": plain, "src/plain.cc": plain})
            saved = collect_mirrors.RULES
            collect_mirrors.RULES = [("C++", "a/cxx", (".h", ".cc"), None)]
            argv = sys.argv
            out = os.path.join(root, "out")
            sys.argv = ["collect_mirrors.py", os.path.join(root, "mirrors"), os.path.join(out, "train"),
                        os.path.join(out, "holdout")]
            try:
                with contextlib.redirect_stderr(io.StringIO()):
                    collect_mirrors.main()
            finally:
                sys.argv = argv
                collect_mirrors.RULES = saved
            self.assertEqual(sorted(os.path.basename(p) for p in tree(os.path.join(out, "train"))),
                             ["include__a.h", "src__plain.cc"])


if __name__ == "__main__":
    unittest.main()

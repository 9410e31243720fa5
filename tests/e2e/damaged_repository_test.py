"""Damaged Git repositories, from outside: each damage made with git (and a few bytes changed by hand) gives one
clear error line naming what is damaged, or, under `--on-error continue` where the damage touches one entry, an
explicit omission with its warning; never an abort, a hang or a wrong count with status 0."""

import glob
import json
import os
import shutil
import subprocess
import tempfile
import unittest
import zlib

from support import BIN, git, write_file


def run(*args):
    return subprocess.run([BIN, *args], capture_output=True, timeout=300)


def only(paths):
    assert len(paths) == 1, paths
    return paths[0]


def rewrite(path, data):
    os.chmod(path, 0o644)
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def make_repo(root, name, packed):
    repo = os.path.join(root, name)
    os.makedirs(repo)
    git(repo, "init", "-q")
    write_file(repo, "a.py", "x = 1\n" * 50)
    write_file(repo, "b.txt", "hello\n")
    write_file(repo, "sub/c.go", "package c\n")
    git(repo, "add", "-A")
    git(repo, "commit", "-qm", "m")
    if packed:
        git(repo, "gc", "-q")
    return repo


def pack_file(repo, ext):
    return only(glob.glob(os.path.join(repo, ".git/objects/pack/*." + ext)))


def loose_blob(repo, path):
    blob = git(repo, "rev-parse", "HEAD:" + path)
    return os.path.join(repo, ".git/objects", blob[:2], blob[2:])


def truncate_pack(repo):
    p = pack_file(repo, "pack")
    rewrite(p, read(p)[: len(read(p)) // 2])


def flip_pack(repo):
    p = pack_file(repo, "pack")
    data = bytearray(read(p))
    for i in range(40, len(data) - 20):  # the entries, not the header nor the checksum
        data[i] ^= 0x55
    rewrite(p, bytes(data))


def remove_idx(repo):
    os.remove(pack_file(repo, "idx"))


def truncate_idx(repo):
    p = pack_file(repo, "idx")
    rewrite(p, read(p)[: len(read(p)) // 2])


def garbage_loose(repo):
    rewrite(loose_blob(repo, "b.txt"), b"this is not a zlib stream")


def short_loose(repo):
    rewrite(loose_blob(repo, "b.txt"), zlib.compress(b"blob 999999\0hello world!\n"))


def long_loose(repo):
    rewrite(loose_blob(repo, "b.txt"), zlib.compress(b"blob 3\0hello world!\n"))


def negative_loose(repo):
    rewrite(loose_blob(repo, "b.txt"), zlib.compress(b"blob -1\0"))


def signed_loose(repo):
    # The blob's own content and size, only written with a sign.
    rewrite(loose_blob(repo, "b.txt"), zlib.compress(b"blob +6\0hello\n"))


def non_utf8_name(root, name):
    repo = os.path.join(root, name)
    os.makedirs(repo)
    git(repo, "init", "-q")
    write_file(repo, "ok.py", "x = 1\n")
    with open(os.path.join(repo.encode(), b"bad\xff.txt"), "wb") as f:
        f.write(b"hi\n")
    git(repo, "add", "-A")
    git(repo, "commit", "-qm", "m")
    return repo


def deep_tree(root, name):
    """A commit whose tree nests 2,000 directories, made in one run of git fast-import."""
    repo = os.path.join(root, name)
    os.makedirs(repo)
    git(repo, "init", "-q")
    deep = "/".join(["d"] * 2000) + "/f.py"
    stream = ("commit refs/heads/main\ncommitter t <t@example.com> 0 +0000\ndata 4\ndeep\n"
              f"M 100644 inline {deep}\ndata 6\nx = 1\nM 100644 inline top.py\ndata 6\nx = 1\n\n")
    subprocess.run(["git", "fast-import", "--quiet"], cwd=repo, input=stream.encode(), check=True,
                   capture_output=True)
    git(repo, "symbolic-ref", "HEAD", "refs/heads/main")
    return repo


def mistyped_entry(root, name):
    """A commit whose tree holds ok.py and one entry naming an object of the wrong type, written with git hash-object
    --literally: a directory entry naming a blob ("tree_names_blob") or a file entry naming a tree
    ("blob_names_tree")."""
    repo = os.path.join(root, name)
    os.makedirs(repo)
    git(repo, "init", "-q")
    write_file(repo, "ok.py", "x = 1\n")
    git(repo, "add", "-A")
    git(repo, "commit", "-qm", "m")
    blob, tree = git(repo, "rev-parse", "HEAD:ok.py"), git(repo, "rev-parse", "HEAD^{tree}")
    entries = [("40000", "sub", blob)] if name == "tree_names_blob" else [("100644", "b.txt", tree)]
    raw = b"".join(mode.encode() + b" " + entry.encode() + b"\0" + bytes.fromhex(oid)
                   for mode, entry, oid in sorted(entries + [("100644", "ok.py", blob)], key=lambda e: e[1]))
    write_file(root, name + ".tree", raw)
    mistyped = git(repo, "hash-object", "-t", "tree", "--literally", "-w", os.path.join(root, name + ".tree"))
    git(repo, "update-ref", "refs/heads/main", git(repo, "commit-tree", mistyped, "-m", "mistyped"))
    return repo


class DamagedRepositories(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        cls.repos = {}
        for name, packed, damage in [
            ("truncated_pack", True, truncate_pack),
            ("flipped_pack", True, flip_pack),
            ("missing_idx", True, remove_idx),
            ("truncated_idx", True, truncate_idx),
            ("garbage_loose", False, garbage_loose),
            ("short_loose", False, short_loose),
            ("long_loose", False, long_loose),
            ("negative_loose", False, negative_loose),
            ("signed_loose", False, signed_loose),
        ]:
            repo = make_repo(cls.tmp, name, packed)
            damage(repo)
            cls.repos[name] = repo
        cls.repos["non_utf8_name"] = non_utf8_name(cls.tmp, "non_utf8_name")
        cls.repos["deep_tree"] = deep_tree(cls.tmp, "deep_tree")
        for name in ("tree_names_blob", "blob_names_tree"):
            cls.repos[name] = mistyped_entry(cls.tmp, name)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def scan(self, name, policy):
        return run("analyze", "metrics", "--json", "--source", "git", "--on-error", policy, self.repos[name])

    def test_whole_repository_damage_is_one_error_line(self):
        pack = os.path.basename(pack_file(self.repos["truncated_pack"], "pack"))
        # Damage to a pack or its index leaves no revision to read: both policies end with one line naming it.
        cases = {
            "truncated_pack": f"objects/pack/{pack[:-5]}.pack does not match its index",
            "flipped_pack": ".pack: ",
            "missing_idx": "load Git pack index objects/pack/",
            "truncated_idx": "load Git pack index objects/pack/",
        }
        for name, want in cases.items():
            for policy in ("fail", "continue"):
                with self.subTest(name=name, policy=policy):
                    proc = self.scan(name, policy)
                    err = proc.stderr.decode()
                    self.assertEqual(proc.returncode, 1, err)
                    self.assertEqual(proc.stdout, b"")
                    lines = err.splitlines()
                    self.assertEqual(len(lines), 1, err)
                    self.assertTrue(lines[0].startswith('Error: resolve Git revision "HEAD": '), err)
                    self.assertIn(want, lines[0])
                    self.assertNotIn("object not found", lines[0])
        flipped = self.scan("flipped_pack", "fail").stderr.decode()
        self.assertIn("read Git object " + git(self.repos["flipped_pack"], "rev-parse", "HEAD"), flipped)

    def test_one_damaged_object_fails_the_run_or_is_omitted(self):
        # (fail message, continue omission code, continue warning text)
        cases = {
            "garbage_loose": ("Error: read Git object size b.txt: zlib reading error: ", "missing_git_object",
                              "Git object could not be read; file skipped: zlib reading error: "),
            "short_loose": ("Error: read Git blob b.txt: Git object content ends before its declared size",
                            "file_read_error", "Git object content ends before its declared size"),
            "long_loose": ("Error: read Git blob b.txt: objfile: content exceeds declared size", "file_read_error",
                           "objfile: content exceeds declared size"),
            "non_utf8_name": ('Error: walk Git tree: unsafe Git tree component "bad\\xff.txt"', "unsafe_git_path",
                              'unsafe Git tree component "bad\\xff.txt"; entry omitted'),
            "deep_tree": ("Error: walk Git tree: maximum tree depth exceeded", "tree_depth_limit",
                          "maximum tree depth exceeded; directory omitted"),
            # An object of the wrong type is named as such, with the entry's path, not as a missing object.
            "tree_names_blob": ('Error: walk Git tree: Git tree entry "sub": object is a blob, not a tree\n',
                                "git_object_type_mismatch",
                                'Git tree entry "sub": object is a blob, not a tree; entry omitted'),
            "blob_names_tree": ("Error: read Git blob b.txt: object is a tree, not a blob\n", "file_read_error",
                                "read Git blob b.txt: object is a tree, not a blob"),
        }
        for name, (fail_line, code, warning) in cases.items():
            with self.subTest(name=name, policy="fail"):
                proc = self.scan(name, "fail")
                err = proc.stderr.decode()
                self.assertEqual(proc.returncode, 1, err)
                self.assertEqual(proc.stdout, b"")
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertTrue(err.startswith(fail_line), err)
            with self.subTest(name=name, policy="continue"):
                proc = self.scan(name, "continue")
                self.assertEqual(proc.returncode, 0, proc.stderr.decode())
                report = json.loads(proc.stdout)
                warnings = [w for w in report["warnings"] if w["code"] == code]
                self.assertEqual(len(warnings), 1, report["warnings"])
                self.assertIn(warning, warnings[0]["message"])
                self.assertEqual(report["summary"]["skipped_files"], 1)
                # The damaged entry adds nothing: only the intact files are counted, at their real sizes.
                intact = {"non_utf8_name": 6, "deep_tree": 6, "tree_names_blob": 6, "blob_names_tree": 6}.get(
                    name, 300 + 10)
                self.assertEqual(report["summary"]["language_bytes"], intact)

    def test_a_signed_loose_header_is_refused_by_every_reader(self):
        # The size the walk asks for and the content the reader inflates come from one header reader: a sign in
        # the size refuses the object alike for the inventory and for the languages, never a negative count.
        for name in ("negative_loose", "signed_loose"):
            for args in (["analyze", "discovery", "--json"], ["analyze", "languages", "--json"]):
                label = " ".join(args[:2])
                with self.subTest(name=name, command=label, policy="fail"):
                    proc = run(*args, "--source", "git", self.repos[name])
                    self.assertEqual((proc.returncode, proc.stdout), (1, b""))
                    self.assertEqual(proc.stderr.decode(),
                                     "Error: read Git object size b.txt: objfile: invalid header\n")
                with self.subTest(name=name, command=label, policy="continue"):
                    proc = run(*args, "--source", "git", "--on-error", "continue", self.repos[name])
                    self.assertEqual(proc.returncode, 0, proc.stderr.decode())
                    self.assertEqual(proc.stderr.decode(), "warning: b.txt: Git object could not be read; file "
                                                           "skipped: objfile: invalid header (missing_git_object)\n")
                    report = json.loads(proc.stdout)
                    if args[1] == "discovery":
                        sizes = [report["discovery"]["inventory"]["bytes"]]
                        sizes += [c["bytes"] for c in report["discovery"]["categories"]]
                        self.assertTrue(all(b >= 0 for b in sizes), report["discovery"])
                        self.assertEqual([w["code"] for w in report["warnings"]], ["missing_git_object"])


if __name__ == "__main__":
    unittest.main()

"""`analyze availability` on repositories that git makes here: submodules added from a local repository, pointers
that git-lfs writes, sparse checkouts (cone mode, with and without a sparse index), index versions and extensions,
a SHA-256 repository and a linked worktree. `git ls-files --sparse -t` decides which entries are sparse."""

import json
import os
import subprocess
import unittest

from support import ScratchCase, git

BIN = os.environ.get("TOVRIK_BIN", "")


def run(*args, cwd=None):
    return subprocess.run([BIN, *args], capture_output=True, timeout=300, cwd=cwd)


def section(*args):
    out = run("analyze", "availability", "--json", *args)
    if out.returncode != 0:
        raise AssertionError(out.stderr.decode())
    return json.loads(out.stdout)["availability"], out.stdout


def write(root, rel, data):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())
    return path


def lfs(cwd, *args):
    env = dict(os.environ, GIT_CONFIG_NOSYSTEM="1", GIT_CONFIG_GLOBAL=os.devnull, HOME=cwd)
    return subprocess.run(["git", "lfs", *args], cwd=cwd, env=env, check=True, capture_output=True).stdout


def sparse_entries(repo):
    """The sparse entries git lists, as (kind, path) pairs."""
    out = set()
    for line in git(repo, "ls-files", "--sparse", "-t").splitlines():
        if not line.startswith("S "):
            continue
        path = line[2:]
        out.add(("sparse_directory", path[:-1]) if path.endswith("/") else ("skip_worktree", path))
    return out


def reported_entries(report):
    return {(s["kind"], s["path"]) for s in report["sparse"] if s["kind"] in ("skip_worktree", "sparse_directory")}


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class GitSource(ScratchCase):
    """A Git tree with a submodule, a canonical pointer written by git-lfs and two hand-made pointer files."""

    def setUp(self):
        super().setUp()
        sub = os.path.join(self.tmp, "sub")
        os.makedirs(sub)
        git(sub, "init", "-q")
        write(sub, "s.txt", "s\n")
        git(sub, "add", "-A")
        git(sub, "commit", "-q", "-m", "s")
        self.sub_commit = git(sub, "rev-parse", "HEAD")
        self.repo = os.path.join(self.tmp, "top")
        os.makedirs(self.repo)
        git(self.repo, "init", "-q")
        git(self.repo, "-c", "protocol.file.allow=always", "submodule", "add", "-q", "../sub", "libs/sub")
        write(self.repo, ".gitattributes", "*.bin filter=lfs diff=lfs merge=lfs -text\n")
        write(self.repo, "object", os.urandom(3000))
        self.pointer = lfs(self.repo, "pointer", "--file=object")
        os.remove(os.path.join(self.repo, "object"))
        write(self.repo, "assets/model.bin", self.pointer)
        write(self.repo, "assets/legacy.bin", self.pointer.replace(b"git-lfs.github.com", b"hawser.github.com"))
        write(self.repo, "assets/broken.bin", b"version https://git-lfs.github.com/spec/v1\nsize 12\n")
        write(self.repo, "README", "hello\n")
        git(self.repo, "add", "-A")
        git(self.repo, "commit", "-q", "-m", "top")

    def test_report(self):
        report, raw = section(self.repo)
        self.assertEqual(report["status"], "complete")
        self.assertEqual(report["source"]["mode"], "git")
        self.assertEqual(report["source"]["tree"], git(self.repo, "rev-parse", "HEAD^{tree}"))
        self.assertEqual(report["source"]["checkout_metadata"], "not_inspected_for_git_tree")
        self.assertFalse(report["coverage"]["checkout_metadata_inspected"])
        self.assertEqual(report["gitlinks"], [{"path": "libs/sub", "commit": self.sub_commit, "declared": True}])
        self.assertEqual(report["submodules"], [{"path": "libs/sub", "evidence": ".gitmodules", "has_gitlink": True}])
        self.assertEqual(report["counts"]["matched_submodules"], 1)
        by_path = {o["path"]: o for o in report["lfs"]}
        self.assertEqual(list(by_path), sorted(by_path))
        model = by_path["assets/model.bin"]
        self.assertEqual((model["kind"], model["lfs_attribute"], model["canonical"]), ("valid_pointer", "tracked", True))
        fields = dict(line.split(" ", 1) for line in self.pointer.decode().splitlines())
        self.assertEqual("sha256:" + model["oid_digest"], fields["oid"])
        self.assertEqual(model["declared_object_bytes"], 3000)
        self.assertFalse(by_path["assets/legacy.bin"]["canonical"])
        self.assertEqual(by_path["assets/broken.bin"]["reason"], "invalid_header")  # two lines only
        counts = report["counts"]
        self.assertEqual((counts["valid_pointers"], counts["canonical_pointers"], counts["pointer_like_files"],
                          counts["lfs_tracked_files"]), (2, 1, 1, 3))
        # The same bytes whatever the number of workers.
        for workers in ("1", "16"):
            self.assertEqual(section("--workers", workers, self.repo)[1], raw)

    def test_text(self):
        out = run("analyze", "availability", self.repo)
        self.assertEqual(out.returncode, 0, out.stderr)
        read = sum(min(os.path.getsize(os.path.join(self.repo, p)), 1024)
                   for p in git(self.repo, "ls-files").splitlines() if p != "libs/sub")
        self.assertEqual(out.stdout.decode(),
                         "Source availability: complete (selected_git_tree)\n"
                         "LFS pointers: 2; pointer-like files: 1; Gitlinks: 1\n"
                         f"Inspected prefixes: 6; content bytes read: {read}\n"
                         "Inventory complete: true; checkout metadata inspected: false, complete: false\n"
                         '"assets/broken.bin": pointer_like (tracked)\n'
                         '"assets/legacy.bin": valid_pointer (tracked)\n'
                         '"assets/model.bin": valid_pointer (tracked)\n'
                         f'"libs/sub": gitlink {self.sub_commit}\n')
        everything = run("analyze", "all", "--availability", self.repo)
        self.assertEqual(everything.returncode, 0, everything.stderr)
        self.assertTrue(everything.stdout.decode().startswith("Source availability: complete (selected_git_tree)\n"))
        doc = json.loads(run("analyze", "all", "--availability", "--json", self.repo).stdout)
        self.assertEqual(doc["schema_version"], "1.6.0")
        # Beside the other profilers the prefixes come from the scan's own reads: the section is the same.
        alone = json.loads(run("analyze", "availability", "--json", self.repo).stdout)
        self.assertEqual(doc["availability"], alone["availability"])

    def test_gitmodules_over_the_file_limit(self):
        report, _ = section("--max-file-bytes", "10", self.repo)
        self.assertEqual(report["status"], "partial")
        self.assertEqual(report["omissions"]["gitmodules_file_size_limit"], 1)
        self.assertEqual(report["submodules"], [])
        self.assertIn({"path": ".gitmodules", "code": "gitmodules_file_size_limit",
                       "message": "The selected .gitmodules content was not read under the source file limit."},
                      report["diagnostics"])


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class DirectorySource(ScratchCase):
    """Working trees: the local checkout metadata under .git is read; nothing outside the root."""

    def make(self, name, files=("docs/a.md", "docs/guide/b.md", "src/main.c", "src/lib/x.c", "tools/t.sh", "README"),
             old=False):
        repo = os.path.join(self.tmp, name)
        os.makedirs(repo)
        git(repo, "init", "-q")
        for f in files:
            path = write(repo, f, f + "\n")
            if old:  # not racily clean: git keeps every entry in the shared index
                os.utime(path, (946684800, 946684800))
        git(repo, "add", "-A")
        git(repo, "commit", "-q", "-m", "init")
        return repo

    def test_sparse_index_agrees_with_git(self):
        repo = self.make("sparse")
        git(repo, "sparse-checkout", "set", "--cone", "--sparse-index", "src")
        report, raw = section("--source", "directory", repo)
        self.assertEqual(report["status"], "complete")
        self.assertEqual(report["source"]["checkout_metadata"], "confined_local_metadata")
        self.assertTrue(report["coverage"]["checkout_metadata_complete"])
        self.assertEqual(reported_entries(report), sparse_entries(repo))
        self.assertIn(("sparse_directory", "docs"), reported_entries(report))
        kinds = {(s["kind"], s["evidence"]) for s in report["sparse"]}
        for kind, evidence in [("sparse_index_extension", ".git/index"),
                               ("sparse_patterns_file", ".git/info/sparse-checkout"),
                               ("sparse_checkout_enabled", ".git/config.worktree"),
                               ("sparse_checkout_cone", ".git/config.worktree"),
                               ("sparse_index_config", ".git/config.worktree"),
                               ("worktree_config_enabled", ".git/config")]:
            self.assertIn((kind, evidence), kinds)
        self.assertEqual(section("--source", "directory", "--workers", "1", repo)[1], raw)
        # Without a sparse index: one skip-worktree entry per absent file.
        git(repo, "sparse-checkout", "set", "--cone", "--no-sparse-index", "src")
        report, _ = section("--source", "directory", repo)
        self.assertEqual(reported_entries(report), sparse_entries(repo))
        self.assertIn(("skip_worktree", "docs/guide/b.md"), reported_entries(report))

    def test_index_forms(self):
        v4 = self.make("v4")
        git(v4, "update-index", "--index-version", "4")
        split = self.make("split", old=True)
        git(split, "update-index", "--split-index")
        untracked = self.make("untracked")
        git(untracked, "config", "core.untrackedCache", "true")
        git(untracked, "config", "index.recordOffsetTable", "true")
        git(untracked, "config", "index.recordEndOfIndexEntries", "true")
        git(untracked, "config", "index.threads", "2")
        git(untracked, "update-index", "--untracked-cache")
        git(untracked, "status", "--porcelain")
        git(untracked, "update-index", "--force-write-index")
        with open(os.path.join(untracked, ".git", "index"), "rb") as f:
            index = f.read()
        for extension in (b"UNTR", b"EOIE", b"IEOT"):  # untracked cache, end of entries, offset table
            self.assertIn(extension, index)
        sha = os.path.join(self.tmp, "sha")
        os.makedirs(sha)
        git(sha, "init", "-q", "--object-format=sha256")
        write(sha, "a", "a\n")
        git(sha, "add", "a")
        cases = [
            (v4, "unsupported-git-index-version", "Git index version 4 is not interpreted for sparse metadata."),
            (split, "unsupported-git-index-extension", "The Git index contains an unsupported mandatory extension."),
            (sha, "invalid-git-index-checksum",
             "The Git index checksum is invalid or uses an unsupported object format."),
        ]
        for repo, code, message in cases:
            with self.subTest(code=code):
                report, _ = section("--source", "directory", repo)
                self.assertEqual(report["diagnostics"], [{"path": ".git/index", "code": code, "message": message}])
                self.assertEqual(report["status"], "partial")
                self.assertEqual(report["omissions"], {"sparse_metadata_incomplete": 1})
                self.assertFalse(report["coverage"]["checkout_metadata_complete"])
        report, _ = section("--source", "directory", untracked)
        self.assertEqual((report["status"], report["diagnostics"], report["sparse"]), ("complete", [], []))

    def test_worktree_and_irregular_metadata(self):
        repo = self.make("main")
        linked = os.path.join(self.tmp, "linked")
        git(repo, "worktree", "add", "-q", linked)
        report, _ = section("--source", "directory", linked)
        self.assertEqual(report["sparse"], [{"kind": "external_gitdir", "evidence": ".git", "supported": False}])
        # The walk offers the .git file itself, which is no admissible candidate path.
        self.assertEqual(report["omissions"], {"unsupported_sparse_metadata": 1, "invalid_file_candidate": 1})
        self.assertEqual(report["status"], "partial")

        # A pipe where the configuration is: recorded, never waited on; a link to a file outside the root and a
        # directory where the index is: recorded, never followed or read.
        odd = self.make("odd")
        os.remove(os.path.join(odd, ".git", "index"))
        os.mkdir(os.path.join(odd, ".git", "index"))
        os.rename(os.path.join(odd, ".git", "config"), os.path.join(self.tmp, "config-outside"))
        os.mkfifo(os.path.join(odd, ".git", "config"))
        os.makedirs(os.path.join(odd, ".git", "info"), exist_ok=True)
        write(self.tmp, "patterns-outside", "/*\n")
        os.symlink(os.path.join(self.tmp, "patterns-outside"), os.path.join(odd, ".git", "info", "sparse-checkout"))
        report, _ = section("--source", "directory", odd)
        self.assertEqual(sorted((s["kind"], s["evidence"], s["supported"]) for s in report["sparse"]), [
            ("sparse_patterns_file", ".git/info/sparse-checkout", False),
            ("unsupported_config_file", ".git/config", False),
            ("unsupported_index_file", ".git/index", False),
        ])
        self.assertEqual(report["omissions"], {"unsupported_sparse_metadata": 3})

        plain = os.path.join(self.tmp, "plain")
        write(plain, "a.txt", "a\n")
        report, _ = section("--source", "directory", plain)
        self.assertEqual(report["status"], "complete")
        self.assertTrue(report["coverage"]["checkout_metadata_inspected"])
        self.assertTrue(report["coverage"]["checkout_metadata_complete"])

    def test_more_files_than_pointer_reads(self):
        root = os.path.join(self.tmp, "many")
        for i in range(16385):
            write(root, f"d{i // 1000}/f{i:05d}.txt", "x")
        report, _ = section("--source", "directory", root)
        self.assertEqual(report["status"], "partial")
        self.assertEqual(report["omissions"], {"pointer_inspection_limit": 1})
        self.assertEqual(report["coverage"]["pointer_candidates"], 16385)
        self.assertEqual(report["coverage"]["pointer_inspections"], 16384)
        self.assertEqual(report["coverage"]["omitted_pointer_files"], 1)


if __name__ == "__main__":
    unittest.main()

"""Structural analysis through an outside worker, from outside: `analyze structure` with the test worker, whose
behaviour TOVRIK_TEST_WORKER selects. Valid replies with function spaces and hotspots become the structure
section; every worker failure (time-out, output held open, failure exit, unsupported member, output caps, malformed
or inconsistent replies) ends the run with its documented message, or under `--on-error continue` becomes the
documented warning and omission; no worker process is ever left behind, and no two run at once."""

import concurrent.futures
import json
import os
import shutil
import signal
import subprocess
import time
import unittest

from support import ScratchCase

BIN = os.environ.get("TOVRIK_BIN", "")
WORKER = os.environ.get("TOVRIK_STRUCTURE_WORKER", "")

GO = "package a\n\nfunc one() {}\nfunc two(x int) {}\nfunc three() {}\n"


class StructureCase(ScratchCase):
    def setUp(self):
        super().setUp()
        self.assertTrue(WORKER, "TOVRIK_STRUCTURE_WORKER names the test worker")
        # A copy of its own, so that the process table can be searched for exactly this test's workers.
        self.worker = os.path.join(self.tmp, "bin", "worker")
        os.makedirs(os.path.dirname(self.worker))
        shutil.copy(WORKER, self.worker)
        self.repo = os.path.join(self.tmp, "repo")
        os.makedirs(self.repo)

    def tearDown(self):
        self.assertEqual(self.leftovers(), [], "worker processes were left behind")
        super().tearDown()

    def leftovers(self, but=()):
        """The live processes of this test's workers: those that run its worker binary, and whatever they started,
        detached or not and whatever it runs, known by the marker every run of this test puts in the environment
        (tovrik's own processes, `but`, carry it too)."""
        marker = b"TOVRIK_TEST_RUN=" + self.tmp.encode()
        found = []
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                exe = os.readlink("/proc/%s/exe" % pid)
                with open("/proc/%s/stat" % pid) as f:
                    state = f.read().rsplit(")", 1)[1].split()[0]
                with open("/proc/%s/environ" % pid, "rb") as f:
                    environ = f.read().split(b"\0")
            except OSError:
                continue
            if (exe.startswith(self.worker) or marker in environ) and state != "Z" and int(pid) not in but:
                found.append(int(pid))
        return found

    def tovrik_env(self, mode, env):
        e = dict(os.environ, TOVRIK_TEST_WORKER=mode, TOVRIK_TEST_RUN=self.tmp)
        e.update(env or {})
        return e

    def run_tovrik(self, *args, mode="ok", env=None):
        return subprocess.run([BIN, "analyze", "structure", "--structural-worker", self.worker, *args, self.repo],
                              capture_output=True, timeout=300, env=self.tovrik_env(mode, env))


class ValidRepliesTest(StructureCase):
    def test_functions_hotspots_files_and_determinism(self):
        self.write("repo/a.go", GO)
        self.write("repo/b.py", "x = 1\n")
        self.write("repo/README.md", "# readme\n")
        self.write("repo/data.txt", "plain\n")
        out = self.run_tovrik("--functions", "--hotspots", "--files", "--json", "--workers", "1")
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(out.stderr, b"")
        doc = json.loads(out.stdout)
        self.assertEqual(doc["schema_version"], "1.5.0")
        s = doc["structure"]
        self.assertEqual((s["status"], s["analyzed_files"], s["parse_count"], s["partial_files"]),
                         ("complete", 2, 2, 0))
        self.assertEqual(s["omissions"], {"outside_scope": 2})
        self.assertEqual(s["observations"], {"error_nodes": 0, "missing_nodes": 0, "syntax_nodes": 5})
        self.assertEqual(s["observation_files"], {"error_nodes": 2, "missing_nodes": 2, "syntax_nodes": 2})
        self.assertEqual(s["max_file_bytes"], 8388608)
        self.assertEqual(len(s["supported_languages"]), 20)
        self.assertEqual([f["path"] for f in s["files"]], ["README.md", "a.go", "b.py", "data.txt"])
        for row in s["files"]:
            self.assertFalse({"hotspots", "functions", "source_sha256"} & set(row), row)
        # The metric groups come back in canonical form: members sorted at every level, numbers as sent.
        self.assertEqual(json.dumps(s["files"][1]["metrics"]["loc"]), '{"blank": 0, "sloc": 5}')
        funcs = s["functions"]
        self.assertEqual(funcs["status"], "complete")
        self.assertEqual([(e["path"], e["index"], e["name"]) for e in funcs["entries"]],
                         [("a.go", 1, "one"), ("a.go", 2, "two"), ("a.go", 3, "three")])
        self.assertEqual(len(funcs["entries"][0]["source_sha256"]), 64)
        hot = s["hotspots"]
        self.assertEqual([(g["language"], g["syntax_cohort"]) for g in hot["groups"]],
                         [("Go", "clean"), ("Python", "clean")])
        cyc = hot["groups"][0]["metrics"][0]
        self.assertEqual((cyc["count"], cyc["min"], cyc["max"]), (3, 1, 3))
        self.assertEqual([(t["index"], t["value"]) for t in cyc["top"]], [(3, 3), (2, 2), (1, 1)])
        # Byte-identical whatever the worker count.
        again = self.run_tovrik("--functions", "--hotspots", "--files", "--json", "--workers", "16")
        self.assertEqual(again.stdout, out.stdout)

    def test_text(self):
        self.write("repo/a.go", GO)
        out = self.run_tovrik("--hotspots", "--files")
        self.assertEqual(out.returncode, 0, out.stderr)
        text = out.stdout.decode()
        self.assertTrue(text.startswith("tarnline 2.2.0; source: directory; status: complete\n"
                                        "Analyzed: 1 files; partial: 0; parses: 1\n"
                                        "error_nodes: 0\nmissing_nodes: 0\nsyntax_nodes: 4\n"
                                        "\"a.go\": complete \n  QELT metrics: {\"abc\":{\"value\":1.50},"), text)
        self.assertIn("Go (clean syntax; tree-sitter-go@0.25.0): 1 files\n"
                      "  cyclomatic_sum: 3 measured; min 1, max 3 cyclomatic_count\n"
                      "    3: \"a.go\":5-5 \"three\" (name: present)\n", text)

    def test_all_with_structure(self):
        self.write("repo/a.go", GO)
        out = subprocess.run([BIN, "analyze", "all", "--structure", "--structural-worker", self.worker, "--files",
                              self.repo], capture_output=True, timeout=300)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertIn("\nStructure:\ntarnline 2.2.0; source: directory; status: complete\n", out.stdout.decode())
        self.assertIn("\n\"a.go\": complete \n", out.stdout.decode())

    def test_depth_40_passes(self):
        self.write("repo/a.go", GO)
        out = self.run_tovrik("--json", mode="depth40")
        self.assertEqual(out.returncode, 0, out.stderr)

    def test_no_two_workers_at_once(self):
        for i in range(24):
            self.write("repo/f%02d.go" % i, GO)
        lock = os.path.join(self.tmp, "lock")
        out = self.run_tovrik("--json", "--workers", "8", env={"TOVRIK_TEST_WORKER_LOCK": lock})
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(json.loads(out.stdout)["structure"]["analyzed_files"], 24)
        self.assertFalse(os.path.exists(lock + ".overlap"), "two workers ran at the same time")


class FailuresTest(StructureCase):
    INVALID = "structure worker response contains invalid JSON, duplicate keys, or unknown fields"
    IDENTITY = "structure worker response violates identity, provenance, or single-parse contract"

    def test_each_failure_ends_the_run_with_its_message(self):
        self.write("repo/a.go", GO)
        cases = [
            ("sleep", [], "structure worker: context deadline exceeded"),
            ("setsid_sleep", [], "structure worker: context deadline exceeded"),
            ("grandchild", [], "structure worker: worker output stayed open after the worker exited; stderr: "),
            ("setsid_exit", [], "structure worker: worker output stayed open after the worker exited; stderr: "),
            ("fail", [], "structure worker: exit status 1; stderr: worker failed: \\x1b[31mred\\x1b[0m"),
            ("unsupported", ["--hotspots"],
             "structure worker does not support hotspots; use an updated worker: exit status 1"),
            ("unsupported", ["--functions"],
             "structure worker does not support function-space metrics; use an updated worker: exit status 1"),
            ("big_stdout", [], "structure worker output limit exceeded"),
            ("big_stderr", [], "structure worker output limit exceeded"),
            ("bad_utf8", [], self.INVALID),
            ("lone_surrogate", [], self.INVALID),
            ("dup_key", [], self.INVALID),
            ("depth41", [], self.INVALID),
            ("trailing", [], self.INVALID),
            ("wrong_path", [], self.IDENTITY),
            ("wrong_size", [], self.IDENTITY),
            ("parse2", [], self.IDENTITY),
            ("unrequested", [], self.IDENTITY),
        ]
        # The runs are independent (each its own tovrik and worker), so they go side by side; the process table
        # is checked once all have ended.
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            # Only the workers meant to outlive their limit get a short one.
            runs = [pool.submit(self.run_tovrik, "--structural-timeout", "3s" if "sleep" in mode else "60s",
                                *flags, mode=mode)
                    for mode, flags, _ in cases]
        for (mode, flags, message), run in zip(cases, runs):
            with self.subTest(mode=mode, flags=flags):
                out = run.result()
                self.assertEqual(out.returncode, 1, out.stderr)
                self.assertEqual(out.stdout, b"")
                self.assertEqual(out.stderr.decode(), "Error: structure a.go: " + message + "\n")

    def test_worker_that_never_reads_an_8_mib_source(self):
        self.write("repo/big.go", "a" * 8388608)
        out = self.run_tovrik(mode="noread")
        self.assertEqual(out.returncode, 1, out.stderr)
        self.assertEqual(out.stderr.decode(), "Error: structure big.go: structure worker: exit status 3; stderr: "
                                              "worker stopped before reading its request\n")
        self.write("repo/big.go", "a" * 8388609)  # one byte over the limit: not sent at all
        out = self.run_tovrik("--json", mode="noread")
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(json.loads(out.stdout)["structure"]["omissions"], {"file_too_large": 1})

    def test_on_error_continue_records_timeouts_and_failures(self):
        self.write("repo/ok_a.go", GO)
        self.write("repo/sleep_b.go", GO)
        self.write("repo/fail_c.go", GO)
        out = self.run_tovrik("--structural-timeout", "5s", "--on-error", "continue", "--json", "--functions",
                              mode="bypath")
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(sorted(out.stderr.decode().splitlines()), [
            "warning: fail_c.go: structural worker process exited unsuccessfully (structural_worker_failure)",
            "warning: sleep_b.go: structural worker exceeded the per-file timeout (structural_timeout)",
        ])
        s = json.loads(out.stdout)["structure"]
        self.assertEqual(s["status"], "partial")
        self.assertEqual(s["analyzed_files"], 1)
        self.assertEqual(s["omissions"], {"structural_timeout": 1, "structural_worker_failure": 1})
        self.assertEqual(s["functions"]["omissions"], s["omissions"])
        self.assertEqual(s["functions"]["parent_status"], "partial")
        # Other failures are never turned into omissions.
        self.write("repo/trailing_d.go", GO)
        out = self.run_tovrik("--structural-timeout", "3s", "--on-error", "continue", mode="bypath")
        self.assertEqual(out.returncode, 1)
        self.assertIn("Error: structure trailing_d.go: " + self.INVALID + "\n", out.stderr.decode())


class DetachedDescendantsTest(StructureCase):
    """A worker that leaves `setsid sleep 4242` behind, with none of its streams, before it does what its mode says:
    however the run ends, the sleeper is gone when tovrik is."""

    DETACH = {"TOVRIK_TEST_WORKER_DETACH": "1"}

    def test_sleeper_ends_with_the_run_however_it_ends(self):
        self.write("repo/a.go", GO)
        # Only the sleeping worker is meant to reach its timeout: the others get one a loaded machine cannot reach.
        cases = [
            ("ok", 0, "", "60s"),
            ("sleep", 1, "structure worker: context deadline exceeded", "3s"),
            ("big_stdout", 1, "structure worker output limit exceeded", "60s"),
            ("fail", 1, "structure worker: exit status 1; stderr: ", "60s"),
        ]
        for mode, code, message, timeout in cases:
            with self.subTest(mode=mode):
                out = self.run_tovrik("--structural-timeout", timeout, "--json", mode=mode, env=self.DETACH)
                self.assertEqual(out.returncode, code, out.stderr)
                self.assertTrue(out.stderr.decode().startswith("Error: structure a.go: " + message if message else ""),
                                out.stderr)
                self.assertEqual(self.leftovers(), [], "a detached worker descendant outlived the run")

    def test_sleeper_ends_with_a_cancelled_run(self):
        self.write("repo/a.go", GO)
        proc = subprocess.Popen([BIN, "analyze", "structure", "--structural-worker", self.worker, self.repo],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=self.tovrik_env("sleep", self.DETACH))
        # Cancelled once the worker and its sleeper run.
        deadline = time.monotonic() + 60
        while len(self.leftovers(but=[proc.pid])) < 2 and time.monotonic() < deadline and proc.poll() is None:
            time.sleep(0.02)
        running = len(self.leftovers(but=[proc.pid]))
        if running != 2:
            proc.kill()
        self.assertEqual(running, 2, "the worker and its sleeper never ran")
        proc.send_signal(signal.SIGINT)
        _, err = proc.communicate(timeout=60)
        self.assertEqual(proc.returncode, 1, err)
        self.assertIn(b"context canceled", err)
        self.assertEqual(self.leftovers(), [], "a detached worker descendant outlived the run")


class FlagsTest(StructureCase):
    def test_flag_and_handshake_errors(self):
        self.write("repo/a.go", GO)
        e = dict(os.environ)
        cases = [
            ([BIN, "analyze", "structure", self.repo],
             "structure requires --structural-worker /path/to/tovrik-structural-worker; select a trusted matching "
             "worker explicitly"),
            ([BIN, "analyze", "all", "--hotspots", self.repo], "--hotspots requires --structure"),
            ([BIN, "analyze", "structure", "--structural-worker", self.worker, "--structural-max-file-bytes", "0",
              self.repo], "--structural-max-file-bytes must be between 1 and 8388608"),
            ([BIN, "analyze", "structure", "--structural-worker", self.repo, self.repo],
             "structure worker must be a regular executable file"),
        ]
        for args, message in cases:
            with self.subTest(args=args[2:4]):
                out = subprocess.run(args, capture_output=True, timeout=60, env=e)
                self.assertEqual(out.returncode, 1, out.stderr)
                self.assertEqual(out.stderr.decode(), "Error: " + message + "\n")
        out = self.run_tovrik("--functions", env={"TOVRIK_TEST_WORKER_CAPS": "hotspots"})
        self.assertEqual(out.stderr.decode(), "Error: structure worker does not advertise requested function or "
                                              "hotspot support; use an updated worker\n")
        # A plain run needs no handshake.
        out = self.run_tovrik(env={"TOVRIK_TEST_WORKER_CAPS": "fail"})
        self.assertEqual(out.returncode, 0, out.stderr)


if __name__ == "__main__":
    unittest.main()

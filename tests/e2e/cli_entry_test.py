"""The built program from outside: names, version, exit codes, one error line, help texts."""

import os
import shutil
import signal
import subprocess
import tempfile
import unittest

BIN = os.environ.get("TOVRIK_BIN", "")


def run(args, binary=None, cwd=None, stdin=None):
    proc = subprocess.run([binary or BIN] + args, capture_output=True, cwd=cwd, stdin=stdin, timeout=60)
    return proc.returncode, proc.stdout.decode("utf-8", "replace"), proc.stderr.decode("utf-8", "replace")


def place_binary(path):
    """Puts the binary at path under another name: a hard link where the file system allows one (the test binary
    is hundreds of megabytes), else a copy. Either way the program runs under that name."""
    try:
        os.link(BIN, path)
    except OSError:
        shutil.copy(BIN, path)


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class NamesAndVersion(unittest.TestCase):
    def test_version_under_each_name(self):
        with tempfile.TemporaryDirectory() as tmp:
            cases = [
                ("tovrik", "tovrik 1.5.0\n"),
                ("TOVK.EXE", "tovk 1.5.0\n"),
                ("tovk", "tovk 1.5.0\n"),
                ("tovk-beta.exe", "tovrik 1.5.0\n"),
                ("tovrik2", "tovrik 1.5.0\n"),
            ]
            for name, want in cases:
                with self.subTest(name=name):
                    path = os.path.join(tmp, name)
                    place_binary(path)
                    code, out, err = run(["--version"], binary=path)
                    self.assertEqual((code, out, err), (0, want, ""))
                    code, out, _ = run(["-v"], binary=path)
                    self.assertEqual((code, out), (0, want))

    def test_short_name_in_help_and_hints(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "tovk")
            place_binary(path)
            code, out, _ = run(["analyze", "metrics", "--help"], binary=path)
            self.assertEqual(code, 0)
            self.assertIn("\n  tovk analyze metrics --files --json /checkout\n", out)
            code, _, err = run(["--jsno"], binary=path)
            self.assertEqual(code, 1)
            self.assertTrue(err.endswith("; see: tovk --help\n"), err)


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class Diagnostics(unittest.TestCase):
    def assert_one_error(self, args, want=None, starts=None, ends=None, contains=None, cwd=None):
        code, out, err = run(args, cwd=cwd)
        self.assertEqual(code, 1, err)
        self.assertEqual(out, "", "stdout carries only command output")
        lines = err.split("\n")
        self.assertEqual(len(lines), 2, err)  # one line and its newline
        self.assertEqual(lines[1], "")
        line = lines[0]
        self.assertTrue(line.startswith("Error: "), line)
        if want is not None:
            self.assertEqual(line, "Error: " + want)
        if starts is not None:
            self.assertTrue(line.startswith("Error: " + starts), line)
        if ends is not None:
            self.assertTrue(line.endswith(ends), line)
        if contains is not None:
            self.assertIn(contains, line)
        return line

    def test_unknown_flag_suggestion(self):
        self.assert_one_error(["--jsno"], starts="unknown flag: --jsno", contains="did you mean --json?",
                              ends="; see: tovrik --help")
        self.assert_one_error(["analyze", "metrics", "--filez", "."],
                              want="unknown flag: --filez; did you mean --files?; see: tovrik analyze metrics --help")

    def test_unknown_profiler_suggestion(self):
        self.assert_one_error(["analyze", "metircs"],
                              want='unknown analysis "metircs"; did you mean: tovrik analyze metrics --json '
                                   "/path/to/source")

    def test_selection_error(self):
        want = ("choose an analysis; for a metadata inventory use: tovrik analyze discovery --json /path/to/source; "
                "for language statistics use: tovrik analyze languages --json /path/to/source; list profilers with: "
                "tovrik analyze --help")
        self.assert_one_error(["analyze"], want=want)
        self.assert_one_error(["analyze", "qqqqqqqq"], want=want)

    def test_too_many_paths(self):
        with tempfile.TemporaryDirectory() as tmp:
            self.assert_one_error(["a", "b"], want="expected at most one directory path, received 2", cwd=tmp)
            self.assert_one_error(["analyzz", "b"], cwd=tmp,
                                  want="expected at most one directory path, received 2; did you mean "
                                       "`tovrik analyze`?")

    def test_group_message(self):
        self.assert_one_error(["--rev", "a", "--tree", "b"],
                              want="if any flags in the group [rev tree] are set none of the others can be; "
                                   "[rev tree] were all set")

    def test_flag_values(self):
        self.assert_one_error(["--workers=x"], want="invalid value for --workers; expected int; see: tovrik --help")
        self.assert_one_error(["--rev"], want="--rev requires a string value; see: tovrik --help")
        self.assert_one_error(["-q"], want='unknown shorthand flag: "q"; see: tovrik --help')

    def test_unsafe_text_is_escaped(self):
        line = self.assert_one_error(["--bad\x1b]0;title\x07"])
        self.assertNotIn("\x1b", line)
        self.assertIn("\\x1b", line)

    def test_profilers_refuse_a_file_by_name(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "f.txt")
            with open(path, "w") as f:
                f.write("x\n")
            for profiler in ["metrics", "all", "frameworks"]:
                with self.subTest(profiler=profiler):
                    self.assert_one_error(["analyze", profiler, path], want=profiler + " analysis requires a directory")


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class Help(unittest.TestCase):
    def help(self, args):
        code, out, err = run(args)
        self.assertEqual((code, err), (0, ""))
        return out

    def test_root_help(self):
        out = self.help(["--help"])
        self.assertTrue(out.startswith("Analyze languages in a Git revision, or profile a plain directory without "
                                       "Git."), out)
        self.assertIn("Plain capabilities describes planning modules; plan creates inert saved-report follow-ups.",
                      out)
        self.assertIn("  tovrik --json /checkout\n  tovrik analyze discovery --source directory --json /content\n"
                      "  tovrik analyze all --declarations --json /checkout\n  tovrik capabilities --cli --json\n",
                      out)
        for flag in ["--json", "--breakdown", "--strategies", "--workers int", "--max-file-bytes int64",
                     "--source string", "--rev string", "--tree string", "--on-error string", "--tree-size int",
                     "--version", "--help"]:
            self.assertIn(flag, out)
        self.assertNotIn("completion", out)
        self.assertEqual(out, self.help(["help"]))

    def test_analyze_help(self):
        out = self.help(["analyze", "--help"])
        self.assertTrue(out.startswith("Choose the profiler for the evidence you need."), out)
        self.assertIn("  tovrik analyze all --declarations --metrics --json /checkout\n", out)
        for profiler in ["languages", "discovery", "formats", "rules", "registries", "metrics", "projects",
                         "declarations", "environments", "lockfiles", "assessment", "focus", "availability",
                         "graph", "packages", "structure", "frameworks", "ecosystems", "all"]:
            self.assertRegex(out, r"\n  " + profiler + r" +\S")

    def test_metrics_help(self):
        out = self.help(["analyze", "metrics", "--help"])
        self.assertIn("Lexical complexity is a counting heuristic, not a quality score.", out)
        self.assertIn("--files", out)
        self.assertIn("--metrics-scope string", out)
        self.assertIn("--metrics-max-file-bytes int64", out)
        self.assertNotRegex(out, r"--metrics\s")
        self.assertIn("  tovrik analyze metrics --metrics-scope text --json /content", out)

    def test_focus_and_all_help(self):
        out = self.help(["analyze", "focus", "-h"])
        self.assertTrue(out.startswith("Select a .NET or Python/uv project by its root-relative manifest path."))
        self.assertIn("--related-project stringArray", out)
        self.assertIn("--metrics ", out)
        out = self.help(["analyze", "all", "--help"])
        for flag in ["--assessment", "--availability", "--declarations", "--discovery", "--environments", "--formats",
                     "--graph", "--lockfiles", "--metrics", "--projects", "--registries", "--structure",
                     "--rules-file", "--syft-report"]:
            self.assertIn(flag + " ", out)


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class Pipes(unittest.TestCase):
    def test_closed_stdout_exits_141(self):
        # Enough help output to overflow the pipe buffer of a reader that has gone.
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            proc = subprocess.run([BIN, "analyze", "all", "--help"], stdout=write_end, stderr=subprocess.PIPE,
                                  timeout=60)
        finally:
            os.close(write_end)
        self.assertEqual(proc.returncode, 141)
        self.assertNotIn(b"Error:", proc.stderr)

    def test_sigpipe_is_not_fatal_by_signal(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            proc = subprocess.run([BIN, "--version"], stdout=write_end, stderr=subprocess.PIPE, timeout=60)
        finally:
            os.close(write_end)
        self.assertNotEqual(proc.returncode, -signal.SIGPIPE)
        self.assertEqual(proc.returncode, 141)


if __name__ == "__main__":
    unittest.main()

"""`map compare --exit-code` on directory maps saved by `map --json`: a complete raw digest binds a map, so a map
compared with itself is unchanged; the report is written before the outcome is chosen, and an output that cannot
be written is a handled error, never an outcome."""

import os
import subprocess
import unittest

from support import BIN, ScratchCase


def run(*args, stdout=subprocess.PIPE):
    proc = subprocess.run([BIN, *args], stdout=stdout, stderr=subprocess.PIPE, timeout=300)
    return proc.returncode, proc.stdout, proc.stderr.decode("utf-8")


class CompareDirectoryMaps(ScratchCase):
    def setUp(self):
        super().setUp()
        self.dir = os.path.join(self.tmp, "content")
        self.write("content/web/package.json", '{"name": "web", "dependencies": {"express": "^4.19.0"}}\n')
        self.write("content/web/index.js", 'require("express")().listen(3000);\n')

    def save(self, name, *flags):
        code, out, err = run("map", "--json", *flags, self.dir)
        self.assertEqual(code, 0, err)
        return self.write(name, out)

    def test_outcomes(self):
        raw = self.save("raw.json", "--set", "source.digest=raw")
        git_scope = self.save("git.json")
        self.write("content/svc/go.mod", "module example.com/svc\n\ngo 1.22\n")
        changed = self.save("changed.json", "--set", "source.digest=raw")
        cases = [
            # A complete raw digest on both sides: nothing uncertain.
            ([raw, raw], [], 0, b"Map comparison: unchanged\n"),
            ([raw, changed], [], 1, b"Map comparison: changed\n"),
            # The default digest is partial here: the binding is incomplete, so the comparison is uncertain.
            ([git_scope, git_scope], [], 2, b"Map comparison: unchanged\n"),
            ([git_scope, git_scope], ["--on-uncertain", "allow"], 0, b"Map comparison: unchanged\n"),
        ]
        for maps, flags, want, first_line in cases:
            code, out, err = run("map", "compare", "--exit-code", *flags, *maps)
            self.assertEqual((code, err), (want, ""), (maps, flags))
            self.assertTrue(out.startswith(first_line), out)
            # Without --exit-code every valid comparison exits 0 with the same report.
            self.assertEqual(run("map", "compare", *maps), (0, out, ""))

    def test_output_failure_is_a_handled_error(self):
        raw = self.save("raw.json", "--set", "source.digest=raw")
        git_scope = self.save("git.json")
        self.write("content/svc/go.mod", "module example.com/svc\n\ngo 1.22\n")
        changed = self.save("changed.json", "--set", "source.digest=raw")
        for maps in ([raw, raw], [raw, changed], [git_scope, git_scope]):
            for form in ([], ["--format", "markdown"], ["--json"]):
                for exit_code, want in (([], 1), (["--exit-code"], 3)):
                    with open("/dev/full", "wb") as full:
                        code, _, err = run("map", "compare", *exit_code, *form, *maps, stdout=full)
                    self.assertEqual(code, want, (maps, form, exit_code, err))
                    self.assertEqual(err, "Error: write output: No space left on device\n", (maps, form, exit_code))


if __name__ == "__main__":
    unittest.main()

"""`map settings`: the settings report of a map run as compact JSON or text, and the refusals of its flags."""

import json
import subprocess
import unittest

from support import BIN


def run(*args):
    proc = subprocess.run([BIN, *args], capture_output=True, timeout=60)
    return proc.returncode, proc.stdout.decode("utf-8"), proc.stderr.decode("utf-8")


# name, value, unit, category, origin, minimum, maximum (None: left out) of the balanced report.
BALANCED = [
    ("workers", "0", "workers", "performance-only", "default", "0", "1024"),
    ("git.object_cache_bytes", "100663296", "bytes", "performance-only", "default", "1048576", "2147483648"),
    ("inventory.files", "100000", "entries", "coverage-affecting", "default", "1", "10000000"),
    ("content.file_bytes", "0", "bytes", "coverage-affecting", "default", "0", None),
    ("runtime.cpu", "0", "logical CPUs", "performance-only", "inherited", "0", "1024"),
    ("runtime.memory_bytes", "0", "bytes", "performance-only", "inherited", "0", "9223372036854775807"),
    ("source.digest", "git", "mode", "coverage-affecting", "default", None, None),
    ("source.digest_format", "sha1", "object format", "coverage-affecting", "default", None, None),
    ("source.digest_bytes", "17179869184", "bytes", "coverage-affecting", "default", "0", None),
    ("content.summarize_trees", "on", "flag", "coverage-affecting", "default", None, None),
    ("classification.prefix_bytes", "131072", "bytes", "conformance-locked", "fixed:linguist-parity", "131072",
     "131072"),
    ("attachment.record_limit", "100000", "records", "coverage-affecting", "default", "1", "10000000"),
    ("content.intent_observations", "0", "observations", "coverage-affecting", "default", "0", "1000000"),
]

FIXED = [
    ("git.object_lanes", 16, "lanes"), ("git.retained_readers_single_lane", 8, "readers"),
    ("git.retained_readers_per_concurrent_lane", 2, "readers"), ("formats.files", 4096, "files"),
    ("formats.file_bytes", 65536, "bytes"), ("formats.input_bytes", 33554432, "bytes"),
    ("formats.output_bytes", 16777216, "bytes"), ("formats.parser_depth", 64, "levels"),
    ("formats.parser_tokens", 65536, "tokens"), ("manifests.file_bytes", 1048576, "bytes"),
    ("registries.file_bytes", 262144, "bytes"), ("environments.inventory_paths", 200000, "paths"),
    ("environments.file_bytes", 1048576, "bytes"), ("environments.input_bytes", 16777216, "bytes"),
    ("environments.requirements", 65536, "requirements"), ("environments.contexts", 4096, "contexts"),
    ("environments.output_bytes", 16777216, "bytes"), ("structure.report_functions", 1024, "functions"),
    ("structure.file_functions", 128, "functions"), ("intent.import_tokens_per_file", 16384, "tokens"),
    ("deployables.procfile_line_bytes", 8192, "bytes"), ("deployables.procfile_process_lines", 512, "lines"),
    ("deployables.procfile_inventory_paths", 65536, "paths"),
    ("deployables.procfile_inventory_bytes", 4194304, "bytes"),
    ("deployables.aspire_tokens_per_file", 32768, "tokens"),
    ("deployables.aspire_interpolation_depth", 64, "levels"),
    ("deployables.aspire_source_references", 2048, "references"),
    ("deployables.aspire_alias_source_files", 512, "files"),
    ("deployables.aspire_alias_source_file_bytes", 262144, "bytes"),
    ("deployables.aspire_alias_source_input_bytes", 4194304, "bytes"),
]

KEYS = ["name", "value", "unit", "category", "origin", "description", "minimum", "maximum"]


def rows_of(stdout):
    return {r["name"]: r for r in json.loads(stdout)["settings"]}


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class MapSettingsReport(unittest.TestCase):
    def test_json_lists_every_row_in_order(self):
        code, out, err = run("map", "settings", "--json")
        self.assertEqual((code, err), (0, ""))
        self.assertTrue(out.endswith("}\n") and "\n" not in out[:-1], "one compact line")
        doc = json.loads(out)
        self.assertEqual(list(doc), ["schema_version", "kind", "preset", "settings", "notes"])
        self.assertEqual((doc["schema_version"], doc["kind"], doc["preset"]), ("1.0.0", "map_settings", "balanced"))
        self.assertEqual(len(doc["settings"]), 43)
        want = [(n, v, u, c, o, lo, hi) for n, v, u, c, o, lo, hi in BALANCED]
        want += [(n, str(v), u, "fixed-safety-bound", "fixed", str(v), str(v)) for n, v, u in FIXED]
        for row, expected in zip(doc["settings"], want):
            name, value, unit, category, origin, minimum, maximum = expected
            with self.subTest(row=name):
                self.assertEqual(list(row), [k for k in KEYS if row.get(k) is not None])
                self.assertEqual((row["name"], row["value"], row["unit"], row["category"], row["origin"]),
                                 (name, value, unit, category, origin))
                self.assertEqual((row.get("minimum"), row.get("maximum")), (minimum, maximum))
                self.assertTrue(row["description"])
        self.assertEqual(len(doc["notes"]), 8)
        self.assertTrue(doc["notes"][0].startswith("balanced is the default preset"))

    def test_presets_overrides_and_their_origins(self):
        cases = [
            (["--preset", "low-memory"],
             {"workers": ("2", "preset:low-memory"), "git.object_cache_bytes": ("8388608", "preset:low-memory"),
              "content.file_bytes": ("524288", "preset:low-memory"),
              "content.intent_observations": ("2048", "preset:low-memory"), "inventory.files": ("100000", "default")}),
            (["--preset", "thorough"],
             {"inventory.files": ("250000", "preset:thorough"),
              "content.intent_observations": ("16384", "preset:thorough"), "workers": ("0", "default")}),
            # The preset first, then each --set in order, the later of a repeated name winning.
            (["--set", "workers=8", "--preset", "low-memory", "--set", " workers = 3 "],
             {"workers": ("3", "--set"), "git.object_cache_bytes": ("8388608", "preset:low-memory")}),
            (["--set", "git.object_cache_bytes=1MiB", "--set", "source.digest=off", "--set",
              "source.digest_bytes=1MiB", "--set", "content.summarize_trees=off"],
             {"git.object_cache_bytes": ("1048576", "--set"), "source.digest": ("off", "--set"),
              "source.digest_bytes": ("1048576", "--set"), "content.summarize_trees": ("off", "--set")}),
            (["--set", "git.object_cache_bytes=2GiB"], {"git.object_cache_bytes": ("2147483648", "--set")}),
            (["--set", "runtime.cpu=6", "--cpu-limit", "2", "--memory-limit", " 2 GiB "],
             {"runtime.cpu": ("2", "--cpu-limit"), "runtime.memory_bytes": ("2147483648", "--memory-limit")}),
        ]
        for args, want in cases:
            with self.subTest(args=args):
                code, out, err = run("map", "settings", "--json", *args)
                self.assertEqual((code, err), (0, ""))
                rows = rows_of(out)
                for name, (value, origin) in want.items():
                    self.assertEqual((rows[name]["value"], rows[name]["origin"]), (value, origin), name)

    def test_text(self):
        code, out, err = run("map", "settings", "--preset", "thorough")
        self.assertEqual((code, err), (0, ""))
        lines = out.splitlines()
        self.assertEqual(lines[0], "Map settings (thorough preset)")
        self.assertEqual(lines[1], "workers              0          performance-only   default")
        self.assertEqual(lines[3], "inventory.files      250000     coverage-affecting preset:thorough")
        self.assertEqual(lines[11], "classification.prefix_bytes 131072     conformance-locked fixed:linguist-parity")
        self.assertEqual(lines[14], "git.object_lanes     16         fixed-safety-bound fixed")
        self.assertEqual(len(lines), 1 + 43 + 8)
        self.assertTrue(all(line.startswith("Note: ") for line in lines[44:]))

    def test_help_lists_only_the_json_global_flag(self):
        code, out, err = run("map", "settings", "--help")
        self.assertEqual((code, err), (0, ""))
        self.assertIn("\n\nUsage:\n  tovrik map settings [flags]\n\nExamples:\n  tovrik map settings --preset "
                      "low-memory\n", out)
        self.assertIn("\nFlags:\n      --cpu-limit int ", out)
        self.assertTrue(out.endswith("\n\nGlobal Flags:\n  -j, --json   Emit JSON\n"), out)
        for scan_flag in ("--workers", "--tree-size", "--rev", "--on-error"):
            self.assertNotIn(scan_flag, out)


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class MapSettingsRefusals(unittest.TestCase):
    def test_set_and_flag_errors(self):
        supported = ("; supported settings: workers, inventory.files, content.file_bytes, git.object_cache_bytes, "
                     "runtime.cpu, runtime.memory_bytes, source.digest, source.digest_format, source.digest_bytes, "
                     "content.summarize_trees, attachment.record_limit, content.intent_observations")
        size = "requires zero or a positive integer in bytes or with a KiB, MiB, or GiB suffix"
        cases = [
            (["--set", "workerz=1"], 'unknown map setting "workerz"' + supported),
            (["--set", "classification.prefix_bytes=1"], 'unknown map setting "classification.prefix_bytes"' +
             supported),
            (["--set", "formats.files=10"], 'map setting "formats.files" is a fixed bound and cannot be overridden'),
            (["--set", "workers"], "--set requires NAME=VALUE; see: tovrik map settings --json"),
            (["--set", "workers="], "--set requires NAME=VALUE; see: tovrik map settings --json"),
            (["--set", "workers=-1"], "--set workers requires an integer between 0 and 1024"),
            (["--set", "workers=1025"], "--set workers requires an integer between 0 and 1024"),
            (["--set", "inventory.files=0"], "--set inventory.files requires an integer between 1 and 10000000"),
            (["--set", "inventory.files=10000001"],
             "--set inventory.files requires an integer between 1 and 10000000"),
            (["--set", "content.intent_observations=1000001"],
             "--set content.intent_observations requires an integer between 0 and 1000000"),
            (["--set", "workers=eight"], "--set workers requires an integer between 0 and 1024"),
            (["--set", "content.file_bytes=1KiB"], "--set content.file_bytes requires an integer of zero or greater"),
            (["--set", "git.object_cache_bytes=0"], "--set git.object_cache_bytes requires 1MiB to 2GiB"),
            (["--set", "git.object_cache_bytes=512KiB"], "--set git.object_cache_bytes requires 1MiB to 2GiB"),
            (["--set", "git.object_cache_bytes=3GiB"], "--set git.object_cache_bytes requires 1MiB to 2GiB"),
            (["--set", "runtime.memory_bytes=1MB"], "--set runtime.memory_bytes: " + size),
            (["--set", "source.digest_bytes=-1"], "--set source.digest_bytes requires 0 (no limit) or a byte size: " +
             size),
            (["--set", "source.digest_bytes=5"], "--set source.digest_bytes requires 0 (no limit) or a byte size: "
             "requires zero or at least 1MiB (1048576 bytes)"),
            (["--set", "source.digest=raww"], "--set source.digest must be git, raw, or off; did you mean raw?"),
            (["--set", "source.digest_format=md5"], "--set source.digest_format must be sha1 or sha256"),
            (["--set", "content.summarize_trees=yes"], "--set content.summarize_trees must be on or off"),
            (["--preset", "Thorough"], "--preset must be balanced, low-memory, thorough; did you mean thorough?"),
            (["--memory-limit", "512KiB"], "--memory-limit: requires zero or at least 1MiB (1048576 bytes)"),
            (["--memory-limit", "1mib"], "--memory-limit: " + size),
            (["--cpu-limit", "-1"], "CPU limit must be between 0 and 1024"),
            (["--cpu-limit", "1025"], "CPU limit must be between 0 and 1024"),
            # The scan flags are refused before anything is resolved, the first in the fixed order.
            (["--on-error", "fail", "--workers", "2"],
             "--workers does not apply to settings introspection; use --set NAME=VALUE"),
            (["--tree-size", "0", "--set", "workerz=1"],
             "--tree-size does not apply to settings introspection; use --set NAME=VALUE"),
            (["--source", "git", "-b"], "--breakdown does not apply to settings introspection; use --set NAME=VALUE"),
            (["extra"], 'unknown command "extra" for "tovrik map settings"'),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                code, out, err = run("map", "settings", "--json", *args)
                self.assertEqual((code, out, err), (1, "", "Error: " + message + "\n"))


if __name__ == "__main__":
    unittest.main()

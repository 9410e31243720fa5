"""Empty files of every kind the readers look at, in a committed repository and in a plain folder: each command
reads them without failing. An empty file's content read from Git may be a view of no bytes at all, and a
parser handed it as such once ended the process."""

import json
import os
import subprocess
import unittest

from support import ScratchCase, git, require_tool

BIN = os.environ.get("TOVRIK_BIN", "")

# Manifests, lockfiles, environment and deployment files, configuration and sources, all empty.
EMPTY = [
    "a.yml", "b.yaml", "c.json", "d.toml", "e.xml", "package.json", "package-lock.json", "yarn.lock",
    "pnpm-lock.yaml", "tsconfig.json", "deno.json", "Cargo.toml", "Cargo.lock", "go.mod", "go.sum", "pom.xml",
    "build.gradle", "settings.gradle", "app.csproj", "x.sln", "nuget.config", "global.json",
    "Directory.Build.props", "requirements.txt", "pyproject.toml", "setup.cfg", "Pipfile", "Pipfile.lock",
    "poetry.lock", "Gemfile", "Gemfile.lock", "composer.json", "composer.lock", "mix.exs", "pubspec.yaml",
    "Package.swift", "CMakeLists.txt", "Makefile", "Dockerfile", "docker-compose.yml", "Chart.yaml",
    "values.yaml", "kustomization.yaml", "main.tf", "serverless.yml", "template.yaml", "fly.toml", "vercel.json",
    "netlify.toml", "wrangler.toml", "Procfile", "app.yaml", "openapi.yaml", "schema.graphql", "x.proto", ".env",
    ".tool-versions", ".nvmrc", ".python-version", ".gitattributes", ".gitignore", ".editorconfig",
    ".pre-commit-config.yaml", "renovate.json", ".github/workflows/ci.yml", "x.js", "y.ts", "z.py", "w.go",
    "v.rs", "u.java", "t.cs", "s.rb", "r.php",
]

COMMANDS = [
    ["map", "--json"],
    ["map", "--summary"],
    [],
    ["analyze", "all", "--json"],
]


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class EmptyFiles(ScratchCase):
    def test_every_command_reads_them_in_git_and_directory_mode(self):
        require_tool("git")
        for rel in EMPTY:
            self.write(rel, b"")
        git(self.tmp, "init", "-q")
        git(self.tmp, "add", "-A")
        git(self.tmp, "commit", "-qm", "empty files")
        for source in ("git", "directory"):
            for command in COMMANDS:
                with self.subTest(source=source, command=" ".join(command) or "(default)"):
                    out = subprocess.run([BIN, *command, "--source", source, self.tmp], capture_output=True,
                                         timeout=120)
                    self.assertEqual(out.returncode, 0, out.stderr.decode(errors="replace"))
                    self.assertNotIn(b"Assertion", out.stderr)
                    if "--json" in command:
                        json.loads(out.stdout)


if __name__ == "__main__":
    unittest.main()

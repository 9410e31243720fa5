"""`analyze declarations` and `analyze all --declarations` end to end: the section is the same whatever the worker
count and whether the project inventory also ran; a Git scan names its tree; the text form."""

import json
import os
import subprocess
import unittest

from support import ScratchCase, git

BIN = os.environ.get("TOVRIK_BIN", "")

CSPROJ = """<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup><OutputType>Exe</OutputType></PropertyGroup>
  <ItemGroup>
    <PackageReference Include="Newtonsoft.Json" Version="13.0.1" />
    <ProjectReference Include="..\\lib\\lib.csproj" />
    <ProjectReference Include="..\\gone\\gone.csproj" />
  </ItemGroup>
</Project>
"""
LIB = """<Project Sdk="Microsoft.NET.Sdk"><PropertyGroup><TargetFramework>net8.0</TargetFramework></PropertyGroup></Project>
"""
POM = """<project xmlns="http://maven.apache.org/POM/4.0.0"><modelVersion>4.0.0</modelVersion>
<groupId>org.example</groupId><artifactId>my-lib</artifactId><version>1.0</version></project>
"""


def run(*args, cwd=None):
    return subprocess.run([BIN, *args], capture_output=True, timeout=300, cwd=cwd)


class DeclarationsCommand(ScratchCase):
    def setUp(self):
        super().setUp()
        self.write("app/app.csproj", CSPROJ)
        self.write("lib/lib.csproj", LIB)
        self.write("java/pom.xml", POM)
        self.write("settings.gradle", "rootProject.name = 'root-name'\n")
        self.write("package.json", '{"name": "x"}\n')
        self.write("README.md", "hello\n")

    def section(self, *args):
        proc = run("analyze", *args, "--json", "--source", "directory", self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr.decode())
        return json.loads(proc.stdout)["declarations"]

    def test_workers_and_projects_give_the_same_section(self):
        one = self.section("declarations", "--workers", "1")
        self.assertEqual(self.section("declarations", "--workers", "16"), one)
        self.assertEqual(self.section("all", "--declarations"), one)
        self.assertEqual(self.section("all", "--declarations", "--projects"), one)
        self.assertEqual(self.section("all", "--declarations", "--projects", "--workers", "16"), one)
        raw = [run("analyze", "declarations", "--json", "--source", "directory", "--workers", w, self.tmp).stdout
               for w in ("1", "16")]
        self.assertEqual(raw[0], raw[1])

        self.assertNotIn("tree", one)
        self.assertEqual(one["source"], "directory")
        self.assertEqual(one["coverage"]["selected_files"], 6)
        self.assertEqual(one["coverage"]["manifest_candidates"], 5)
        ids = [p["id"] for p in one["projects"]]
        self.assertEqual(ids, sorted(ids))
        self.assertEqual(ids, ["app/app.csproj", "java/pom.xml", "lib/lib.csproj", "package.json", "settings.gradle"])
        by_id = {p["id"]: p for p in one["projects"]}
        self.assertEqual((by_id["package.json"]["kind"], by_id["package.json"]["name"]), ("npm", "x"))
        self.assertEqual(by_id["java/pom.xml"]["name"], "my-lib")
        self.assertEqual(by_id["settings.gradle"]["kind"], "jvm-configuration")
        refs = {r["target"]: r for r in by_id["app/app.csproj"]["references"] if r.get("target")}
        self.assertEqual(refs["lib/lib.csproj"]["target_status"], "present")
        self.assertEqual(refs["gone/gone.csproj"]["target_status"], "missing")
        self.assertEqual(one["limits"]["resolution_work"], {"cargo": 1048576, "npm": 1048576, "python-uv": 1048576})

    def test_text(self):
        proc = run("analyze", "declarations", "--source", "directory", self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr.decode())
        text = proc.stdout.decode()
        self.assertTrue(text.startswith("Project declarations; source: directory; status: "), text)
        self.assertIn('"java/pom.xml": maven; name: "my-lib"\n', text)
        self.assertTrue(text.endswith("manifest candidates; retained %d observations. Declarations do not establish "
                                      "build success.\n" % self.section("declarations")["coverage"]
                                      ["retained_observations"]), text)
        all_text = run("analyze", "all", "--declarations", "--source", "directory", self.tmp).stdout.decode()
        self.assertIn("Project declarations; source: directory", all_text)

    def test_git_tree(self):
        git(self.tmp, "init", "-q")
        git(self.tmp, "add", "-A")
        git(self.tmp, "commit", "-qm", "x")
        tree = git(self.tmp, "rev-parse", "HEAD^{tree}")
        proc = run("analyze", "declarations", "--json", "--source", "git", self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr.decode())
        section = json.loads(proc.stdout)["declarations"]
        self.assertEqual(section["source"], "git")
        self.assertEqual(section["tree"], tree)
        self.assertEqual(len(section["projects"]), 5)


# One manifest of each statically read ecosystem, with the kind and name its project gets; the Kconfig beside the
# Kbuild makes the kernel project, and its own document gives none.
ECOSYSTEMS = {
    "Gemfile": ("source 'https://rubygems.org'\ngem 'rails'\ngroup :test do\n  gem 'rspec'\nend\n", "ruby-bundler", None),
    "gem/demo.gemspec": ("Gem::Specification.new do |s|\n  s.name = 'demo'\n  s.version = '1.0'\nend\n", "ruby-gem", "demo"),
    "config/application.rb": ("module Blog\n  class Application < Rails::Application\n  end\nend\n", "ruby-rails-app",
                              "Blog"),
    "web/composer.json": ('{"name": "acme/web", "require": {"php": "^8.2", "laravel/framework": "^11"}}', "php-composer",
                          "acme/web"),
    "app/pubspec.yaml": ("name: app\ndependencies:\n  lib:\n    path: ../lib\n", "dart-pub", "app"),
    "deno/deno.jsonc": ('{\n  // tasks\n  "name": "@acme/deno"\n}\n', "deno", "@acme/deno"),
    "swift/Package.swift": ('let package = Package(name: "Tool")\n', "swift-package", "Tool"),
    "hs/hs.cabal": ("name: hs\nversion: 0.1\n", "haskell-cabal", "hs"),
    "hs/stack.yaml": ("resolver: lts-22.0\n", "haskell-stack", None),
    "scala/build.sbt": ('name := "scala-app"\n', "scala-sbt", "scala-app"),
    "kernel/Kbuild": ("obj-y += core.o\n", "kbuild-kconfig", None),
    "kernel/Kconfig": ("config CORE\n\tbool\n", None, None),
    "native/CMakeLists.txt": ("project(Native CXX)\n", "cmake", "Native"),
    "jl/Project.toml": ('name = "Jl"\nversion = "0.1.0"\n', "julia-project", "Jl"),
}


class StaticEcosystems(ScratchCase):
    def test_each_reader_names_its_project(self):
        for rel, (text, _, _) in ECOSYSTEMS.items():
            self.write(rel, text)
        sections = []
        for workers in ("1", "16"):
            proc = run("analyze", "declarations", "--json", "--source", "directory", "--workers", workers, self.tmp)
            self.assertEqual(proc.returncode, 0, proc.stderr.decode())
            sections.append(json.loads(proc.stdout)["declarations"])
        self.assertEqual(sections[0], sections[1])
        section = sections[0]
        self.assertEqual(section["coverage"]["manifest_candidates"], len(ECOSYSTEMS))
        self.assertEqual(section["coverage"]["parsed_manifests"], len(ECOSYSTEMS))
        by_id = {p["id"]: p for p in section["projects"]}
        want = {rel: (kind, name) for rel, (_, kind, name) in ECOSYSTEMS.items() if kind}
        self.assertEqual({rel: (p["kind"], p.get("name")) for rel, p in by_id.items()}, want)
        gems = [(r["value"], r["state"], r.get("condition")) for r in by_id["Gemfile"]["requirements"]
                if r["kind"] == "ruby-gem-dependency"]
        self.assertEqual(gems, [("rails", "declared", None), ("rspec", "declared", "gemfile-group:test")])
        self.assertEqual([r["target"] for r in by_id["app/pubspec.yaml"]["references"]], ["lib/pubspec.yaml"])
        self.assertEqual(sorted(r["kind"] for r in by_id["kernel/Kbuild"]["requirements"]),
                         ["kbuild-marker", "kconfig-marker"])


if __name__ == "__main__":
    unittest.main()

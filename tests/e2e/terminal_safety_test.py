"""Every text output is terminal-safe. One repository plants a value holding the characters that drive or forge a
terminal (ESC with an OSC title sequence, BEL, BS, CR, LF, DEL, U+0085, U+200B, U+202E) in what every reader
takes from it: file and directory names, manifest keys and values of every ecosystem, configuration, lockfiles,
toolchain files, attributes and submodules, a rules file and a Syft report. Every text command, in directory and
Git mode, writes none of those characters raw and forges no line, while the planted values do reach its output,
escaped."""

import json
import os
import subprocess
import unittest

from packages_test import artifact as syft_artifact, document as syft_report
from support import ScratchCase, git

BIN = os.environ.get("TOVRIK_BIN", "")
WORKER = os.environ.get("TOVRIK_STRUCTURE_WORKER", "")

# The planted value: an OSC sequence that would retitle the terminal, a line break that would start a forged line,
# then the other controls and the invisible and bidirectional format characters.
PLANT = "x\x1b]0;PWNED\x07\r\nFORGED\x08\x7f\u0085\u200b\u202e"
RAW = ["\x1b", "\x07", "\x08", "\r", "\x7f", "\u0085", "\u200b", "\u202e"]
# Where XML 1.0 allows no C0 control, the same value without them.
XML_PLANT = "x&#13;&#10;FORGED&#x85;&#x200b;&#x202e;PWNED"
# Where a line ends a value, the value up to its first line break.
LINE_PLANT = "x\x1b]0;PWNED\x07\x08\x7f\u0085\u200b\u202e"


def toml(s):
    return json.dumps(s)  # a JSON string with \u escapes is a TOML basic string


def yaml(s):
    return json.dumps(s)  # and a YAML double-quoted scalar


# Each reader's inputs: relative path -> content. The name of one directory and one file carry the value too.
READERS = {
    "file names": {PLANT + ".py": "x = 1\n", PLANT + "/main.go": "package main\n"},
    "Cargo": {"rust/Cargo.toml": "[package]\nname = %s\nversion = %s\nedition = \"2021\"\n"
                                 "[dependencies]\n%s = \"1\"\nok = %s\n[features]\n%s = []\n[[bin]]\nname = %s\n"
                                 % (toml(PLANT), toml(PLANT), toml(PLANT), toml(PLANT), toml(PLANT), toml(PLANT)),
              "rust/.cargo/config.toml": "[registries.%s]\nindex = %s\n[source.%s]\nregistry = %s\n"
                                         % (toml(PLANT), toml("https://" + PLANT + ".example/index"), toml(PLANT),
                                            toml("sparse+https://" + PLANT + ".example/"))},
    "npm": {"web/package.json": json.dumps({"name": PLANT, "version": PLANT, "dependencies": {PLANT: PLANT, "a": "^1"},
                                            "workspaces": [PLANT], "engines": {"node": PLANT},
                                            "packageManager": PLANT}),
            "web/package-lock.json": json.dumps({"name": PLANT, "lockfileVersion": 3, "packages": {
                "": {"name": PLANT, "dependencies": {PLANT: PLANT}}, "node_modules/" + PLANT: {"version": PLANT}}}),
            "web/.npmrc": "registry=https://%s.example/\n@%s:registry=https://r.example/%s\n"
                          % (LINE_PLANT, LINE_PLANT, LINE_PLANT),
            "web/.nvmrc": LINE_PLANT + "\n"},
    "Python": {"py/pyproject.toml": "[project]\nname = %s\nversion = %s\nrequires-python = %s\ndependencies = [%s]\n"
                                    "[project.optional-dependencies]\n%s = [%s]\n"
                                    % (toml(PLANT), toml(PLANT), toml(PLANT), toml(PLANT), toml(PLANT),
                                       toml(PLANT)),
               "py/requirements.txt": LINE_PLANT + "==1\n",
               "py/setup.cfg": "[metadata]\nname = %s\n[options]\ninstall_requires =\n    %s\n"
                               % (LINE_PLANT, LINE_PLANT),
               "py/.python-version": LINE_PLANT + "\n"},
    "Go": {"go/go.mod": "module %s\n\ngo 1.21\n\nrequire %s v1.0.0\n" % (LINE_PLANT, LINE_PLANT),
           "go/go.work": "go 1.21\n\nuse %s\n" % LINE_PLANT},
    "PHP": {"php/composer.json": json.dumps({"name": PLANT, "require": {PLANT: PLANT}})},
    "Ruby": {"rb/Gemfile": "source %s\ngem %s, %s\n" % (json.dumps(LINE_PLANT), json.dumps(LINE_PLANT),
                                                        json.dumps(LINE_PLANT)),
             "rb/x.gemspec": "Gem::Specification.new do |s|\n  s.name = %s\n  s.add_dependency %s\nend\n"
                             % (json.dumps(LINE_PLANT), json.dumps(LINE_PLANT))},
    "Dart": {"dart/pubspec.yaml": "name: %s\nversion: %s\ndependencies:\n  %s: %s\n"
                                  % (yaml(PLANT), yaml(PLANT), yaml(PLANT), yaml(PLANT))},
    "Deno": {"deno/deno.json": json.dumps({"name": PLANT, "version": PLANT, "imports": {PLANT: PLANT}})},
    "Haskell": {"hs/x.cabal": "name: %s\nversion: %s\nlibrary\n  build-depends: %s\n"
                              % (LINE_PLANT, LINE_PLANT, LINE_PLANT),
                "hs/stack.yaml": "resolver: %s\npackages:\n- %s\n" % (yaml(PLANT), yaml(PLANT))},
    "Julia": {"jl/Project.toml": "name = %s\nversion = %s\n[deps]\n%s = %s\n"
                                 % (toml(PLANT), toml(PLANT), toml(PLANT), toml(PLANT))},
    "R": {"r/DESCRIPTION": "Package: %s\nVersion: %s\nImports: %s\n" % (LINE_PLANT, LINE_PLANT, LINE_PLANT)},
    "Elixir": {"ex/mix.exs": "defmodule X.MixProject do\n  def project do\n    [app: :%s, version: %s, deps: "
                             "[{:%s, %s}]]\n  end\nend\n" % (LINE_PLANT, json.dumps(LINE_PLANT), LINE_PLANT,
                                                              json.dumps(LINE_PLANT))},
    "Swift": {"swift/Package.swift": "let package = Package(name: %s, dependencies: [.package(url: %s, from: %s)])\n"
                                     % (json.dumps(LINE_PLANT), json.dumps(LINE_PLANT), json.dumps(LINE_PLANT))},
    "Scala": {"scala/build.sbt": "name := %s\nlibraryDependencies += %s %% %s %% %s\n"
                                 % (json.dumps(LINE_PLANT), json.dumps(LINE_PLANT), json.dumps(LINE_PLANT),
                                    json.dumps(LINE_PLANT))},
    "CMake": {"c/CMakeLists.txt": "project(%s VERSION 1.0)\nfind_package(%s REQUIRED)\nadd_executable(%s main.c)\n"
                                  % (LINE_PLANT, LINE_PLANT, LINE_PLANT)},
    ".NET": {"dotnet/" + PLANT + "/App.csproj":
             '<Project Sdk="Microsoft.NET.Sdk"><PropertyGroup><TargetFramework>%s</TargetFramework>'
             '<AssemblyName>%s</AssemblyName></PropertyGroup><ItemGroup><PackageReference Include="%s" Version="%s"/>'
             '<ProjectReference Include="..\\%s\\Other.csproj"/></ItemGroup></Project>\n'
             % (XML_PLANT, XML_PLANT, XML_PLANT, XML_PLANT, XML_PLANT),
             "dotnet/plain/Plain.csproj":
             '<Project Sdk="Microsoft.NET.Sdk"><PropertyGroup><TargetFramework>net8.0</TargetFramework>'
             '<RootNamespace>%s</RootNamespace></PropertyGroup><ItemGroup><PackageReference Include="%s" Version="%s"/>'
             '<Compile Include="%s.cs"/></ItemGroup></Project>\n' % (XML_PLANT, XML_PLANT, XML_PLANT, XML_PLANT),
             "dotnet/plain/" + PLANT + ".cs": "class P {}\n",
             "dotnet/global.json": json.dumps({"sdk": {"version": PLANT, "rollForward": PLANT}}),
             "dotnet/NuGet.Config": '<configuration><packageSources><add key="%s" value="https://%s.example/v3"/>'
                                    '</packageSources></configuration>\n' % (XML_PLANT, XML_PLANT),
             "dotnet/" + PLANT + "/packages.lock.json": json.dumps({"version": 1, "dependencies": {PLANT: {
                 PLANT: {"type": "Direct", "requested": PLANT, "resolved": PLANT}}}})},
    "Maven": {"java/pom.xml": "<project><modelVersion>4.0.0</modelVersion><groupId>%s</groupId>"
                              "<artifactId>%s</artifactId><version>%s</version><modules><module>%s</module></modules>"
                              "<dependencies><dependency><groupId>%s</groupId><artifactId>%s</artifactId>"
                              "<version>%s</version></dependency></dependencies></project>\n"
                              % ((XML_PLANT,) * 7),
              "java/settings.xml": "<settings><mirrors><mirror><id>%s</id><url>https://%s.example/</url>"
                                   "<mirrorOf>%s</mirrorOf></mirror></mirrors></settings>\n" % ((XML_PLANT,) * 3)},
    "Gradle": {"gradle/settings.gradle": "rootProject.name = %s\ninclude %s\n"
                                         % (json.dumps(LINE_PLANT), json.dumps(LINE_PLANT))},
    "attributes": {".gitattributes": "*.py linguist-language=%s\n%s.bin filter=lfs diff=lfs merge=lfs -text\n"
                                     % (LINE_PLANT, LINE_PLANT),
                   LINE_PLANT + ".bin": "version https://git-lfs.github.com/spec/v1\noid sha256:%s\nsize 12\n"
                                        % ("a" * 64)},
    "formats": {"data/" + PLANT + ".json": '{"a": ' + json.dumps(PLANT) + ",",
                "data/" + PLANT + ".xml": "<a>" + XML_PLANT,
                "data/" + PLANT + ".yaml": "a: " + yaml(PLANT) + "\n  - b: [\n"},
}


def rules_document():
    return {"schema_version": "1.0.0", "rules": [
        {"id": "planted", "match": {"extensions": [".py"]}, "content": {"contains_utf8": "x"}}]}


def syft_document():
    # The importer redacts what it cannot accept: the planted values must not come out raw through that either.
    planted = syft_artifact("a1", PLANT, PLANT, "pkg:pypi/" + PLANT,
                            [{"path": "/checkout/" + PLANT, "accessPath": "/checkout/" + PLANT}],
                            metadata={"name": PLANT})
    planted["language"] = PLANT
    return syft_report([planted])


def commands(repo, rules, syft):
    """The text commands, each as its arguments before the source flags, the path it reads and its sources."""
    out = [[], ["--breakdown", "--strategies"]]
    for p in ("discovery", "formats", "registries", "projects", "graph", "declarations", "lockfiles", "environments",
              "availability", "frameworks", "ecosystems"):
        out.append(["analyze", p])
    out += [["analyze", "metrics", "--files"], ["analyze", "rules", "--rules-file", rules],
            ["analyze", "focus", "--project", "dotnet/plain/Plain.csproj", "--metrics"]]
    everything = ["analyze", "all", "--discovery", "--formats", "--projects", "--graph", "--registries",
                  "--availability", "--declarations", "--lockfiles", "--npm-workspace-locks", "--environments",
                  "--rules-file", rules, "--metrics", "--files", "--breakdown", "--strategies"]
    if WORKER:
        out.append(["analyze", "structure", "--structural-worker", WORKER, "--files", "--functions", "--hotspots"])
        everything += ["--structure", "--structural-worker", WORKER]
    out.append(everything)
    both = ("directory", "git")
    runs = [(args, repo, both) for args in out]
    # Package evidence refuses to associate with project ids that hold controls: its planted report is read
    # against a directory of the tree whose projects have plain names.
    plain = os.path.join(repo, "dotnet", "plain")
    packages = ["analyze", "packages", "--syft-report", syft, "--syft-root", "/checkout"]
    runs += [(packages, plain, ("directory",)), (["analyze", "all"] + packages[2:], plain, ("directory",))]
    return runs


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class PlantedControls(ScratchCase):
    def setUp(self):
        super().setUp()
        self.repo = os.path.join(self.tmp, "repo")
        for files in READERS.values():
            for rel, content in files.items():
                self.write(os.path.join("repo", rel), content)
        git(self.repo, "init", "-q")
        git(self.repo, "add", "-A")
        git(self.repo, "commit", "-q", "-m", "planted")
        # A submodule entry whose path carries the value too.
        commit = git(self.repo, "rev-parse", "HEAD")
        git(self.repo, "update-index", "--add", "--cacheinfo", "160000,%s,%s" % (commit, "sub" + LINE_PLANT))
        git(self.repo, "commit", "-q", "-m", "submodule")
        self.rules = self.write("rules.json", json.dumps(rules_document()))
        self.syft = self.write("syft.json", json.dumps(syft_document()))

    def sweep(self):
        """Runs every command in both modes, and the single-file inspection; returns (label, stdout, stderr)."""
        runs = []
        for args, path, sources in commands(self.repo, self.rules, self.syft):
            for source in sources:
                proc = subprocess.run([BIN, *args, "--source", source, path], capture_output=True, timeout=300)
                runs.append((" ".join(args[:2]) + " (" + source + ")", proc.stdout.decode(), proc.stderr.decode()))
        for name in (PLANT + ".py", LINE_PLANT + ".bin"):
            proc = subprocess.run([BIN, "--source", "directory", os.path.join(self.repo, name)], capture_output=True,
                                  timeout=300)
            runs.append(("inspect " + name.encode("unicode_escape").decode(), proc.stdout.decode(),
                         proc.stderr.decode()))
        return runs

    def test_no_text_output_writes_a_planted_character_raw(self):
        reached = 0
        for label, out, err in self.sweep():
            with self.subTest(command=label):
                for stream in (out, err):
                    for ch in RAW:
                        self.assertNotIn(ch, stream, "%r raw in: %s" % (ch, stream))
                    self.assertFalse([line for line in stream.split("\n") if line.startswith("FORGED")], stream)
                if "PWNED" in out + err:
                    reached += 1
        # The values do reach the output: most commands print some of them, escaped.
        self.assertGreater(reached, 20)


if __name__ == "__main__":
    unittest.main()

"""`analyze lockfiles` and `analyze all --lockfiles` end to end, against lockfiles that npm itself writes at test
time (`npm install --package-lock-only --offline` over workspace-local packages, so no registry is contacted, and
`npm shrinkwrap`), and against python's and node's JSON readers for the shape and duplicate-key variants."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

from support import ScratchCase, git, optional_tool, require_tool, write_file

BIN = os.environ.get("TOVRIK_BIN", "")
NPM = shutil.which("npm")


def run(*args):
    return subprocess.run([BIN, *args], capture_output=True, timeout=300)


def analyze(root, *flags):
    proc = run("analyze", "lockfiles", "--json", "--source", "directory", *flags, root)
    if proc.returncode != 0:
        raise AssertionError(proc.stderr.decode())
    return json.loads(proc.stdout)["lockfiles"]


def contexts(section):
    return {c["manifest_path"]: c for c in section["contexts"]}


def npm(cwd, *args):
    env = dict(os.environ, npm_config_cache=os.path.join(cwd, ".npm-cache"), npm_config_update_notifier="false")
    subprocess.run([NPM, *args, "--offline", "--no-audit", "--no-fund"], cwd=cwd, env=env, check=True,
                   capture_output=True, timeout=300)
    shutil.rmtree(os.path.join(cwd, ".npm-cache"), ignore_errors=True)


def workspace(root):
    """A root that owns two workspace members and one file: link; every package is local."""
    write_file(root, "package.json", json.dumps({
        "name": "root", "version": "1.0.0", "private": True, "workspaces": ["packages/*"],
        "devDependencies": {"a": "1.0.0"}}))
    write_file(root, "packages/a/package.json", json.dumps({
        "name": "a", "version": "1.0.0", "dependencies": {"b": "^1.0.0"}, "devDependencies": {"c": "^2.0.0"}}))
    write_file(root, "packages/b/package.json", json.dumps({"name": "b", "version": "1.2.0"}))
    write_file(root, "packages/c/package.json", json.dumps({"name": "c", "version": "2.1.0"}))


class NPMOracle(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require_tool("npm")
        cls.tmp = tempfile.mkdtemp()
        cls.root = os.path.join(cls.tmp, "ws")
        workspace(cls.root)
        npm(cls.root, "install", "--package-lock-only")
        with open(os.path.join(cls.root, "package-lock.json")) as f:
            cls.lock = json.load(f)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def copy(self, name):
        dst = os.path.join(self.tmp, name)
        shutil.copytree(self.root, dst)
        return dst

    def test_root_and_member_tables(self):
        # npm's own lockfile: the root's direct tables on "", each member under packages/<member>.
        self.assertEqual(self.lock["lockfileVersion"], 3)
        self.assertEqual(self.lock["packages"][""]["devDependencies"], {"a": "1.0.0"})
        self.assertEqual(self.lock["packages"]["packages/a"]["dependencies"], {"b": "^1.0.0"})

        plain = contexts(analyze(self.root))
        self.assertEqual(plain["package.json"]["association_state"], "observed")
        self.assertEqual(plain["package.json"]["lockfile_version"], "3")
        self.assertEqual(plain["package.json"]["checks"][0]["status"], "match")
        self.assertEqual(plain["package.json"]["checks"][0]["compared"], 1)
        self.assertEqual(plain["packages/a/package.json"]["boundaries"],
                         [{"reason": "workspace-lockfile-owner-unresolved"}])

        section = analyze(self.root, "--npm-workspace-locks")
        self.assertEqual(section["semantics"][2], "npm-workspace-member-lock-descriptors-v1")
        self.assertEqual(section["status"], "complete")
        members = contexts(section)
        a = members["packages/a/package.json"]
        self.assertEqual((a["association_state"], a["lockfile_path"]), ("observed", "package-lock.json"))
        self.assertEqual(a["checks"][0]["status"], "match")
        self.assertEqual(a["checks"][0]["compared"], 2)
        self.assertEqual(a["boundaries"], [{
            "path": "package-lock.json", "reason": "npm-workspace-lock-ownership-observed",
            "detail": "Workspace owner package.json declares member packages/a/package.json."}])
        self.assertEqual(members["packages/b/package.json"]["checks"][0]["status"], "match")
        self.assertEqual(section["coverage"]["lockfiles_read"], 1)

    def test_stale_missing_extra_and_mismatched(self):
        root = self.copy("stale")
        # The lockfile stays as npm wrote it; the manifests move on.
        write_file(root, "packages/a/package.json", json.dumps({
            "name": "a", "version": "1.0.0", "dependencies": {"b": "^1.1.0", "d": "1.0.0"}}))
        write_file(root, "package.json", json.dumps({
            "name": "root", "version": "1.0.0", "private": True, "workspaces": ["packages/*"]}))
        members = contexts(analyze(root, "--npm-workspace-locks"))
        check = members["packages/a/package.json"]["checks"][0]
        self.assertEqual(check["status"], "different")
        self.assertEqual(check["mismatched"], ["b"])
        self.assertEqual(check["missing"], ["d"])
        self.assertEqual(check["unexpected"], ["c"])
        root_check = members["package.json"]["checks"][0]
        self.assertEqual((root_check["status"], root_check["unexpected"]), ("different", ["a"]))
        # npm agrees that the lockfile no longer matches the manifests.
        env = dict(os.environ, npm_config_cache=os.path.join(root, ".npm-cache"))
        ci = subprocess.run([NPM, "ci", "--dry-run", "--offline", "--no-audit", "--no-fund"], cwd=root, env=env,
                            capture_output=True, timeout=300)
        self.assertNotEqual(ci.returncode, 0)

    def test_shrinkwrap(self):
        root = self.copy("shrink")
        npm(root, "shrinkwrap")
        self.assertTrue(os.path.exists(os.path.join(root, "npm-shrinkwrap.json")))
        c = contexts(analyze(root))["package.json"]
        self.assertEqual(c["lockfile_path"], "npm-shrinkwrap.json")
        self.assertEqual(c["boundaries"], [{"path": "npm-shrinkwrap.json", "reason": "npm-v11-shrinkwrap-selection"}])
        self.assertTrue(c["checks"][0]["explanation"].endswith("this does not establish which lockfile npm v12 would use."))

    def test_per_member_locks(self):
        # Each member has its own lockfile and the root none: the switch hands the members to the root, which
        # has no lockfile; without it each member is checked against its own.
        root = os.path.join(self.tmp, "members")
        write_file(root, "packages/a/package.json", json.dumps({"name": "a", "version": "1.0.0",
                                                                "dependencies": {"util": "file:../../libs/util"}}))
        write_file(root, "packages/b/package.json", json.dumps({"name": "b", "version": "1.2.0"}))
        write_file(root, "libs/util/package.json", json.dumps({"name": "util", "version": "0.1.0"}))
        write_file(root, "packages/c/package.json", json.dumps({"name": "c", "version": "2.1.0",
                                                                "devDependencies": {"util": "file:../../libs/util"}}))
        # Each member's lockfile is made before the root declares the workspace (npm would otherwise lock the root).
        for member in ("a", "c"):
            npm(os.path.join(root, "packages", member), "install", "--package-lock-only")
        write_file(root, "package.json", json.dumps({
            "name": "root", "version": "1.0.0", "private": True, "workspaces": ["packages/*"]}))
        own = contexts(analyze(root))
        self.assertEqual(own["packages/a/package.json"]["lockfile_path"], "packages/a/package-lock.json")
        self.assertEqual(own["packages/a/package.json"]["association_state"], "observed")
        # A file: link leaves the declared table uncertain.
        self.assertEqual(own["packages/a/package.json"]["checks"][0]["status"], "indeterminate")
        shared = contexts(analyze(root, "--npm-workspace-locks"))
        for member in ("packages/a/package.json", "packages/c/package.json"):
            self.assertEqual(shared[member]["association_state"], "missing")
            self.assertEqual(shared[member]["boundaries"][0],
                             {"path": "package.json", "reason": "npm-workspace-root-lockfile-not-present"})
        self.assertEqual(shared["packages/b/package.json"]["association_state"], "not_applicable")

    def test_text_all_and_git(self):
        root = self.copy("git")
        git(root, "init", "-q")
        git(root, "add", "-A")
        git(root, "commit", "-qm", "one")
        tree = git(root, "rev-parse", "HEAD^{tree}")
        proc = run("analyze", "all", "--lockfiles", "--json", root)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        report = json.loads(proc.stdout)
        self.assertEqual(report["schema_version"], "1.8.0")
        self.assertEqual((report["lockfiles"]["source"], report["lockfiles"]["tree"]), ("git", tree))
        text = run("analyze", "lockfiles", root)
        self.assertEqual(text.returncode, 0, text.stderr)
        lines = text.stdout.decode().splitlines()
        self.assertEqual(lines[:3], ["Lockfile observations: partial",
                                     "Checks compare named declarations; resolved graphs and restore success are "
                                     "not verified.",
                                     '"package.json": npm, lockfile "package-lock.json" (observed)'])
        self.assertIn('  Boundary "": workspace-lockfile-owner-unresolved', lines)


class JSONVariants(ScratchCase):
    """Lockfile texts whose JSON python and node judge: what both readers accept is read, a repeated key (which
    both quietly collapse) and anything either refuses is "invalid-lockfile-json"."""

    VARIANTS = [
        ('{"lockfileVersion":3,"packages":{"":{}}}', None),
        ('{"lockfileVersion":3,"lockfileVersion":3,"packages":{"":{}}}', "invalid-lockfile-json"),
        ('{"lockfileVersion":3,"packages":{"":{"dependencies":{"a":"1","a":"1"}}}}', "invalid-lockfile-json"),
        ('{"lockfileVersion":3,"packages":{"":{}},}', "invalid-lockfile-json"),
        ('{"lockfileVersion":3,"packages":{"":{}}} {}', "invalid-lockfile-json"),
        ('{"lockfileVersion":3.0,"packages":{"":{}}}', "unsupported-npm-lockfile-version"),
        ('{"lockfileVersion":"3","packages":{"":{}}}', "unsupported-npm-lockfile-version"),
        ('{"lockfileVersion":2,"packages":[]}', "npm-packages-table-missing"),
        ('{"lockfileVersion":2,"packages":{"":[]}}', "npm-root-package-entry-missing"),
        ('{"lockfileVersion":3,"packages":{"":{"dependencies":{"a":1}}}}', "invalid-npm-direct-entry"),
        ('{"lockfileVersion":3,"packages":{"":{"peerDependencies":"a"}}}', "invalid-npm-direct-table"),
    ]

    @staticmethod
    def python_verdict(text):
        def pairs(items):
            keys = [k for k, _ in items]
            if len(keys) != len(set(keys)):
                raise ValueError("duplicate key")
            return dict(items)
        try:
            json.loads(text, object_pairs_hook=pairs)
            return True
        except ValueError:
            return False

    @staticmethod
    def node_verdict(text):
        node = optional_tool("node")
        if node is None:
            return None
        proc = subprocess.run([node, "-e", "JSON.parse(require('fs').readFileSync(0, 'utf8'))"], input=text.encode(),
                              capture_output=True, timeout=60)
        return proc.returncode == 0

    def test_variants(self):
        self.write("package.json", '{"name":"x","version":"1.0.0","dependencies":{"a":"1"}}')
        for text, reason in self.VARIANTS:
            with self.subTest(text=text):
                readable = self.python_verdict(text)
                node = self.node_verdict(text)
                if node is not None and not node:
                    readable = False
                self.assertEqual(readable, reason != "invalid-lockfile-json")
                self.write("package-lock.json", text)
                c = contexts(analyze(self.tmp))["package.json"]
                if reason is None:
                    self.assertEqual(c["association_state"], "observed")
                    self.assertEqual(c["checks"][0]["missing"], ["a"])
                else:
                    self.assertEqual(c["association_state"], "unsupported")
                    self.assertEqual(c["boundaries"][0], {"path": "package-lock.json", "reason": reason})


class Commands(ScratchCase):
    def test_yarn_and_nuget_and_skipped(self):
        self.write("package.json", '{"name":"x","version":"1.0.0","dependencies":{"a":"1"}}')
        self.write("yarn.lock", "# yarn lockfile v1\n")
        self.write("src/App.csproj", '<Project Sdk="Microsoft.NET.Sdk"></Project>\n')
        section = analyze(self.tmp)
        self.assertEqual(section["status"], "partial")
        got = contexts(section)
        self.assertEqual((got["package.json"]["association_state"], got["package.json"]["lockfile_path"]),
                         ("unsupported", "yarn.lock"))
        # An SDK project without package references has nothing to lock.
        self.assertEqual(got["src/App.csproj"]["association_state"], "not_applicable")
        self.assertEqual(got["src/App.csproj"]["nuget_evidence"]["check_reasons"], ["no-direct-declarations"])
        proc = run("analyze", "lockfiles", "--json", "--source", "directory", "--tree-size", "1", self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        skipped = json.loads(proc.stdout)["lockfiles"]
        self.assertEqual(skipped["status"], "skipped")
        self.assertEqual(skipped["diagnostics"][0]["code"], "tree_size_limit")


def nuget_lock(*ids, frameworks=("net8.0",)):
    """A packages.lock.json (format 1) listing the ids as Direct entries of every target framework."""
    entry = {"type": "Direct", "requested": "[1.0.0, )", "resolved": "1.0.0", "contentHash": "AA=="}
    return json.dumps({"version": 1, "dependencies": {fw: {i: entry for i in ids} for fw in frameworks}}, indent=2)


def chain(root, folder, length, leaf):
    """folder/1.props imports folder/2.props ... up to folder/<length>.props, which references `leaf`."""
    for i in range(1, length + 1):
        body = (f'<Import Project="$(MSBuildThisFileDirectory){i + 1}.props" />' if i < length
                else f'<ItemGroup><PackageReference Include="{leaf}" /></ItemGroup>')
        write_file(root, f"{folder}/{i}.props", f"<Project>{body}</Project>\n")


def sdk_project(body, sdk="Microsoft.NET.Sdk"):
    return (f'<Project Sdk="{sdk}">\n  <PropertyGroup><TargetFrameworks>net8.0;net48</TargetFrameworks>'
            f"</PropertyGroup>\n{body}\n</Project>\n")


def solution(root):
    """A .NET solution sharing Directory.Build.props, Directory.Build.targets and Directory.Packages.props, with
    per-project, shared and custom lock paths, conditions on configuration and target framework, and import
    chains 32 and 33 files deep."""
    write_file(root, "global.json", '{ // the pinned SDK\n  "sdk": { "version": "8.0.100" } }\n')
    write_file(root, "Directory.Build.props", """<Project>
  <PropertyGroup>
    <RestorePackagesWithLockFile>true</RestorePackagesWithLockFile>
    <ManagePackageVersionsCentrally>true</ManagePackageVersionsCentrally>
  </PropertyGroup>
</Project>
""")
    write_file(root, "Directory.Packages.props", """<Project>
  <ItemGroup>
    <PackageVersion Include="Serilog" Version="3.1.1" />
    <GlobalPackageReference Include="Nerdbank.GitVersioning" Version="3.6.133" />
  </ItemGroup>
</Project>
""")
    write_file(root, "Directory.Build.targets", """<Project>
  <Target Name="Stamp" AfterTargets="Build"><Message Text="built $(MSBuildProjectName)" /></Target>
</Project>
""")
    write_file(root, "src/Api/Api.csproj", sdk_project("""  <ItemGroup>
    <PackageReference Include="Serilog" />
  </ItemGroup>
  <ItemGroup Condition="'$(TargetFramework)' == 'net48'">
    <PackageReference Include="System.ValueTuple" />
  </ItemGroup>""", sdk="Microsoft.NET.Sdk.Web"))
    write_file(root, "src/Api/packages.lock.json",
               nuget_lock("Serilog", "System.ValueTuple", "Nerdbank.GitVersioning", frameworks=("net8.0", "net48")))
    write_file(root, "src/Core/Core.csproj", sdk_project('  <ItemGroup><PackageReference Include="Serilog" />'
                                                         "</ItemGroup>"))
    write_file(root, "src/Core/packages.Core.lock.json", nuget_lock("Serilog", "Nerdbank.GitVersioning"))
    for name in ("One", "Two"):
        write_file(root, f"src/Shared/{name}.csproj", sdk_project(""))
    write_file(root, "src/Shared/packages.lock.json", nuget_lock("Nerdbank.GitVersioning"))
    write_file(root, "src/Custom/Custom.csproj", sdk_project(
        "  <PropertyGroup><NuGetLockFilePath>$(MSBuildThisFileDirectory)../../locks/custom.lock.json"
        "</NuGetLockFilePath></PropertyGroup>"))
    write_file(root, "locks/custom.lock.json", nuget_lock("Nerdbank.GitVersioning", "Extra"))
    write_file(root, "src/Release/Release.csproj", sdk_project(
        "  <PropertyGroup Condition=\"'$(Configuration)' == 'Release'\">"
        "<NuGetLockFilePath>release.lock.json</NuGetLockFilePath></PropertyGroup>"))
    write_file(root, "src/Release/packages.lock.json", nuget_lock("Nerdbank.GitVersioning"))
    chain(root, "build/deep", 32, "Deep.Leaf")
    write_file(root, "src/Deep/Deep.csproj", sdk_project('  <Import Project="../../build/deep/1.props" />'))
    write_file(root, "src/Deep/packages.lock.json", nuget_lock("Nerdbank.GitVersioning"))
    chain(root, "build/deeper", 33, "Deeper.Leaf")
    write_file(root, "src/Deeper/Deeper.csproj", "<Project>\n  <Import Project=\"..\\..\\build\\deeper\\1.props\" />"
               "\n</Project>\n")
    write_file(root, "src/Deeper/packages.lock.json", nuget_lock("Deeper.Leaf"))


class NuGet(ScratchCase):
    # manifest -> (association_state, lockfile_path, lock_path_basis, check status or None, first boundary reason)
    WANT = {
        "src/Api/Api.csproj": ("observed", "src/Api/packages.lock.json", "conventional", "indeterminate",
                               "nuget-package-reference-conditional"),
        "src/Core/Core.csproj": ("observed", "src/Core/packages.Core.lock.json", "conventional", "match", None),
        "src/Custom/Custom.csproj": ("observed", "locks/custom.lock.json", "custom_literal", "match", None),
        "src/Deep/Deep.csproj": ("observed", "src/Deep/packages.lock.json", "conventional", "different", None),
        "src/Deeper/Deeper.csproj": ("indeterminate", None, "open_unmodeled", None, "nuget-msbuild-input-unmodeled"),
        "src/Release/Release.csproj": ("indeterminate", None, "conditional", None, "nuget-lock-path-conditional"),
        "src/Shared/One.csproj": ("indeterminate", "src/Shared/packages.lock.json", "conventional", None,
                                  "ambiguous-nuget-lockfile-owner"),
        "src/Shared/Two.csproj": ("indeterminate", "src/Shared/packages.lock.json", "conventional", None,
                                  "ambiguous-nuget-lockfile-owner"),
    }

    def check(self, section):
        got = contexts(section)
        self.assertEqual(sorted(got), sorted(self.WANT))
        for manifest, (state, lock, basis, check, reason) in self.WANT.items():
            with self.subTest(manifest=manifest):
                c = got[manifest]
                e = c["nuget_evidence"]
                self.assertEqual((c["association_state"], c.get("lockfile_path"), e["lock_path_basis"]),
                                 (state, lock, basis))
                self.assertEqual(c["checks"][0]["status"] if c["checks"] else None, check)
                self.assertEqual(c["boundaries"][0]["reason"] if c["boundaries"] else None, reason)
        return got

    def test_solution(self):
        solution(self.tmp)
        section = analyze(self.tmp)
        self.assertEqual(section["status"], "partial")
        self.assertEqual(section["diagnostics"], [])
        got = self.check(section)
        api = got["src/Api/Api.csproj"]
        self.assertEqual(api["nuget_evidence"]["check_reasons"], ["multiple-target-frameworks",
                                                                   "nuget-package-reference-conditional"])
        self.assertEqual(api["nuget_evidence"]["causes"], [
            {"reason": "nuget-package-reference-conditional", "path": "src/Api/Api.csproj",
             "detail": "conditional PackageReference System.ValueTuple"}])
        self.assertEqual(got["src/Deep/Deep.csproj"]["checks"][0]["missing"], ["deep.leaf"])
        deeper = got["src/Deeper/Deeper.csproj"]
        self.assertEqual(deeper["boundaries"][0], {"path": "build/deeper/33.props",
                                                   "reason": "nuget-msbuild-input-unmodeled",
                                                   "detail": "import depth limit reached"})
        self.assertEqual(deeper["nuget_evidence"]["candidate_paths"], ["src/Deeper/packages.lock.json"])
        one = got["src/Shared/One.csproj"]
        self.assertEqual(one["boundaries"][0]["detail"],
                         "1 other MSBuild project(s) may use src/Shared/packages.lock.json, including "
                         "src/Shared/Two.csproj")
        self.assertEqual(one["nuget_evidence"]["ownership_reasons"], ["ambiguous-nuget-lockfile-owner"])
        release = got["src/Release/Release.csproj"]
        self.assertEqual(release["boundaries"][0]["detail"],
                         "1 existing possible lockfile(s), including src/Release/packages.lock.json")
        # Every input is read and charged at most once: the MSBuild files that the evaluations reached (all but
        # the 33rd file of the deeper chain), global.json and the five lockfiles read for a check.
        size = lambda rel: os.path.getsize(os.path.join(self.tmp, rel))
        inputs = [os.path.relpath(os.path.join(d, f), self.tmp) for d, _, fs in os.walk(self.tmp) for f in fs]
        msbuild = [p for p in inputs if not p.endswith(".json") and p != "build/deeper/33.props"]
        locks = ["src/Api/packages.lock.json", "src/Core/packages.Core.lock.json", "locks/custom.lock.json",
                 "src/Deep/packages.lock.json"]
        self.assertEqual(section["coverage"]["input_bytes"], sum(map(size, msbuild + locks + ["global.json"])))
        self.assertEqual(section["coverage"]["lockfiles_read"], len(locks))

        # The output does not depend on the number of workers.
        outputs = [run("analyze", "lockfiles", "--json", "--source", "directory", "--workers", w, self.tmp).stdout
                   for w in ("1", "16")]
        self.assertEqual(outputs[0], outputs[1])
        self.assertEqual(json.loads(outputs[0])["lockfiles"], section)

        # The same snapshot read from Git storage gives the same contexts.
        git(self.tmp, "init", "-q")
        git(self.tmp, "add", "-A")
        git(self.tmp, "commit", "-q", "-m", "solution")
        proc = run("analyze", "lockfiles", "--json", "--source", "git", self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        from_git = json.loads(proc.stdout)["lockfiles"]
        self.assertEqual(from_git["source"], "git")
        self.assertEqual(from_git["contexts"], section["contexts"])


if __name__ == "__main__":
    unittest.main()

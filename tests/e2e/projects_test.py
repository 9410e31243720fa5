"""`analyze projects` and `analyze graph` end to end: .NET, Maven and Gradle fixtures made at test time in Git
repositories, Maven itself (offline, `mvn -o -B validate`) deciding what a reactor holds, python's expat deciding
which XML is well formed, the POMs Debian's Maven packages install read without a failure, and the output
independent of the worker count."""

import glob
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import xml.parsers.expat

from support import ScratchCase, git, write_file

BIN = os.environ.get("TOVRIK_BIN", "")


def run(*args, cwd=None):
    return subprocess.run([BIN, *args], capture_output=True, timeout=600, cwd=cwd)


def commit(root):
    git(root, "init", "-q")
    git(root, "add", "-A")
    git(root, "commit", "-qm", "fixture")


def analyze(testcase, profiler, root, *extra):
    out = run("analyze", profiler, "--json", *extra, root)
    testcase.assertEqual(out.returncode, 0, out.stderr.decode())
    return json.loads(out.stdout)


SLN = """\ufeff
Microsoft Visual Studio Solution File, Format Version 12.00
# Visual Studio Version 17
Project("{FAE04EC0-301F-11D3-BF4B-00C04F79EFBC}") = "App", "src\\App\\App.csproj", "{A}"
EndProject
Project("{FAE04EC0-301F-11D3-BF4B-00C04F79EFBC}") = "Lib", "src\\Lib\\Lib.csproj", "{B}"
EndProject
Project("{2150E333-8FDC-42A3-9474-1A3956D46DE8}") = "Solution Items", "Solution Items", "{C}"
EndProject
Project("{F184B08F-C81C-45F6-A57F-5ABD9991F28F}") = "Old", "legacy\\Old.vbproj", "{D}"
EndProject
"""

DOTNET = {
    "All.sln": SLN,
    "filters/App.slnf": '{"solution": {"path": "..\\\\All.sln", "projects": ["src\\\\App\\\\App.csproj"]}}',
    "filters/Outside.slnf": '{"solution": {"path": "..\\\\..\\\\All.sln", "projects": ["src\\\\App\\\\App.csproj"]}}',
    "global.json": '{"sdk": {"version": "8.0.100", "rollForward": "latestFeature"}, "msbuild-sdks": {"Aspire.AppHost.Sdk": "9.1.0"}}',
    "Directory.Build.props": """<Project>
  <PropertyGroup><LangVersion>12</LangVersion></PropertyGroup>
</Project>
""",
    "src/App/App.csproj": """<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup>
    <OutputType>Exe</OutputType>
    <TargetFrameworks>net8.0;net9.0</TargetFrameworks>
  </PropertyGroup>
  <PropertyGroup Condition="'$(Configuration)' == 'Release'">
    <RuntimeIdentifier>linux-x64</RuntimeIdentifier>
  </PropertyGroup>
  <ItemGroup>
    <ProjectReference Include="..\\Lib\\Lib.csproj" />
    <ProjectReference Include="..\\Gone\\Gone.csproj" />
    <PackageReference Include="Newtonsoft.Json" Version="13.0.3" />
  </ItemGroup>
  <ItemGroup Condition="'$(TargetFramework)' == 'net9.0'">
    <ProjectReference Include="..\\Extra\\Extra.csproj" />
  </ItemGroup>
</Project>
""",
    "src/App/Program.cs": "class Program { static void Main() {} }\n",
    "src/Lib/Lib.csproj": """<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup><TargetFramework>net8.0</TargetFramework></PropertyGroup>
  <ItemGroup><ProjectReference Include="..\\App\\App.csproj" /></ItemGroup>
</Project>
""",
    "src/Lib/Lib.cs": "class Lib {}\n",
    "src/Extra/Extra.csproj": "<Project Sdk=\"Microsoft.NET.Sdk\" />\n",
    "legacy/Old.vbproj": """<?xml version="1.0" encoding="utf-8"?>
<Project ToolsVersion="4.0" DefaultTargets="Build" xmlns="http://schemas.microsoft.com/developer/msbuild/2003">
  <PropertyGroup><TargetFrameworkVersion>v4.8</TargetFrameworkVersion><OutputType>WinExe</OutputType></PropertyGroup>
  <ItemGroup>
    <Reference Include="System.Xml, Version=4.0.0.0, Culture=neutral" />
    <Reference Include="Vendor"><HintPath>..\\lib\\Vendor.dll</HintPath></Reference>
  </ItemGroup>
  <Import Project="$(MSBuildToolsPath)\\Microsoft.VisualBasic.targets" />
</Project>
""",
    "lib/Vendor.dll": b"MZ\x00\x00binary",
    "host/Host.csproj": """<Project Sdk="Microsoft.NET.Sdk">
  <Sdk Name="Aspire.AppHost.Sdk" Version="9.1.0" />
  <ItemGroup>
    <ProjectReference Include="..\\src\\Lib\\Lib.csproj" IsAspireProjectResource="false" />
  </ItemGroup>
</Project>
""",
    "broken/Broken.csproj": "<Project><PropertyGroup></Project>",
}


class DotnetTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        for rel, data in DOTNET.items():
            write_file(cls.tmp, rel, data)
        commit(cls.tmp)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_projects(self):
        doc = analyze(self, "projects", self.tmp)
        self.assertEqual(doc["schema_version"], "1.2.0")
        p = doc["projects"]
        self.assertEqual(p["status"], "partial")
        self.assertEqual(p["source"], "git")
        self.assertRegex(p["tree"], "^[0-9a-f]{40}$")
        byid = {x["id"]: x for x in p["projects"]}
        self.assertEqual(sorted(byid), ["All.sln", "filters/App.slnf", "filters/Outside.slnf", "host/Host.csproj",
                                        "legacy/Old.vbproj", "src/App/App.csproj", "src/Extra/Extra.csproj",
                                        "src/Lib/Lib.csproj"])
        members = [(r["value"], r.get("target", ""), r["state"], r["target_status"])
                   for r in byid["All.sln"]["references"]]
        self.assertEqual(members, [("legacy\\Old.vbproj", "legacy/Old.vbproj", "resolved", "present"),
                                   ("src\\App\\App.csproj", "src/App/App.csproj", "resolved", "present"),
                                   ("src\\Lib\\Lib.csproj", "src/Lib/Lib.csproj", "resolved", "present")])
        app = byid["src/App/App.csproj"]
        self.assertEqual(app["files"], 2)
        self.assertEqual(app["configuration_candidates"], ["Directory.Build.props", "global.json"])
        reqs = {(r["kind"], r["value"], r["state"], r.get("condition", "")) for r in app["requirements"]}
        self.assertIn(("runtime-identifier", "linux-x64", "conditional", "'$(Configuration)' == 'Release'"), reqs)
        self.assertIn(("target-framework", "net9.0", "declared", ""), reqs)
        self.assertIn(("package-reference", "Newtonsoft.Json@13.0.3", "declared", ""), reqs)
        refs = {(r["value"], r["state"], r["target_status"]) for r in app["references"]}
        self.assertEqual(refs, {("..\\Lib\\Lib.csproj", "resolved", "present"),
                                ("..\\Gone\\Gone.csproj", "missing", "missing"),
                                ("..\\Extra\\Extra.csproj", "conditional", "present")})
        old = byid["legacy/Old.vbproj"]
        old_refs = {(r["kind"], r.get("target", ""), r["state"]) for r in old["references"]}
        self.assertIn(("local-artifact", "lib/Vendor.dll", "resolved"), old_refs)
        self.assertIn(("import", "", "unresolved"), old_refs)
        # The filter's members resolve against the solution's directory; a solution outside the snapshot leaves
        # them unresolved; either way the evidence is the filter itself.
        inside = byid["filters/App.slnf"]["references"]
        self.assertEqual([(r["kind"], r.get("target", ""), r["evidence"]) for r in inside],
                         [("solution-filter-base", "All.sln", "filters/App.slnf"),
                          ("solution-member", "src/App/App.csproj", "filters/App.slnf")])
        outside = byid["filters/Outside.slnf"]["references"]
        self.assertEqual([(r.get("target", ""), r["state"]) for r in outside], [("", "unresolved"), ("", "unresolved")])
        configs = {c["path"]: c for c in p["configurations"]}
        self.assertEqual(sorted(configs), ["Directory.Build.props", "global.json"])
        self.assertEqual([r["value"] for r in configs["global.json"]["requirements"]],
                         ["Aspire.AppHost.Sdk/9.1.0", "latestFeature", "8.0.100"])
        self.assertEqual([(d["path"], d["code"]) for d in p["diagnostics"]], [("broken/Broken.csproj", "invalid-xml")])

    def test_graph(self):
        doc = analyze(self, "graph", self.tmp)
        self.assertEqual(doc["schema_version"], "1.3.0")
        self.assertIn("projects", doc)
        g = doc["graph"]
        self.assertEqual((g["status"], g["reason"], g["kind"]),
                         ("partial", "incomplete_project_inventory", "dotnet-project-reference"))
        self.assertEqual([n["id"] for n in g["nodes"]],
                         ["host/Host.csproj", "legacy/Old.vbproj", "src/App/App.csproj", "src/Extra/Extra.csproj",
                          "src/Lib/Lib.csproj"])
        included = [(e["source"], e["target"]) for e in g["edges"] if e["included"]]
        self.assertEqual(included, [("host/Host.csproj", "src/Lib/Lib.csproj"),
                                    ("src/App/App.csproj", "src/Lib/Lib.csproj"),
                                    ("src/Lib/Lib.csproj", "src/App/App.csproj")])
        self.assertEqual(g["cycles"], [{"id": "src/App/App.csproj",
                                        "nodes": ["src/App/App.csproj", "src/Lib/Lib.csproj"]}])
        self.assertEqual(g["coverage"]["missing_targets"], 1)
        self.assertEqual(g["coverage"]["conditional_edges"], 1)
        self.assertEqual(g["coverage"]["excluded_project_kinds"], {"solution": 3})
        text = run("analyze", "graph", self.tmp)
        self.assertEqual(text.returncode, 0)
        lines = text.stdout.decode().splitlines()
        self.assertEqual(lines[:3], [
            "Project graph: dotnet-project-reference; source: git; status: partial",
            "5 projects, 3 included edges, 3 components, 1 cyclic components",
            "Direct, unconditional project-manifest ProjectReference declarations to present parsed .NET projects; "
            "not evaluated build membership."])
        self.assertIn('"src/App/App.csproj": fan-in 1; fan-out 1; cyclic true', lines)
        self.assertIn('Excluded edge: "src/App/App.csproj" -> "..\\\\Gone\\\\Gone.csproj" (unconditional; missing)', lines)

    def test_text_and_all(self):
        text = run("analyze", "projects", self.tmp)
        self.assertEqual(text.returncode, 0, text.stderr.decode())
        lines = text.stdout.decode().splitlines()
        self.assertEqual(lines[0], "Project inventory; source: git; status: partial")
        self.assertEqual(re.split(r"  +", lines[1]), ["Project", "Kind", "Files", "Bytes"])
        self.assertIn('"src/App/App.csproj": project-reference -> "..\\\\Lib\\\\Lib.csproj" '
                      '(resolved; target: present "src/Lib/Lib.csproj")', lines)
        self.assertIn('"src/App/App.csproj": runtime-identifier = "linux-x64" '
                      '(conditional; condition: "\'$(Configuration)\' == \'Release\'")', lines)
        self.assertIn('Configuration: "global.json" (3 declarations, 0 references)', lines)
        self.assertTrue(any(line.startswith('"broken/Broken.csproj": Cannot parse XML: ') for line in lines))
        all_doc = analyze(self, "all", self.tmp, "--projects", "--graph")
        self.assertEqual(all_doc["schema_version"], "1.3.0")
        self.assertIn("graph", all_doc)
        all_text = run("analyze", "all", "--projects", "--graph", self.tmp).stdout.decode()
        self.assertIn("\nProjects:\nProject inventory; source: git", all_text)
        self.assertTrue(all_text.startswith("Project graph: "))

    def test_workers_identical(self):
        for profiler in ("projects", "graph"):
            one = run("analyze", profiler, "--json", "--workers", "1", self.tmp)
            many = run("analyze", profiler, "--json", "--workers", "16", self.tmp)
            self.assertEqual(one.returncode, 0)
            self.assertEqual(one.stdout, many.stdout)
            direct = run("analyze", profiler, "--json", "--source", "directory", "--workers", "16", self.tmp)
            self.assertEqual(direct.returncode, 0)


class GradleTest(ScratchCase):
    def test_groovy_and_kotlin(self):
        self.write("settings.gradle.kts", 'rootProject.name = "shop"\ninclude(":core", ":feature:cart")\n'
                                          'include(":custom")\nproject(":custom").projectDir = file("modules/custom")\n')
        self.write("core/build.gradle.kts", "plugins { `java-library` }\n"
                                            "java {\n    toolchain {\n        languageVersion = JavaLanguageVersion.of(17)\n"
                                            "    }\n}\n")
        self.write("feature/cart/build.gradle", "apply plugin: 'java'\nsourceCompatibility = '11'\n"
                                                "targetCompatibility = 11\n")
        self.write("modules/custom/build.gradle", "def x = 4 / 2\n")
        self.write("gradle/wrapper/gradle-wrapper.properties",
                   "distributionUrl=https\\://services.gradle.org/distributions/gradle-8.7-bin.zip\n")
        self.write("gradle.properties", "org.gradle.java.installations.auto-download=false\n")
        commit(self.tmp)
        p = analyze(self, "projects", self.tmp)["projects"]
        byid = {x["id"]: x for x in p["projects"]}
        self.assertEqual(sorted(byid), ["core/build.gradle.kts", "feature/cart/build.gradle",
                                        "modules/custom/build.gradle"])
        self.assertIn({"kind": "java-toolchain", "value": "17", "state": "conditional",
                       "evidence": "core/build.gradle.kts", "condition": "Gradle script evaluation"},
                      byid["core/build.gradle.kts"]["requirements"])
        cart = {(r["kind"], r["value"]) for r in byid["feature/cart/build.gradle"]["requirements"]}
        self.assertEqual(cart, {("build-evaluation", "Gradle declarations require build evaluation to resolve"),
                                ("java-source", "11"), ("java-target", "11")})
        self.assertEqual(byid["core/build.gradle.kts"]["configuration_candidates"],
                         ["gradle.properties", "gradle/wrapper/gradle-wrapper.properties", "settings.gradle.kts"])
        settings = {c["path"]: c for c in p["configurations"]}["settings.gradle.kts"]
        modules = [(r["value"], r.get("target", ""), r["state"], r["target_status"]) for r in settings["references"]]
        self.assertEqual(modules, [(":core", "core", "conditional", "present"),
                                   (":custom", "modules/custom", "conditional", "present"),
                                   (":feature:cart", "feature/cart", "conditional", "present")])
        self.assertIn({"kind": "gradle-root-name", "value": "shop", "state": "declared",
                       "evidence": "settings.gradle.kts"}, settings["requirements"])
        self.assertEqual([(d["path"], d["code"]) for d in p["diagnostics"]],
                         [("modules/custom/build.gradle", "unresolved_build_script")])
        wrapper = {c["path"]: c for c in p["configurations"]}["gradle/wrapper/gradle-wrapper.properties"]
        self.assertEqual([(r["kind"], r["value"]) for r in wrapper["requirements"]], [("gradle-wrapper", "8.7")])


class ReadLimitTest(ScratchCase):
    def test_manifest_over_the_read_limit(self):
        self.write("a/A.csproj", "<Project>" + " " * 300 + "</Project>")
        self.write("b/B.csproj", "<Project/>")
        commit(self.tmp)
        for source in ("git", "directory"):
            p = analyze(self, "projects", self.tmp, "--max-file-bytes", "200", "--source", source)["projects"]
            self.assertEqual(p["status"], "partial")
            self.assertEqual(p["diagnostics"], [{"path": "a/A.csproj", "code": "manifest_too_large",
                                                 "message": "manifest omitted because it exceeds the configured read limit"}])
            self.assertEqual([x["id"] for x in p["projects"]], ["b/B.csproj"])
            self.assertEqual(p["unassigned"]["files"], 1)  # the omitted manifest is still inventoried


REACTOR = {
    "pom.xml": """<project xmlns="http://maven.apache.org/POM/4.0.0">
  <modelVersion>4.0.0</modelVersion>
  <groupId>org.example</groupId><artifactId>reactor</artifactId><version>1.0</version><packaging>pom</packaging>
  <properties><revision>1.0</revision><maven.compiler.release>17</maven.compiler.release></properties>
  <modules><module>core</module><module>apps/web</module><module>tools/pom-cli.xml</module><module>empty</module></modules>
</project>
""",
    "core/pom.xml": """<project xmlns="http://maven.apache.org/POM/4.0.0">
  <modelVersion>4.0.0</modelVersion>
  <parent><groupId>org.example</groupId><artifactId>reactor</artifactId><version>1.0</version></parent>
  <artifactId>core</artifactId><packaging>pom</packaging>
</project>
""",
    "apps/web/pom.xml": """<project xmlns="http://maven.apache.org/POM/4.0.0">
  <modelVersion>4.0.0</modelVersion>
  <parent><groupId>org.example</groupId><artifactId>reactor</artifactId><version>1.0</version>
    <relativePath>../../pom.xml</relativePath></parent>
  <artifactId>web</artifactId><packaging>pom</packaging>
  <dependencies><dependency><groupId>org.example</groupId><artifactId>core</artifactId><version>${project.version}</version><type>pom</type></dependency></dependencies>
</project>
""",
    "tools/pom-cli.xml": """<project xmlns="http://maven.apache.org/POM/4.0.0">
  <modelVersion>4.0.0</modelVersion>
  <parent><groupId>org.example</groupId><artifactId>reactor</artifactId><version>1.0</version>
    <relativePath>../pom.xml</relativePath></parent>
  <artifactId>cli</artifactId><packaging>pom</packaging>
</project>
""",
    "empty/pom.xml": """<project xmlns="http://maven.apache.org/POM/4.0.0">
  <modelVersion>4.0.0</modelVersion>
  <parent><groupId>org.example</groupId><artifactId>reactor</artifactId><version>1.0</version></parent>
  <artifactId>empty</artifactId><packaging>pom</packaging>
  <modules></modules>
</project>
""",
}


def maven_reactor(root):
    """The artifact ids of Maven's reactor build order, or None when Maven refuses the reactor."""
    out = subprocess.run(["mvn", "-o", "-B", "validate"], cwd=root, capture_output=True, timeout=600)
    if out.returncode != 0:
        return None
    names = []
    block = out.stdout.decode().split("Reactor Build Order:", 1)[-1]
    for line in block.splitlines()[1:]:
        m = re.match(r"^\[INFO\] (\S+)\s+\[\w+\]$", line.strip())
        if m:
            names.append(m.group(1))
        elif line.strip() not in ("[INFO]", ""):
            break
    return names


class MavenTest(ScratchCase):
    def test_reactor_against_maven(self):
        for rel, data in REACTOR.items():
            self.write(rel, data)
        order = maven_reactor(self.tmp)
        self.assertIsNotNone(order, "mvn refused the reactor")
        commit(self.tmp)
        p = analyze(self, "projects", self.tmp)["projects"]
        # tools/pom-cli.xml is no pom.xml: the module reference targets it, the inventory reads no project there.
        byid = {x["id"]: x for x in p["projects"]}
        ids = {x["id"]: next(r["value"] for r in x["requirements"] if r["kind"] == "maven-artifactId")
               for x in p["projects"]}
        self.assertEqual(sorted(order), sorted(set(ids.values()) | {"cli"}))
        modules = {r["value"]: (r["target"], r["state"], r["target_status"])
                   for r in byid["pom.xml"]["references"] if r["kind"] == "module"}
        # Every module Maven built is a present, resolved target.
        self.assertEqual(modules, {"core": ("core/pom.xml", "resolved", "present"),
                                   "apps/web": ("apps/web/pom.xml", "resolved", "present"),
                                   "tools/pom-cli.xml": ("tools/pom-cli.xml", "resolved", "present"),
                                   "empty": ("empty/pom.xml", "resolved", "present")})
        for pid in ("core/pom.xml", "apps/web/pom.xml", "empty/pom.xml"):
            parents = [(r["target"], r["state"]) for r in byid[pid]["references"] if r["kind"] == "parent"]
            self.assertEqual(parents, [("pom.xml", "resolved")], pid)
        dep = next(r for r in byid["apps/web/pom.xml"]["requirements"] if r["kind"] == "maven-dependency")
        self.assertEqual(dep["value"], "org.example:core:${project.version}")
        self.assertEqual(dep["state"], "unresolved")  # the parent's version is not this POM's own
        root_release = [r for r in byid["pom.xml"]["requirements"] if r["kind"] == "java-release"]
        self.assertEqual([(r["value"], r["state"]) for r in root_release], [("17", "declared")])
        self.assertIn(("empty/pom.xml"), byid)
        self.assertEqual(p["diagnostics"], [])

    def test_missing_module_against_maven(self):
        for rel, data in REACTOR.items():
            self.write(rel, data)
        shutil.rmtree(os.path.join(self.tmp, "core"))
        self.assertIsNone(maven_reactor(self.tmp))
        commit(self.tmp)
        p = analyze(self, "projects", self.tmp)["projects"]
        root = next(x for x in p["projects"] if x["id"] == "pom.xml")
        core = next(r for r in root["references"] if r["value"] == "core")
        self.assertEqual((core["state"], core["target_status"]), ("missing", "missing"))


XML_CASES = [
    ("plain", b"<Project><A>x</A></Project>"),
    ("declaration", b'<?xml version="1.0" encoding="utf-8"?>\n<Project/>'),
    ("dtd", b"<!DOCTYPE Project [<!ENTITY e 'x'>]><Project>&e;</Project>"),
    ("duplicate attribute", b'<Project a="1" a="2"/>'),
    ("two roots", b"<Project/><Project/>"),
    ("mismatched", b"<Project><A></B></Project>"),
    ("undeclared entity", b"<Project>&nbsp;</Project>"),
    ("text after root", b"<Project/>tail"),
    ("unclosed", b"<Project><A>"),
    ("character reference", b"<Project><A>&#x41;&amp;</A></Project>"),
]


def expat_accepts(data):
    """python's expat as the judge of well-formedness; a document type declaration counts as refused."""
    parser = xml.parsers.expat.ParserCreate()
    seen = []
    parser.StartDoctypeDeclHandler = lambda *a: seen.append("dtd")
    try:
        parser.Parse(data, True)
    except xml.parsers.expat.ExpatError:
        return False
    return not seen


class XMLStrictnessTest(ScratchCase):
    def test_against_expat(self):
        for i, (name, data) in enumerate(XML_CASES):
            self.write("p%d/P.csproj" % i, data)
            self.write("m%d/pom.xml" % i, data.replace(b"Project", b"project"))
        commit(self.tmp)
        p = analyze(self, "projects", self.tmp)["projects"]
        refused = {d["path"] for d in p["diagnostics"]}
        for i, (name, data) in enumerate(XML_CASES):
            want = not expat_accepts(data)
            self.assertEqual("p%d/P.csproj" % i in refused, want, name)
            self.assertEqual("m%d/pom.xml" % i in refused, want, name)


class DebianPOMsTest(ScratchCase):
    def test_installed_poms_read(self):
        poms = sorted(glob.glob("/usr/share/maven-repo/**/*.pom", recursive=True))
        self.assertGreater(len(poms), 20, "Debian's Maven repository is missing (scripts/deps.sh installs maven)")
        for i, pom in enumerate(poms):
            with open(pom, "rb") as f:
                self.write("r%04d/pom.xml" % i, f.read())
        p = analyze(self, "projects", self.tmp, "--source", "directory")["projects"]
        self.assertEqual(len(p["projects"]), len(poms))
        bad = [d for d in p["diagnostics"] if d["code"] in ("invalid_manifest", "unsupported_manifest")]
        self.assertEqual(bad, [])


INTERPOLATOR = r"""
import java.io.*;
import java.util.*;
import org.apache.maven.model.*;
import org.apache.maven.model.building.*;
import org.apache.maven.model.interpolation.*;
import org.apache.maven.model.io.xpp3.MavenXpp3Reader;
import org.apache.maven.model.path.*;

// Maven's own model interpolation of one POM, with no parent, no system and no user properties: what the POM
// itself can resolve. Prints the version and each dependency coordinate, tab-separated, per POM path argument.
public class Interpolate {
  public static void main(String[] args) throws Exception {
    for (String path : args) {
      Model m;
      try (InputStream in = new FileInputStream(path)) {
        m = new MavenXpp3Reader().read(in, false);
      } catch (Exception e) {
        System.out.println(path + "\tunreadable\t");
        continue;
      }
      DefaultModelBuildingRequest req = new DefaultModelBuildingRequest();
      req.setSystemProperties(new Properties());
      req.setUserProperties(new Properties());
      StringVisitorModelInterpolator interpolator = new StringVisitorModelInterpolator();
      interpolator.setPathTranslator(new DefaultPathTranslator());
      interpolator.setUrlNormalizer(new DefaultUrlNormalizer());
      interpolator.setVersionPropertiesProcessor(new DefaultModelVersionProcessor());
      Model out = interpolator.interpolateModel(m, new File(path).getParentFile(), req, r -> {});
      if (m.getVersion() != null) System.out.println(path + "\tmaven-version\t" + out.getVersion());
      for (Dependency d : out.getDependencies()) {
        System.out.println(path + "\tmaven-dependency\t" + d.getGroupId() + ":" + d.getArtifactId() +
                           (d.getVersion() == null || d.getVersion().isEmpty() ? "" : ":" + d.getVersion()));
      }
    }
  }
}
"""

MAVEN_JARS = ["maven-model-3.x", "maven-model-builder-3.x", "maven-builder-support-3.x", "plexus-interpolation",
              "plexus-utils", "maven-artifact-3.x", "commons-lang3"]


def maven_interpolation(workdir, poms):
    """(path, kind) -> [values] as Maven's model interpolator gives them for each POM on its own."""
    cp = ":".join("/usr/share/java/%s.jar" % j for j in MAVEN_JARS)
    src = os.path.join(workdir, "Interpolate.java")
    with open(src, "w") as f:
        f.write(INTERPOLATOR)
    subprocess.run(["javac", "-d", workdir, "-cp", cp, src], check=True, capture_output=True)
    out = subprocess.run(["java", "-cp", cp + ":" + workdir, "Interpolate", *poms], check=True, capture_output=True,
                         timeout=600)
    values = {}
    for line in out.stdout.decode().splitlines():
        path, kind, value = line.split("\t")
        values.setdefault((path, kind), []).append(value)
    return values


PROPERTY_POMS = {
    "nested": ("<version>${rev}${sfx}</version><properties><base>1.2</base><rev>${base}.3</rev><sfx>-SNAPSHOT</sfx>"
               "</properties>"),
    "project-prefix": ("<version>2.0</version><dependencies><dependency><groupId>x</groupId><artifactId>a</artifactId>"
                       "<version>${project.version}</version></dependency><dependency><groupId>${pom.groupId}</groupId>"
                       "<artifactId>b</artifactId><version>${project.artifactId}-${v}</version></dependency>"
                       "</dependencies><properties><v>7</v></properties>"),
    "undefined": ("<version>${missing}</version><dependencies><dependency><groupId>x</groupId><artifactId>a</artifactId>"
                  "<version>${also.missing}</version></dependency></dependencies>"),
    "cycle": "<version>${a}</version><properties><a>${b}</a><b>${a}</b></properties>",
    "self": "<version>${s}</version><properties><s>${s}</s></properties>",
    "chain": ("<version>${p0}</version><properties>" +
              "".join("<p%d>${p%d}</p%d>" % (i, i + 1, i) for i in range(10)) + "<p10>deep</p10></properties>"),
    "no-version": ("<dependencies><dependency><groupId>x</groupId><artifactId>a</artifactId></dependency>"
                   "</dependencies>"),
}


class MavenInterpolationTest(ScratchCase):
    """Same-POM property interpolation against Maven's own model interpolator (Debian's Maven jars)."""

    def check(self, roots):
        poms = []
        for root in roots:
            for dirpath, _, names in os.walk(root):
                if "pom.xml" in names:
                    poms.append(os.path.join(dirpath, "pom.xml"))
        maven = maven_interpolation(self.tmp, sorted(poms))
        compared = 0
        for root in roots:
            p = analyze(self, "projects", root, "--source", "directory")["projects"]
            for project in p["projects"]:
                path = os.path.join(root, project["id"])
                for kind in ("maven-version", "maven-dependency"):
                    ours = [r for r in project["requirements"] if r["kind"] == kind and "condition" not in r]
                    theirs = maven.get((path, kind), [])
                    if not theirs:
                        continue
                    self.assertEqual(len(ours), len(theirs), (path, kind))
                    # Our lists are sorted, Maven's in document order: every value this POM resolves on its own
                    # is one Maven gives, each taken once.
                    pool = list(theirs)
                    for mine in ours:
                        if mine["state"] == "declared":
                            self.assertIn(mine["value"], pool, path)
                            pool.remove(mine["value"])
                            compared += 1
                        else:
                            self.assertEqual(mine["state"], "unresolved", path)
        return compared

    def test_property_cases(self):
        root = os.path.join(self.tmp, "cases")
        for name, body in PROPERTY_POMS.items():
            write_file(root, name + "/pom.xml",
                       '<project xmlns="http://maven.apache.org/POM/4.0.0"><modelVersion>4.0.0</modelVersion>'
                       "<groupId>g</groupId><artifactId>" + name + "</artifactId>" + body + "</project>")
        self.assertGreaterEqual(self.check([root]), 5)

    def test_installed_poms(self):
        root = os.path.join(self.tmp, "debian")
        for i, pom in enumerate(sorted(glob.glob("/usr/share/maven-repo/**/*.pom", recursive=True))):
            with open(pom, "rb") as f:
                write_file(root, "r%04d/pom.xml" % i, f.read())
        self.assertGreater(self.check([root]), 20)


if __name__ == "__main__":
    unittest.main()

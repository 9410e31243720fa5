"""`analyze registries` and `analyze rules` on fixture trees made here. Peers are the oracles: npm reads the same
.npmrc (with HOME pointing at the fixture), python's tomllib and cargo read the same Cargo configuration, xmllint
checks the XML fixtures, python's urllib.parse and ipaddress give the origins, sha256sum the digests, find -name
and grep -rlF the rule selections."""

import ipaddress
import json
import os
import re
import shutil
import subprocess
import tomllib
import unittest
import urllib.parse

from support import ScratchCase, git, optional_tool, write_file

BIN = os.environ.get("TOVRIK_BIN", "")


def run(*args, cwd=None):
    return subprocess.run([BIN, *args], capture_output=True, timeout=300, cwd=cwd)


def registries(root, *extra):
    proc = run("analyze", "registries", "--json", "--source", "directory", *extra, root)
    if proc.returncode != 0:
        raise AssertionError(proc.stderr.decode())
    return json.loads(proc.stdout)["registries"]


def python_origin(value):
    """The origin python's URL and address parsers give for an http(s) location, or None."""
    parts = urllib.parse.urlsplit(value)
    if parts.scheme.lower() not in ("http", "https") or not parts.hostname:
        return None
    host = parts.hostname
    try:
        address = ipaddress.ip_address(host)
        host = "[%s]" % address.compressed if address.version == 6 else str(address)
    except ValueError:
        pass
    port = parts.port
    return "%s://%s%s" % (parts.scheme.lower(), host, "" if port is None else ":%d" % port)


PLANTED = ["PLANTEDPASSWORD1", "PLANTEDTOKEN2", "PLANTEDAUTH3", "PLANTEDPASSWORD4", "PLANTEDTOKEN5",
           "PLANTEDAUTH6", "PLANTEDPASSWORD7", "PLANTEDTOKEN8", "PLANTEDAUTH9", "PLANTEDPASSWORD10",
           "PLANTEDTOKEN11", "PLANTEDAUTH12", "PLANTEDQUERY13"]


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class Registries(ScratchCase):
    def plant(self, root):
        write_file(root, ".npmrc",
                   "registry=https://bob:PLANTEDPASSWORD1@registry.example.com/npm/?token=PLANTEDQUERY13\n"
                   "//registry.example.com/npm/:_authToken=PLANTEDTOKEN2\n"
                   "_auth=PLANTEDAUTH3\n"
                   "@corp:registry=https://npm.corp.example\n")
        write_file(root, "maven/settings.xml",
                   '<settings xmlns="http://maven.apache.org/SETTINGS/1.2.0">\n'
                   "  <servers><server><id>corp</id><username>bob</username><password>PLANTEDPASSWORD4</password>"
                   "<privateKey>PLANTEDTOKEN5</privateKey></server></servers>\n"
                   "  <proxies><proxy><password>PLANTEDAUTH6</password></proxy></proxies>\n"
                   "  <mirrors><mirror><id>corp</id><mirrorOf>*</mirrorOf>"
                   "<url>https://bob:PLANTEDAUTH6@maven.corp.example:8443/repo</url></mirror></mirrors>\n"
                   "</settings>\n")
        write_file(root, "dotnet/NuGet.Config",
                   '<?xml version="1.0" encoding="utf-8"?>\n<configuration>\n'
                   '  <packageSources><add key="corp" value="https://u:PLANTEDPASSWORD7@nuget.corp.example/v3"/>'
                   "</packageSources>\n"
                   '  <packageSourceCredentials><corp><add key="Username" value="bob"/>'
                   '<add key="ClearTextPassword" value="PLANTEDTOKEN8"/>'
                   '<add key="Password" value="PLANTEDAUTH9"/></corp></packageSourceCredentials>\n'
                   "</configuration>\n")
        write_file(root, "rust/.cargo/config.toml",
                   '[registries.corp]\nindex = "sparse+https://u:PLANTEDPASSWORD10@cargo.corp.example/index/"\n'
                   'token = "PLANTEDTOKEN11"\n[registry]\ntoken = "PLANTEDAUTH12"\ndefault = "corp"\n')

    def test_no_credential_reaches_any_output(self):
        self.plant(self.tmp)
        outputs = []
        for args in (["--json"], [], ["--json", "--discovery"], ["--discovery"]):
            proc = run("analyze", "registries", "--source", "directory", *args, self.tmp)
            self.assertEqual(proc.returncode, 0, proc.stderr)
            outputs += [proc.stdout, proc.stderr]
        proc = run("analyze", "all", "--registries", "--json", "--source", "directory", self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        outputs += [proc.stdout, proc.stderr]
        for out in outputs:
            for secret in PLANTED:
                self.assertNotIn(secret.encode(), out)
            self.assertNotIn(b"PLANTED", out)
        section = registries(self.tmp)
        origins = sorted(d["endpoint"]["origin"] for c in section["configurations"] for d in c["declarations"]
                         if d.get("endpoint", {}).get("status") == "origin")
        self.assertEqual(origins, ["https://cargo.corp.example", "https://maven.corp.example:8443",
                                   "https://npm.corp.example", "https://nuget.corp.example",
                                   "https://registry.example.com"])
        self.assertEqual([c["path"] for c in section["configurations"]],
                         [".npmrc", "dotnet/NuGet.Config", "maven/settings.xml", "rust/.cargo/config.toml"])

    def test_npm_decoding_agrees_with_npm(self):
        home = os.path.join(self.tmp, "home")
        values = [
            'https://registry.example.com/a/',
            '"https://Quoted.Example.com:8443/x"',
            "'https://single.example.com/'",
            "https://commented.example.com/ # a comment",
            "https://semicolon.example.com/ ; a comment",
            '"https://json.example.com/\\u0070ath"',
            "https://[2001:DB8::1]:4873/",
            "https://10.0.0.1:0080/",
        ]
        for i, value in enumerate(values):
            write_file(home, ".npmrc", "@s%d:registry=%s\n" % (i, value))
            env = {k: v for k, v in os.environ.items() if not k.lower().startswith("npm_config_")}
            env.update(HOME=home, npm_config_globalconfig=os.devnull)
            npm = subprocess.run(["npm", "config", "list", "--json"], cwd=home, env=env, capture_output=True,
                                 timeout=120)
            self.assertEqual(npm.returncode, 0, npm.stderr)
            decoded = json.loads(npm.stdout)["@s%d:registry" % i]
            section = registries(home)
            (declaration,) = section["configurations"][0]["declarations"]
            self.assertEqual(declaration["scope"], {"status": "qualified_identifier", "value": "@s%d" % i})
            self.assertEqual(declaration["endpoint"], {"status": "origin", "origin": python_origin(decoded)},
                             value)

    def test_origins_agree_with_python(self):
        locations = [
            "https://user:pw@Registry.Example.COM:0443/path?q=1#frag",
            "http://example.com",
            "HTTPS://example.com:65535/",
            "https://1.2.3.4/x",
            "https://[2001:db8:0:0:0:0:0:1]/",
            "https://[2001:DB8:0:0:1:0:0:1]:8080/",
            "https://[::1]",
            "https://a-b.c-d.example./",
        ]
        write_file(self.tmp, ".npmrc", "".join("@s%d:registry=%s\n" % (i, v) for i, v in enumerate(locations)))
        section = registries(self.tmp)
        got = [d["endpoint"] for d in section["configurations"][0]["declarations"]]
        self.assertEqual(got, [{"status": "origin", "origin": python_origin(v)} for v in locations])

    def test_cargo_agrees_with_tomllib_and_cargo(self):
        documents = {
            "ok": '[registries.a]\nindex = "https://a.example/index"\n[source.crates-io]\nreplace-with = "v"\n'
                  '[source.v]\ndirectory = "vendor"\n',
            "repeated": 'a = 1\na = 2\n',
            "redefined": '[registries.a]\nindex = "x"\n[registries.a]\nindex = "y"\n',
            "inline": 'registries = { a = { index = "https://a.example" }, b = { index = "https://b.example" } }\n',
            "bad": '[registries\n',
        }
        cargo = optional_tool("cargo")
        for name, text in documents.items():
            root = os.path.join(self.tmp, name)
            write_file(root, ".cargo/config.toml", text)
            try:
                parsed = tomllib.loads(text)
            except tomllib.TOMLDecodeError:
                parsed = None
            (config,) = registries(root)["configurations"]
            self.assertEqual(config["syntax_status"] == "invalid", parsed is None, name)
            if parsed is not None:
                want = len(parsed.get("registries", {})) + len(parsed.get("source", {})) + sum(
                    1 for s in parsed.get("source", {}).values() for k in s if k in (
                        "directory", "git", "local-registry", "registry", "replace-with"))
                self.assertEqual(config["observed_declarations"], want, name)
            if cargo:
                write_file(root, "Cargo.toml", '[package]\nname = "x"\nversion = "0.1.0"\nedition = "2021"\n')
                write_file(root, "src/lib.rs", "")
                env = dict(os.environ, CARGO_HOME=os.path.join(self.tmp, "cargo-home"))
                proc = subprocess.run([cargo, "metadata", "--offline", "--no-deps", "--format-version", "1"],
                                      cwd=root, env=env, capture_output=True, timeout=120)
                self.assertEqual(proc.returncode != 0, parsed is None, (name, proc.stderr))

    def test_xml_fixtures_are_well_formed_for_xmllint(self):
        self.plant(self.tmp)
        broken = write_file(self.tmp, "broken/settings.xml", "<settings><mirrors></settings>\n")
        for rel in ("maven/settings.xml", "dotnet/NuGet.Config"):
            self.assertEqual(subprocess.run(["xmllint", "--noout", os.path.join(self.tmp, rel)]).returncode, 0)
        self.assertNotEqual(subprocess.run(["xmllint", "--noout", broken], capture_output=True).returncode, 0)
        section = registries(self.tmp)
        status = {c["path"]: c["syntax_status"] for c in section["configurations"]}
        self.assertEqual(status["broken/settings.xml"], "invalid")
        self.assertEqual(status["maven/settings.xml"], "complete")
        self.assertEqual(status["dotnet/NuGet.Config"], "complete")

    def test_git_source_workers_and_text(self):
        self.plant(self.tmp)
        os.makedirs(os.path.join(self.tmp, "l"))
        os.symlink("../.npmrc", os.path.join(self.tmp, "l", ".npmrc"))
        outs = []
        for workers in ("1", "16"):
            proc = run("analyze", "registries", "--json", "--source", "directory", "--workers", workers, self.tmp)
            self.assertEqual(proc.returncode, 0, proc.stderr)
            outs.append(proc.stdout)
        self.assertEqual(outs[0], outs[1])
        doc = json.loads(outs[0])
        self.assertEqual(doc["schema_version"], "1.3.0")
        self.assertEqual(doc["registries"]["omissions"], {"non_regular_file": 1})
        self.assertEqual(doc["registries"]["status"], "partial")
        git(self.tmp, "init", "-q")
        git(self.tmp, "add", "-A")
        git(self.tmp, "commit", "-q", "-m", "x")
        tree = git(self.tmp, "rev-parse", "HEAD^{tree}")
        section = json.loads(run("analyze", "registries", "--json", "--source", "git", self.tmp).stdout)["registries"]
        self.assertEqual(section["source"], {"mode": "git", "tree": tree, "consistency": "selected_git_tree"})
        self.assertEqual(len(section["configurations"]), 4)
        text = run("analyze", "registries", "--source", "directory", self.tmp).stdout.decode().splitlines()
        self.assertEqual(text[:3], [
            "Registry declarations; source: directory; status: partial",
            "4 candidate files; 4 parsed; 6 retained declarations",
            "Declared configuration only; no effective feed set. Names and origins may identify internal "
            "infrastructure."])
        self.assertIn('".npmrc" (npm; complete; syntax: complete)', text)
        self.assertIn('  2: registry/registry (declared); scope="@corp" (qualified_identifier); '
                      'endpoint="https://npm.corp.example" (origin)', text)
        self.assertEqual(text[-1], "Omitted inputs: 1 (non_regular_file)")


MAVEN_SETTINGS_READER = r"""
import java.io.FileInputStream;
import java.io.InputStream;
import org.apache.maven.settings.Mirror;
import org.apache.maven.settings.Profile;
import org.apache.maven.settings.Repository;
import org.apache.maven.settings.Settings;
import org.apache.maven.settings.io.xpp3.SettingsXpp3Reader;

// What Maven's settings reader takes from each file, one tab-separated record a line: read strictly and, as
// Maven's settings builder does when that fails, leniently; "refused" when neither reads it. An absent value
// is written as a NUL character.
public class ReadSettings {
  static String t(String s) { return s == null ? "\u0000" : s; }
  static void row(String path, String section, String scope, String name, String url, String pattern) {
    System.out.println(path + "\t" + section + "\t" + t(scope) + "\t" + t(name) + "\t" + t(url) + "\t" + t(pattern));
  }
  public static void main(String[] args) throws Exception {
    for (String path : args) {
      Settings s = null;
      for (boolean strict : new boolean[] {true, false}) {
        try (InputStream in = new FileInputStream(path)) {
          s = new SettingsXpp3Reader().read(in, strict);
          break;
        } catch (Exception e) {
          // refused in this mode
        }
      }
      if (s == null) {
        System.out.println(path + "\trefused");
        continue;
      }
      System.out.println(path + "\tread");
      for (Mirror m : s.getMirrors()) row(path, "mirrors", null, m.getId(), m.getUrl(), m.getMirrorOf());
      for (Profile p : s.getProfiles()) {
        row(path, "profiles", null, p.getId(), null, null);
        for (Repository r : p.getRepositories()) row(path, "repositories", p.getId(), r.getId(), r.getUrl(), null);
        for (Repository r : p.getPluginRepositories())
          row(path, "pluginRepositories", p.getId(), r.getId(), r.getUrl(), null);
      }
      for (String a : s.getActiveProfiles()) row(path, "activeProfiles", null, a, null, null);
    }
  }
}
"""

MAVEN_SETTINGS_JARS = ["/usr/share/maven/lib/maven-settings-3.x.jar", "/usr/share/maven/lib/plexus-utils.jar"]


def maven_settings(workdir, paths):
    """path -> None when Maven's settings reader refuses the file, else {section: [(scope, name, url, pattern)]}
    in Maven's order (absent values as None)."""
    for tool in ("java", "javac"):
        if not shutil.which(tool):
            raise AssertionError("%s is missing (scripts/deps.sh installs openjdk-17-jdk-headless)" % tool)
    for jar in MAVEN_SETTINGS_JARS:
        if not os.path.exists(jar):
            raise AssertionError("%s is missing (scripts/deps.sh installs maven)" % jar)
    cp = ":".join(MAVEN_SETTINGS_JARS)
    src = os.path.join(workdir, "ReadSettings.java")
    with open(src, "w") as f:
        f.write(MAVEN_SETTINGS_READER)
    subprocess.run(["javac", "-d", workdir, "-cp", cp, src], check=True, capture_output=True)
    out = subprocess.run(["java", "-cp", cp + ":" + workdir, "ReadSettings", *paths], check=True,
                         capture_output=True, timeout=600)
    read = {}
    for line in out.stdout.decode().splitlines():
        fields = line.split("\t")
        if fields[1] == "refused":
            read[fields[0]] = None
        elif fields[1] == "read":
            read[fields[0]] = {"mirrors": [], "profiles": [], "repositories": [], "pluginRepositories": [],
                               "activeProfiles": []}
        else:
            read[fields[0]][fields[1]].append(tuple(None if v == "\0" else v for v in fields[2:]))
    return read


NAME = re.compile(r"[A-Za-z0-9][A-Za-z0-9._ -]{0,127}")
PATTERN = re.compile(r"\*|[A-Za-z0-9][A-Za-z0-9._-]{0,127}\*?")
SETTINGS_NS = ' xmlns="http://maven.apache.org/SETTINGS/1.2.0"'
MIRROR = "<mirrors><mirror><id>m</id><mirrorOf>*</mirrorOf><url>https://m.example/r</url></mirror></mirrors>"

# name -> settings.xml. Each file is read by Maven's settings reader and by `analyze registries`.
MAVEN_FIXTURES = {
    "full": '<?xml version="1.0" encoding="UTF-8"?>\n<settings' + SETTINGS_NS +
            ' xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"'
            ' xsi:schemaLocation="http://maven.apache.org/SETTINGS/1.2.0'
            ' https://maven.apache.org/xsd/settings-1.2.0.xsd">'
            "<localRepository>/home/u/.m2/repository</localRepository>"
            "<mirrors><mirror><id>corp</id><mirrorOf>*</mirrorOf>"
            "<url> https://PLANTEDMAVENUSER:PLANTEDMAVENPW@Repo.Corp.Example:0443/maven?token=PLANTEDMAVENQ </url>"
            "</mirror>"
            "<mirror><id>ext</id><mirrorOf>external:*,!corp</mirrorOf><url>http://10.0.0.7:8081/x</url></mirror>"
            "</mirrors><servers><server><id>corp</id><username>PLANTEDMAVENUSER</username>"
            "<password>PLANTEDMAVENPW</password>"
            "</server></servers><proxies><proxy><id>p</id><host>proxy</host><password>PLANTEDMAVENPW</password>"
            "</proxy></proxies><profiles><profile><id>dev</id>"
            "<activation><activeByDefault>true</activeByDefault></activation>"
            "<pluginRepositories><pluginRepository><id>plugins</id><url>https://[2001:DB8::1]:8443/p</url>"
            "</pluginRepository></pluginRepositories><repositories><repository><id>releases</id>"
            "<url>https://r.corp.example/releases</url><releases><enabled>true</enabled></releases></repository>"
            "<repository><id>snapshots</id><url>https://r.corp.example/snapshots</url></repository></repositories>"
            "<properties><x>1</x></properties></profile><profile><id>ci</id><repositories><repository>"
            "<id>ci-repo</id><url>https://ci.example</url></repository></repositories></profile></profiles>"
            "<activeProfiles><activeProfile>dev</activeProfile><activeProfile>ci</activeProfile></activeProfiles>"
            "</settings>\n",
    "settings-1.0.0": '<settings xmlns="http://maven.apache.org/SETTINGS/1.0.0">' + MIRROR + "</settings>",
    "no-namespace": "<!-- comment --><settings>" + MIRROR + "<offline>false</offline></settings>",
    "unknown-section": "<settings><pluginGroups><pluginGroup>x</pluginGroup></pluginGroups><other/>" + MIRROR +
                       "</settings>",
    "entities": "<settings><mirrors><mirror><id>a &amp; b</id><mirrorOf>central</mirrorOf>"
                "<url><![CDATA[https://cdata.example/x]]></url></mirror><mirror><id>&#x6d;2</id>"
                "<url>&#x68;ttps://ref.example</url></mirror></mirrors></settings>",
    "env-references": "<settings><mirrors><mirror><id>${env.ID}</id><mirrorOf>*</mirrorOf>"
                      "<url>${env.MIRROR_URL}</url></mirror></mirrors><profiles><profile><id>p</id><repositories>"
                      "<repository><id>r</id><url>file:///srv/repo</url></repository></repositories></profile>"
                      "</profiles></settings>",
    "missing-id": "<settings><mirrors><mirror><mirrorOf>central</mirrorOf><url>https://m.example</url></mirror>"
                  "</mirrors></settings>",
    "long-url": "<settings><mirrors><mirror><id>long</id><url>https://l.example/" + "x" * 9000 +
                "</url></mirror></mirrors></settings>",
    "duplicate-url": "<settings><mirrors><mirror><id>d</id><url>https://a.example</url><url>https://b.example</url>"
                     "</mirror></mirrors></settings>",
    "doctype": "<!DOCTYPE settings><settings>" + MIRROR + "</settings>",
    "other-namespace": '<settings xmlns="urn:example:other">' + MIRROR + "</settings>",
    "capital-root": "<Settings>" + MIRROR + "</Settings>",
    "latin-1": b'<?xml version="1.0" encoding="ISO-8859-1"?><settings><mirrors><mirror><id>caf\xe9</id>'
               b"<url>https://m.example</url></mirror></mirrors></settings>",
    "latin-1-declared": '<?xml version="1.0" encoding="ISO-8859-1"?><settings>' + MIRROR + "</settings>",
    "not-well-formed": "<settings><mirrors></settings>",
}

# Where the two readings differ by design: name -> (our syntax status, Maven's reading, why).
MAVEN_DIFFERENCES = {
    "duplicate-url": ("complete", "refused",
                      "a repeated field: Maven refuses the file; here the file is read and that entry alone is "
                      "left out, counted as duplicate_maven_field"),
    "doctype": ("unsupported", "read", "a document type declaration is never read (no DTD)"),
    "other-namespace": ("unsupported", "read", "only the Maven settings namespaces are read; Maven ignores it"),
    "capital-root": ("unsupported", "read", "the root must be settings; Maven's lenient reading takes any root"),
    "latin-1": ("unsupported", "read", "UTF-8 only: a Latin-1 byte is unsupported_encoding"),
    "latin-1-declared": ("invalid", "read", "UTF-8 only: the tokenizer refuses another declared encoding"),
}


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class MavenSettingsOracle(ScratchCase):
    """Mirrors, profiles, repositories, plugin repositories, active profiles and refused files against Maven's own
    settings reader (Debian's Maven jars through a small Java harness compiled here)."""

    def check_label(self, label, value, pattern, where):
        if label["status"] == "qualified_identifier":
            self.assertEqual(label["value"], value, where)
        elif label["status"] == "unresolved":
            self.assertIn("$", value, where)
        else:
            self.assertTrue(value is None or not pattern.fullmatch(value), where)

    def test_declarations_agree_with_maven(self):
        paths = {}
        for name, text in MAVEN_FIXTURES.items():
            paths[name] = write_file(self.tmp, name + "/settings.xml", text)
        maven = maven_settings(self.tmp, list(paths.values()))
        proc = run("analyze", "registries", "--json", "--source", "directory", self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        for planted in (b"PLANTEDMAVENPW", b"PLANTEDMAVENQ", b"PLANTEDMAVENUSER"):
            self.assertNotIn(planted, proc.stdout + proc.stderr)
        ours = {c["path"]: c for c in json.loads(proc.stdout)["registries"]["configurations"]}
        compared = 0
        for name, path in paths.items():
            config, theirs = ours[name + "/settings.xml"], maven[path]
            if name in MAVEN_DIFFERENCES:
                syntax, reading, why = MAVEN_DIFFERENCES[name]
                self.assertEqual((config["syntax_status"], "refused" if theirs is None else "read"),
                                 (syntax, reading), (name, why))
                self.assertFalse(any(d["section"] == "mirrors" for d in config["declarations"]), name)
                continue
            if theirs is None:
                self.assertEqual(config["syntax_status"], "invalid", name)
                continue
            self.assertEqual(config["syntax_status"], "complete", name)
            for section, entries in theirs.items():
                got = [d for d in config["declarations"] if d["section"] == section]
                self.assertEqual(len(got), len(entries), (name, section))
                for d, (scope, ident, url, pattern) in zip(got, entries):
                    compared += 1
                    where = (name, section, ident)
                    if name == "missing-id":
                        # An absent id: Maven's model gives it "default"; here the name is absent text.
                        self.assertEqual((ident, d["name"]["status"]), ("default", "omitted"), where)
                    else:
                        self.check_label(d["name"], ident, NAME, where)
                    if scope is not None:
                        self.check_label(d["scope"], scope, NAME, where)
                    if section == "mirrors":
                        self.check_label(d["pattern"], pattern, PATTERN, where)
                    if section in ("mirrors", "repositories", "pluginRepositories"):
                        endpoint = d["endpoint"]
                        if name == "long-url":
                            # Text past 8,192 bytes is not kept: Maven keeps it.
                            self.assertEqual(endpoint["status"], "invalid", where)
                            self.assertEqual(config["omissions"].get("maven_text_limit"), 1, where)
                        elif endpoint["status"] == "origin":
                            self.assertEqual(endpoint["origin"], python_origin(url.strip()), where)
                        else:
                            self.assertIsNone(python_origin(url.strip()), where)
        self.assertEqual(compared, 20)
        self.assertEqual(ours["full/settings.xml"]["omissions"],
                         {"unsupported_maven_section": 3, "unsupported_maven_profile_entry": 2,
                          "unsupported_maven_registry_field": 1, "identifier_omitted": 1})


def sh(*args, cwd=None):
    return subprocess.run(list(args), cwd=cwd, capture_output=True, check=True).stdout.decode()


@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class Rules(ScratchCase):
    def tree(self):
        files = {
            "src/main.c": "int main() { /* TODO: fix */ }\n",
            "src/util.c": "static int x;\n",
            "src/deep/a.h": "// TODO\n",
            "tools/go.mod": "module tools\n",
            "tools/x/go.mod": "module x TODO\n",
            "go.mod": "module root\n",
            "pkg/x.tar.gz": "not really\n",
            "pkg/x.gz": "no\n",
            "Makefile": "all:\n\techo TODO\n",
            "docs/makefile": "TODO\n",
            ".env": "KEY=value\n",
            "cfg/.env": "TODO=1\n",
            "srcx/a.c": "TODO\n",
            "bin/blob.c": b"\xff\xfeTODO",
        }
        for rel, data in files.items():
            write_file(self.tmp, rel, data)
        return files

    def program(self):
        doc = {"schema_version": "1.0.0", "rules": [
            {"id": "c-todo", "match": {"extensions": [".c", ".h"]}, "content": {"contains_utf8": "TODO"}},
            {"id": "makefiles", "match": {"filenames": ["Makefile"]}},
            {"id": "tarballs", "match": {"extensions": [".tar.gz"]}},
            {"id": "env", "match": {"extensions": [".env"]}},
            {"id": "tools-go", "match": {"filenames": ["go.mod"], "path_prefixes": ["tools/"]}},
            {"id": "src-any", "match": {"path_prefixes": ["src/"]}},
        ]}
        path = os.path.join(os.path.dirname(self.tmp), os.path.basename(self.tmp) + ".rules.json")
        with open(path, "w") as f:
            json.dump(doc, f, indent=1)
        self.addCleanup(os.remove, path)
        return path

    def rules(self, rules_file, *extra):
        proc = run("analyze", "rules", "--rules-file", rules_file, "--json", "--source", "directory", *extra, self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        return json.loads(proc.stdout)

    def test_selectors_literals_and_digests_agree_with_peers(self):
        self.tree()
        rules_file = self.program()
        doc = self.rules(rules_file)
        self.assertEqual(doc["schema_version"], "1.3.0")
        section = doc["rules"]
        self.assertEqual(section["rules_sha256"], sh("sha256sum", rules_file).split()[0])
        by_rule = {}
        for o in section["observations"]:
            by_rule.setdefault(o["rule_id"], []).append(o["path"])
        found = lambda *args: sorted(p[2:] for p in sh("find", ".", "-type", "f", *args, cwd=self.tmp).split())
        self.assertEqual(by_rule["makefiles"], found("-name", "Makefile"))
        self.assertEqual(by_rule["tarballs"], found("-name", "*.tar.gz"))
        self.assertEqual(by_rule["env"], found("-name", "*.env"))
        self.assertEqual(by_rule["tools-go"], found("-path", "./tools/*", "-name", "go.mod"))
        self.assertEqual(by_rule["src-any"], found("-path", "./src/*"))
        c_files = set(found("-name", "*.c")) | set(found("-name", "*.h"))
        grep = subprocess.run(["grep", "-rlF", "TODO", "."], cwd=self.tmp, capture_output=True).stdout.decode().split()
        utf8 = set()
        for p in c_files:
            with open(os.path.join(self.tmp, p), "rb") as f:
                data = f.read()
            if data.decode("utf-8", "replace").encode() == data:
                utf8.add(p)
        self.assertEqual(by_rule["c-todo"], sorted(c_files & utf8 & {p[2:] for p in grep}))
        for o in section["observations"]:
            if o["evidence"] == "content":
                self.assertEqual(o["source_sha256"], sh("sha256sum", os.path.join(self.tmp, o["path"])).split()[0])
            else:
                self.assertNotIn("source_sha256", o)
        self.assertEqual(section["omissions"], {"invalid_utf8": 1})
        self.assertEqual(section["status"], "partial")
        outs = [run("analyze", "rules", "--rules-file", rules_file, "--json", "--source", "directory", "--workers", w,
                    self.tmp).stdout for w in ("1", "16")]
        self.assertEqual(outs[0], outs[1])
        git(self.tmp, "init", "-q")
        git(self.tmp, "add", "-A")
        git(self.tmp, "commit", "-q", "-m", "x")
        proc = run("analyze", "rules", "--rules-file", rules_file, "--json", "--source", "git", self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        git_section = json.loads(proc.stdout)["rules"]
        self.assertEqual(git_section["source"], {"kind": "git", "tree": git(self.tmp, "rev-parse", "HEAD^{tree}")})
        self.assertEqual(git_section["observations"], section["observations"])

    def test_text_and_all(self):
        self.tree()
        rules_file = self.program()
        text = run("analyze", "rules", "--rules-file", rules_file, "--source", "directory", self.tmp).stdout.decode()
        lines = text.splitlines()
        self.assertEqual(lines[0], "Observation rules: tovrik; source: directory; status: partial")
        self.assertEqual(lines[1], "Ruleset SHA-256: " + sh("sha256sum", rules_file).split()[0])
        self.assertEqual(lines[2], "14 selected regular files; 12 matches; 0 omitted matches")
        self.assertIn('"c-todo": 3 matched; 4 evaluated; 1 content omissions', lines)
        self.assertIn('"makefiles": "Makefile" (metadata; 16 bytes)', lines)
        doc = json.loads(run("analyze", "all", "--rules-file", rules_file, "--json", "--source", "directory",
                             self.tmp).stdout)
        self.assertEqual(doc["rules"]["total_matches"], 12)
        doc = json.loads(run("analyze", "all", "--json", "--source", "directory", self.tmp).stdout)
        self.assertNotIn("rules", doc)

    def test_rules_file_refusals(self):
        write_file(self.tmp, "a.c", "x")
        valid = json.dumps({"schema_version": "1.0.0", "rules": [{"id": "a", "match": {"filenames": ["a.c"]}}]})
        exact = write_file(self.tmp, "in/exact.json", valid + " " * (262144 - len(valid)))
        over = write_file(self.tmp, "in/over.json", valid + " " * (262145 - len(valid)))
        bad = write_file(self.tmp, "in/bad.json", '{"schema_version":"1.0.0","rules":[{"id":"a","match":{}}]}')
        os.symlink(exact, os.path.join(self.tmp, "in", "link.json"))
        root = os.path.join(self.tmp, "in")
        cases = [
            (["rules"], "Error: rules analysis requires a nonempty --rules-file\n"),
            (["all", "--rules-file", ""], "Error: rules analysis requires a nonempty --rules-file\n"),
            (["rules", "--rules-file", over], "Error: --rules-file exceeds 262144 bytes\n"),
            (["rules", "--rules-file", bad],
             "Error: compile --rules-file: invalid observation rules: rule 1 requires a metadata selector\n"),
            (["rules", "--rules-file", root], "Error: open --rules-file: rules file must be a regular file\n"),
            (["rules", "--rules-file", os.path.join(root, "link.json")],
             "Error: open --rules-file: rules file must be a regular file\n"),
        ]
        for args, err in cases:
            proc = run("analyze", *args, "--source", "directory", self.tmp)
            self.assertEqual((proc.returncode, proc.stdout, proc.stderr.decode()), (1, b"", err), args)
        proc = run("analyze", "rules", "--rules-file", os.path.join(root, "missing.json"), self.tmp)
        self.assertEqual(proc.returncode, 1)
        self.assertTrue(proc.stderr.decode().startswith("Error: open --rules-file: "), proc.stderr)
        proc = run("analyze", "rules", "--rules-file", exact, "--json", "--source", "directory", self.tmp)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(json.loads(proc.stdout)["rules"]["rules_sha256"], sh("sha256sum", exact).split()[0])



@unittest.skipUnless(BIN, "TOVRIK_BIN is not set")
class TreeSizeLimit(ScratchCase):
    """A tree at the tree-size limit leaves both inventories unread: each section is skipped with one
    tree_size_limit omission, whether the walk stops before it starts (a folder) or the Git tree is marked."""

    def test_both_sections_skip_in_either_mode(self):
        write_file(self.tmp, ".npmrc", "registry=https://r.example/\n")
        write_file(self.tmp, "package.json", '{"name": "a", "version": "1.0.0"}')
        git(self.tmp, "init", "-q")
        git(self.tmp, "add", "-A")
        git(self.tmp, "commit", "-qm", "i")
        program = write_file(self.tmp, "in/rules.json", json.dumps(
            {"schema_version": "1.0.0", "rules": [{"id": "r", "match": {"filenames": ["package.json"]}}]}))
        for source in ("directory", "git"):
            with self.subTest(source=source):
                proc = run("analyze", "all", "--registries", "--rules-file", program, "--tree-size", "2", "--json",
                           "--source", source, self.tmp)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                doc = json.loads(proc.stdout)
                self.assertEqual(doc["registries"]["status"], "skipped")
                self.assertEqual(doc["registries"]["omissions"], {"tree_size_limit": 1})
                self.assertFalse(doc["registries"]["coverage"]["enumeration_complete"])
                self.assertEqual(doc["rules"]["status"], "skipped")
                self.assertEqual(doc["rules"]["omissions"], {"tree_size_limit": 1})

if __name__ == "__main__":
    unittest.main()

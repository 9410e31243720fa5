"""`analyze registries` and `analyze rules` on fixture trees made here. Peers are the oracles: npm reads the same
.npmrc (with HOME pointing at the fixture), python's tomllib and cargo read the same Cargo configuration, xmllint
checks the XML fixtures, python's urllib.parse and ipaddress give the origins, sha256sum the digests, find -name
and grep -rlF the rule selections."""

import ipaddress
import json
import os
import shutil
import subprocess
import tomllib
import unittest
import urllib.parse

from support import ScratchCase, git, write_file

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
        cargo = shutil.which("cargo")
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


if __name__ == "__main__":
    unittest.main()

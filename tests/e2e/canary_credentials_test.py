"""Credentials planted in every value a reader reports as an image, a source or an address never leave the
program: a repository whose every deployment, build and manifest format holds a canary user, password, token and
fragment is read in Git and in directory mode by every command that reads it, and no output, stdout or stderr,
holds any of the canary words."""

import json
import os
import subprocess
import unittest

from support import BIN, ScratchCase, git

USER, PASS, TOKEN, FRAG = "canaryuser", "canarypass", "canarytoken", "canaryfrag"
SECRETS = (USER, PASS, TOKEN, FRAG)
CRED = USER + ":" + PASS + "@"
QUERY = "?token=" + TOKEN + "#" + FRAG


def url(host_path):
    return "https://" + CRED + host_path + QUERY


def image(name):
    return CRED + "registry.example.com:5000/" + name


# Every format the map and the profilers read, each holding the canary in its image-like and URL-like values.
FILES = {
    "Dockerfile": (
        "FROM " + image("base:1") + " AS build\n"
        "FROM " + CRED + "registry.example.com/runtime@sha256:" + "ab" * 32 + "\n"
        "COPY --from=" + image("tools:2") + " /bin/tool /usr/bin/tool\n"
        "COPY --from=build /out/app /app\n"
        "COPY " + CRED + "files.example.com/conf /etc/conf\n"
        "ADD " + url("example.com/pkg.tgz") + " /opt/\n"
        "ADD " + "git@github.com:acme/tools.git" + QUERY + " /src/\n"
        "RUN curl -fsSL " + url("example.com/install.sh") + " -o /tmp/i.sh\n"
        "CMD [\"python\", \"" + url("example.com/x") + "\"]\n"
    ),
    "svc/Dockerfile.prod": "FROM " + image("svc:3") + "\nCOPY . .\nENTRYPOINT [\"/svc\"]\n",
    "compose.yaml": (
        "services:\n"
        "  api:\n"
        "    image: " + image("api:1") + "\n"
        "    build:\n"
        "      context: " + url("github.com/acme/api.git") + "\n"
        "  web:\n"
        "    image: " + CRED + "example.com/web@sha256:" + "cd" * 32 + "\n"
        "    build: ./svc\n"
        "    depends_on: [api]\n"
    ),
    "k8s/deploy.yaml": (
        "apiVersion: apps/v1\nkind: Deployment\nmetadata: {name: api}\nspec:\n  template:\n    spec:\n"
        "      containers:\n        - name: api\n          image: " + image("api:1") + "\n"
        "      initContainers:\n        - name: init\n          image: docker://" + CRED + "example.com/init:1"
        + QUERY + "\n"
    ),
    "skaffold.yaml": (
        "apiVersion: skaffold/v4beta6\nkind: Config\nbuild:\n  artifacts:\n"
        "    - image: " + image("api") + "\n      context: " + url("github.com/acme/api.git") + "\n"
        "    - image: " + CRED + "localhost/svc\n      context: svc\n      docker:\n        dockerfile: Dockerfile.prod\n"
    ),
    "charts/shop/Chart.yaml": (
        "apiVersion: v2\nname: shop\nversion: 1.0.0\ndependencies:\n"
        "  - name: redis\n    version: 17.0.0\n    repository: " + url("charts.example.com/stable") + "\n"
        "  - name: db\n    version: 1.0.0\n    repository: oci://" + CRED + "registry.example.com/charts\n"
    ),
    "charts/shop/values.yaml": "image:\n  repository: " + image("shop") + "\n",
    ".github/workflows/ci.yml": (
        "on: push\njobs:\n  build:\n    runs-on: ubuntu-latest\n"
        "    container:\n      image: " + image("ci:1") + "\n"
        "    services:\n      db:\n        image: " + image("db:1") + "\n"
        "    steps:\n"
        "      - uses: actions/checkout@v4\n"
        "      - uses: docker://" + CRED + "registry.example.com/lint:1" + QUERY + "\n"
        "      - uses: docker/build-push-action@v5\n        with:\n          context: " + url("github.com/acme/api.git")
        + "\n"
        "      - run: make\n        working-directory: svc\n"
    ),
    ".gitlab-ci.yml": (
        "image: " + image("gl:1") + "\n"
        "include:\n  - remote: " + url("gitlab.example.com/ci.yml") + "\n"
        "  - project: acme/ci\n    file: /t.yml\n"
        "  - " + url("gitlab.example.com/other.yml") + "\n"
        "build:\n  image: " + image("job:1") + "\n  script:\n    - make\n"
    ),
    "infra/main.tf": (
        "module \"net\" {\n  source = \"git::" + url("example.com/net.git") + "\"\n}\n"
        "module \"ssh\" {\n  source = \"git@github.com:acme/mod.git" + QUERY + "\"\n}\n"
        "module \"s3\" {\n  source = \"s3::https://" + CRED + "s3.amazonaws.com/b/m.zip\"\n}\n"
        "module \"local\" {\n  source = \"../modules/x\"\n}\n"
    ),
    "Jenkinsfile": (
        "pipeline {\n  agent { docker { image '" + image("jenkins:1") + "' } }\n  stages {\n    stage('b') {\n"
        "      steps {\n        git url: '" + url("github.com/acme/api.git") + "'\n        sh 'make'\n      }\n"
        "    }\n  }\n}\n"
    ),
    "Procfile": "web: curl " + url("example.com/boot") + " && python app.py\nworker: python worker.py\n",
    "app.py": "print('x')\n",
    "worker.py": "print('y')\n",
    "serverless.yml": (
        "service: shop\nprovider:\n  name: aws\n  ecr:\n    images:\n      app:\n        uri: " + image("fn:1") + "\n"
        "functions:\n  fn:\n    image: " + image("fn:1") + "\n    handler: handler.main\n"
        "package:\n  artifact: s3://" + CRED + "bucket/fn.zip" + QUERY + "\n"
    ),
    "sam/template.yaml": (
        "AWSTemplateFormatVersion: '2010-09-09'\nTransform: AWS::Serverless-2016-10-31\nResources:\n  Fn:\n"
        "    Type: AWS::Serverless::Function\n    Properties:\n      CodeUri: s3://" + CRED + "bucket/fn.zip" + QUERY
        + "\n      ImageUri: " + image("sam:1") + "\n"
        "  Stack:\n    Type: AWS::CloudFormation::Stack\n    Properties:\n      TemplateURL: " + url("s3.example.com/t.yaml")
        + "\n"
    ),
    "Makefile": "build:\n\tdocker build -t " + image("make:1") + " -f svc/Dockerfile.prod svc\n",
    "svc/go.mod": (
        "module example.com/svc\n\ngo 1.22\n\nrequire example.com/dep v1.0.0\n\n"
        "replace example.com/dep => example.com/fork v1.0.1\n"
    ),
    "svc/main.go": "package main\n\nimport \"net/http\"\n\nfunc main() { http.ListenAndServe(\":8080\", nil) }\n",
    "package.json": (
        "{\"name\": \"shop\", \"version\": \"1.0.0\", \"dependencies\": {"
        "\"dep\": \"git+" + url("github.com/acme/dep.git") + "\", "
        "\"tar\": \"" + url("example.com/t.tgz") + "\", "
        "\"gh\": \"git+ssh://git@github.com:acme/gh.git#" + FRAG + "\"}, "
        "\"repository\": {\"type\": \"git\", \"url\": \"" + url("github.com/acme/shop.git") + "\"}}\n"
    ),
    "Cargo.toml": (
        "[package]\nname = \"shop\"\nversion = \"0.1.0\"\nedition = \"2021\"\n\n[dependencies]\n"
        "dep = { git = \"" + url("github.com/acme/dep.git") + "\" }\n"
        "[registries.private]\nindex = \"" + url("cargo.example.com/index") + "\"\n"
    ),
    "src/main.rs": "fn main() {}\n",
    ".cargo/config.toml": "[registries.private]\nindex = \"" + url("cargo.example.com/index") + "\"\n",
    "pom.xml": (
        "<project><modelVersion>4.0.0</modelVersion><groupId>a</groupId><artifactId>shop</artifactId>"
        "<version>1</version><packaging>war</packaging><repositories><repository><id>r</id><url>"
        + url("maven.example.com/repo") + "</url></repository></repositories></project>\n"
    ),
    ".npmrc": "registry=" + url("npm.example.com/") + "\n",
    "NuGet.config": (
        "<?xml version=\"1.0\"?><configuration><packageSources><add key=\"p\" value=\""
        + url("nuget.example.com/v3/index.json") + "\" /></packageSources></configuration>\n"
    ),
    "requirements.txt": "dep @ git+" + url("github.com/acme/p.git") + "\n",
    ".gitmodules": "[submodule \"lib\"]\n\tpath = lib\n\turl = " + url("github.com/acme/lib.git") + "\n",
}

# References without a scheme keep no query, fragment or ";" parameters either, nor do docker:// and oci://
# references their parameters, nor a name its "user:password@" prefix: each form fills every image, context,
# chart repository, include and module source slot of one folder of readers (and one workflow).
BARE = (
    "registry.example.com/bare:1?token=" + TOKEN + "#" + FRAG,
    "registry.example.com/semi:1;token=" + TOKEN,
    "registry.example.com/frag:1#" + FRAG,
    "registry.example.com/dig@sha256:" + "ef" * 32 + "?access_token=" + TOKEN,
    "docker://registry.example.com/d:1;token=" + TOKEN,
    "oci://registry.example.com/charts;token=" + TOKEN,
    CRED + "x",
)


def bare_files(i, v):
    d = "bare%d/" % i
    return {
        d + "Dockerfile": "FROM %s AS b\nCOPY --from=%s /a /b\nFROM %s\n" % (v, v, v),
        d + "compose.yaml": "services:\n  a:\n    image: \"%s\"\n    build: \"%s\"\n" % (v, v),
        d + "k8s.yaml": (
            "apiVersion: apps/v1\nkind: Deployment\nmetadata: {name: a}\nspec:\n  template:\n    spec:\n"
            "      containers:\n        - name: a\n          image: \"%s\"\n" % v),
        d + "skaffold.yaml": (
            "apiVersion: skaffold/v4beta6\nkind: Config\nbuild:\n  artifacts:\n"
            "    - image: \"%s\"\n      context: \"%s\"\n      docker:\n        dockerfile: \"%s\"\n" % (v, v, v)),
        d + "charts/c/Chart.yaml": (
            "apiVersion: v2\nname: c\nversion: 1.0.0\ndependencies:\n"
            "  - name: r\n    version: 1.0.0\n    repository: \"%s\"\n" % v),
        d + "charts/c/values.yaml": "image:\n  repository: \"%s\"\n" % v,
        ".github/workflows/bare%d.yml" % i: (
            "on: push\njobs:\n  b:\n    runs-on: ubuntu-latest\n    container:\n      image: \"%s\"\n"
            "    services:\n      db:\n        image: \"%s\"\n    steps:\n      - uses: \"%s\"\n"
            "      - uses: docker/build-push-action@v5\n        with:\n          context: \"%s\"\n" % (v, v, v, v)),
        d + "main.tf": "module \"m\" {\n  source = \"%s\"\n}\n" % v,
        d + "Makefile": "b:\n\tdocker build -t %s .\n" % v,
        d + "serverless.yml": (
            "service: s\nprovider:\n  name: aws\nfunctions:\n  fn:\n    image: \"%s\"\n" % v),
        d + "sam/template.yaml": (
            "AWSTemplateFormatVersion: '2010-09-09'\nTransform: AWS::Serverless-2016-10-31\nResources:\n  Fn:\n"
            "    Type: AWS::Serverless::Function\n    Properties:\n      CodeUri: \"%s\"\n      ImageUri: \"%s\"\n"
            % (v, v)),
        d + "Jenkinsfile": (
            "pipeline {\n  agent { docker { image '%s' } }\n  stages { stage('b') { steps { sh 'make' } } }\n}\n" % v),
    }


for _i, _v in enumerate(BARE):
    FILES.update(bare_files(_i, _v))
FILES[".gitlab-ci.yml"] = FILES[".gitlab-ci.yml"].replace(
    "include:\n", "include:\n" + "".join("  - remote: \"%s\"\n  - \"%s\"\n" % (v, v) for v in BARE), 1)

# Attached reports: a structural query whose every name is a credential-bearing reference, and a SARIF log whose
# locations name their files through URIs with user information, query and fragment (the map attaches it, and
# `map locate` passes its locations on).
BIFROST = {"truncated": False, "results": [
    {"result_type": "declaration", "path": "app.py", "language": "python", "kind": "function", "id": "r1",
     "fq_name": CRED + "x", "enclosing_symbol": url("example.com/e"), "start_line": 1,
     "caller": {"id": "c1", "fq_name": CRED + "caller"}, "callee": {"id": "c2", "fq_name": url("example.com/c")},
     "target": {"id": "c3", "fq_name": CRED + "registry.example.com/t"}},
    {"result_type": "call_site", "path": "worker.py", "enclosing_symbol": CRED + "y", "start_line": 1},
    {"result_type": "reference_site", "path": "worker.py", "callee": {"fq_name": url("example.com/z")}},
]}


def sarif(root):
    uris = ["file://" + CRED + "localhost" + root + "/app.py", url("example.com/app.py"), "app.py" + QUERY,
            "worker.py#" + FRAG, "file://" + CRED + "localhost" + root + "/worker.py" + QUERY]
    locations = [{"physicalLocation": {"artifactLocation": {"uri": u}, "region": {"startLine": 1}}} for u in uris]
    return {"version": "2.1.0", "runs": [{"tool": {"driver": {"name": "lint", "version": "1"}}, "results": [
        {"ruleId": "r", "message": {"text": "m"}, "locations": locations[:3], "relatedLocations": locations[3:]}]}]}


ANALYZERS = ("all", "assessment", "availability", "declarations", "discovery", "ecosystems", "environments",
             "formats", "frameworks", "languages", "lockfiles", "metrics", "projects", "registries")


def commands(attach):
    """Every command that reads the tree, with its JSON and its text output; `attach` are the --attach options."""
    out = [["map", "--json"], ["map", "--summary"], ["map", "--json", *attach], ["map", "--summary", *attach],
           ["map", "--forest", "--json"], ["map", "--forest", "--summary"], [], ["--json"], ["--breakdown"],
           ["--strategies"]]
    for a in ANALYZERS:
        out += [["analyze", a, "--json"], ["analyze", a]]
    out += [["analyze", "all", "--declarations", "--json"], ["analyze", "all", "--declarations"]]
    return out


class CanaryCredentials(ScratchCase):
    """Each command reads the planted repository from Git and as a directory; the two are independent cases."""

    def expect_no_planted_credential(self, mode):
        repo = os.path.join(self.tmp, "repo")
        for rel, text in FILES.items():
            self.write("repo/" + rel, text)
        git(repo, "init", "-q")
        git(repo, "remote", "add", "origin", url("github.com/acme/shop.git"))
        git(repo, "add", "-A")
        git(repo, "commit", "-qm", "canary")
        bifrost = self.write("bifrost.json", json.dumps(BIFROST))
        log = self.write("lint.sarif", json.dumps(sarif(repo)))
        attach = ["--attach", "bifrost-code-query-json=" + bifrost, "--attach", "sarif=" + log]
        found = []
        runs = 0

        def check(args, label):
            nonlocal runs
            proc = subprocess.run([BIN, *args], capture_output=True, timeout=300)
            runs += 1
            self.assertLess(proc.returncode, 2, (label, proc.stderr.decode("utf-8", "replace")[:2000]))
            for stream, data in (("stdout", proc.stdout), ("stderr", proc.stderr)):
                text = data.decode("utf-8", "replace")
                for secret in SECRETS:
                    at = text.find(secret)
                    if at >= 0:
                        found.append("%s %s %s: %s" % (label, stream, secret, text[max(0, at - 120):at + 40]))
            return proc.stdout

        outputs = {}
        for cmd in commands(attach):
            outputs[tuple(cmd)] = check([*cmd, *mode, repo], " ".join(cmd + mode))
        saved = self.write("map.json", outputs[("map", "--json")])
        located = check(["map", "locate", "--source-uri", repo, saved, log], "map locate")
        check(["map", "locate", "--summary", "--source-uri", repo, saved, log], "map locate --summary")
        self.assertGreaterEqual(runs, 40)  # 80 over both sources
        self.assertEqual(found, [], "\n".join(found))
        # The readers still report the references, without what was cut: the tag, the digest and the path stay.
        text = outputs[("map", "--json")].decode("utf-8")
        for kept in ("registry.example.com/bare:1", "registry.example.com/semi:1", "registry.example.com/frag:1",
                     "registry.example.com/dig@sha256:" + "ef" * 32, "docker://registry.example.com/d:1",
                     "oci://registry.example.com/charts"):
            self.assertIn(kept, text)
        attached = json.loads(outputs[("map", "--json", *attach)])
        names = sorted((f["name"], sorted(f.get("properties", {}).get(k, "") for k in ("caller", "callee", "target")))
                       for n in attached["nodes"] for f in n.get("facts") or []
                       if f["kind"] == "structural_query_result")
        self.assertEqual(names, [("https://example.com/z", ["", "", "https://example.com/z"]),
                                 ("x", ["caller", "https://example.com/c", "registry.example.com/t"]),
                                 ("y", ["", "", ""])])
        uris = [l["physicalLocation"]["artifactLocation"]["uri"] for r in json.loads(located)["runs"][0]["results"]
                for l in r["locations"] + r["relatedLocations"]]
        self.assertEqual(uris, ["file://localhost" + repo + "/app.py", "https://example.com/app.py", "app.py",
                                "worker.py", "file://localhost" + repo + "/worker.py"])

    def test_no_output_holds_a_planted_credential_from_git(self):
        self.expect_no_planted_credential(["--source", "git"])

    def test_no_output_holds_a_planted_credential_from_a_directory(self):
        self.expect_no_planted_credential(["--source", "directory"])

if __name__ == "__main__":
    unittest.main()

"""Credentials planted in every value a reader reports as an image, a source or an address never leave the
program: a repository whose every deployment, build and manifest format holds a canary user, password, token and
fragment is read in Git and in directory mode by every command that reads it, and no output, stdout or stderr,
holds any of the canary words."""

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

ANALYZERS = ("all", "assessment", "availability", "declarations", "discovery", "ecosystems", "environments",
             "formats", "frameworks", "languages", "lockfiles", "metrics", "projects", "registries")


def commands():
    """Every command that reads the tree, with its JSON and its text output."""
    out = [["map", "--json"], ["map", "--summary"], ["map", "--forest", "--json"], ["map", "--forest", "--summary"],
           [], ["--json"], ["--breakdown"], ["--strategies"]]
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
        found = []
        runs = 0
        for cmd in commands():
            args = [BIN, *cmd, *mode, repo]
            proc = subprocess.run(args, capture_output=True, timeout=300)
            runs += 1
            self.assertLess(proc.returncode, 2, (cmd, mode, proc.stderr.decode("utf-8", "replace")[:2000]))
            for stream, data in (("stdout", proc.stdout), ("stderr", proc.stderr)):
                text = data.decode("utf-8", "replace")
                for secret in SECRETS:
                    at = text.find(secret)
                    if at >= 0:
                        found.append("%s %s %s: %s" % (" ".join(cmd + mode), stream, secret,
                                                       text[max(0, at - 120):at + 40]))
        self.assertGreaterEqual(runs, 36)  # 72 over both sources
        self.assertEqual(found, [], "\n".join(found))

    def test_no_output_holds_a_planted_credential_from_git(self):
        self.expect_no_planted_credential(["--source", "git"])

    def test_no_output_holds_a_planted_credential_from_a_directory(self):
        self.expect_no_planted_credential(["--source", "directory"])

if __name__ == "__main__":
    unittest.main()

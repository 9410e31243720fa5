"""Entry points of the assessment's structural summary end to end, over a repository made at test time: a Cargo
workspace with two binaries, an npm package with a bin, its Dockerfile, a Compose file that builds it and runs an
image, a Skaffold build with a matched and an unmatched context, a Kubernetes Service, a root Procfile and a .NET
Aspire app host. Read from its Git tree and from the directory, and through `analyze all --assessment`, the rows, counts
and coverage are the same."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

from support import git, write_file

BIN = os.environ.get("TOVRIK_BIN", "")


def fixture(root):
    w = lambda rel, data: write_file(root, rel, data)
    w("rust/Cargo.toml", '[workspace]\nmembers = ["crates/app", "crates/tool"]\n')
    w("rust/crates/app/Cargo.toml", '[package]\nname = "app"\nversion = "0.1.0"\n\n[[bin]]\nname = "app"\npath = "src/main.rs"\n')
    w("rust/crates/app/src/main.rs", "fn main() {}\n")
    w("rust/crates/tool/Cargo.toml", '[package]\nname = "tool"\nversion = "0.1.0"\n\n[[bin]]\nname = "tool-cli"\npath = "src/cli.rs"\n')
    w("rust/crates/tool/src/cli.rs", "fn main() {}\n")
    w("web/package.json", json.dumps({"name": "web", "version": "1.0.0", "bin": {"web-admin": "bin/admin.js"}}))
    w("web/bin/admin.js", "console.log(1)\n")
    w("web/server.js", "console.log(1)\n")
    w("web/Dockerfile", "FROM node:20\nWORKDIR /app\nCOPY . .\nCMD [\"node\", \"server.js\"]\n")
    w("compose.yaml", "services:\n  web:\n    build: ./web\n  cache:\n    image: redis:7\n")
    w("skaffold.yaml", "apiVersion: skaffold/v4beta6\nkind: Config\nbuild:\n  artifacts:\n    - image: web\n      context: web\n    - image: nothing\n      context: missing\n")
    w("k8s/service.yaml", "apiVersion: v1\nkind: Service\nmetadata:\n  name: web\nspec:\n  ports:\n    - port: 80\n")
    w("Procfile", "web: node web/server.js\n")
    w("AppHost/AppHost.csproj", '<Project Sdk="Microsoft.NET.Sdk">\n  <Sdk Name="Aspire.AppHost.Sdk" Version="9.0.0" />\n  <PropertyGroup><OutputType>Exe</OutputType><TargetFramework>net8.0</TargetFramework><IsAspireHost>true</IsAspireHost></PropertyGroup>\n  <ItemGroup><ProjectReference Include="../Api/Api.csproj" /></ItemGroup>\n</Project>\n')
    w("AppHost/Program.cs", 'var builder = DistributedApplication.CreateBuilder(args);\nbuilder.AddProject<Projects.Api>("api");\nbuilder.Build().Run();\n')
    w("Api/Api.csproj", '<Project Sdk="Microsoft.NET.Sdk.Web">\n  <PropertyGroup><TargetFramework>net8.0</TargetFramework></PropertyGroup>\n</Project>\n')
    w("Api/Program.cs", 'var app = WebApplication.Create(args);\napp.Run();\n')


# (kind, project, evidence path, name, basis, state, reason) of every row, in the summary's order.
ROWS = [
    ("deployment:compose:service", "", "compose.yaml", "cache", "declared_config", "unassociated",
     "entry_point_owner_unresolved"),
    ("deployment:skaffold:container_build", "", "skaffold.yaml", "nothing", "declared_config", "unassociated",
     "entry_point_owner_unresolved"),
    ("runs:deployment:aspire-apphost:service", "Api/Api.csproj", "AppHost/Program.cs", "AppHost", "declared_config",
     "qualified", "aspire_static_declaration_not_executed"),
    ("manifest_interface:dotnet-application", "AppHost/AppHost.csproj", "AppHost/AppHost.csproj", "AppHost",
     "declared_manifest", "declared", ""),
    ("manifest_interface:cargo-bin", "rust/crates/app/Cargo.toml", "rust/crates/app/Cargo.toml", "app",
     "declared_manifest", "declared", ""),
    ("manifest_interface:cargo-bin", "rust/crates/tool/Cargo.toml", "rust/crates/tool/Cargo.toml", "tool-cli",
     "declared_manifest", "declared", ""),
    ("runs:deployment:procfile:process", "web/package.json", "Procfile", "web", "declared_config", "qualified",
     "procfile_process_target_static"),
    ("builds:deployment:compose:service", "web/package.json", "compose.yaml", "web", "declared_config", "qualified",
     "declared_context_matches_component_root"),
    ("runs:deployment:compose:service", "web/package.json", "compose.yaml", "web", "declared_config", "qualified",
     "service_declares_build_context"),
    ("builds:deployment:skaffold:container_build", "web/package.json", "skaffold.yaml", "web", "declared_config",
     "associated", ""),
    ("builds:deployment:dockerfile:container_build", "web/package.json", "web/Dockerfile", "web",
     "directory_co_location", "qualified", "dockerfile_co_located_with_component"),
    ("manifest_interface:entrypoint", "web/package.json", "web/package.json", "web-admin", "declared_manifest",
     "declared", ""),
]


def rows(summary):
    return [(e["kind"], e.get("project_id", ""), e["evidence_path"], e.get("name", ""), e["basis"], e["state"],
             e.get("reason", "")) for e in summary["entry_points"]]


def entry_coverage(summary):
    return [c for c in summary["coverage"] if c["scope"] == "entry_points"]


class EntryPoints(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="tovrik-entry-points-")
        fixture(cls.root)
        git(cls.root, "init", "-q")
        git(cls.root, "add", "-A")
        git(cls.root, "commit", "-qm", "init")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def analyze(self, *args):
        proc = subprocess.run([BIN, "analyze", *args, "--json", self.root], capture_output=True, timeout=300)
        self.assertEqual(proc.returncode, 0, proc.stderr.decode())
        return json.loads(proc.stdout)

    def test_rows_counts_and_coverage(self):
        for args in (["assessment", "--source", "git"], ["assessment", "--source", "directory"],
                     ["all", "--assessment"]):
            with self.subTest(args=args):
                s = self.analyze(*args)["assessment"]["structure"]
                self.assertEqual(rows(s), ROWS)
                self.assertEqual(s["entry_point_row_count"], 12)
                self.assertEqual(s["entry_point_association_count"], 10)
                # The compose service "web" is one declaration, built and run by the same project.
                self.assertEqual(s["entry_point_count"], 11)
                self.assertEqual(s["omitted_entry_points"], 0)
                self.assertEqual(s["excluded_non_entry_kinds"], {"kubernetes:service": 1})
                self.assertEqual(entry_coverage(s), [{
                    "scope": "entry_points", "ecosystem": "all", "status": "partial",
                    "reasons": ["entry_point_associations_qualified", "manifest_and_deployment_entry_point_catalog",
                                "source_entry_points_not_inspected"]}])

    def test_every_row_not_declared_qualifies_the_coverage(self):
        # A Cargo binary alone gives one declared row; beside it, a Compose service that runs an image (unassociated)
        # or a Skaffold build whose context is the crate (associated) is an association the catalog infers, and
        # either one calls the associations qualified.
        cargo = '[package]\nname = "solo"\nversion = "0.1.0"\n\n[[bin]]\nname = "solo"\npath = "src/main.rs"\n'
        skaffold = "apiVersion: skaffold/v4beta6\nkind: Config\nbuild:\n  artifacts:\n    - image: solo\n      context: .\n"
        plain = ["manifest_and_deployment_entry_point_catalog", "source_entry_points_not_inspected"]
        qualified = ["entry_point_associations_qualified"] + plain
        cases = [
            ({}, ["declared"], plain),
            ({"compose.yaml": "services:\n  cache:\n    image: redis:7\n"}, ["unassociated", "declared"], qualified),
            ({"skaffold.yaml": skaffold}, ["declared", "associated"], qualified),
        ]
        for extra, states, reasons in cases:
            with self.subTest(extra=sorted(extra)):
                root = tempfile.mkdtemp(prefix="tovrik-entry-points-plain-")
                self.addCleanup(shutil.rmtree, root, True)
                write_file(root, "Cargo.toml", cargo)
                write_file(root, "src/main.rs", "fn main() {}\n")
                for rel, data in extra.items():
                    write_file(root, rel, data)
                proc = subprocess.run([BIN, "analyze", "assessment", "--source", "directory", "--json", root],
                                      capture_output=True, timeout=300)
                self.assertEqual(proc.returncode, 0, proc.stderr.decode())
                s = json.loads(proc.stdout)["assessment"]["structure"]
                self.assertEqual([e["state"] for e in s["entry_points"]], states)
                self.assertEqual(entry_coverage(s)[0]["reasons"], reasons)

if __name__ == "__main__":
    unittest.main()

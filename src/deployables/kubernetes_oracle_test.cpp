#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deployables/yaml_frame_oracle_test.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"

namespace tovrik::deployables::internal {
namespace {

using testsupport::ShellQuote;

// Manifests as kubectl writes them (`kubectl create ... --dry-run=client -o yaml`, which needs no cluster) and the
// committed kustomization rendered by `kubectl kustomize`, against PyYAML's reading of the same documents.
TEST(KubernetesOracle, KubectlManifestsAgreeWithPyYAML) {
  TOVRIK_REQUIRE_TOOL("kubectl", "kubectl version --client");
  TOVRIK_REQUIRE_TOOL("python3-yaml", "python3 -c 'import yaml; yaml.CSafeLoader'");
  testsupport::TempDir dir("tovrik-kubectl");
  const std::vector<std::pair<std::string, std::string>> creates = {
      {"deployment.yaml", "deployment web --image=nginx:1.25 --replicas=2"},
      {"deployment-images.yaml", "deployment multi --image=busybox --image=registry.example.com/team/app:2.0"},
      {"job.yaml", "job migrate --image=migrate/migrate:v4"},
      {"cronjob.yaml", "cronjob nightly --image=busybox --schedule='*/5 * * * *'"},
      {"service.yaml", "service clusterip web --tcp=80:8080"},
      {"service-externalname.yaml", "service externalname db --external-name=db.example.com"},
      {"configmap.yaml", "configmap settings --from-literal=LOG_LEVEL=info"},
      {"secret.yaml", "secret generic creds --from-literal=token=not-a-secret"},
      {"namespace.yaml", "namespace shop"},
      {"serviceaccount.yaml", "serviceaccount builder"},
      {"rolebinding.yaml", "rolebinding reader --role=reader --serviceaccount=shop:builder"},
      {"ingress.yaml", "ingress web --rule='shop.example.com/*=web:80'"},
      {"quota.yaml", "quota pods --hard=pods=10"},
      {"pdb.yaml", "poddisruptionbudget web --selector=app=web --min-available=1"},
  };
  std::vector<std::string> files;
  std::string bundle;
  for (const auto& [file, args] : creates) {
    testsupport::CommandResult out = testsupport::RunCommand("kubectl create " + args + " --dry-run=client -o yaml");
    ASSERT_EQ(out.status, 0) << args;
    dir.Write("create/" + file, out.out);
    files.push_back("create/" + file);
    bundle += "---\n" + out.out;
  }
  dir.Write("create/bundle.yaml", bundle);
  files.push_back("create/bundle.yaml");
  testsupport::CommandResult rendered =
      testsupport::RunCommand("kubectl kustomize " + ShellQuote(FrameTestdata() + "/kubernetes/prod"));
  ASSERT_EQ(rendered.status, 0);
  dir.Write("rendered/prod.yaml", rendered.out);
  files.push_back("rendered/prod.yaml");
  // The kustomization's own sources, as they are committed.
  for (const char* base : {"deployment.yaml", "service.yaml", "cronjob.yaml", "pipeline.yaml", "kustomization.yaml"}) {
    dir.Write(std::string("base/") + base, testsupport::ReadFile(FrameTestdata() + "/kubernetes/base/" + base));
    files.push_back(std::string("base/") + base);
  }
  testsupport::CommandResult out = RunFrameOracle("kubernetes.py", {}, dir.path(), files);
  EXPECT_EQ(out.status, 0) << out.out;
  // Every file agrees; the counts say what was compared: objects by definition kind, container images, and the
  // CronJob schedule, suspension and time zone references.
  EXPECT_NE(out.out.find("summary: files 21, agreed 21, objects 40, tekton 4, images 18, cron 8, kinds "
                         "infrastructure 11, resource 7, service 6, workflow 4, workload 12"),
            std::string::npos)
      << out.out;
}

// A committed chart and the library chart it depends on, against PyYAML.
TEST(KubernetesOracle, HelmChartsAgreeWithPyYAML) {
  TOVRIK_REQUIRE_TOOL("python3-yaml", "python3 -c 'import yaml; yaml.CSafeLoader'");
  testsupport::CommandResult out =
      RunFrameOracle("helm.py", {}, FrameTestdata() + "/helm", {"shop/Chart.yaml", "common/Chart.yaml"});
  EXPECT_EQ(out.status, 0) << out.out;
  EXPECT_NE(out.out.find("summary: files 2, agreed 2, charts 2, libraries 1, dependencies 9"), std::string::npos)
      << out.out;
}

// The committed module tree: `terraform get` (offline: every module is local) writes the manifest of the calls,
// nested ones included, and the local module sources of the report must name the same directories.
TEST(TerraformOracle, LocalModulesAgreeWithTerraformGet) {
  TOVRIK_REQUIRE_TOOL("terraform", "terraform version");
  testsupport::TempDir dir("tovrik-terraform");
  ASSERT_EQ(testsupport::RunCommand("cp -r " + ShellQuote(FrameTestdata() + "/terraform/.") + " " +
                                    ShellQuote(dir.path()))
                .status,
            0);
  testsupport::CommandResult get =
      testsupport::RunCommand("cd " + ShellQuote(dir / "live") + " && TF_IN_AUTOMATION=1 terraform get -no-color 2>&1");
  ASSERT_EQ(get.status, 0) << get.out;
  const std::vector<std::string> files = {"live/main.tf", "live/modules/network/main.tf", "live/modules/subnet/main.tf",
                                          "shared/dns/main.tf"};
  json::Writer w;
  w.BeginArray();
  for (const std::string& file : files) {
    ReadResult r = Parse(file, testsupport::ReadFile(dir / file));
    ASSERT_FALSE(r.error) << file;
    for (Definition& d : r.definitions) {
      d.Path = file;
      WriteJson(w, d);
    }
  }
  w.EndArray();
  dir.Write("ours.json", w.Document().value());
  testsupport::CommandResult out =
      testsupport::RunCommand("python3 " + ShellQuote(FrameTestdata() + "/oracles/terraform.py") + " " +
                              ShellQuote(dir.path()) + " " + ShellQuote(dir / "ours.json") + " live 2>&1");
  EXPECT_EQ(out.status, 0) << out.out;
  EXPECT_NE(out.out.find("summary: roots 1, agreed 1, directories 4, calls 4, uninspected 0"), std::string::npos)
      << out.out;
}

}  // namespace
}  // namespace tovrik::deployables::internal

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/context.h"
#include "base/path.h"
#include "deployables/collector.h"
#include "json/writer.h"

namespace tovrik::deployables {
namespace {

// Secrets planted in module sources, chart repositories, packaged code locations, images and build contexts
// reach neither the report's JSON nor any diagnostic.
TEST(DeployableCredentials, PlantedTokensNeverLeave) {
  const std::string token = "PLANTED-tok3n";
  const std::vector<std::pair<std::string, std::string>> files = {
      {"infra/main.tf", "module \"net\" {\n  source = \"git::https://ci:" + token + "@example.com/net.git?ref=" +
                            token + "\"\n}\nmodule \"s3\" {\n  source = \"s3::https://k:" + token +
                            "@s3.amazonaws.com/b/m.zip\"\n}\nmodule \"ssh\" {\n  source = \"git@" +
                            "github.com:acme/m.git?token=" + token + "\"\n}\n"},
      {"charts/shop/Chart.yaml",
       "apiVersion: v2\nname: shop\ndependencies:\n  - name: redis\n    repository: "
       "https://robot:" +
           token + "@charts.example.com/stable?token=" + token + "\n"},
      {"sam/template.yaml",
       "Resources:\n  Fn:\n    Type: AWS::Serverless::Function\n    Properties:\n      CodeUri: "
       "s3://key:" +
           token + "@artifacts/fn.zip?X-Amz-Signature=" + token + "\n"},
      {"k8s/app.yaml",
       "apiVersion: apps/v1\nkind: Deployment\nmetadata: {name: api}\nspec:\n  template:\n    spec:\n"
       "      containers:\n        - image: robot:" +
           token + "@registry.example.com/api:1\n"},
      {"skaffold.yaml", "build:\n  artifacts:\n    - image: api\n      context: https://bot:" + token +
                            "@github.com/acme/api.git#" + token + "\n"},
  };
  auto c = NewCollector();
  std::vector<profile::Finding> findings;
  for (const auto& [path, content] : files) {
    ASSERT_FALSE(c->Detect(base::Context::Background(), {path, int64_t(content.size()), content, "", true}, findings));
  }
  Report r = c->Finish();
  EXPECT_EQ(r.Coverage.ParsedFiles, 5);
  EXPECT_TRUE(r.Diagnostics.empty());
  json::Writer w;
  w.Write(r);
  const std::string json = w.Document().value();
  EXPECT_EQ(json.find("PLANTED"), std::string::npos) << json;
  for (const char* kept : {"git::https://example.com/net.git", "s3::https://s3.amazonaws.com/b/m.zip",
                           "github.com:acme/m.git", "repository:https://charts.example.com/stable",
                           "s3://artifacts/fn.zip", "registry.example.com/api:1", "https://github.com/acme/api.git"}) {
    EXPECT_NE(json.find(std::string("\"") + kept + "\""), std::string::npos) << kept;
  }
}

// One table of values, each planted in every slot a reader reports an image or a source from: what each slot
// shows is the value as written without its credentials, and no planted secret reaches the report.
TEST(DeployableCredentials, EveryReaderShowsValuesAlike) {
  const std::string d64 = "sha256:" + std::string(64, 'a');
  struct Value {
    std::string in, want;
  };
  const std::vector<Value> values = {
      {"nginx", "nginx"},
      {"registry.example.com:5000/team/app:1.2", "registry.example.com:5000/team/app:1.2"},
      {"nginx@" + d64, "nginx@" + d64},
      {"acme/api:2@sha256:abc", "acme/api:2@sha256:abc"},
      {"nginx@latest", "nginx@latest"},
      {"app@dev", "app@dev"},
      {"user:s3cr3t@registry.example.com/app:1", "registry.example.com/app:1"},
      {"s3cr3t@registry.example.com:5000/app@sha256:abc", "registry.example.com:5000/app@sha256:abc"},
      {"user:s3cr3t@host/img", "host/img"},
      {"https://user:s3cr3t@example.com/r.git?token=s3cr3t#s3cr3t", "https://example.com/r.git"},
      {"git::https://ci:s3cr3t@example.com/m.git?ref=s3cr3t", "git::https://example.com/m.git"},
      {"git@github.com:acme/m.git?token=s3cr3t", "github.com:acme/m.git"},
      {"reg.example.com/a?token=s3cr3t", "reg.example.com/a"},
      {"reg.example.com/b:1?access_token=s3cr3t", "reg.example.com/b:1"},
      {"reg.example.com/e:1#s3cr3t", "reg.example.com/e:1"},
      {"reg.example.com/h;token=s3cr3t", "reg.example.com/h"},
      {"reg.example.com/d@" + d64 + ";token=s3cr3t", "reg.example.com/d@" + d64},
      {"docker://reg.example.com/i:1;token=s3cr3t", "docker://reg.example.com/i:1"},
      {"oci://reg.example.com/charts;token=s3cr3t", "oci://reg.example.com/charts"},
      {"user:s3cr3t@x", "x"},
  };
  // The file, its text with the value at "V", the reference kind that reports it, the text shown before the
  // value, and whether a remote address gives no reference there (a COPY source is never remote).
  struct Slot {
    std::string path, text, kind, prefix;
    bool local_only = false;
  };
  const std::vector<Slot> slots = {
      {"from/Dockerfile", "FROM V\n", "base_image_or_stage", ""},
      {"copyfrom/Dockerfile", "FROM scratch\nCOPY --from=V /a /b\n", "copy_from", ""},
      {"copy/Dockerfile", "FROM scratch\nCOPY V /b\n", "copy_source", "", true},
      {"compose.yaml", "services:\n  api:\n    image: \"V\"\n    build: \"V\"\n", "image", ""},
      {"compose.yaml", "", "build_context", ""},
      {"k8s/app.yaml",
       "apiVersion: apps/v1\nkind: Deployment\nmetadata: {name: api}\nspec:\n  template:\n    spec:\n"
       "      containers:\n        - image: \"V\"\n",
       "image", ""},
      {"skaffold.yaml", "build:\n  artifacts:\n    - image: \"V\"\n      context: \"V\"\n", "image", ""},
      {"skaffold.yaml", "", "build_context", ""},
      {"charts/shop/Chart.yaml", "apiVersion: v2\nname: shop\ndependencies:\n  - name: redis\n    repository: \"V\"\n",
       "chart_dependency", "repository:"},
      {".github/workflows/ci.yml",
       "on: push\njobs:\n  b:\n    runs-on: ubuntu-latest\n    steps:\n      - uses: \"V\"\n", "action", ""},
      {".gitlab-ci.yml", "include: \"V\"\n", "include", ""},
      {"infra/main.tf", "module \"m\" {\n  source = \"V\"\n}\n", "module_source", ""},
      {"sam/template.yaml",
       "Resources:\n  Fn:\n    Type: AWS::Serverless::Function\n    Properties:\n      CodeUri: \"V\"\n", "code_uri",
       ""},
  };
  for (const Value& v : values) {
    auto c = NewCollector();
    std::vector<profile::Finding> findings;
    std::string add = "FROM scratch\nADD " + v.in + " /b\n";
    ASSERT_FALSE(
        c->Detect(base::Context::Background(), {"add/Dockerfile", int64_t(add.size()), add, "", true}, findings));
    for (const Slot& slot : slots) {
      if (slot.text.empty()) continue;
      std::string text = slot.text;
      for (size_t at = text.find('V'); at != std::string::npos; at = text.find('V', at + 1)) {
        if (text[at - 1] != ' ' && text[at - 1] != '"' && text[at - 1] != '=') continue;
        text.replace(at, 1, v.in);
        at += v.in.size() - 1;
      }
      ASSERT_FALSE(c->Detect(base::Context::Background(), {slot.path, int64_t(text.size()), text, "", true}, findings));
    }
    Report r = c->Finish();
    json::Writer w;
    w.Write(r);
    const std::string json = w.Document().value();
    EXPECT_EQ(json.find("s3cr3t"), std::string::npos) << v.in << "\n" << json;
    const bool remote = base::path::IsExternal(v.in);
    for (const Slot& slot : slots) {
      std::vector<std::string> shown;
      for (const Definition& d : r.Definitions) {
        if (d.Path != slot.path) continue;
        for (const Reference& ref : d.References) {
          if (ref.Kind != slot.kind) continue;
          shown.push_back(ref.Value);
          EXPECT_EQ(ref.Evidence.Value, ref.Value) << slot.path << " " << v.in;
          EXPECT_EQ(ref.SourcePath.find("s3cr3t"), std::string::npos) << slot.path << " " << v.in;
          EXPECT_EQ(ref.SourceStage.find("s3cr3t"), std::string::npos) << slot.path << " " << v.in;
        }
        if (slot.kind == "image" && d.Provider == "skaffold") {
          EXPECT_EQ(d.Name, v.want) << v.in;
        }
      }
      std::vector<std::string> want = {slot.prefix + v.want};
      if (slot.kind == "chart_dependency") want.insert(want.begin(), "name:redis");
      if (slot.local_only && remote) want.clear();
      EXPECT_EQ(shown, want) << slot.path << " " << slot.kind << " " << v.in;
    }
    bool added = false;
    for (const Definition& d : r.Definitions) {
      for (const Reference& write : d.DockerPathWrites) {
        if (write.Kind != "add_source") continue;
        EXPECT_EQ(write.Evidence.Value, v.want) << v.in;
        added = true;
      }
    }
    EXPECT_TRUE(added) << v.in;
  }
}

}  // namespace
}  // namespace tovrik::deployables

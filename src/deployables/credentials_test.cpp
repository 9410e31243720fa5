#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/context.h"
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

}  // namespace
}  // namespace tovrik::deployables

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deployables/readers.h"
#include "deployables/yaml_frame.h"

namespace tovrik::deployables::internal {
namespace {

// "kind=value(qualification)@line/basis" of each reference.
std::vector<std::string> Refs(const Definition& d) {
  std::vector<std::string> out;
  for (const Reference& r : d.References) {
    out.push_back(r.Kind + "=" + r.Value + "(" + r.Qualification + ")@" + std::to_string(r.Evidence.Line) + "/" +
                  r.Evidence.Basis);
  }
  return out;
}

TEST(Skaffold, Artifacts) {
  struct Row {
    std::string artifact;  // one item of build.artifacts
    std::string coverage;
    std::vector<std::string> refs;
  };
  const std::string head = "apiVersion: skaffold/v4beta6\nkind: Config\nbuild:\n  artifacts:\n";  // lines 1-4
  const std::vector<Row> rows = {
      {"  - image: api\n",
       "complete",
       {"image=api(declared)@5/skaffold-artifact", "build_context=.(local)@0/skaffold-default-context"}},
      {"  - image: 'api:{{.TAG}}'\n    context: web\n",
       "qualified",
       {"image=api:{{.TAG}}(unresolved)@0/skaffold-artifact", "build_context=web(local)@6/skaffold-artifact"}},
      {"  - image: api\n    context: ../shared\n",
       "qualified",
       {"image=api(declared)@5/skaffold-artifact", "build_context=../shared(unresolved)@6/skaffold-artifact"}},
      {"  - image: api\n    context: /srv/app\n",
       "qualified",
       {"image=api(declared)@5/skaffold-artifact", "build_context=/srv/app(unresolved)@6/skaffold-artifact"}},
      {"  - image: api\n    context: ''\n    docker:\n      dockerfile: build/Dockerfile\n",
       "complete",
       {"image=api(declared)@5/skaffold-artifact", "build_context=.(local)@0/skaffold-default-context",
        "dockerfile=build/Dockerfile(local)@8/skaffold-artifact"}},
      {"  - image: api\n    docker: {dockerfile: /abs/Dockerfile}\n",
       "qualified",
       {"image=api(declared)@5/skaffold-artifact", "build_context=.(local)@0/skaffold-default-context",
        "dockerfile=/abs/Dockerfile(unresolved)@6/skaffold-artifact"}},
      {"  - image: api\n    context: https://bot:s3cr3t@github.com/acme/api.git#main\n",
       "qualified",
       {"image=api(declared)@5/skaffold-artifact",
        "build_context=https://github.com/acme/api.git(unresolved)@6/skaffold-artifact"}},
  };
  for (const Row& row : rows) {
    ReadResult r = ReadYAML("skaffold.yaml", head + row.artifact);
    EXPECT_FALSE(r.error);
    ASSERT_EQ(r.definitions.size(), 1u) << row.artifact;
    const Definition& d = r.definitions[0];
    EXPECT_EQ(d.Kind, "container_build");
    EXPECT_EQ(d.Provider, "skaffold");
    EXPECT_EQ(d.Coverage, row.coverage) << row.artifact;
    EXPECT_EQ(Refs(d), row.refs) << row.artifact;
    ASSERT_EQ(d.Evidence.size(), 2u);
    EXPECT_EQ(d.Evidence[0].Field, "image");
    EXPECT_EQ(d.Evidence[1].Field, "context");
    EXPECT_EQ(d.Name, d.References[0].Value);
  }
}

TEST(Skaffold, WhatIsRead) {
  struct Row {
    std::string content;
    std::vector<std::string> names;
  };
  const std::vector<Row> rows = {
      {"build:\n  artifacts: []\n", {}},
      {"build: {artifacts: {image: api}}\n", {}},
      {"build:\n  artifacts: [{image: ''}, {image: 3}, web, {context: x}, {image: api}, {image: api}]\n",
       {"api", "api#document-2"}},
      {"profiles:\n  - name: p\n    build: {artifacts: [{image: prof}]}\n", {}},
      // Two documents, each with its own artifacts.
      {"build: {artifacts: [{image: a}]}\n---\nbuild: {artifacts: [{image: b}]}\n", {"a", "b"}},
      // Matched by name: a Skaffold file never reaches the Kubernetes test.
      {"apiVersion: skaffold/v4beta6\nkind: Config\nmetadata: {name: app}\n", {}},
  };
  for (const Row& row : rows) {
    ReadResult r = ReadYAML("app/skaffold.yml", row.content);
    EXPECT_FALSE(r.error);
    std::vector<std::string> names;
    for (const Definition& d : r.definitions) names.push_back(d.Name);
    EXPECT_EQ(names, row.names) << row.content;
    EXPECT_EQ(r.recognised, !row.names.empty());
  }
  // The assumed "." context takes the first "context: ." of the file, which may begin another context.
  ReadResult r =
      ReadYAML("skaffold.yaml", "build:\n  artifacts:\n    - {image: web, context: ./web}\n    - image: api\n");
  ASSERT_EQ(r.definitions.size(), 2u);
  EXPECT_EQ(r.definitions[1].Evidence[1].Line, 3);
  EXPECT_EQ(r.definitions[1].Evidence[1].Basis, "skaffold-default-context");
}

}  // namespace
}  // namespace tovrik::deployables::internal

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deployables/readers.h"

namespace tovrik::deployables::internal {
namespace {

TEST(Jenkins, DeclarativePipelines) {
  struct Row {
    std::string content;
    int64_t line;  // 0: nothing
    std::string error;
  };
  const std::vector<Row> rows = {
      {"// the pipeline of the shop\npipeline {\n  agent any\n  stages { stage('b') { steps { sh 'make' } } }\n}\n", 1,
       ""},
      {"  pipeline\n  {\n  }\n", 1, ""},
      {"node {\n  stage('b') { sh 'make' }\n}\n", 0, ""},
      {"def x = 'pipeline {'\n", 0, ""},
      {"pipeline {\n  steps { echo '{' }\n}\n", 0, "malformed declarative Jenkins pipeline"},
      {"pipeline {\n", 0, "malformed declarative Jenkins pipeline"},
  };
  for (const Row& row : rows) {
    for (std::string_view path : {"Jenkinsfile", "ci/jenkinsfile.release"}) {
      ReadResult r = Parse(path, row.content);
      EXPECT_EQ(r.error.message(), row.error) << row.content;
      EXPECT_EQ(r.recognised, row.line > 0) << row.content;
      if (row.line == 0) {
        EXPECT_TRUE(r.definitions.empty());
        continue;
      }
      ASSERT_EQ(r.definitions.size(), 1u);
      const Definition& d = r.definitions[0];
      EXPECT_EQ(d.Kind + ":" + d.Provider + ":" + d.Name, "workflow:jenkins:pipeline");
      EXPECT_EQ(d.Coverage, "qualified");
      ASSERT_EQ(d.Evidence.size(), 1u);
      EXPECT_EQ(d.Evidence[0].Field, "pipeline");
      EXPECT_EQ(d.Evidence[0].Line, row.line);
      EXPECT_EQ(d.Evidence[0].Basis, "declarative-pipeline-block");
    }
  }
}

}  // namespace
}  // namespace tovrik::deployables::internal

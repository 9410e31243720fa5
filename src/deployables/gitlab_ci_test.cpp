#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/test_source.h"
#include "deployables/readers.h"
#include "deployables/yaml_frame.h"
#include "deployables/yaml_frame_oracle_test.h"
#include "json/writer.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"

namespace tovrik::deployables::internal {
namespace {

ReadResult Pipeline(const std::string& content) {
  ReadResult r = ReadYAML(".gitlab-ci.yml", content);
  EXPECT_FALSE(r.error) << r.error.message();
  return r;
}

std::vector<std::string> Jobs(const Definition& d) {
  std::vector<std::string> out;
  for (const Evidence& e : d.Evidence) out.push_back(e.Value + "@" + std::to_string(e.Line));
  return out;
}

std::vector<std::string> Includes(const Definition& d) {
  std::vector<std::string> out;
  for (const Reference& r : d.References) {
    EXPECT_EQ(r.Kind, "include");
    EXPECT_EQ(r.Evidence.Basis, "gitlab-field");
    EXPECT_EQ(r.Evidence.Value, r.Value);
    out.push_back(r.Value + "(" + r.Qualification + ")@" + std::to_string(r.Evidence.Line));
  }
  return out;
}

TEST(GitlabCi, JobsAndIncludes) {
  const std::string content =
      "stages: [build]\n"                          // 1
      "include:\n"                                 // 2
      "  - local: /ci/build.yml\n"                 // 3
      "  - /ci/build.yml\n"                        // 4
      "  - .gitlab/ci/lint.yml\n"                  // 5
      "  - remote: https://example.com/ci.yml\n"   // 6
      "  - template: Auto-DevOps.gitlab-ci.yml\n"  // 7
      "  - project: grp/p\n"                       // 8
      "    file: /t.yml\n"                         // 9
      "  - local: ci/${ENV}.yml\n"                 // 10
      "  - $[[ inputs.file ]]\n"                   // 11
      "build:\n"                                   // 12
      "  script: make\n"                           // 13
      "trigger-child:\n"                           // 14
      "  trigger: {include: child.yml}\n"          // 15
      ".hidden:\n"                                 // 16
      "  script: x\n"                              // 17
      "image: alpine\n"                            // 18
      "services: {script: x}\n"                    // 19
      "nulljob:\n"                                 // 20
      "  script:\n"                                // 21
      "listjob: [script]\n"                        // 22
      "\"build\": {}\n";                           // 23 (a repeated key takes its last value)
  ReadResult r = Pipeline(content);
  ASSERT_TRUE(r.recognised);
  ASSERT_EQ(r.definitions.size(), 1u);
  const Definition& d = r.definitions[0];
  EXPECT_EQ(d.Kind, "workflow");
  EXPECT_EQ(d.Provider, "gitlab-ci");
  EXPECT_EQ(d.Name, "pipeline");
  EXPECT_EQ(d.Coverage, "qualified");
  EXPECT_EQ(Jobs(d), std::vector<std::string>{"nulljob@20"});
  EXPECT_EQ(d.Evidence[0].Field, "job");
  EXPECT_EQ(d.Evidence[0].Basis, "gitlab-job-map");
  EXPECT_EQ(Includes(d),
            (std::vector<std::string>{"$[[ inputs.file ]](unresolved)@2", ".gitlab/ci/lint.yml(local)@2",
                                      "/ci/build.yml(external)@2", "file:/t.yml(external)@2",
                                      "local:/ci/build.yml(local)@2", "local:ci/${ENV}.yml(unresolved)@2",
                                      "project:grp/p(external)@2", "remote:https://example.com/ci.yml(external)@2",
                                      "template:Auto-DevOps.gitlab-ci.yml(external)@2"}));

  // Every job's line is its key's first occurrence followed by ":" anywhere in the file.
  ReadResult lines = Pipeline("variables:\n  deploy: x\ndeploy:\n  script: y\n");
  EXPECT_EQ(Jobs(lines.definitions[0]), std::vector<std::string>{"deploy@2"});
}

TEST(GitlabCi, WhatMakesAPipeline) {
  struct Row {
    std::string content;
    std::vector<std::string> includes;  // of the one definition; empty with no definition means nothing
    bool recognised;
  };
  const std::vector<Row> rows = {
      {"include: ci/a.yml\n", {"ci/a.yml(external)@1"}, true},
      {"include:\n  local: ci/a.yml\n", {"local(external)@1"}, true},
      {"include: [{local: ci/a.yml}]\n", {"local:ci/a.yml(local)@1"}, true},
      {"stages: [a]\nvariables: {A: b}\n", {}, false},
      {"job: {trigger: x}\n.hidden: {script: x}\n", {}, false},
      {"include: 3\n", {}, false},
  };
  for (const Row& row : rows) {
    ReadResult r = Pipeline(row.content);
    EXPECT_EQ(r.recognised, row.recognised) << row.content;
    if (!row.recognised) {
      EXPECT_TRUE(r.definitions.empty()) << row.content;
      continue;
    }
    ASSERT_EQ(r.definitions.size(), 1u);
    EXPECT_TRUE(r.definitions[0].Evidence.empty());
    EXPECT_EQ(Includes(r.definitions[0]), row.includes) << row.content;
  }
}

TEST(GitlabCi, RemoteIncludesLoseCredentials) {
  ReadResult r = Pipeline(
      "include:\n"
      "  - remote: 'https://ci-bot:glpat-s3cr3t@gitlab.example.com/ci/-/raw/main/a.yml?private_token=s3cr3t#x'\n"
      "  - https://ci-bot:glpat-s3cr3t@gitlab.example.com/b.yml\n"
      "  - local: 'https://u:s3cr3t@host/c.yml'\n"
      "  - local: 'git@host:ci/d.yml'\n");
  ASSERT_EQ(r.definitions.size(), 1u);
  EXPECT_EQ(Includes(r.definitions[0]),
            (std::vector<std::string>{"https://gitlab.example.com/b.yml(external)@1", "local:host:ci/d.yml(external)@1",
                                      "local:https://host/c.yml(external)@1",
                                      "remote:https://gitlab.example.com/ci/-/raw/main/a.yml(external)@1"}));
}

// PyYAML (libyaml's loader) as the oracle over the committed pipelines: jobs and include names per document.
TEST(GitlabCi, AgreesWithPyYAML) {
  TOVRIK_REQUIRE_TOOL("python3-yaml", "python3 -c 'import yaml; yaml.CSafeLoader'");
  testsupport::CommandResult out = RunFrameOracle("gitlab.py", {}, FrameTestdata() + "/gitlab_ci",
                                                  {".gitlab-ci.yml", "services/api/.gitlab-ci.yml"});
  EXPECT_EQ(out.status, 0) << out.out;
  EXPECT_NE(out.out.find("summary: files 2, agreed 2, documents 3, pipelines 2, jobs 7, includes 12"),
            std::string::npos)
      << out.out;
}

}  // namespace
}  // namespace tovrik::deployables::internal

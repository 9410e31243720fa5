#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/strings.h"
#include "base/test_source.h"
#include "deployables/readers.h"
#include "deployables/yaml_frame.h"
#include "deployables/yaml_frame_oracle_test.h"
#include "json/writer.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"

namespace tovrik::deployables::internal {
namespace {

Definition Workflow(const std::string& content) {
  ReadResult r = ReadYAML(".github/workflows/ci.yml", content);
  EXPECT_FALSE(r.error) << r.error.message();
  EXPECT_EQ(r.definitions.size(), 1u) << content;
  return r.definitions.empty() ? Definition() : r.definitions[0];
}

// The references of one kind: "value(qualification)[checkout]" with "+named" and "+unknown" flags.
std::vector<std::string> RefsOf(const Definition& d, std::string_view kind) {
  std::vector<std::string> out;
  for (const Reference& r : d.References) {
    if (r.Kind != kind) continue;
    std::string s = r.Value + "(" + r.Qualification + ")";
    if (!r.Checkout.empty()) s += "[" + r.Checkout + "]";
    if (r.CheckoutNamed) s += "+named";
    if (r.CheckoutUnknown) s += "+unknown";
    out.push_back(s);
  }
  return out;
}

const Evidence* EvidenceOf(const Definition& d, std::string_view field) {
  for (const Evidence& e : d.Evidence) {
    if (e.Field == field) return &e;
  }
  return nullptr;
}

TEST(GithubActions, WorkflowEvidence) {
  const std::string content =
      "name: CI\n"                           // 1
      "on: [push]\n"                         // 2
      "permissions: read-all\n"              // 3
      "defaults:\n"                          // 4
      "  run:\n"                             // 5
      "    working-directory: ./svc\n"       // 6
      "jobs:\n"                              // 7
      "  b:\n"                               // 8
      "    permissions: {contents: read}\n"  // 9
      "    needs: [a, c]\n"                  // 10
      "    steps: [{uses: ./tools/act}]\n"   // 11
      "  a:\n"                               // 12
      "    uses: o/r/.github/workflows/w.yml@v1\n"
      "    permissions:\n"
      "  c: not a job\n"
      "  7: {steps: [{uses: skipped}]}\n";
  Definition d = Workflow(content);
  EXPECT_EQ(d.Kind, "workflow");
  EXPECT_EQ(d.Provider, "github-actions");
  EXPECT_EQ(d.Name, "CI");
  EXPECT_EQ(d.Coverage, "qualified");
  ASSERT_NE(EvidenceOf(d, "jobs"), nullptr);
  EXPECT_EQ(EvidenceOf(d, "jobs")->Value, "4");
  EXPECT_EQ(EvidenceOf(d, "jobs")->Line, 7);
  EXPECT_EQ(EvidenceOf(d, "jobs")->Basis, "github-workflow-map");
  ASSERT_NE(EvidenceOf(d, "triggers"), nullptr);
  EXPECT_EQ(EvidenceOf(d, "triggers")->Line, 2);
  EXPECT_EQ(EvidenceOf(d, "workflow_permissions")->Value, "");
  EXPECT_EQ(EvidenceOf(d, "workflow_permissions")->Line, 3);
  EXPECT_EQ(EvidenceOf(d, "defaults.run.working-directory")->Value, "./svc");
  std::vector<std::string> perms;
  for (const Evidence& e : d.Evidence) {
    if (e.Field == "job_permissions") perms.push_back(e.Value + "@" + std::to_string(e.Line));
  }
  EXPECT_EQ(perms, (std::vector<std::string>{"declared@3", "map@3"}));
  EXPECT_EQ(RefsOf(d, "working_directory"), std::vector<std::string>{"./svc(local)"});
  EXPECT_EQ(RefsOf(d, "reusable_workflow"), std::vector<std::string>{"o/r/.github/workflows/w.yml@v1(external)"});
  EXPECT_EQ(RefsOf(d, "action"), std::vector<std::string>{"./tools/act(local)"});
  EXPECT_EQ(RefsOf(d, "job_needs"), (std::vector<std::string>{"a(local)", "c(local)"}));
  EXPECT_TRUE(RefsOf(d, "expression").empty());

  // No name: "workflow"; quoted or indented trigger keys give no triggers evidence.
  Definition plain = Workflow("\"on\": push\njobs:\n  a: {runs-on: x}\n");
  EXPECT_EQ(plain.Name, "workflow");
  EXPECT_EQ(EvidenceOf(plain, "triggers"), nullptr);
  for (std::string_view none : {"on: push\n", "jobs: {}\n", "jobs: [a]\n", "name: x\njobs: build\n"}) {
    ReadResult r = ReadYAML(".github/workflows/ci.yml", none);
    EXPECT_FALSE(r.recognised) << none;
    EXPECT_TRUE(r.definitions.empty()) << none;
  }
}

TEST(GithubActions, ExpressionsAndUses) {
  const std::string content =
      "on: push\n"
      "jobs:\n"
      "  a:\n"
      "    steps:\n"
      "      - run: echo\n"
      "      - uses: docker://alpine:3\n"
      "      - uses: actions/setup-node@v4\n"
      "      - uses: ${{ matrix.action }}\n"
      "      - uses: ./local\n"
      "      - not a step\n"
      "# ${{ in a comment }}\n";
  Definition d = Workflow(content);
  EXPECT_EQ(RefsOf(d, "action"),
            (std::vector<std::string>{"docker://alpine:3(external)", "actions/setup-node@v4(external)",
                                      "${{ matrix.action }}(unresolved)", "./local(local)"}));
  for (const Reference& r : d.References) {
    // The file's first "uses:".
    if (r.Kind == "action") {
      EXPECT_EQ(r.Evidence.Line, 6);
    }
  }
  ASSERT_EQ(RefsOf(d, "expression"), std::vector<std::string>{"unresolved(unresolved)"});
  Definition comment_only = Workflow("jobs:\n  a: {}\n# ${{ x }}\n");
  EXPECT_EQ(RefsOf(comment_only, "expression").size(), 1u);
}

TEST(GithubActions, CheckoutsPlaceWorkingDirectories) {
  struct Row {
    std::string name, steps;
    std::vector<std::string> working_directories, checkout_paths, contexts;
  };
  const std::vector<Row> rows = {
      {"a checkout at app covers app/server",
       "- uses: actions/checkout@v4\n  with: {path: app}\n- run: x\n  working-directory: app/server\n",
       {"app/server(local)[app]"},
       {"app(local)"},
       {}},
      {"another repository is named",
       "- uses: actions/checkout@v4\n  with: {path: app, repository: acme/other}\n"
       "- run: x\n  working-directory: app/server\n"
       "- uses: docker/build-push-action@v6\n  with: {context: app/web}\n",
       {"app/server(local)[app]+named"},
       {"app(external)"},
       {"app/web(external)[app]+named"}},
      {"the own repository expression is not named",
       "- uses: actions/checkout@v4\n  with: {path: app, repository: '${{  github.repository }}'}\n"
       "- uses: Docker/Build-Push-Action@v6\n  with: {context: app/web}\n",
       {},
       {"app(local)"},
       {"app/web(local)[app]"}},
      {"a dynamic checkout path makes later paths unresolved",
       "- uses: actions/checkout@v4\n  with: {path: '${{ github.workspace }}/x'}\n"
       "- run: x\n  working-directory: src\n"
       "- uses: docker/build-push-action@v6\n  with: {context: src}\n",
       {"src(unresolved)+unknown"},
       {},
       {"src(unresolved)+unknown"}},
      {"a checkout step's own working directory looks at the checkouts before it",
       "- uses: actions/checkout@v4\n  with: {path: app}\n  working-directory: app\n",
       {"app(local)"},
       {"app(local)"},
       {}},
      {"the longest covering checkout wins",
       "- uses: actions/checkout@v4\n- uses: actions/checkout@v4\n  with: {path: src}\n"
       "- run: x\n  working-directory: src/api\n- run: y\n  working-directory: docs\n",
       {"src/api(local)[src]", "docs(local)[.]"},
       {"src(local)"},
       {}},
      {"dynamic and climbing working directories",
       "- run: x\n  working-directory: ${{ env.DIR }}\n- run: y\n  working-directory: ../shared\n",
       {"unresolved(unresolved)", "../shared(unresolved)"},
       {},
       {}},
      {"a checkout without with covers everything",
       "- uses: actions/checkout@v4\n- uses: docker/build-push-action@v6\n  with: {context: .}\n",
       {},
       {},
       {".(local)[.]"}},
  };
  for (const Row& row : rows) {
    Definition d = Workflow("jobs:\n  j:\n    steps:\n" + [&] {
      std::string indented;
      for (std::string_view line : base::SplitLines(row.steps)) indented += "      " + std::string(line) + "\n";
      return indented;
    }());
    EXPECT_EQ(RefsOf(d, "working_directory"), row.working_directories) << row.name;
    EXPECT_EQ(RefsOf(d, "checkout_path"), row.checkout_paths) << row.name;
    EXPECT_EQ(RefsOf(d, "build_context"), row.contexts) << row.name;
  }
}

TEST(GithubActions, JobDefaultsTakeEveryCheckoutOfTheJob) {
  const std::string content =
      "jobs:\n"
      "  j:\n"
      "    defaults: {run: {working-directory: app/server}}\n"
      "    steps:\n"
      "      - run: first\n"
      "      - uses: actions/checkout@v4\n"
      "        with: {path: app}\n"
      "  k:\n"
      "    defaults: {run: {working-directory: '${{ inputs.dir }}'}}\n"
      "  l:\n"
      "    defaults: {run: {working-directory: app}}\n"
      "    steps:\n"
      "      - uses: actions/checkout@v4\n"
      "        with: {path: '../out'}\n";
  Definition d = Workflow(content);
  EXPECT_EQ(RefsOf(d, "working_directory"),
            (std::vector<std::string>{"app/server(local)[app]", "app(unresolved)+unknown"}));
  std::vector<std::string> fields;
  for (const Evidence& e : d.Evidence) {
    if (e.Basis == "github-job-default") fields.push_back(e.Field + "=" + e.Value);
  }
  EXPECT_EQ(fields, (std::vector<std::string>{"job.j.defaults.run.working-directory=app/server",
                                              "job.k.defaults.run.working-directory=${{ inputs.dir }}",
                                              "job.l.defaults.run.working-directory=app"}));
  for (const Reference& r : d.References) {
    if (r.Kind == "working_directory") {
      EXPECT_EQ(r.Evidence.Field, "defaults.run.working-directory");
    }
  }
}

TEST(GithubActions, RemoteBuildContextsAreExternalWithoutCredentials) {
  const std::string content =
      "jobs:\n"
      "  j:\n"
      "    steps:\n"
      "      - uses: docker/build-push-action@v6\n"
      "        with:\n"
      "          context: https://ci:s3cr3t@github.com/acme/app.git?x=1#main:web\n"
      "      - uses: docker/build-push-action@v6\n"
      "        with:\n"
      "          context: git@github.com:acme/app.git\n"
      "      - uses: docker/build-push-action@v6\n"
      "        with:\n"
      "          context: '{{defaultContext}}:web'\n";
  Definition d = Workflow(content);
  EXPECT_EQ(RefsOf(d, "build_context"),
            (std::vector<std::string>{"https://github.com/acme/app.git(external)", "github.com:acme/app.git(external)",
                                      "{{defaultContext}}:web(unresolved)"}));
  for (const Reference& r : d.References) EXPECT_EQ(r.Evidence.Value.find("s3cr3t"), std::string::npos);
}

// @actions/workflow-parser (npm) as the oracle over the committed workflows: jobs, the steps' uses, reusable
// workflows and needs.
TEST(GithubActions, AgreesWithTheWorkflowParser) {
  TOVRIK_REQUIRE_TOOL("node", "node --version");
  TOVRIK_REQUIRE_TOOL("python3", "python3 --version");
  const std::string modules = testsupport::NpmOracleDir() + "/node_modules";
  TOVRIK_REQUIRE_TOOL("@actions/workflow-parser",
                      "test -f " + testsupport::ShellQuote(modules + "/@actions/workflow-parser/package.json"));
  testsupport::CommandResult out = RunFrameOracle("actions.py", {modules}, FrameTestdata() + "/github_actions",
                                                  {".github/workflows/ci.yml", ".github/workflows/release.yml"});
  EXPECT_EQ(out.status, 0) << out.out;
  EXPECT_NE(out.out.find("summary: files 2, agreed 2, parser_refused 0, with_parser_errors 0, jobs 6"),
            std::string::npos)
      << out.out;
}

}  // namespace
}  // namespace tovrik::deployables::internal

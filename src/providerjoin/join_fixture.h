// Test maps and report files for the join tests: a small Git-mode map with components at chosen roots, the
// reports written to a temporary directory, and the check that a joined map still reloads.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "coverageledger/coverageledger.h"
#include "mapdoc/mapdoc.h"
#include "providerjoin/providerjoin.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"

namespace tovrik::providerjoin::testing {

inline constexpr const char* kCommit = "0123456789abcdef0123456789abcdef01234567";

inline mapdoc::Evidence declared(const std::string& path) {
  mapdoc::Evidence e;
  e.basis = "declared_config";
  e.path = path;
  e.source_kind = "file";
  e.rule = mapdoc::Producer{"tovrik/test", "1.0.0"};
  return e;
}

// A component the way the map builder makes one: its root directory and its manifest as paths (only the
// manifest for the root component), the root as a property.
inline mapdoc::Node component(const std::string& root, const std::string& manifest) {
  std::vector<std::string> paths;
  const std::string path = root == "." ? manifest : root + "/" + manifest;
  if (root != ".") paths.push_back(root);
  paths.push_back(path);
  mapdoc::Node n = mapdoc::NewNode(mapdoc::NodeKind::kComponent, paths, "");
  n.name = root;
  n.properties["root"] = root;
  n.coverage = {mapdoc::CoverageStatus::kComplete, {}};
  n.evidence.push_back(declared(path));
  return n;
}

inline mapdoc::Fact requirement(const std::string& name, const std::string& value, const std::string& state = "") {
  mapdoc::Fact f;
  f.kind = "declared_requirement";
  f.name = name;
  f.value = value;
  f.state = state;
  f.coverage = {mapdoc::CoverageStatus::kComplete, {}};
  f.evidence.push_back(declared("package.json"));
  return f;
}

inline mapdoc::Document gitMap(std::vector<mapdoc::Node> nodes) {
  mapdoc::Document d = mapdoc::New();
  d.source.mode = mapdoc::SourceMode::kGit;
  d.source.revision = "HEAD";
  d.source.tree = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";
  d.source.commit = kCommit;
  d.coverage.push_back({mapdoc::questions::kSourceBinding, ".", {mapdoc::CoverageStatus::kComplete, {}}});
  d.nodes = std::move(nodes);
  return d;
}

// The map command's steps after a join, then the saved form read back strictly.
inline void expectReloads(const mapdoc::Document& base, const JoinResult& r) {
  mapdoc::Document d = base;
  d.nodes.insert(d.nodes.end(), r.nodes.begin(), r.nodes.end());
  d.edges.insert(d.edges.end(), r.edges.begin(), r.edges.end());
  for (const CoverageEntry& e : r.entries) d.coverage_ledger.push_back(LedgerEntry(e));
  for (const mapdoc::QuestionCoverage& q : r.questions) {
    bool replaced = false;
    for (mapdoc::QuestionCoverage& have : d.coverage) {
      if (have.question == q.question && have.scope == q.scope) {
        have = q;
        replaced = true;
      }
    }
    if (!replaced) d.coverage.push_back(q);
  }
  coverageledger::Reconcile(d);
  auto text = mapdoc::Marshal(d);
  ASSERT_TRUE(text.ok()) << text.error().message();
  EXPECT_LE(text->size(), size_t{64} << 20);
  auto back = mapdoc::UnmarshalStrict(*text);
  ASSERT_TRUE(back.ok()) << back.error().message();
}

class JoinFixture : public ::testing::Test {
 protected:
  // Writes each report and joins them in order.
  base::Result<JoinResult> join(const std::vector<std::pair<std::string, std::string>>& reports,
                                int64_t recordLimit = 0, bool asserts = false) {
    std::vector<Attachment> attachments;
    for (size_t i = 0; i < reports.size(); ++i) {
      const std::string name = "report" + std::to_string(i) + ".json";
      dir.Write(name, reports[i].second);
      attachments.push_back({reports[i].first, dir / name});
    }
    auto r = Join(base::Context::Background(), attachments, 0, recordLimit, InputOf(map, asserts));
    if (r.ok()) expectReloads(map, *r);
    return r;
  }
  const mapdoc::Node* node(const JoinResult& r, mapdoc::NodeKind kind, size_t nth = 0) {
    for (const mapdoc::Node& n : r.nodes) {
      if (n.kind == kind && nth-- == 0) return &n;
    }
    return nullptr;
  }
  std::vector<const mapdoc::Edge*> edges(const JoinResult& r, mapdoc::EdgeType type) {
    std::vector<const mapdoc::Edge*> out;
    for (const mapdoc::Edge& e : r.edges) {
      if (e.type == type) out.push_back(&e);
    }
    return out;
  }

  testsupport::TempDir dir{"providerjoin"};
  mapdoc::Document map = gitMap({});
};

// eslint's own SARIF log (its SARIF formatter from the npm oracle packages) over `paths` below `dir`, which
// holds an `eslintrc.json`; eslint exits 1 when it reports errors.
inline testsupport::CommandResult eslintSarif(const testsupport::TempDir& dir, const std::string& paths) {
  const std::string npm = testsupport::NpmOracleDir();
  return testsupport::RunCommand(
      "cd " + testsupport::ShellQuote(dir.path()) + " && ESLINT_USE_FLAT_CONFIG=false " +
      testsupport::ShellQuote(npm + "/node_modules/.bin/eslint") + " --no-eslintrc -c eslintrc.json -f " +
      testsupport::ShellQuote(npm + "/node_modules/@microsoft/eslint-formatter-sarif/sarif.js") + " " + paths +
      " 2>/dev/null");
}

inline const char kEslintRules[] =
    R"({"root": true, "rules": {"no-unused-vars": "error", "no-undef": "error"}, "parserOptions": {"ecmaVersion": 2020}})";

}  // namespace tovrik::providerjoin::testing

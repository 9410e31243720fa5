/*
 * Builds small maps in memory and checks, pair by pair, what `Compare` followed by `Uncertain` and
 * `CoverageDecreased` says about them. The builders stack: a Git map with one component is the
 * base form, the directory form is derived from it by replacing its source and binding, and two
 * helpers take a map by value and return an altered copy. The case table combines these forms so
 * that each row states its two expected answers next to the maps that lead to them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapdiff/mapdiff.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::mapdiff {
namespace {

using mapdoc::CoverageStatus;
using mapdoc::Document;

const std::string kTree1 = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";
const std::string kTree2 = "9bc1dc421dcd51b4ac296e3e5b6e2a99cf44391e";

// `version` ends up in the rule that the evidence names, which is what the observer comparison
// looks at; the node is otherwise identical for two versions.
mapdoc::Node Component(const std::string& path, const std::string& version = "1.0.0") {
  mapdoc::Node n = mapdoc::NewNode(mapdoc::NodeKind::kComponent, {path}, "");
  n.name = path;
  n.coverage = {CoverageStatus::kComplete, {}};
  n.evidence = {{"declared_config", path + "/package.json", std::nullopt, "file",
                 mapdoc::Producer{"tovrik/components", version}, std::nullopt}};
  return n;
}

// A map of a Git tree whose questions are all answered completely, with one component.
Document GitMap(const std::string& tree) {
  Document d = mapdoc::New();
  d.status = CoverageStatus::kComplete;
  d.source = {mapdoc::SourceMode::kGit, "HEAD", "", tree, std::nullopt};
  // "source_binding" has to stay first: DirectoryMap rewrites that answer through `coverage[0]`.
  for (const char* q : {"source_binding", "content", "components"})
    d.coverage.push_back({q, ".", {CoverageStatus::kComplete, {}}});
  d.nodes = {Component("app")};
  return d;
}

// A directory map whose own binding has `status`, with a digest unless `digest` is false.
Document DirectoryMap(CoverageStatus status, bool digest) {
  Document d = GitMap("");
  // The map's own status has two outcomes here: an unknown binding still gives a partial map, as
  // the other questions are answered.
  d.status = status == CoverageStatus::kComplete ? CoverageStatus::kComplete : CoverageStatus::kPartial;
  d.source = {mapdoc::SourceMode::kDirectory, "", "", "", std::nullopt};
  // Each digest carries the same value, so two such maps differ in no source content and
  // uncertainty must come from the binding.
  if (digest) d.source.digest = mapdoc::Digest{"git-sha1", "gitignore_filtered", "git_normalized", kTree1};
  if (status != CoverageStatus::kComplete) d.coverage[0].coverage = {status, {"windows_checkout_semantics"}};
  return d;
}

Document WithNode(Document d, mapdoc::Node n) {
  d.nodes.push_back(std::move(n));
  return d;
}

// The map with `question` answered at `status`, or without it (none).
Document WithCoverage(Document d, const std::string& question, std::optional<CoverageStatus> status) {
  // The old answer goes first, so the question is not answered twice at scope ".".
  std::erase_if(d.coverage, [&](const mapdoc::QuestionCoverage& q) { return q.question == question; });
  if (status) {
    d.coverage.push_back({question,
                          ".",
                          {*status, *status == CoverageStatus::kComplete ? std::vector<std::string>{}
                                                                         : std::vector<std::string>{"limit"}}});
  }
  // Set for each outcome, also when the question is answered completely or dropped.
  d.status = CoverageStatus::kPartial;
  return d;
}

// Each cause of uncertainty alone, and the comparisons that stay certain whether or not they changed.
TEST(Uncertain, EveryCause) {
  const Document git = GitMap(kTree1);
  // `decreased` is listed apart from `uncertain` because a pair can be uncertain with equal
  // coverage: two partial bindings rank 2 and 2, so nothing decreased, while complete against
  // partial is 3 to 2 and sets both.
  const struct {
    std::string name;
    Document base, head;
    bool uncertain, decreased;
  } cases[] = {
      {"identical git maps", git, git, false, false},
      {"a component added", git, WithNode(GitMap(kTree2), Component("lib")), false, false},
      {"a question new in head", git, WithCoverage(git, "packages", CoverageStatus::kUnknown), false, false},
      {"directory maps with complete bindings", DirectoryMap(CoverageStatus::kComplete, true),
       DirectoryMap(CoverageStatus::kComplete, true), false, false},
      // The maps' own binding is partial, although their digests are equal.
      {"partial bindings", DirectoryMap(CoverageStatus::kPartial, true), DirectoryMap(CoverageStatus::kPartial, true),
       true, false},
      {"only the head's binding partial", DirectoryMap(CoverageStatus::kComplete, true),
       DirectoryMap(CoverageStatus::kPartial, true), true, true},
      {"a base that states no binding", WithCoverage(git, "source_binding", std::nullopt),
       WithCoverage(git, "source_binding", CoverageStatus::kComplete), true, false},
      // A directory without a digest can only state an unknown binding.
      {"directory maps without a digest", DirectoryMap(CoverageStatus::kUnknown, false),
       DirectoryMap(CoverageStatus::kUnknown, false), true, false},
      {"head lacks a question the base had", git, WithCoverage(git, "content", std::nullopt), true, true},
      {"head answers a question at a lower rank", git, WithCoverage(git, "content", CoverageStatus::kPartial), true,
       true},
      {"partial to unknown is lower too", WithCoverage(git, "content", CoverageStatus::kPartial),
       WithCoverage(git, "content", CoverageStatus::kUnknown), true, true},
      {"a removal the head cannot confirm", WithNode(git, Component("lib")),
       WithCoverage(git, "components", CoverageStatus::kPartial), true, true},
      {"observers of another rule version", git,
       [&] {
         // Same component and source with another rule version: the evidence differs, the change
         // is immaterial, and the observer compatibility alone makes the pair uncertain.
         Document d = git;
         d.nodes = {Component("app", "2.0.0")};
         return d;
       }(),
       true, false},
  };
  for (const auto& c : cases) {
    base::Result<Report> r = Compare(base::Context(), c.base, c.head);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().message();
    EXPECT_EQ(Uncertain(c.base, c.head, *r), c.uncertain) << c.name;
    EXPECT_EQ(CoverageDecreased(*r), c.decreased) << c.name;
  }
}

}  // namespace
}  // namespace tovrik::mapdiff

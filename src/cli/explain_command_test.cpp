/*
 * Checks how explainProfileEvidence settles on one source identity for a report, and which reason
 * it gives for a language question. Each test starts from the report newReport makes and fills in
 * just the sections under study, so no scan or saved file is involved. The identity cases ask
 * about a project and the row cases about a path.
 */
#include "cli/explain_command.h"

#include <gtest/gtest.h>

#include <functional>

#include "declarations/records.h"
#include "formats/census.h"
#include "rules/rules.h"

namespace tovrik::cli {
namespace {

// The letters are hexadecimal digits and the lengths those of a Git SHA-1 tree name and a SHA-256
// digest. Both trees have the same length, so just their content tells them apart.
const std::string kTree(40, 'a');
const std::string kOther(40, 'b');
const std::string kDigest(64, 'd');

std::shared_ptr<declarations::Report> Declarations(std::string mode, std::string tree) {
  auto d = std::make_shared<declarations::Report>();
  d->Source = std::move(mode);
  d->Tree = std::move(tree);
  return d;
}

// The source identity derived from a report's sections, and its refusal when two sections disagree.
TEST(ExplainProfileEvidence, SourceIdentity) {
  struct Case {
    std::string name;
    std::function<void(profile::Report&)> fill;
    std::string evidence;
    std::string want;  // "mode tree consistency digest", or the error
  };
  // The wanted text joins four fields with single spaces, so an empty one still shows: no tree
  // gives two spaces in a row, as in "directory  retained_live_directory", and no digest leaves a
  // space at the end.
  const std::vector<Case> cases = {
      {"no sourced section", [](profile::Report&) {}, "retained", "unknown  unknown_source_in_saved_report " + kDigest},
      {"directory declarations", [](profile::Report& r) { r.declarations = Declarations("directory", ""); }, "retained",
       "directory  retained_live_directory " + kDigest},
      {"git declarations, fresh", [](profile::Report& r) { r.declarations = Declarations("git", kTree); }, "fresh",
       "git " + kTree + " selected_git_tree "},
      {"metrics agreeing with declarations",
       [](profile::Report& r) {
         r.declarations = Declarations("git", kTree);
         r.metrics.emplace();
         r.metrics->source = "git";
         r.metrics->tree = kTree;
       },
       "retained", "git " + kTree + " retained_selected_git_tree " + kDigest},
      {"metrics for another tree",
       [](profile::Report& r) {
         // Both sections say "git", so the tree alone makes the conflict.
         r.declarations = Declarations("git", kTree);
         r.metrics.emplace();
         r.metrics->source = "git";
         r.metrics->tree = kOther;
       },
       "retained", "saved evidence has conflicting source identities"},
      {"rules by their kind word against formats",
       [](profile::Report& r) {
         auto f = std::make_shared<formats::Report>();
         f->source = {"directory", "", "live_directory"};
         r.formats = f;
         auto x = std::make_shared<rules::Report>();
         x->source = {"git", kTree};
         r.rules = x;
       },
       "retained", "saved evidence has conflicting source identities"},
      {"an embedded explanation's whole source, its prefix not doubled",
       [](profile::Report& r) {
         r.declarations = Declarations("git", kTree);
         auto e = std::make_shared<explain::Report>();
         // This digest differs from the one passed in, and the wanted text ends in kDigest: the
         // embedded digest must not be carried over.
         e->source = {"git", kTree, "retained_selected_git_tree", std::string(64, 'e')};
         e->query = {explain::QueryKind::kProject, "other/pom.xml"};
         r.explanation = e;
       },
       "retained", "git " + kTree + " retained_selected_git_tree " + kDigest},
      {"an unknown explanation source is skipped",
       [](profile::Report& r) {
         r.declarations = Declarations("directory", "");
         auto e = std::make_shared<explain::Report>();
         // An unknown source names no tree or directory, so it must not clash with the one the
         // declarations give.
         e->source = {"unknown", "", "unknown_source_in_saved_report", std::string(64, 'e')};
         e->query = {explain::QueryKind::kProject, "other/pom.xml"};
         r.explanation = e;
       },
       "retained", "directory  retained_live_directory " + kDigest},
  };
  for (const Case& c : cases) {
    profile::Report r = profile::newReport("/repo");
    c.fill(r);
    auto doc =
        explainProfileEvidence(r, "project", "app/app.csproj", c.evidence, c.evidence == "retained" ? kDigest : "");
    // Success and refusal become one text, so a single column can state either outcome.
    const std::string got = doc.ok() ? doc->source.mode + " " + doc->source.tree + " " + doc->source.consistency + " " +
                                           doc->source.report_sha256
                                     : doc.error().message();
    EXPECT_EQ(got, c.want) << c.name;
  }
}

// The evidence mode is a word of its vocabulary, whichever the query.
TEST(ExplainProfileEvidence, EvidenceModeWords) {
  // The table above shows that a report without sections is answered for a "retained" project
  // question, so the refusal comes from the evidence word. "Retained" differs just by its capital,
  // which pins an exact match.
  const profile::Report r = profile::newReport("/repo");
  for (const char* kind : {"language-path", "project"}) {
    for (const char* evidence : {"stale", "Retained"}) {
      auto doc = explainProfileEvidence(r, kind, "app/app.csproj", evidence, kDigest);
      ASSERT_FALSE(doc.ok()) << kind << " " << evidence;
      EXPECT_EQ(doc.error().message(), "explanation evidence mode must be fresh or retained") << kind;
    }
  }
}

// The file lists of the language rows: a path under two languages is a conflict, absence is never an exclusion.
TEST(ExplainProfileEvidence, LanguageRows) {
  profile::Report r = profile::newReport("/repo");
  // x.h stands in both lists, y.cpp just in the second, and z.c in neither, which gives the three
  // answers asked for first.
  r.languages.push_back({"C", 10, 50, 1, {"x.h"}, ""});
  r.languages.push_back({"C++", 10, 50, 2, {"x.h", "y.cpp"}, ""});
  auto doc = explainProfileEvidence(r, "language-path", "x.h", "retained", kDigest);
  ASSERT_TRUE(doc.ok()) << doc.error().message();
  EXPECT_EQ(doc->decision.reason, "conflicting_retained_language_evidence");
  doc = explainProfileEvidence(r, "language-path", "y.cpp", "retained", kDigest);
  ASSERT_TRUE(doc.ok());
  EXPECT_EQ(doc->decision.reported_language, "C++");
  doc = explainProfileEvidence(r, "language-path", "z.c", "retained", kDigest);
  ASSERT_TRUE(doc.ok());
  EXPECT_EQ(doc->decision.reason, "language_inclusion_not_retained");
  // The rows stay, but their lists are now empty and not marked as listed, so the reason speaks of
  // file detail and not of the path.
  for (profile::Language& l : r.languages) l.files.clear();
  doc = explainProfileEvidence(r, "language-path", "y.cpp", "retained", kDigest);
  ASSERT_TRUE(doc.ok());
  EXPECT_EQ(doc->decision.reason, "file_detail_not_retained");
  // A saved row whose list was present and empty still retained the lists: the path is only not found.
  r.languages[1].files_listed = true;
  // Marking one of the two rows is enough to change the reason.
  doc = explainProfileEvidence(r, "language-path", "y.cpp", "retained", kDigest);
  ASSERT_TRUE(doc.ok());
  EXPECT_EQ(doc->decision.reason, "language_inclusion_not_retained");
}

}  // namespace
}  // namespace tovrik::cli

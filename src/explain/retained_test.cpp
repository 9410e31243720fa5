/*
 * Builds retained evidence in memory, changes one thing at a time and checks the answer
 * RetainedReport gives, or its exact error text. The tests start from Saved() and cover decisions
 * drawn from file lists, boundary facts and their limit of 256, the reuse of an embedded
 * explanation, and refused questions. Evidence holds plain pointers to the sections, so each test
 * keeps its focus, availability and explanation objects alive as locals while it asks. The limit
 * test also calls addPathBoundaryFacts directly, to see the trace before the builder has worked on
 * it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "availability/report.h"
#include "declarations/records.h"
#include "explain/explain.h"
#include "focus/focus.h"

namespace tovrik::explain {
namespace {

// Forty and sixty-four hex digits, the lengths of a Git SHA-1 tree id and of a SHA-256 digest.
const std::string kTree(40, 'a');
const std::string kDigest(64, 'd');

// Evidence of a saved report read back from a Git tree, with file lists for Go and Markdown.
RetainedEvidence Saved() {
  RetainedEvidence e;
  // The source's own digest is left empty on purpose of the checks below: the one they expect in
  // the answer can only come from ReportSHA256.
  e.Source = {"git", kTree, "retained_selected_git_tree", ""};
  e.ReportSHA256 = kDigest;
  e.FilesRetained = true;
  e.Languages = {{"Go", {"cmd/main.go", "lib/x.go"}}, {"Markdown", {"README.md"}}};
  return e;
}

// Turns a result into one comparable string, so that an unexpected success shows up as "ok" in the
// failure message instead of ending in a read of a missing error.
std::string Error(const base::Result<Report>& r) { return r.ok() ? "ok" : r.error().message(); }

TEST(RetainedExplanation, LanguageAnswersFromFileLists) {
  struct Case {
    std::string name;
    std::function<void(RetainedEvidence&)> edit;
    std::string path;
    Decision decision;
    std::vector<Step> steps;
    std::vector<Omission> omissions;
  };
  // The one step expected both for a single listing and for a repeated one: a duplicate within a
  // language must not add a step.
  const Step retained{"retained-language-file", "saved report", "Go", "cmd/main.go"};
  const std::vector<Case> cases = {
      {"listed once",
       [](RetainedEvidence&) {},
       "cmd/main.go",
       {DecisionStatus::kIncluded, "retained_language_file", "", "Go", ""},
       {retained},
       {}},
      {"listed twice under one language",
       [](RetainedEvidence& e) { e.Languages[0].Files.push_back("cmd/main.go"); },
       "cmd/main.go",
       {DecisionStatus::kIncluded, "retained_language_file", "", "Go", ""},
       {retained},
       {}},
      {"listed under two languages",
       [](RetainedEvidence& e) { e.Languages[1].Files.push_back("cmd/main.go"); },
       "cmd/main.go",
       {DecisionStatus::kUnavailable, "conflicting_retained_language_evidence", "", "", ""},
       {{"retained-language-file", "saved report", "conflicting-language-membership", "cmd/main.go"}},
       {{"conflicting_retained_language_evidence", 1}}},
      {"in no list",
       [](RetainedEvidence&) {},
       "vendor/gone.c",
       {DecisionStatus::kUnavailable, "language_inclusion_not_retained", "", "", ""},
       {{"retained-language-file", "saved report", "not-found-in-observed-inclusions",
         "retained included-file lists cannot establish exclusion"}},
       {{"exclusion_reason_not_retained", 1}}},
      {"written without file lists",
       [](RetainedEvidence& e) {
         // Flag and lists are both cleared, but the answer turns on the flag alone. Had it stayed
         // true, the empty lists would give "language_inclusion_not_retained" and one step.
         e.FilesRetained = false;
         for (LanguageEvidence& l : e.Languages) l.Files.clear();
       },
       "cmd/main.go",
       {DecisionStatus::kUnavailable, "file_detail_not_retained", "", "", ""},
       {},
       {{"file_detail_not_retained", 1}}},
  };
  for (const Case& c : cases) {
    // Evidence is made anew for each case because the edit changes it in place.
    RetainedEvidence e = Saved();
    c.edit(e);
    auto r = RetainedReport("language-path", c.path, e);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().message();
    EXPECT_EQ(r->decision, c.decision) << c.name;
    EXPECT_EQ(r->steps, c.steps) << c.name;
    EXPECT_EQ(r->omissions, c.omissions) << c.name;
    // The status follows from the omissions: a single one, such as the marker of an unavailable
    // decision, makes the document partial.
    EXPECT_EQ(r->status, c.omissions.empty() ? DocumentStatus::kComplete : DocumentStatus::kPartial) << c.name;
    EXPECT_EQ(r->scope, (Scope{Module::kLanguages, "retained tovrik report", Evidence::kRetained,
                               "retained-report-only", "not-retained"}))
        << c.name;
    EXPECT_EQ(r->source, (Source{"git", kTree, "retained_selected_git_tree", kDigest})) << c.name;
    // No file is read for a retained answer, so the extent keeps its defaults and the
    // classification limit is zero.
    EXPECT_EQ(r->extent, Extent{}) << c.name;
    EXPECT_EQ(r->limits.classification_bytes, 0) << c.name;
    EXPECT_TRUE(ValidateReport(&*r).ok()) << c.name << ": " << ValidateReport(&*r).message();
  }
}

TEST(RetainedExplanation, BoundaryFacts) {
  focus::Report focus;
  // The first boundary names the path asked about; the second is about "other.bin" and must leave
  // no fact.
  focus.Boundaries = {{"data/blob.bin", "", "ineligible-project-boundary", {}, "data/blob.bin"},
                      {"other.bin", "", "ambiguous-project-ownership", {}, ""}};
  availability::Report avail;
  avail.lfs = {{"data/blob.bin", "pointer_like", "missing_oid", "tracked", 10, true, "", "", "", 0, false, 0}};
  avail.gitlinks = {{"data/blob.bin", std::string(40, 'b'), true}};
  // The second indication has an empty path. Paths are matched exactly, so it does not apply to
  // "data/blob.bin" and only the first becomes a fact.
  avail.sparse = {{"sparse_checkout_pattern", "data/blob.bin", ".git/info/sparse-checkout", true},
                  {"sparse_checkout_pattern", "", ".git/info/sparse-checkout", true}};
  RetainedEvidence e = Saved();
  e.Focus = &focus;
  e.Availability = &avail;
  auto r = RetainedReport("language-path", "data/blob.bin", e);
  ASSERT_TRUE(r.ok()) << r.error().message();
  // Facts are gathered with the focus boundary first but expected here in order of their kind,
  // "availability-gitlink" to "focus-boundary": LanguageReport puts them in order.
  EXPECT_EQ(r->facts,
            (std::vector<Fact>{
                {"availability-gitlink", "boundary", "", "data/blob.bin", "data/blob.bin", "", std::string(40, 'b')},
                {"availability-lfs:pointer_like", "tracked", "", "data/blob.bin", "data/blob.bin", "", "missing_oid"},
                {"availability-sparse", "indicated", "", "data/blob.bin", ".git/info/sparse-checkout", "",
                 "sparse_checkout_pattern"},
                {"focus-boundary", "boundary", "", "data/blob.bin", "data/blob.bin", "", "ineligible-project-boundary"},
            }));
  // No language lists this file, so the facts stand beside an unavailable decision; a boundary
  // does not decide inclusion.
  EXPECT_EQ(r->decision.reason, "language_inclusion_not_retained");

  // A boundary whose evidence is no root-relative path ends the answer.
  focus.Boundaries[0].Evidence = "/abs/path";
  EXPECT_EQ(Error(RetainedReport("language-path", "data/blob.bin", e)), "project explanation fact evidence is invalid");
}

TEST(RetainedExplanation, BoundaryFactLimitCountsWhatWasNotExamined) {
  struct Case {
    std::string name;
    size_t boundaries, lfs, gitlinks, sparse;
    // What "fact_limit" must count. In the gitlink case 250 boundaries leave room for 6 of the 10
    // gitlinks, so 4 are left, plus 9 sparse indications. In the last case 100 + 100 + 50 + 6 fill
    // exactly 256 places with no record left over, so no marker is due.
    int64_t unexamined;
  };
  // Every record names the path, so the limit is met at the 257th record.
  const std::vector<Case> cases = {
      // In the boundaries: only the remaining boundaries count; availability is neither read nor counted.
      {"met in the focus boundaries", 300, 5, 5, 5, 44},
      {"met in the LFS observations", 200, 100, 7, 3, 44 + 7 + 3},
      {"met in the gitlinks", 250, 0, 10, 9, 4 + 9},
      {"met in the sparse indications", 256, 0, 0, 3, 3},
      {"not met", 100, 100, 50, 6, 0},
  };
  for (const Case& c : cases) {
    focus::Report focus;
    availability::Report avail;
    // Distinct records, so that no fact is a repeat of another.
    for (size_t i = 0; i < c.boundaries; ++i) focus.Boundaries.push_back({"f", "", "r" + std::to_string(i), {}, ""});
    for (size_t i = 0; i < c.lfs; ++i)
      avail.lfs.push_back({"f", "valid_pointer", "r" + std::to_string(i), "tracked", 0, true, "", "", "", 0, false, 0});
    for (size_t i = 0; i < c.gitlinks; ++i) avail.gitlinks.push_back({"f", std::to_string(i), true});
    for (size_t i = 0; i < c.sparse; ++i) avail.sparse.push_back({"k" + std::to_string(i), "f", "e", true});
    RetainedEvidence e = Saved();
    e.Focus = &focus;
    e.Availability = &avail;
    LanguageTrace t;
    // Called directly first, so that facts and omissions are seen as gathered; the full question
    // further down shows that the builder accepts a list filled to the limit.
    addPathBoundaryFacts(t, "f", e);
    const size_t total = c.boundaries + c.lfs + c.gitlinks + c.sparse;
    // The total includes availability records that are not read when the boundaries alone reach
    // the limit; the minimum is 256 in that case all the same.
    EXPECT_EQ(t.Facts.size(), std::min<size_t>(256, total)) << c.name;
    if (c.unexamined == 0) {
      EXPECT_TRUE(t.Omissions.empty()) << c.name;
    } else {
      EXPECT_EQ(t.Omissions, (std::vector<Omission>{{"fact_limit", c.unexamined}})) << c.name;
    }
    auto r = RetainedReport("language-path", "f", e);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().message();
    EXPECT_EQ(r->facts.size(), std::min<size_t>(256, total)) << c.name;
  }
}

TEST(RetainedExplanation, EmbeddedExplanationReused) {
  // An embedded answer of a fresh scan of the same tree.
  LanguageTrace t;
  // Mode and tree equal those of Saved(), which is what reuse requires. The consistency word
  // differs and the answer must carry the saved report's.
  t.Source = {"git", kTree, "selected_git_tree", ""};
  t.Path = "cmd/main.go";
  t.Scope = {Module::kLanguages, "vexalang", Evidence::kFresh, "selected-source-metadata-walk", "bounded-file-read"};
  t.Extent = {120, 120, 120, true};
  t.ClassificationLimit = 51200;
  t.Steps = {{"extension", "vexalang", "Go", ".go"}};
  t.Decision = {DecisionStatus::kIncluded, "language_detected", "Go", "Go", "extension"};
  auto embedded = LanguageReport(t);
  ASSERT_TRUE(embedded.ok()) << embedded.error().message();

  RetainedEvidence e = Saved();
  // Points into `embedded`, which therefore has to stay alive and unmoved through the calls below.
  e.Explanation = &*embedded;
  auto r = RetainedReport("language-path", "cmd/main.go", e);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->scope.evidence, Evidence::kRetained);
  EXPECT_EQ(r->source, (Source{"git", kTree, "retained_selected_git_tree", kDigest}));
  // Decision, steps and extent must come from the scan's answer. A rebuilt one would have an empty
  // detected language, a "retained-language-file" step and an extent of zeros.
  EXPECT_EQ(r->decision, embedded->decision);
  EXPECT_EQ(r->steps, embedded->steps);
  EXPECT_EQ(r->extent, embedded->extent);
  // Source and evidence mode have changed, so keeping the old id would leave the document
  // contradicting itself.
  EXPECT_NE(r->observation_id, embedded->observation_id);
  EXPECT_EQ(r->observation_id, observationID(*r));
  EXPECT_TRUE(ValidateReport(&*r).ok()) << ValidateReport(&*r).message();

  // Another path is rebuilt from the file lists; the embedded answer plays no part.
  r = RetainedReport("language-path", "lib/x.go", e);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->decision.reason, "retained_language_file");
  EXPECT_EQ(r->scope.engine, "retained tovrik report");
  // Another kind with the same path is not the embedded question either.
  r = RetainedReport("project", "cmd/main.go", e);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->decision.reason, "project_detail_not_retained");

  // A derived source for another tree, and an embedded document that is not canonical.
  RetainedEvidence other = e;
  // The embedded answer still matches the question, so the differing tree must end in an error and
  // not in an answer from the file lists.
  other.Source.tree = std::string(40, 'f');
  EXPECT_EQ(Error(RetainedReport("language-path", "cmd/main.go", other)),
            "embedded explanation source does not match retained report source");
  // The trace had no omissions, so its report is complete; a partial status alone takes the copy
  // out of canonical form.
  Report forged = *embedded;
  forged.status = DocumentStatus::kPartial;
  e.Explanation = &forged;
  EXPECT_EQ(Error(RetainedReport("language-path", "cmd/main.go", e)),
            "embedded explanation is invalid: explanation report is not in canonical bounded form");
}

TEST(RetainedExplanation, Refusals) {
  RetainedEvidence e = Saved();
  // The kind is parsed before anything else, so the refusal names the kind. The next check shows
  // that a quote inside the word is escaped in the message.
  EXPECT_EQ(Error(RetainedReport("module", "cmd/main.go", e)), "unsupported explanation query \"module\"");
  EXPECT_EQ(Error(RetainedReport("a\"b", "cmd/main.go", e)), "unsupported explanation query \"a\\\"b\"");
  // RetainedReport does not check the path itself; the refusal comes from the builder once the
  // trace is made.
  EXPECT_EQ(Error(RetainedReport("language-path", "./cmd/main.go", e)),
            "explanation path must be normalized and root-relative");
  EXPECT_EQ(Error(RetainedReport("project", "app\\app.csproj", e)),
            "explanation project must be normalized and root-relative");
  // An unknown source is valid only because the evidence is retained and bound to the report's digest.
  e.Source = {"unknown", "", "unknown_source_in_saved_report", ""};
  EXPECT_EQ(Error(RetainedReport("language-path", "cmd/main.go", e)), "ok");
  // Nothing now fills in the source's digest, which was empty from the start, so the unknown
  // source is no longer bound to a report.
  e.ReportSHA256.clear();
  EXPECT_EQ(Error(RetainedReport("language-path", "cmd/main.go", e)),
            "unknown source is allowed only for SHA-bound retained evidence");
}

}  // namespace
}  // namespace tovrik::explain

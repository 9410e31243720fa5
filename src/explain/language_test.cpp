/*
 * Exercises the language builder and the path and text rules under it through the public
 * functions. The builder tests start from one accepted trace, change a few members and compare the
 * resulting document or error message, so a result can be traced to the change made. They cover
 * the refusals, the status rule, the cutting and sorting of lists with their omission markers, and
 * what the observation id depends on. Changing an error text, a limit or the order of checks in
 * the builder can break these expectations.
 */
#include <gtest/gtest.h>

#include <functional>

#include "explain/explain.h"

namespace tovrik::explain {
namespace {

// A trace the builder accepts: a Python file included by extension, seen whole.
LanguageTrace Included() {
  // Source is filled in the order mode, tree, consistency, report digest; the tree and digest stay
  // empty because this is fresh evidence from a directory.
  LanguageTrace t;
  t.Source = {"directory", "", "live_directory", ""};
  t.Path = "src/main.py";
  t.Scope = {Module::kLanguages, "vexalang/Linguist 9.7.0", Evidence::kFresh, "selected-source-metadata-walk",
             "target-file-bounded-prefix"};
  // File, read and classified bytes are all 15, and the content is marked complete.
  t.Extent = {15, 15, 15, true};
  t.ClassificationLimit = 131072;
  t.Steps = {{"language-detection", "vexalang default strategies", "Python", "Extension"}};
  t.Decision = {DecisionStatus::kIncluded, "included", "Python", "Python", "Extension"};
  return t;
}

// Folds success and failure into one string, so that a table can compare both with the same
// expectation.
std::string Built(const LanguageTrace& t) {
  auto r = LanguageReport(t);
  return r.ok() ? "ok" : r.error().message();
}

TEST(ExplainPaths, RootRelativeRuleAndBoundedText) {
  // The pair of 8192 and 8193 bytes marks the limit from both sides. "a..b/c" passes because two
  // dots inside a name are not a parent step. The NUL case gives its length explicitly, since a
  // plain literal would end at the NUL.
  const std::pair<std::string, bool> paths[] = {
      {"src/main.go", true},
      {"a", true},
      {"a/.hidden", true},
      {"a..b/c", true},
      {"src//main.go", false},
      {"./src/main.go", false},
      {"src/", false},
      {"/src/main.go", false},
      {"../main.go", false},
      {"src\\main.go", false},
      {".", false},
      {"..", false},
      {"", false},
      {"a/./b", false},
      {"a/../b", false},
      {std::string("a\0b", 3), false},
      {"a\rb", false},
      {"a\nb", false},
      {"\xff.go", false},
      {std::string(8192, 'a'), true},
      {std::string(8193, 'a'), false},
  };
  for (const auto& [p, ok] : paths) EXPECT_EQ(validPath(p), ok) << p;
  // Unlike a path, text may be empty and may hold a line feed. In the case of bytes c3 28, the
  // first byte opens a two-byte UTF-8 sequence that the second does not continue.
  const std::pair<std::string, bool> texts[] = {
      {"", true},
      {"line\nfeed", true},
      {"carriage\rreturn", false},
      {std::string("n\0l", 3), false},
      {"\xc3\x28", false},
      {std::string(8192, 'x'), true},
      {std::string(8193, 'x'), false},
  };
  for (const auto& [s, ok] : texts) EXPECT_EQ(validOptionalText(s), ok) << s;
}

TEST(LanguageReport, RefusesEachInconsistentMemberWithItsMessage) {
  using Edit = std::function<void(LanguageTrace&)>;
  // The builder returns its first error, so each edit must leave the members checked earlier
  // valid, or another message would come back.
  const std::pair<Edit, std::string> cases[] = {
      {[](LanguageTrace& t) { t.Path = "src//main.py"; }, "explanation path must be normalized and root-relative"},
      {[](LanguageTrace& t) { t.Source.mode = "svn"; },
       "explanation source must be git, directory, or retained unknown"},
      {[](LanguageTrace& t) {
         // The length is right but the digits are upper case, which the tree rule refuses.
         t.Source = {"git", std::string(40, 'A'), "selected_git_tree", ""};
       },
       "git explanation requires a selected tree"},
      {[](LanguageTrace& t) {
         // One digit short of the 40 that a SHA-1 tree id has.
         t.Source = {"git", std::string(39, 'a'), "selected_git_tree", ""};
       },
       "git explanation requires a selected tree"},
      {[](LanguageTrace& t) { t.Source.tree = std::string(40, 'a'); },
       "only git explanations may identify a selected tree"},
      {[](LanguageTrace& t) {
         t.Source = {"unknown", "", "unknown_source_in_saved_report", ""};
       },
       "unknown source is allowed only for SHA-bound retained evidence"},
      {[](LanguageTrace& t) {
         // The digest is well formed, but the evidence is still fresh. The rule for unknown
         // sources runs before the one about fresh evidence claiming report bytes, hence this
         // message.
         t.Source = {"unknown", "", "x", std::string(64, 'a')};
       },
       "unknown source is allowed only for SHA-bound retained evidence"},
      {[](LanguageTrace& t) {
         // Retained evidence leaves the digest's length, 63 instead of 64, as the only fault.
         t.Source.report_sha256 = std::string(63, 'a');
         t.Scope.evidence = Evidence::kRetained;
       },
       "retained report SHA-256 is invalid"},
      {[](LanguageTrace& t) { t.Source.report_sha256 = std::string(64, 'a'); },
       "fresh explanation must not claim retained report bytes"},
      {[](LanguageTrace& t) { t.Source.consistency = ""; }, "explanation source consistency is required"},
      {[](LanguageTrace& t) { t.Scope.module = Module::kProjectEvidence; }, "language explanation scope is incomplete"},
      {[](LanguageTrace& t) { t.Scope.content = ""; }, "language explanation scope is incomplete"},
      {[](LanguageTrace& t) { t.Scope.engine = "a\rb"; }, "language explanation scope contains unsupported text"},
      {[](LanguageTrace& t) {
         // Classified bytes of 20 exceed the 10 that were read.
         t.Extent = {20, 10, 20, false};
       },
       "language explanation extent is inconsistent"},
      {[](LanguageTrace& t) { t.Extent.file_bytes = -1; }, "language explanation extent is inconsistent"},
      {[](LanguageTrace& t) { t.Decision.status = DecisionStatus::kReported; },
       "language explanation decision is incomplete"},
      {[](LanguageTrace& t) { t.Decision.reason = ""; }, "language explanation decision is incomplete"},
      {[](LanguageTrace& t) { t.Decision.reported_language = ""; },
       "included language explanation requires a reported language"},
      {[](LanguageTrace& t) { t.Decision.strategy = std::string("a\0", 2); },
       "language explanation decision contains unsupported text"},
      {[](LanguageTrace& t) {
         t.Overrides = {{"", "x", "", 0, Provenance::kUnavailable}};
       },
       "language explanation override is incomplete"},
      {[](LanguageTrace& t) {
         // The source is a valid path, so the line of 0 alone causes the refusal.
         t.Overrides = {{"linguist-language", "Go", ".gitattributes", 0, Provenance::kRetained}};
       },
       "retained override provenance requires a source and line"},
      {[](LanguageTrace& t) {
         // Here the line is valid and the empty source fails the path rule.
         t.Overrides = {{"linguist-language", "Go", "", 3, Provenance::kRetained}};
       },
       "retained override provenance requires a source and line"},
      {[](LanguageTrace& t) {
         // A line number without retained provenance is refused, even though the source is empty.
         t.Overrides = {{"linguist-language", "Go", "", 3, Provenance::kUnavailable}};
       },
       "unavailable override provenance must not invent a source or line"},
      {[](LanguageTrace& t) {
         // The accepted first step stays in place, which shows that later steps are checked too;
         // this one lacks a provider.
         t.Steps.push_back({"rule", "", "x", ""});
       },
       "language explanation step is invalid"},
      {[](LanguageTrace& t) {
         // An excluded decision needs no reported language, so it passes the decision checks and
         // reaches the rule about missing steps.
         t.Steps.clear();
         t.Decision = {DecisionStatus::kExcluded, "vendored", "", "", ""};
       },
       "language explanation has no decision steps"},
      {[](LanguageTrace& t) {
         // The second member, state, is empty, and a fact requires it.
         t.Facts = {{"focus-boundary", "", "", "", "", "", ""}};
       },
       "project explanation fact is invalid"},
      {[](LanguageTrace& t) {
         // Project is the third member; cleaning would leave "/abs" unchanged, so the refusal
         // comes from the leading slash.
         t.Facts = {{"k", "s", "/abs", "", "", "", ""}};
       },
       "project explanation fact project is invalid"},
      {[](LanguageTrace& t) {
         // Evidence is the fifth member and must already be in clean form.
         t.Facts = {{"k", "s", "", "", "a/../b", "", ""}};
       },
       "project explanation fact evidence is invalid"},
      {[](LanguageTrace& t) {
         // A count must be at least 1; an omission of nothing is refused.
         t.Omissions = {{"tree_size_limit", 0}};
       },
       "language explanation omission is invalid"},
      {[](LanguageTrace& t) {
         t.Omissions = {{"", 1}};
       },
       "language explanation omission is invalid"},
  };
  // If the unedited trace were refused, the cases below would prove nothing, so the test stops
  // here.
  ASSERT_EQ(Built(Included()), "ok");
  for (const auto& [edit, message] : cases) {
    // A fresh trace for each case keeps one edit from leaking into the next.
    LanguageTrace t = Included();
    edit(t);
    EXPECT_EQ(Built(t), message);
  }
  // The size of the file is not compared with the bytes read; a git tree may be a SHA-256 id.
  LanguageTrace t = Included();
  t.Extent = {5, 15, 15, false};
  EXPECT_EQ(Built(t), "ok");
  t.Source = {"git", std::string(64, 'b'), "selected_git_tree", ""};
  EXPECT_EQ(Built(t), "ok");
}

TEST(LanguageReport, StatusFollowsOmissionsAndDecision) {
  auto r = LanguageReport(Included());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->status, DocumentStatus::kComplete);
  EXPECT_EQ(r->query.kind, QueryKind::kLanguagePath);
  // In order: classification bytes, steps, overrides, facts and string bytes. Only the first comes
  // from the trace.
  EXPECT_EQ(r->limits, (Limits{131072, 32, 16, 256, 8192}));

  LanguageTrace t = Included();
  t.Steps.clear();
  // An unavailable decision both permits the empty step list and makes the document partial,
  // although no omission is recorded.
  t.Decision = {DecisionStatus::kUnavailable, "not_in_selected_inventory", "", "", ""};
  r = LanguageReport(t);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->status, DocumentStatus::kPartial);
  EXPECT_TRUE(r->omissions.empty());
  EXPECT_TRUE(r->steps.empty());

  t = Included();
  // The decision is still included here, so the omission alone turns the status to partial.
  t.Omissions = {{"unsupported_gitattributes", 1}};
  r = LanguageReport(t);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->status, DocumentStatus::kPartial);
}

TEST(LanguageReport, OverridesAreCutSortedAndOnePerAttribute) {
  LanguageTrace t = Included();
  // Names run down from attr-100 to attr-81, so the first 16 received end at attr-85 and the last
  // four are cut. Sorting by bytes then puts attr-100 ahead of attr-85, because "1" sorts before
  // "8".
  for (int i = 0; i < 20; ++i)
    t.Overrides.push_back({"attr-" + std::to_string(100 - i), "true", "", 0, Provenance::kUnavailable});
  auto r = LanguageReport(t);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->overrides.size(), 16u);
  EXPECT_EQ(r->overrides.front().attribute, "attr-100") << "the first 16 received are kept, then sorted";
  EXPECT_EQ(r->overrides.back().attribute, "attr-99");
  for (const Override& o : r->overrides) {
    EXPECT_TRUE(o.attribute < "attr-81" || o.attribute > "attr-84") << o.attribute << " came after the first 16";
  }
  EXPECT_TRUE(std::is_sorted(r->overrides.begin(), r->overrides.end(),
                             [](const Override& a, const Override& b) { return compareOverride(a, b) < 0; }));
  EXPECT_EQ(r->omissions, (std::vector<Omission>{{"override_limit", 4}}));

  // Of one attribute set in two files the row whose source sorts first survives, then the lower line; an exact
  // tie of attribute, source and line keeps the row received first. No omission is recorded for these.
  t = Included();
  t.Overrides = {{"linguist-language", "Go", "sub/.gitattributes", 1, Provenance::kRetained},
                 {"linguist-vendored", "true", ".gitattributes", 9, Provenance::kRetained},
                 {"linguist-language", "Ruby", ".gitattributes", 7, Provenance::kRetained},
                 {"linguist-language", "Perl", ".gitattributes", 3, Provenance::kRetained},
                 {"linguist-vendored", "false", ".gitattributes", 9, Provenance::kRetained}};
  r = LanguageReport(t);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->overrides,
            (std::vector<Override>{{"linguist-language", "Perl", ".gitattributes", 3, Provenance::kRetained},
                                   {"linguist-vendored", "true", ".gitattributes", 9, Provenance::kRetained}}));
  EXPECT_TRUE(r->omissions.empty());
}

TEST(LanguageReport, ListBoundsAndTheirMarkers) {
  LanguageTrace t = Included();
  // 40 steps against a limit of 32 leave 8 to count.
  t.Steps.assign(40, {"r", "p", "o", ""});
  auto r = LanguageReport(t);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->steps.size(), 32u);
  EXPECT_EQ(r->omissions, (std::vector<Omission>{{"step_limit", 8}}));

  // 20 received omissions: 15 kept and "omission_limit" 5; "step_limit" lands beyond the sixteenth place.
  for (int i = 0; i < 20; ++i) t.Omissions.push_back({"reason_" + std::to_string(i), 1});
  // The trace still carries its 40 steps, so the step marker is added as the seventeenth omission
  // and then cut off.
  r = LanguageReport(t);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->omissions.size(), 16u);
  EXPECT_EQ(r->omissions[14], (Omission{"reason_14", 1}));
  EXPECT_EQ(r->omissions[15], (Omission{"omission_limit", 5}));
  EXPECT_EQ(r->status, DocumentStatus::kPartial);

  // A marker adds to a received omission of its reason; markers come in their fixed order.
  t = Included();
  // The received count of 2 grows by the 44 facts cut from 300, giving 46. The entry keeps its
  // first place, ahead of the override and step markers.
  t.Omissions = {{"fact_limit", 2}};
  t.Steps.assign(33, {"r", "p", "o", ""});
  // The 17 identical rows are first cut to 16, which the marker counts as 1, and then collapse
  // into a single row.
  t.Overrides.assign(17, {"linguist-generated", "true", "", 0, Provenance::kUnavailable});
  // Targets repeat every 100, so the first 256 facts already contain all 100 distinct ones. They
  // sort as text, with "10" before "2".
  for (int i = 0; i < 300; ++i) t.Facts.push_back({"k", "s", "", std::to_string(i % 100), "", "", ""});
  r = LanguageReport(t);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->omissions, (std::vector<Omission>{{"fact_limit", 46}, {"override_limit", 1}, {"step_limit", 1}}));
  EXPECT_EQ(r->overrides.size(), 1u);
  EXPECT_EQ(r->facts.size(), 100u) << "256 kept, then sorted and de-duplicated";
  EXPECT_TRUE(std::is_sorted(r->facts.begin(), r->facts.end(),
                             [](const Fact& a, const Fact& b) { return compareFact(a, b) < 0; }));
}

TEST(ObservationID, NamesTheQuestionNotTheAnswer) {
  auto base = LanguageReport(Included());
  ASSERT_TRUE(base.ok());
  LanguageTrace t = Included();
  // Decision, steps and facts all change while source, query and scope stay the same, so the id
  // must not move.
  t.Decision = {DecisionStatus::kExcluded, "vendored", "", "", ""};
  t.Steps.push_back({"vendored", "vexalang path rules", "true", "fallback=true"});
  t.Facts = {{"focus-boundary", "boundary", "", "src/main.py", "", "", ""}};
  auto other = LanguageReport(t);
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(other->observation_id, base->observation_id);

  using Edit = std::function<void(LanguageTrace&)>;
  // Each edit changes one member of the scope, query or source and still has to build. Retained
  // evidence without a report digest is accepted because the mode is "directory"; only an unknown
  // source requires the digest.
  const Edit edits[] = {
      [](LanguageTrace& x) { x.Scope.engine += "!"; },
      [](LanguageTrace& x) { x.Scope.evidence = Evidence::kRetained; },
      [](LanguageTrace& x) { x.Scope.inventory += "!"; },
      [](LanguageTrace& x) { x.Scope.content += "!"; },
      [](LanguageTrace& x) { x.Path = "src/other.py"; },
      [](LanguageTrace& x) { x.Source.consistency += "!"; },
  };
  for (const Edit& edit : edits) {
    LanguageTrace x = Included();
    // The edit works on a new trace, so each id differs from the base by that one change alone.
    edit(x);
    auto r = LanguageReport(x);
    ASSERT_TRUE(r.ok());
    EXPECT_NE(r->observation_id, base->observation_id);
  }
  // Computed independently from the document's record with python's hashlib (testdata/observation_ids.py).
  EXPECT_EQ(base->observation_id, "abcfb74378a9c10b3fe9e616e5d90a25ec34950e3bcac6c05bec111aa9efec12");
}

}  // namespace
}  // namespace tovrik::explain

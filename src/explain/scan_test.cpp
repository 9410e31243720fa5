/*
 * Runs language traces through ScanSection and checks both the documents it builds and the ones it
 * refuses. The first test goes end to end: files are written to a temporary directory,
 * scanner::Scan traces one path, and the ExplanationReaders passed to it turn that trace into the
 * report's explanation section. The other two fill a scanner::LanguageTrace by hand, so conversion
 * can be tested without a scan. A refusal is checked by its exact message, which makes those
 * messages part of the contract.
 */
#include "explain/scan.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/context.h"
#include "explain/test_readers.h"
#include "scanner/scan.h"
#include "testsupport/test_support.h"

namespace tovrik::explain {
namespace {

// Attribute values are repository content: one that is not bounded text is carried sanitised, never a refusal
// that would fail the run.
TEST(ScanSection, AttributeValuesThatAreNotBoundedText) {
  testsupport::TempDir dir("tovrik-explain-scan");
  // The first value is two bytes that cannot occur in UTF-8, and the second is 9000 bytes long, so
  // one breaks the text rule and the other the length rule.
  dir.Write(".gitattributes",
            "a.py linguist-vendored=\xfe\xff\nb.py linguist-generated=" + std::string(9000, 'g') + "\n");
  dir.Write("a.py", "x = 1\n");
  dir.Write("b.py", "y = 1\n");
  // Each invalid byte becomes its own U+FFFD, three bytes in UTF-8, so two bad bytes give two
  // replacement characters. The long value is cut from 9000 to 8192 bytes.
  const std::pair<std::string, std::string> cases[] = {{"a.py", "\xef\xbf\xbd\xef\xbf\xbd"},
                                                       {"b.py", std::string(8192, 'g')}};
  for (const auto& [path, value] : cases) {
    scanner::Options o;
    // The explanation covers a single path, so each file needs a scan of its own, and each
    // document then holds just the one override that matches its file.
    o.ExplainPath = path;
    o.Source = "directory";
    auto report = scanner::Scan(base::Context(), dir.path(), o, testing::ExplanationReaders());
    ASSERT_TRUE(report.ok()) << path << ": " << report.error().message();
    const Report* doc = profile::SectionAs<Report>(report->explanation);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->overrides.size(), 1u) << path;
    EXPECT_EQ(doc->overrides[0].value, value) << path;
    EXPECT_EQ(doc->overrides[0].provenance, Provenance::kRetained);
    // The carried value must also survive being rebuilt: ValidateReport runs the document through
    // the builder again, so a sanitised value that changed on a second pass would fail here.
    EXPECT_TRUE(ValidateReport(doc).ok()) << ValidateReport(doc).message();
  }
}

TEST(ScanSection, ConvertsTheScannerRecord) {
  scanner::LanguageTrace s;
  s.Source = {"git", std::string(40, 'a'), "selected_git_tree"};
  s.Path = "lib/a.rb";
  s.Scope = {"languages", "vexalang/Linguist 9.7.0", "fresh", "selected-source-metadata-walk",
             "target-file-bounded-prefix"};
  s.Extent = {9, 9, 9, true};
  s.ClassificationLimit = 131072;
  s.Overrides = {{"linguist-language", "Ruby", "lib/.gitattributes", 4, "retained"}};
  s.Steps = {{"language-detection", "vexalang default strategies", "Ruby", "Extension"}};
  s.Decision = {"included", "included", "Ruby", "Ruby", "Extension"};
  s.Omissions = {{"unsupported_gitattributes", 1}};
  // FromScan only converts the record, which lets each member be compared before the builder sees
  // it. The words for module, evidence, provenance and status must come out as enumerators.
  auto converted = FromScan(s);
  ASSERT_TRUE(converted.ok()) << converted.error().message();
  const LanguageTrace& t = *converted;
  // The scanner record is given three source members, and the fourth member of the explanation's
  // Source must stay empty.
  EXPECT_EQ(t.Source, (Source{"git", std::string(40, 'a'), "selected_git_tree", ""}));
  EXPECT_EQ(t.Scope, (Scope{Module::kLanguages, "vexalang/Linguist 9.7.0", Evidence::kFresh,
                            "selected-source-metadata-walk", "target-file-bounded-prefix"}));
  EXPECT_EQ(t.Overrides,
            (std::vector<Override>{{"linguist-language", "Ruby", "lib/.gitattributes", 4, Provenance::kRetained}}));
  EXPECT_EQ(t.Steps, (std::vector<Step>{{"language-detection", "vexalang default strategies", "Ruby", "Extension"}}));
  EXPECT_EQ(t.Decision, (Decision{DecisionStatus::kIncluded, "included", "Ruby", "Ruby", "Extension"}));
  EXPECT_EQ(t.Omissions, (std::vector<Omission>{{"unsupported_gitattributes", 1}}));
  EXPECT_EQ(t.Extent, (Extent{9, 9, 9, true}));
  // ScanSection converts and then builds. This trace carries an omission, and its document is
  // partial although the file was read in full, 9 of 9 bytes.
  auto section = ScanSection(s);
  ASSERT_TRUE(section.ok());
  EXPECT_EQ(profile::SectionAs<Report>(*section)->status, DocumentStatus::kPartial);
  // The status word is still valid here, so it is the empty reason alone that gets the decision
  // refused.
  s.Decision.Reason.clear();
  section = ScanSection(s);
  ASSERT_FALSE(section.ok());
  EXPECT_EQ(section.error().message(), "language explanation decision is incomplete");
}

// The scanner's record holds its words as text: one outside its member's vocabulary is refused where it becomes
// an enumerator, with the message the builder gives that member; a word of another kind's vocabulary converts
// and is then the builder's to refuse.
TEST(ScanSection, ScannerWordsOutsideTheirVocabulary) {
  scanner::LanguageTrace base;
  base.Source = {"directory", "", "live_directory"};
  base.Path = "a.rb";
  base.Scope = {"languages", "vexalang", "fresh", "selected-source-metadata-walk", "target-file-bounded-prefix"};
  base.Overrides = {{"linguist-language", "Ruby", ".gitattributes", 1, "retained"}};
  base.Steps = {{"language-detection", "vexalang default strategies", "Ruby", "Extension"}};
  base.Decision = {"included", "included", "Ruby", "Ruby", "Extension"};
  // The unedited trace must be accepted, otherwise a refusal below could not be put down to its
  // edit.
  ASSERT_TRUE(ScanSection(base).ok());
  using Edit = std::function<void(scanner::LanguageTrace&)>;
  // An empty evidence word counts as an incomplete scope, while an unknown one such as "cached"
  // has a message of its own. "project-evidence" and "reported" are real words that belong to
  // project documents, so they convert and are refused afterwards.
  const std::pair<Edit, std::string> cases[] = {
      {[](scanner::LanguageTrace& s) { s.Scope.Module = ""; }, "language explanation scope is incomplete"},
      {[](scanner::LanguageTrace& s) { s.Scope.Module = "language"; }, "language explanation scope is incomplete"},
      {[](scanner::LanguageTrace& s) { s.Scope.Module = "project-evidence"; },
       "language explanation scope is incomplete"},
      {[](scanner::LanguageTrace& s) { s.Scope.Evidence = ""; }, "language explanation scope is incomplete"},
      {[](scanner::LanguageTrace& s) { s.Scope.Evidence = "cached"; }, "language explanation evidence mode is invalid"},
      {[](scanner::LanguageTrace& s) { s.Overrides[0].Provenance = "guessed"; },
       "language explanation override provenance is invalid"},
      {[](scanner::LanguageTrace& s) { s.Decision.Status = ""; }, "language explanation decision is incomplete"},
      {[](scanner::LanguageTrace& s) { s.Decision.Status = "reported"; },
       "language explanation decision is incomplete"},
  };
  for (const auto& [edit, message] : cases) {
    // Each case edits a fresh copy, so that edits do not add up.
    scanner::LanguageTrace s = base;
    edit(s);
    auto section = ScanSection(s);
    EXPECT_EQ(section.ok() ? "ok" : section.error().message(), message);
  }
}

}  // namespace
}  // namespace tovrik::explain

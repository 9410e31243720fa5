#include "vexalang/data/knowledge_base.h"

#include <gtest/gtest.h>

#include "vexalang/data/content.h"
#include "vexalang/data/documentation.h"
#include "vexalang/data/generated.h"
#include "vexalang/data/language_info.h"
#include "vexalang/data/vendor.h"
#include "vexalang/regex/regex.h"

namespace tovrik::vexalang::data {
namespace {

TEST(KnowledgeBaseTest, InitializeBuildsEveryTableOnce) {
  Initialize();
  const HeuristicsTable* heuristics = &HeuristicsByExtension();
  const LanguageRecordTable* records = &LanguageRecordsByID();
  const regex::Pattern* union_pattern = VendorPatternUnion();
  const regex::Pattern* first_doc = DocumentationPatterns()[0];
  Initialize();  // a second call changes nothing
  EXPECT_EQ(&HeuristicsByExtension(), heuristics);
  EXPECT_EQ(&LanguageRecordsByID(), records);
  EXPECT_EQ(VendorPatternUnion(), union_pattern);
  EXPECT_EQ(DocumentationPatterns()[0], first_doc);
  EXPECT_NE(regex::FilterListHeaderPattern(), nullptr);
  for (const regex::Pattern* p : VendorPatterns()) EXPECT_NE(p, nullptr);
  for (const regex::Pattern* p : DocumentationPatterns()) EXPECT_NE(p, nullptr);
}

// The tables compile their patterns on first use; every one of them must be accepted by the engine (a
// refused pattern would stop the process here).
TEST(KnowledgeBaseTest, EveryBuiltInPatternCompiles) {
  Initialize();
  // 434 heuristic patterns, the filter-list header, 18 documentation patterns, 15 path predicates,
  // 168 vendor rules and their union; the identification tables add their own.
  EXPECT_GE(regex::internal::CompileAll(), 637u);
}

}  // namespace
}  // namespace tovrik::vexalang::data

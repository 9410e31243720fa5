#include "profile/section.h"

#include <gtest/gtest.h>

namespace tovrik::profile {
namespace {

TEST(SectionVocabulary, Spellings) {
  EXPECT_EQ(Spell(Status::kComplete), "complete");
  EXPECT_EQ(Spell(Status::kPartial), "partial");
  EXPECT_EQ(Spell(Status::kSkipped), "skipped");
  EXPECT_EQ(Spell(ErrorPolicy::kFail), "fail");
  EXPECT_EQ(Spell(ErrorPolicy::kContinue), "continue");
}

TEST(SectionVocabulary, ErrorPolicyTexts) {
  EXPECT_EQ(ParseErrorPolicy("fail"), ErrorPolicy::kFail);
  EXPECT_EQ(ParseErrorPolicy("continue"), ErrorPolicy::kContinue);
  for (const char* bad : {"", "ignore", "Fail", "continue ", "CONTINUE"}) {
    EXPECT_FALSE(ParseErrorPolicy(bad).has_value()) << bad;
  }
}

TEST(SectionVocabulary, PartialUnlessSkipped) {
  const struct {
    const char* before;
    const char* after;
  } cases[] = {{"complete", "partial"}, {"partial", "partial"}, {"skipped", "skipped"}};
  for (const auto& c : cases) {
    std::string status = c.before;
    MarkPartial(status);
    EXPECT_EQ(status, c.after) << c.before;
  }
}

}  // namespace
}  // namespace tovrik::profile

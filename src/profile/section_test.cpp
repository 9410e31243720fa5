/*
 * Pins the exact words of the shared status and error-policy vocabularies, and checks that parsing
 * accepts those words and nothing close to them. The cases are tables run in loops, with the text
 * printed on failure to show which one broke.
 */
#include "profile/section.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tovrik::profile {
namespace {

TEST(SectionVocabulary, Spellings) {
  EXPECT_EQ(Spell(Status::kComplete), "complete");
  EXPECT_EQ(Spell(Status::kPartial), "partial");
  EXPECT_EQ(Spell(Status::kSkipped), "skipped");
  EXPECT_EQ(Spell(ErrorPolicy::kFail), "fail");
  EXPECT_EQ(Spell(ErrorPolicy::kContinue), "continue");
}

// A status text is one of the shared states only when it is that state's exact word; a section's own words
// ("counted", "unavailable") and near misses are none of them.
TEST(SectionVocabulary, StatusTextsNameASharedStateExactly) {
  const struct {
    const char* text;
    std::optional<Status> state;
  } cases[] = {{"complete", Status::kComplete}, {"partial", Status::kPartial},
               {"skipped", Status::kSkipped},   {"counted", std::nullopt},
               {"unavailable", std::nullopt},   {"Complete", std::nullopt},
               {"partial ", std::nullopt},      {"", std::nullopt}};
  for (const auto& c : cases) {
    for (const Status s : {Status::kComplete, Status::kPartial, Status::kSkipped}) {
      // Each text meets all three states: "partial" must match kPartial and fail the other two,
      // and a text with no state must fail all three, since an empty optional equals no value.
      EXPECT_EQ(Is(c.text, s), c.state == s) << c.text << " " << Spell(s);
    }
    EXPECT_EQ(base::ParseWord<Status>(c.text), c.state) << c.text;
  }
  EXPECT_EQ(Spell(DocumentStatus::kComplete), "complete");
  EXPECT_EQ(Spell(DocumentStatus::kPartial), "partial");
  // "skipped" is a Status word but not a DocumentStatus word, so the enum asked for decides which
  // table is searched.
  EXPECT_FALSE(base::ParseWord<DocumentStatus>("skipped").has_value());
}

TEST(SectionVocabulary, ErrorPolicyTexts) {
  EXPECT_EQ(ParseErrorPolicy("fail"), ErrorPolicy::kFail);
  EXPECT_EQ(ParseErrorPolicy("continue"), ErrorPolicy::kContinue);
  // Case and trailing spaces count, and an empty text gives no policy rather than a default one.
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
    // A mutable copy, because MarkPartial edits its argument in place.
    std::string status = c.before;
    MarkPartial(status);
    EXPECT_EQ(status, c.after) << c.before;
  }
}

}  // namespace
}  // namespace tovrik::profile

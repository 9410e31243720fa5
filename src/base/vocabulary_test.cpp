#include "base/vocabulary.h"

#include <cstdint>

#include "gtest/gtest.h"

namespace tovrik::base {
namespace {

enum class Color : uint8_t { kRed, kGreen, kBlue };
inline constexpr std::string_view kColors[] = {"red", "green", "blue"};
constexpr std::span<const std::string_view> WordsOf(Color) { return kColors; }

// An enumerator added without its word.
enum class Grown { kOld, kNewer, kNewest };
inline constexpr std::string_view kGrown[] = {"old", "newer"};
constexpr std::span<const std::string_view> WordsOf(Grown) { return kGrown; }

// A word without its enumerator, and enumerators that skip a value.
enum class Shrunk { kOnly };
inline constexpr std::string_view kShrunk[] = {"only", "gone"};
constexpr std::span<const std::string_view> WordsOf(Shrunk) { return kShrunk; }
enum class Gapped { kZero, kTwo = 2 };
inline constexpr std::string_view kGapped[] = {"zero", "two"};
constexpr std::span<const std::string_view> WordsOf(Gapped) { return kGapped; }

// The check Spell and ParseWord make at compile time: any table but a whole one is refused.
static_assert(internal::EnumeratorCount<Color>() == 3);
static_assert(internal::EnumeratorCount<Grown>() == 3);
static_assert(kOneWordPerEnumerator<Color>);
static_assert(!kOneWordPerEnumerator<Grown>);
static_assert(!kOneWordPerEnumerator<Shrunk>);
static_assert(!kOneWordPerEnumerator<Gapped>);

TEST(Vocabulary, SpellsAndParsesEachWordOnce) {
  EXPECT_EQ(Spell(Color::kGreen), "green");
  EXPECT_EQ(ParseWord<Color>("blue"), Color::kBlue);
  EXPECT_EQ(ParseWord<Color>("Blue"), std::nullopt);
}

}  // namespace
}  // namespace tovrik::base

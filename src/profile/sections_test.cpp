#include "profile/sections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "json/writer.h"

namespace tovrik::profile {
namespace {

class KeySection final : public Section {
 public:
  void WriteJson(json::Writer& w) const override { w.String("x"); }
};

TEST(SectionRegistry, RowsAreFoundByIdAndKeyAndOwnDistinctSlots) {
  std::set<std::string_view> keys;
  std::vector<SectionPtr Report::*> slots;
  for (const SectionRow& row : SectionRows()) {
    EXPECT_TRUE(keys.insert(row.key).second) << row.key;
    EXPECT_EQ(std::find(slots.begin(), slots.end(), row.slot), slots.end()) << row.key;
    slots.push_back(row.slot);
    EXPECT_EQ(&Row(row.id), &row) << row.key;
    EXPECT_EQ(FindSection(row.key), &row) << row.key;
    // A saved report may carry a section from the version it was first written at; only the assessment was
    // readable one step earlier than fresh reports write it.
    EXPECT_LE(row.readable, row.written) << row.key;
    EXPECT_GE(row.readable, 2) << row.key;
  }
  EXPECT_EQ(keys.size(), kSectionCount);
  for (const char* other : {"", "metrics", "summary", "Formats", "registries "}) EXPECT_EQ(FindSection(other), nullptr);
}

TEST(SectionRegistry, TheSlotListIsTheRegistrysView) {
  const auto slots = SectionSlots();
  ASSERT_EQ(slots.size(), kSectionCount);
  for (const SectionRow& row : SectionRows()) {
    const SectionSlot& slot = slots[static_cast<size_t>(row.id)];
    EXPECT_EQ(slot.key, row.key);
    EXPECT_EQ(slot.slot, row.slot);
    EXPECT_EQ(slot.step, row.written);
  }
}

// Each position column orders exactly the accumulated sections, each once from 1; the others have none.
TEST(SectionRegistry, ScanPositionsArePermutationsOfTheAccumulatedSections) {
  for (int SectionRow::*column : {&SectionRow::make, &SectionRow::merge, &SectionRow::finish}) {
    std::vector<int> positions;
    for (const SectionRow& row : SectionRows()) {
      if (row.phase == ScanPhase::kNone) {
        EXPECT_EQ(row.*column, 0) << row.key;
      } else {
        positions.push_back(row.*column);
      }
    }
    std::sort(positions.begin(), positions.end());
    for (size_t i = 0; i < positions.size(); ++i) EXPECT_EQ(positions[i], static_cast<int>(i) + 1);
  }
}

// The document holds every present section under its key, in the registry's order, before the base members.
TEST(SectionRegistry, TheDocumentWritesEverySlotUnderItsKeyInRowOrder) {
  Report r = newReport(".");
  for (const SectionRow& row : SectionRows()) r.*(row.slot) = std::make_shared<KeySection>();
  json::Writer w(json::Style::kCompact);
  WriteJson(w, r);
  auto text = w.Text();
  ASSERT_TRUE(text.ok());
  std::string expected = "{";
  for (const SectionRow& row : SectionRows()) expected += "\"" + std::string(row.key) + "\":\"x\",";
  EXPECT_EQ(text->substr(0, expected.size()), expected);
  EXPECT_EQ(text->substr(expected.size(), 17), "\"schema_version\":");
}

// A report holding one section is written at that section's step.
TEST(SectionRegistry, SchemaVersionIsTheWrittenStepOfTheSectionsPresent) {
  for (const SectionRow& row : SectionRows()) {
    Report r = newReport(".");
    r.*(row.slot) = std::make_shared<KeySection>();
    EXPECT_EQ(SchemaVersionFor(r), "1." + std::to_string(row.written) + ".0") << row.key;
  }
}

}  // namespace
}  // namespace tovrik::profile

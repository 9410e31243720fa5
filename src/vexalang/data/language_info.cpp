/*
 * Turns a flat run of constant entries into the map of language records keyed by id. A kName entry
 * opens a record and the entries up to the next kName fill it, so their order alone ties a field
 * to its language. The map is made inside the first lookup and callers share a reference to it;
 * BuildLanguageRecords merely forces that lookup.
 */
#include "vexalang/data/language_info.h"

#include <cassert>

#include "vexalang/data/language_records_table.h"

namespace tovrik::vexalang::data {

namespace {

// Sizes the map before filling and is checked against the result in debug builds, so it must
// change along with the data.
constexpr size_t kLanguageRecords = 833;

const LanguageRecordTable* MakeLanguageRecords();

}  // namespace

const LanguageRecordTable& LanguageRecordsByID() {
  // Made on the first lookup (one thread makes it, others arriving meanwhile wait); read-only afterwards.
  static const LanguageRecordTable* const table = MakeLanguageRecords();
  return *table;
}

namespace internal {

void BuildLanguageRecords() { (void)LanguageRecordsByID(); }

}  // namespace internal

namespace {

const LanguageRecordTable* MakeLanguageRecords() {
  using namespace internal;
  using enum RecordField;
  auto* table = new LanguageRecordTable();  // process-long; never freed
  table->reserve(kLanguageRecords);
  const std::span<const RecordEntry> entries = RecordEntries();
  size_t i = 0;
  while (i < entries.size()) {
    assert(entries[i].field == kName);
    LanguageInfo info;
    info.Name = entries[i].text;
    info.LanguageID = entries[i].id;
    // Size each list for exactly its entries.
    size_t counts[4] = {0, 0, 0, 0};
    // Looks ahead without moving i. A name followed by one alias and two extensions gives counts
    // {1, 2, 0, 0}.
    for (size_t j = i + 1; j < entries.size() && entries[j].field != kName; ++j) {
      const RecordField f = entries[j].field;
      counts[0] += f == kAlias;
      counts[1] += f == kExtension;
      counts[2] += f == kInterpreter;
      counts[3] += f == kFilename;
    }
    info.Aliases.reserve(counts[0]);
    info.Extensions.reserve(counts[1]);
    info.Interpreters.reserve(counts[2]);
    info.Filenames.reserve(counts[3]);
    // Leaves i on the next kName or at the end, as the outer loop expects.
    for (++i; i < entries.size() && entries[i].field != kName; ++i) {
      const RecordEntry& e = entries[i];
      switch (e.field) {
        case kName: break;
        case kFSName: info.FSName = e.text; break;
        case kType: info.Type = TypeForString(e.text); break;
        case kColor: info.Color = e.text; break;
        case kGroup: info.Group = e.text; break;
        case kAlias: info.Aliases.emplace_back(e.text); break;
        case kExtension: info.Extensions.emplace_back(e.text); break;
        case kInterpreter: info.Interpreters.emplace_back(e.text); break;
        case kFilename: info.Filenames.emplace_back(e.text); break;
        case kMimeType: info.MimeType = e.text; break;
        case kTMScope: info.TMScope = e.text; break;
        case kAceMode: info.AceMode = e.text; break;
        case kCodeMirrorMode: info.CodeMirrorMode = e.text; break;
        // The entry's presence is the value; its text is not read.
        case kWrap: info.Wrap = true; break;
      }
    }
    // Copied out first, so the key does not refer into the record being moved from.
    const std::int64_t id = info.LanguageID;
    [[maybe_unused]] const bool added = table->emplace(id, std::move(info)).second;
    assert(added && "language ids are unique");
  }
  assert(table->size() == kLanguageRecords);
  return table;
}

}  // namespace

}  // namespace tovrik::vexalang::data

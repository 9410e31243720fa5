// Constant form of the language records (language_records_table.cpp); built by language_info.cpp.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tovrik::vexalang::data::internal {

enum class RecordField : std::uint8_t {
  kName,  // starts a record; carries the language id
  kFSName,
  kType,  // the type word
  kColor,
  kGroup,
  kAlias,
  kExtension,
  kInterpreter,
  kFilename,
  kMimeType,
  kTMScope,
  kAceMode,
  kCodeMirrorMode,
  kWrap,
};

struct RecordEntry {
  RecordField field;
  std::string_view text = {};
  std::int64_t id = 0;
};

std::span<const RecordEntry> RecordEntries();

}  // namespace tovrik::vexalang::data::internal

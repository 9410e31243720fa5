// The language records: one `LanguageInfo` per language (833), keyed by numeric id.
//
// Of a record the running system reads only `FSName` (the classifier's name for "F*" and "Pro*C"); the other
// fields are carried as the language data defines them. Built by `Initialize` (knowledge_base.h); read-only
// afterwards, by any number of threads. Lookups hand out copies.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "vexalang/data/type.h"

namespace tovrik::vexalang::data {

struct LanguageInfo {
  std::string Name;
  std::string FSName;  // the name without "*"; set only for "F*" and "Pro*C"
  vexalang::data::Type Type = kTypeUnknown;
  std::string Color;
  std::string Group;
  std::vector<std::string> Aliases;
  std::vector<std::string> Extensions;
  std::vector<std::string> Interpreters;
  std::vector<std::string> Filenames;
  std::string MimeType;
  std::string TMScope;
  std::string AceMode;
  std::string CodeMirrorMode;
  bool Wrap = false;
  std::int64_t LanguageID = 0;
};

using LanguageRecordTable = std::unordered_map<std::int64_t, LanguageInfo>;

// languageRecordsByID. Requires Initialize().
const LanguageRecordTable& LanguageRecordsByID();

namespace internal {
void BuildLanguageRecords();  // start-up only
}  // namespace internal

}  // namespace tovrik::vexalang::data

// The language records: one `LanguageInfo` per language (833), keyed by numeric id.
//
// Of a record the running system reads only `FSName` (the classifier's name for "F*" and "Pro*C"); the other
// fields are carried as the language data defines them. Built on the first lookup; read-only
// afterwards, by any number of threads. Lookups hand out copies. Texts are views of the program's constant
// data (valid for the life of the process); only the lists are allocated, once, when the table is built.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vexalang/data/type.h"

namespace tovrik::vexalang::data {

struct LanguageInfo {
  std::string_view Name;
  std::string_view FSName;  // the name without "*"; set only for "F*" and "Pro*C"
  vexalang::data::Type Type = kTypeUnknown;
  std::string_view Color;
  std::string_view Group;
  std::vector<std::string_view> Aliases;
  std::vector<std::string_view> Extensions;
  std::vector<std::string_view> Interpreters;
  std::vector<std::string_view> Filenames;
  std::string_view MimeType;
  std::string_view TMScope;
  std::string_view AceMode;
  std::string_view CodeMirrorMode;
  bool Wrap = false;
  std::int64_t LanguageID = 0;
};

using LanguageRecordTable = std::unordered_map<std::int64_t, LanguageInfo>;

// languageRecordsByID (built on the first call).
const LanguageRecordTable& LanguageRecordsByID();

namespace internal {
void BuildLanguageRecords();  // start-up only
}  // namespace internal

}  // namespace tovrik::vexalang::data

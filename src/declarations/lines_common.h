// What the small static manifest readers share: the readable-content test and the document start every one of
// them makes, the "declared" requirement they add, the first capture of a pattern, and the bounded line reader
// of the line scanners (pubspec.yaml, Gemfile).
//
//   Document doc = NewDocument(path, "r-package");
//   if (!startStaticDocument(doc, content, "invalid-r-description", "DESCRIPTION exceeds ...", "r-description-v1"))
//     return doc;   // not parsed, one diagnostic, nothing else
//   if (auto name = firstGroup(*kPattern, content)) ...   // kPattern: a base::LazyRegex
//
// Pure; safe on any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "base/lazy_regex.h"
#include "base/regex.h"
#include "declarations/document.h"
#include "json/value.h"

namespace tovrik::declarations {

// The bounds every static reader applies: the whole manifest, one line of a line scan (before its line feed),
// and a name or version taken from the content.
inline constexpr size_t kStaticManifestBytes = 1048576;
inline constexpr size_t kStaticLineBytes = 8192;
inline constexpr size_t kStaticFieldBytes = 8192;

// At most 1 MiB of valid UTF-8.
bool readableManifest(std::string_view content);

// NewDocument(path, kind); when the content is not readable it is marked not parsed and holds only the
// invalid-input diagnostic, otherwise it starts with the "declaration-semantics" requirement (none for an
// empty `semantics`).
Document startStaticDocument(std::string_view path, std::string_view kind, std::string_view content,
                             std::string_view invalid_code, std::string_view invalid_message,
                             std::string_view semantics);
// The document marked not parsed, with the diagnostic.
Document refuseStaticDocument(Document doc, std::string_view code, std::string_view message);

// A requirement with the project's id as evidence; false when the budget refused it.
bool addDeclaredRequirement(Document& doc, std::string_view kind, std::string_view value,
                            std::string_view state = "declared", std::string_view condition = "");

// Group 1 of the first match in the content, or nullopt when there is no match.
std::optional<std::string_view> firstGroup(const base::Regex& re, std::string_view content);

// A name or version within the field bound that is not empty.
bool staticFieldOK(std::string_view value);
// A static field made only of a to z, 0 to 9 and "_" (an Elixir atom, a pub package name).
bool lowerIdentifierOK(std::string_view value);

// The name a static reader takes: group 1 of the first match of `re` (trimmed of white space when `trim`).
// When it passes `check`, it becomes the project's name and the value of a `kind` requirement (the name stays
// when the budget refuses the requirement); when it fails, nothing is recorded. No match adds the diagnostic.
struct StaticName {
  const base::LazyRegex* pattern;  // compiled at the first read, not when a reader table is made
  bool trim;
  bool (*check)(std::string_view);
  std::string_view kind;
  std::string_view missingCode;
  std::string_view missingMessage;
  // The characters the name keeps of its group, for a pattern whose name group ends it and is written unbounded:
  // a bounded repetition ("{0,127}") compiles into one copy of its class per count, which cost the first manifest
  // of a run up to a millisecond on its critical path, and a greedy group that ends the pattern takes the same
  // characters when its count is cut afterwards. 0: the whole group.
  size_t reach = 0;
};
void takeStaticName(Document& doc, std::string_view content, const StaticName& name);
// The version: group 1 of the first match (trimmed when `trim`), taken when it is at most 8192 bytes.
void takeStaticVersion(Document& doc, std::string_view content, const base::Regex& re, bool trim);
// Sets the project's version to a value of at most 8192 bytes (an empty one leaves it empty).
void takeVersionValue(Document& doc, std::optional<std::string_view> version);

// The value of a string member of a JSON object; nullopt when it is absent or not a string.
std::optional<std::string_view> jsonStringMember(const json::Value& object, std::string_view key);

// Splits content at line feeds, dropping a carriage return that ends a line. A line of more than 8192 bytes before
// its line feed (or before the end) does not fit: Next answers kTooLong and the reader stays there.
class StaticLineReader {
 public:
  enum Result { kLine, kEnd, kTooLong };
  explicit StaticLineReader(std::string_view content) : rest_(content) {}
  Result Next(std::string_view& line);

 private:
  std::string_view rest_;
  bool stopped_ = false;
};

}  // namespace tovrik::declarations

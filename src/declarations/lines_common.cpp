// The shared start and helpers of the static manifest readers.
#include "declarations/lines_common.h"

#include <string>
#include <vector>

#include "base/unicode.h"
#include "base/utf8.h"

namespace tovrik::declarations {

bool readableManifest(std::string_view content) {
  // Size is tested first, so oversized content is never scanned for UTF-8.
  return content.size() <= kStaticManifestBytes && base::utf8::Valid(content);
}

Document startStaticDocument(std::string_view path, std::string_view kind, std::string_view content,
                             std::string_view invalid_code, std::string_view invalid_message,
                             std::string_view semantics) {
  Document doc = NewDocument(path, kind);
  if (!readableManifest(content)) return refuseStaticDocument(std::move(doc), invalid_code, invalid_message);
  if (!semantics.empty()) addDeclaredRequirement(doc, "declaration-semantics", semantics);
  return doc;
}

Document refuseStaticDocument(Document doc, std::string_view code, std::string_view message) {
  doc.Parsed = false;
  AddDiagnostic(doc, code, message);
  return doc;
}

bool addDeclaredRequirement(Document& doc, std::string_view kind, std::string_view value, std::string_view state,
                            std::string_view condition) {
  // Reads the project's ID, so the document must still have its project.
  return AddRequirement(doc, Requirement{std::string(kind), std::string(value), std::string(state), doc.Project->ID,
                                         std::string(condition), ""});
}

std::optional<std::string_view> firstGroup(const base::Regex& re, std::string_view content) {
  std::vector<base::Span> groups;
  // Fewer than two spans means the pattern has no capture group; that counts as no match.
  if (!re.FindSubmatch(content, &groups) || groups.size() < 2) return std::nullopt;
  return groups[1].In(content);
}

bool staticFieldOK(std::string_view value) { return !value.empty() && value.size() <= kStaticFieldBytes; }

bool lowerIdentifierOK(std::string_view value) {
  if (!staticFieldOK(value)) return false;
  for (char c : value) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

void takeStaticName(Document& doc, std::string_view content, const StaticName& name) {
  std::optional<std::string_view> found = firstGroup(name.pattern->get(), content);
  if (!found) {
    AddDiagnostic(doc, name.missingCode, name.missingMessage);
    return;
  }
  // Cut before trimming, so white space exposed by the cut goes too: with a reach of 4, "ab  cd"
  // becomes "ab  " and then "ab". The reach counts characters, not bytes, so a multi-byte
  // character is not split.
  if (name.reach > 0) found = found->substr(0, base::utf8::RunesPrefixLength(*found, name.reach));
  const std::string_view n = name.trim ? base::unicode::TrimSpace(*found) : *found;
  // A name that was found but fails the check is dropped without a diagnostic.
  if (!name.check(n)) return;
  doc.Project->Name = std::string(n);
  addDeclaredRequirement(doc, name.kind, n);
}

void takeStaticVersion(Document& doc, std::string_view content, const base::Regex& re, bool trim) {
  std::optional<std::string_view> found = firstGroup(re, content);
  if (found) takeVersionValue(doc, trim ? base::unicode::TrimSpace(*found) : *found);
}

void takeVersionValue(Document& doc, std::optional<std::string_view> version) {
  // A longer value is ignored whole, not cut, and the version keeps what it had.
  if (version && version->size() <= kStaticFieldBytes) doc.Project->Version = std::string(*version);
}

std::optional<std::string_view> jsonStringMember(const json::Value& object, std::string_view key) {
  const json::Value* v = object.Find(key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->string_value();
}

// Sets `line` only when it answers kLine. The line is a view into the content, which must outlive
// it.
StaticLineReader::Result StaticLineReader::Next(std::string_view& line) {
  if (stopped_) return kTooLong;
  // A final line feed yields no extra empty line: "a\n\nb\n" gives "a", "", "b" and then kEnd.
  if (rest_.empty()) return kEnd;
  const size_t lf = rest_.find('\n');
  const size_t length = lf == std::string_view::npos ? rest_.size() : lf;
  // The length leaves out the line feed but counts a carriage return, so 8192 bytes followed by
  // "\r\n" are too long.
  if (length > kStaticLineBytes) {
    stopped_ = true;
    return kTooLong;
  }
  line = rest_.substr(0, length);
  rest_.remove_prefix(lf == std::string_view::npos ? rest_.size() : lf + 1);
  // Drops one carriage return at most: "a\r\r\n" gives "a\r".
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return kLine;
}

}  // namespace tovrik::declarations

// Shared inside the map document package.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "json/writer.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::mapdoc::internal {

// "invalid map document: <detail>", wrapping kErrInvalidMapDocument.
base::Error Invalid(std::string_view detail);

// True when normalizePath would return the path unchanged (checked without building anything).
bool IsCleanPath(std::string_view path);

// The first rules of Validate, about the document's version and kind: the saved-map reader checks them before it
// refuses a document status word, so that a text that is no map at all is refused as Validate would.
base::Error ValidateHeader(const Document& doc);

// The first rules of Validate about one coverage ledger entry (its required fields and its scope), which come
// before its binding word: the saved-map reader checks them before it refuses that word.
base::Error ValidateLedgerEntryHead(const CoverageLedgerEntry& e);

// The same for an analyzer coverage entry: its required fields, which come before its language basis and
// not_covered words.
base::Error ValidateAnalyzerEntryHead(const AnalyzerCoverageEntry& e);

// Validate for a document whose node and edge ids were all just computed from their own fields (Normalize): the
// same checks, without hashing the ids a second time.
base::Error ValidateWithFreshIDs(const Document& doc);

// The compact JSON text of a record.
template <typename T>
std::string CompactText(const T& v) {
  json::Writer w(json::Style::kCompact);
  WriteJson(w, v);
  base::Result<std::string> text = w.Text();
  return text.ok() ? std::move(text).value() : std::string();
}

}  // namespace tovrik::mapdoc::internal

/*
 * Decodes JSON manifest content under fixed limits and folds each kind of failure into one shared
 * error, so a caller cannot tell a syntax error from an exceeded limit.
 */
#include <utility>

#include "declarations/strict.h"
#include "jsontext/jsontext.h"

namespace tovrik::declarations {

const base::Error kErrInvalidManifest = base::NewSentinel("manifest is invalid or exceeds parser limits");

base::Result<json::Value> ValidateJSON(std::string_view content) {
  // The size is compared first, so oversized content is refused without being scanned.
  if (content.size() > kStrictInputBytes || !jsontext::ValidUnicode(content)) return kErrInvalidManifest;
  json::Options opts;
  opts.duplicates = json::Duplicates::kRefuse;
  opts.invalid_utf8 = json::InvalidText::kRefuse;
  opts.lone_surrogates = json::InvalidText::kRefuse;
  opts.trailing = json::Trailing::kRefuse;
  opts.max_input_bytes = kStrictInputBytes;
  opts.max_depth = kStrictDepth;
  opts.max_values = kStrictValues;
  opts.max_string_bytes = kStrictStringBytes;
  opts.max_name_bytes = kStrictKeyBytes;
  auto decoded = json::Decode(content, opts);
  // A top value such as [1] decodes without error, so its type is checked separately.
  if (!decoded.ok() || !decoded->is_object()) return kErrInvalidManifest;
  return std::move(decoded).value();
}

}  // namespace tovrik::declarations

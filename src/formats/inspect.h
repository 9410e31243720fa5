// The evidence the format census draws from one file: its extension hint, the signatures of its leading bytes,
// and bounded text, XML and JSON checks of the inspected window. Pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik::formats {

inline constexpr int64_t kParserDepth = 64;      // deepest nesting of a JSON or XML check
inline constexpr int64_t kParserTokens = 65536;  // most tokens of a JSON or XML check

struct Evidence {
  std::string format;
  std::string basis;       // "extension_hint", "signature_match", "complete_validation" or "parsed_prefix"
  std::string validation;  // what the claim rests on; left out when empty
  bool operator==(const Evidence&) const = default;
};

struct Inspection {
  std::vector<Evidence> evidence;
  std::vector<std::string> diagnostics;
};

// The format hinted by the extension of the path's last element (lower-cased), empty when none.
std::string_view ExtensionHint(std::string_view path);

// The evidence of `bytes` (at most the window) of the file at `path`; `complete` when they are the whole file.
Inspection Inspect(std::string_view path, std::string_view bytes, bool complete);

// The bytes without a trailing incomplete UTF-8 sequence: when the last one to three bytes are the valid
// beginning of a longer character, they are dropped.
std::string_view CompleteUTF8Prefix(std::string_view bytes);

// A basis ("complete_validation" or "parsed_prefix", empty for none) and a diagnostic (empty for none).
struct SyntaxCheck {
  std::string basis;
  std::string diagnostic;
};
SyntaxCheck InspectJSON(std::string_view bytes, bool complete);
SyntaxCheck InspectXML(std::string_view bytes, bool complete);

// Whether the content of an XML declaration (after "xml" and its white space, up to "?>") has the one accepted
// shape: version 1.0, then optionally encoding UTF-8, then optionally standalone yes or no.
bool ValidXMLDeclaration(std::string_view content);

}  // namespace tovrik::formats

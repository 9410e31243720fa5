// Strict, bounded decoders for manifest content: a reader sees the whole decoded document or nothing.
//
//   auto table = ValidateJSON(content);            // json::Value of kind object; numbers keep their text
//   if (!table.ok()) { AddDiagnostic(doc, ...); doc.Parsed = false; return doc; }
//
//   auto toml = ValidateTOML(content);             // toml::table (toml++), keys iterate in byte order
//
// Both refuse with the one error kErrInvalidManifest ("manifest is invalid or exceeds parser limits"), whatever
// the cause: content over 1,048,576 bytes, invalid UTF-8 (and for JSON any text ValidUnicode refuses: a lone or
// unpaired surrogate escape, a malformed \u escape), a syntax error, nesting deeper than 64 levels below the
// top, more than 100,000 counted values, a member name or key part over 8192 bytes, a string over 65,536 bytes.
// JSON also refuses a member name repeated within one object, anything but white space after the top value, and
// a top value that is not an object. TOML is decoded with the full TOML 1.0 rules (duplicate keys, tables
// defined twice and dotted-key conflicts refuse); its nesting and counts are checked on the text before the
// decoder builds anything, and again on the decoded tree.
//
// The JSON result keeps the members in document order; readers must not depend on it (walk names sorted where
// order matters). Pure; safe on any thread.
#pragma once

#include <string_view>

#include <toml++/toml.h>

#include "base/error.h"
#include "json/value.h"

namespace tovrik::declarations {

extern const base::Error kErrInvalidManifest;

inline constexpr size_t kStrictInputBytes = 1048576;
inline constexpr size_t kStrictDepth = 64;
inline constexpr size_t kStrictValues = 100000;
inline constexpr size_t kStrictKeyBytes = 8192;
inline constexpr size_t kStrictStringBytes = 65536;

base::Result<json::Value> ValidateJSON(std::string_view content);
base::Result<toml::table> ValidateTOML(std::string_view content);

}  // namespace tovrik::declarations

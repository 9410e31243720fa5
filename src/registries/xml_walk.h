// What the Maven and NuGet readers share of an XML walk: the token budget, the white-space test and the
// acceptance of a leading XML declaration.
#pragma once

#include <cstddef>
#include <string_view>

#include "registries/registries.h"
#include "xml/tokenizer.h"

namespace tovrik::registries::internal {

inline constexpr size_t kXMLTokenLimit = 32768;
inline constexpr size_t kXMLDepthLimit = 32;
inline constexpr size_t kXMLDeclarationOffset = 512;

inline bool XMLSpaceOnly(std::string_view s) {
  for (char c : s) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

// The tokenizer settings of both readers: directives come as tokens so that they can be refused by name; every
// other budget is the reader's own.
inline xml::Options XMLOptions() {
  xml::Options o;
  o.allow_directives = true;
  o.max_input_bytes = static_cast<size_t>(kMaxFileBytes);
  return o;
}

// The reason a processing instruction is refused, or "" for an accepted leading declaration.
inline std::string_view ProcessingInstruction(const xml::Token& t, std::string_view data, size_t tokens,
                                              bool root_seen) {
  if (t.name.local != "xml" || root_seen) return "unsupported_xml_instruction";
  const size_t close = data.find("?>");
  if (tokens != 1 || close == std::string_view::npos || close > kXMLDeclarationOffset ||
      !isXMLDeclaration(data.substr(0, close + 2))) {
    return "unsupported_xml_declaration";
  }
  return "";
}

}  // namespace tovrik::registries::internal

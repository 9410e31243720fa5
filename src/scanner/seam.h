// What the scan pipeline and per-file analysis use of the attribute rules and the language detection driver.
//
// Those live in attributes.h and detect.h. Until both headers are present this file declares the small subset
// the pipeline calls, with plain implementations in seam.cpp: attribute files are not parsed (no rules), and
// detection runs the eight strategies behind a binary preflight.
#pragma once

#if __has_include("scanner/attributes.h") && __has_include("scanner/detect.h")
#define TOVRIK_SCANNER_HAS_ATTRIBUTES 1
#include "scanner/attributes.h"
#include "scanner/detect.h"
#else
#define TOVRIK_SCANNER_HAS_ATTRIBUTES 0

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace tovrik::base {
class Context;
}

namespace tovrik::scanner {

// The attribute values that apply to one path.
struct overrides {
  bool languageSet = false;
  bool lfsTracked = false;
  std::string language;
  std::optional<bool> vendored;
  std::optional<bool> generated;
  std::optional<bool> detectable;
  std::optional<bool> documentation;
};

// One traced attribute assignment of the explained path.
struct tracedOverride {
  std::string Attribute;
  std::string Value;
  std::string Source;
  int64_t Line = 0;
  std::string Provenance;
};

// One parsed rule of an attribute file.
struct attributeRule {
  std::string macro;
  std::string scope;
};

struct parsedAttributes {
  std::vector<attributeRule> rules;
  std::vector<std::string> warnings;  // warning texts, in line order
  bool exceeded = false;
};

parsedAttributes parseAttributesBoundedFrom(std::string_view file_path, std::string_view source_path,
                                            std::string_view content, int64_t budget);

struct resolvedAttributes {
  overrides attrs;
  std::vector<tracedOverride> trace;
};
base::Result<resolvedAttributes> resolveAttributeRuleSets(const base::Context& ctx, std::string_view path,
                                                          const std::vector<std::vector<attributeRule>>& sets,
                                                          bool trace);

// Language and deciding strategy label; both empty for empty or binary content.
std::pair<std::string, std::string> DetectLanguage(std::string_view filename, std::string_view content);
bool isBinaryContent(std::string_view content);
bool isLFSPointer(std::string_view content);

}  // namespace tovrik::scanner
#endif

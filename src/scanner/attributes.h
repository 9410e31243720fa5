// `.gitattributes` rules of a scan: parsing attribute files into rules, translating their glob patterns into
// regular expressions, macros, and resolving one path against ordered rule sets into the `overrides` record that
// travels with the file job.
//
// Two parsing forms share one parser: the directory form honours a quoted pattern ("a b.txt" linguist-vendored);
// the Git form blanks every line that begins with a double quote and warns, so committed content is classified as
// Linguist 9.7.0 classifies it. Every problem inside a file is a warning text "line N: ..." (the caller files it
// under code "unsupported_gitattributes" at the source path), never an error.
//
// Rules are immutable once parsed; their compiled patterns may be shared by any number of threads. Resolution keeps
// no state between calls.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/regex.h"

namespace tovrik::base {
class Context;
}

namespace tovrik::scanner {

// Bytes an attribute file may hold; rules one scan may accept (macro definitions included).
inline constexpr int64_t kAttributeFileMaxBytes = 1048576;
inline constexpr int64_t kAttributeScanRuleLimit = 10000;
// Macro nesting depth and the assignments one matched rule may expand to.
inline constexpr int kAttributeMacroDepth = 32;
inline constexpr size_t kAttributeExpandedMax = 4096;

// Stored values with a meaning of their own.
inline constexpr std::string_view kAttributeEmptyValue = "__empty_attribute__";
inline constexpr std::string_view kAttributeUnknownLanguage = "__unknown_language__";

// The warning code of every attribute-file problem.
inline constexpr std::string_view kUnsupportedGitattributes = "unsupported_gitattributes";
// The source name of the repository's own attribute file.
inline constexpr std::string_view kInfoAttributesSource = ".git/info/attributes";

// One attribute field of a rule. `value` is "true", "false", "" (unspecified), "__empty_attribute__", a literal
// value, or for `linguist-language` a canonical language name or "__unknown_language__".
struct assignment {
  std::string name;
  std::string value;
  std::string source;  // the attribute file as users see it; "" for the built-in macro
  int64_t line = 0;    // 1-based; 0 for the built-in macro
};

// One rule from one line: a path rule, or a macro definition ("[attr]NAME ...").
struct attributeRule {
  std::string macro;                   // the macro this line defines; "" for a path rule
  std::string scope;                   // the attribute file's directory below the scanned root; "" for the root
  bool basename = false;               // the pattern holds no "/": it is matched against the path's last element
  std::optional<base::Regex> pattern;  // anchored at both ends
  std::vector<assignment> values;      // in line order; never empty
  bool definesMacro = false;           // a macro definition (possibly with an empty name, which defines nothing)
};

// A file's attribute overrides. A tri-state is absent when the final value is unspecified, false for exactly
// "false", true for anything else.
struct overrides {
  bool languageSet = false;  // the final linguist-language value is not empty
  bool lfsTracked = false;   // the final filter value is exactly "lfs"
  std::string language;      // "" when the alias was unknown (languageSet stays true: the file gets no language)
  std::optional<bool> vendored;
  std::optional<bool> generated;
  std::optional<bool> detectable;
  std::optional<bool> documentation;
};

// One traced attribute of the explained path, as explanations show it.
struct tracedOverride {
  std::string Attribute;
  std::string Value;       // "unset", "true", "false", "unknown", "lfs", a language name, ...
  std::string Source;      // "" when unknown
  int64_t Line = 0;        // 0 when unknown
  std::string Provenance;  // "retained" with Source and Line, else "unavailable"
};

struct parsedAttributes {
  std::vector<attributeRule> rules;   // in line order
  std::vector<std::string> warnings;  // "line N: text", in line order
  bool exceeded = false;              // the budget ran out; the rules are those accepted before
};

// Directory form. `file_path` decides the scope (its directory), `source_path` names the file in warnings and
// assignments, `budget` is the number of rules the file may still add.
parsedAttributes parseAttributesBoundedFrom(std::string_view file_path, std::string_view source_path,
                                            std::string_view content, int64_t budget);
// Git form: quoted-pattern lines are blanked with "line N: quoted pattern ignored to match Linguist 9.7.0"
// (those warnings first), then parsed as above.
parsedAttributes parseGitAttributesBoundedFrom(std::string_view file_path, std::string_view source_path,
                                               std::string_view content, int64_t budget);
inline parsedAttributes parseAttributesBounded(std::string_view path, std::string_view content, int64_t budget) {
  return parseAttributesBoundedFrom(path, path, content, budget);
}
inline parsedAttributes parseGitAttributesBounded(std::string_view path, std::string_view content, int64_t budget) {
  return parseGitAttributesBoundedFrom(path, path, content, budget);
}

// Splits one trimmed line into fields; a leading quoted pattern is unquoted. Errors: "unterminated quoted
// pattern", "invalid quoted pattern: invalid syntax".
base::Result<std::vector<std::string>> attributeFields(std::string_view line);

// The anchored regular expression of one glob (a leading "/" already removed). Errors: "invalid bracket class in
// pattern", "unsupported bracket class in pattern", or the regular-expression engine's message.
base::Result<base::Regex> compileGlob(std::string_view pattern);
// The expression text compileGlob compiles.
base::Result<std::string> translateGlob(std::string_view pattern);

struct resolvedAttributes {
  overrides attrs;
  std::vector<tracedOverride> trace;  // sorted by attribute; empty unless traced
};

// Resolves a relative "/"-separated path against rule sets in order (later rules win). The only error is the
// context's, with which the record comes back empty.
base::Result<resolvedAttributes> resolveAttributeRuleSets(const base::Context& ctx, std::string_view path,
                                                          const std::vector<std::vector<attributeRule>>& sets,
                                                          bool trace);
base::Result<overrides> resolveAttributeRuleSetsContext(const base::Context& ctx, std::string_view path,
                                                        const std::vector<std::vector<attributeRule>>& sets);
base::Result<resolvedAttributes> resolveAttributeRuleSetsTraceContext(
    const base::Context& ctx, std::string_view path, const std::vector<std::vector<attributeRule>>& sets);
base::Result<overrides> resolveAttributesContext(const base::Context& ctx, std::string_view path,
                                                 const std::vector<attributeRule>& rules);
base::Result<resolvedAttributes> resolveAttributesTraceContext(const base::Context& ctx, std::string_view path,
                                                               const std::vector<attributeRule>& rules);

// Expanded assignments a resolver keeps made in advance, over all its rules; the rules past it expand per path.
inline constexpr size_t kAttributeReadyMax = 262144;

// One rule list made ready to resolve many paths: its macro table is built once and each path rule's assignments
// expanded once (up to kAttributeReadyMax in all), so that a path costs only its pattern matches. Resolves
// exactly as resolveAttributesContext / resolveAttributesTraceContext over the same rules. Immutable once made:
// any number of threads may resolve with it at once.
class attributeResolver {
 public:
  explicit attributeResolver(std::vector<attributeRule> rules);
  ~attributeResolver();
  attributeResolver(const attributeResolver&) = delete;
  attributeResolver& operator=(const attributeResolver&) = delete;

  const std::vector<attributeRule>& rules() const { return rules_; }
  // The only error is the context's.
  base::Result<resolvedAttributes> resolve(const base::Context& ctx, std::string_view path, bool trace) const;

 private:
  struct Prepared;
  std::vector<attributeRule> rules_;
  std::unique_ptr<Prepared> prepared_;
};

// The attributes whose assignments explanations trace.
bool traceableAttribute(std::string_view name);

}  // namespace tovrik::scanner

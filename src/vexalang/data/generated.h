// Generated-file path rules: editor and build-tool state, lock files, generated-code directories.
//
// `generatedExtensions` holds three lower-case extensions (".nib", ".xcworkspacedata", ".xcuserstate");
// `generatedPathMatchers` holds 31 path predicates in a fixed order, each a pattern match anywhere in the
// path, a byte-exact suffix test or a byte-exact substring test. Everything is case-sensitive except
// patterns that say "(?i)". Built on the first call, each pattern compiled on its first match; read-only
// afterwards.
#pragma once

#include <span>
#include <string_view>

#include "vexalang/regex/regex.h"

namespace tovrik::vexalang::data {

class PathPredicate {
 public:
  enum class Kind { kNameMatches, kNameEndsWith, kNameContains };

  PathPredicate() = default;  // holds for no path

  static PathPredicate nameMatches(const regex::Pattern* pattern);
  static PathPredicate nameEndsWith(std::string_view literal);
  static PathPredicate nameContains(std::string_view literal);

  bool operator()(std::string_view path) const;
  Kind kind() const { return kind_; }

 private:
  PathPredicate(Kind kind, const regex::Pattern* pattern, std::string_view literal)
      : kind_(kind), pattern_(pattern), literal_(literal) {}
  Kind kind_ = Kind::kNameMatches;
  const regex::Pattern* pattern_ = nullptr;  // null: holds for no path
  std::string_view literal_;                 // constant data
};

// generatedExtensions.
std::span<const std::string_view, 3> GeneratedExtensions();
// generatedPathMatchers (built on the first call).
std::span<const PathPredicate> GeneratedPathMatchers();

// The path steps of the generated-file test: the path's last extension (from the last "." when no "/" or
// "\" follows it), lower-cased, is a generated extension; or one of the predicates holds for the path as given.
bool MatchesGeneratedPath(std::string_view path);

namespace internal {
void BuildGeneratedPathMatchers();  // start-up only
}  // namespace internal

}  // namespace tovrik::vexalang::data

#include "vexalang/data/generated.h"

#include <array>

#include "vexalang/data/paths_table.h"

namespace tovrik::vexalang::data {

namespace {

constexpr std::array<std::string_view, 3> kGeneratedExtensions = {".nib", ".xcworkspacedata", ".xcuserstate"};

using PredicateList = std::array<PathPredicate, 31>;

// Made on the first call (one thread makes it, others arriving meanwhile wait); each pattern compiles on its
// first match.
const PredicateList& PathMatchers() {
  static const PredicateList* const matchers = [] {
    auto* list = new PredicateList();
    const auto specs = internal::GeneratedPathPredicateSpecs();
    for (size_t i = 0; i < specs.size(); ++i) {
      const internal::PathPredicateSpec& s = specs[i];
      switch (s.kind) {
        case internal::PathPredicateKind::kNameMatches:
          (*list)[i] = PathPredicate::nameMatches(regex::Deferred(s.text));
          break;
        case internal::PathPredicateKind::kNameEndsWith: (*list)[i] = PathPredicate::nameEndsWith(s.text); break;
        case internal::PathPredicateKind::kNameContains: (*list)[i] = PathPredicate::nameContains(s.text); break;
      }
    }
    return list;
  }();
  return *matchers;
}

// The text from the last "." to the end, when no "/" or "\" follows that "."; empty otherwise.
std::string_view LastExtension(std::string_view path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  if (path.find_first_of("/\\", dot) != std::string_view::npos) return {};
  return path.substr(dot);
}

// True when `text` lower-cased (ASCII letters) equals `lower`.
bool EqualsLowerCased(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

PathPredicate PathPredicate::nameMatches(const regex::Pattern* pattern) {
  return PathPredicate(Kind::kNameMatches, pattern, {});
}

PathPredicate PathPredicate::nameEndsWith(std::string_view literal) {
  return PathPredicate(Kind::kNameEndsWith, nullptr, literal);
}

PathPredicate PathPredicate::nameContains(std::string_view literal) {
  return PathPredicate(Kind::kNameContains, nullptr, literal);
}

bool PathPredicate::operator()(std::string_view path) const {
  switch (kind_) {
    case Kind::kNameMatches: return pattern_ != nullptr && pattern_->Match(path);
    case Kind::kNameEndsWith: return path.ends_with(literal_);
    case Kind::kNameContains: return path.find(literal_) != std::string_view::npos;
  }
  return false;
}

std::span<const std::string_view, 3> GeneratedExtensions() { return kGeneratedExtensions; }

std::span<const PathPredicate> GeneratedPathMatchers() { return PathMatchers(); }

bool MatchesGeneratedPath(std::string_view path) {
  const std::string_view ext = LastExtension(path);
  for (std::string_view g : kGeneratedExtensions) {
    if (EqualsLowerCased(ext, g)) return true;
  }
  for (const PathPredicate& p : PathMatchers()) {
    if (p(path)) return true;
  }
  return false;
}

namespace internal {

void BuildGeneratedPathMatchers() { (void)PathMatchers(); }

}  // namespace internal

}  // namespace tovrik::vexalang::data

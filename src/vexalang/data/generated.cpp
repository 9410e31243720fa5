/*
 * Decides from a path alone whether a file counts as generated. The test runs from cheap to
 * costly: a case-folded extension, then literal suffixes and substrings, then one regex search,
 * stopping at the first hit. That test and the ordered predicate list draw on one table, built
 * lazily from the predicate specs and not changed afterwards, so a rule added to the specs reaches
 * both.
 */
#include "vexalang/data/generated.h"

#include <array>
#include <vector>

#include "vexalang/data/paths_table.h"

namespace tovrik::vexalang::data {

namespace {

constexpr std::array<std::string_view, 3> kGeneratedExtensions = {".nib", ".xcworkspacedata", ".xcuserstate"};

struct Matchers {
  std::array<PathPredicate, 31> predicates;
  // The literal predicates, and one union of the name patterns: a path is searched once, not once per pattern.
  std::vector<PathPredicate> literals;
  const regex::Pattern* name_union = nullptr;
};

// Made on the first call (one thread makes it, others arriving meanwhile wait); each pattern compiles on its
// first match.
const Matchers& PathMatchers() {
  static const Matchers* const matchers = [] {
    // Never deleted, so spans handed out over the predicates stay valid until the process exits.
    auto* m = new Matchers();
    std::vector<std::string_view> names;
    const auto specs = internal::GeneratedPathPredicateSpecs();
    // Index i keeps the spec order in predicates. The array has 31 slots and the write is
    // unchecked, so there must be no more specs than that; an unfilled slot would hold for no
    // path.
    for (size_t i = 0; i < specs.size(); ++i) {
      const internal::PathPredicateSpec& s = specs[i];
      switch (s.kind) {
        case internal::PathPredicateKind::kNameMatches:
          m->predicates[i] = PathPredicate::nameMatches(regex::Deferred(s.text));
          names.push_back(s.text);
          break;
        case internal::PathPredicateKind::kNameEndsWith:
          m->predicates[i] = PathPredicate::nameEndsWith(s.text);
          m->literals.push_back(m->predicates[i]);
          break;
        case internal::PathPredicateKind::kNameContains:
          m->predicates[i] = PathPredicate::nameContains(s.text);
          m->literals.push_back(m->predicates[i]);
          break;
      }
    }
    m->name_union = regex::DeferredUnion(names);
    return m;
  }();
  return *matchers;
}

// The text from the last "." to the end, when no "/" or "\" follows that "."; empty otherwise.
std::string_view LastExtension(std::string_view path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  // A dot inside a directory name doesn't count: "a.b/c" gives an empty result, while "x/Main.NIB"
  // gives ".NIB".
  if (path.find_first_of("/\\", dot) != std::string_view::npos) return {};
  return path.substr(dot);
}

// True when `text` lower-cased (ASCII letters) equals `lower`.
bool EqualsLowerCased(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Only `text` is folded, so `lower` must already be lower case or it can never match.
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
  // Each kind tests the whole path, not just its last component, so a suffix "b.lock" also holds
  // for "dir/ab.lock".
  switch (kind_) {
    case Kind::kNameMatches: return pattern_ != nullptr && pattern_->Match(path);
    case Kind::kNameEndsWith: return path.ends_with(literal_);
    case Kind::kNameContains: return path.find(literal_) != std::string_view::npos;
  }
  return false;
}

std::span<const std::string_view, 3> GeneratedExtensions() { return kGeneratedExtensions; }

std::span<const PathPredicate> GeneratedPathMatchers() { return PathMatchers().predicates; }

bool MatchesGeneratedPath(std::string_view path) {
  const std::string_view ext = LastExtension(path);
  for (std::string_view g : kGeneratedExtensions) {
    // An empty extension matches nothing here, because the lengths differ.
    if (EqualsLowerCased(ext, g)) return true;
  }
  const Matchers& m = PathMatchers();
  for (const PathPredicate& p : m.literals) {
    if (p(path)) return true;
  }
  return m.name_union->Match(path);
}

namespace internal {

void BuildGeneratedPathMatchers() { (void)PathMatchers(); }

}  // namespace internal

}  // namespace tovrik::vexalang::data

// Constant form of the path rules (paths_table.cpp).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tovrik::vexalang::data::internal {

enum class PathPredicateKind : std::uint8_t { kNameMatches, kNameEndsWith, kNameContains };

struct PathPredicateSpec {
  PathPredicateKind kind;
  std::string_view text;  // the pattern or the literal
};

std::span<const std::string_view, 168> VendorPatternTexts();
std::string_view VendorUnionText();
std::span<const std::string_view, 18> DocumentationPatternTexts();
std::span<const PathPredicateSpec, 31> GeneratedPathPredicateSpecs();

}  // namespace tovrik::vexalang::data::internal

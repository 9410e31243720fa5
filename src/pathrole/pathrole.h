// Content roles of paths: what a file or a group of files is for when it is not ordinary product code.
//
// A pure function of the path texts: nothing is read, nothing is configured. Paths may use "/" or "\" as
// separators and any letter case; they are not validated. The roles, weakest first: "tooling", "docs", "test",
// "example", "fixture", "vendored". `Classify` returns the strongest role that any of its paths shows, or ""
// when none shows one. Thread-safe.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik::pathrole {

inline constexpr std::string_view kTooling = "tooling";
inline constexpr std::string_view kDocs = "docs";
inline constexpr std::string_view kTest = "test";
inline constexpr std::string_view kExample = "example";
inline constexpr std::string_view kFixture = "fixture";
inline constexpr std::string_view kVendored = "vendored";

// The strongest role over all the paths; "" when none applies.
std::string_view Classify(std::span<const std::string> paths);
std::string_view Classify(std::span<const std::string_view> paths);
// Classify of one path.
std::string_view Of(std::string_view path);

// The rank of a role (0 for "" or an unknown text, 1 for "tooling" ... 6 for "vendored").
int pathRoleRank(std::string_view role);

}  // namespace tovrik::pathrole

/*
 * Turns path texts into content roles by ranking their elements. A path is lower-cased, split at
 * slashes and given the highest rank that its elements or its last name show; that rank is then
 * the index into the table of role texts. Since a higher rank means a stronger role, several paths
 * are merged by taking the maximum, and their order has no effect. The file keeps no mutable
 * state, so calls do not depend on one another.
 */
#include "pathrole/pathrole.h"

#include <array>

#include "base/strings.h"

namespace tovrik::pathrole {
namespace {

// The index is the rank, so the order here must match the ranks in kSegments and the literal 3
// used for test code.
constexpr std::array<std::string_view, 7> kRoles = {"", kTooling, kDocs, kTest, kExample, kFixture, kVendored};

struct Segment {
  std::string_view name;
  int rank;
};

// Whole path elements, matched after lower-casing.
constexpr Segment kSegments[] = {
    {"ci", 1},           {"hack", 1},         {"fuzz", 1},          {"bench", 1},
    {"tools", 1},        {"infra", 1},        {"scripts", 1},       {"tooling", 1},
    {"benches", 1},      {"benchmarks", 1},   {".devcontainer", 1}, {"doc", 2},
    {"docs", 2},         {"i18n", 2},         {"locale", 2},        {"locales", 2},
    {"releasing", 2},    {"translations", 2}, {"documentation", 2}, {"spec", 3},
    {"specs", 3},        {"test", 3},         {"tests", 3},         {"__tests__", 3},
    {"demo", 4},         {"demos", 4},        {"samples", 4},       {"examples", 4},
    {"cases", 5},        {"truth", 5},        {"golden", 5},        {"corpus", 5},
    {"fixtures", 5},     {"testdata", 5},     {"snapshots", 5},     {"__fixtures__", 5},
    {"bingo", 6},        {".bingo", 6},       {"vendor", 6},        {"third_party", 6},
    {"node_modules", 6},
};

constexpr std::string_view kJvmSourceRoots[] = {"java", "kotlin", "scala", "groovy", "resources"};
constexpr std::string_view kTestProjectExtensions[] = {".csproj", ".vbproj", ".fsproj"};

// The separator is part of the suffix, so "api_test" matches while "contest" does not.
bool HasTestSuffix(std::string_view element) {
  return base::HasSuffix(element, "_test") || base::HasSuffix(element, "_tests") || base::HasSuffix(element, "-test") ||
         base::HasSuffix(element, "-tests");
}

int SegmentRank(std::string_view element) {
  for (const Segment& s : kSegments) {
    if (s.name == element) return s.rank;
  }
  return HasTestSuffix(element) ? 3 : 0;
}

bool IsJvmSourceRoot(std::string_view element) {
  for (std::string_view r : kJvmSourceRoots) {
    if (r == element) return true;
  }
  return false;
}

bool IsTestProjectName(std::string_view base) {
  // The name arrives in lower case. "myapp.tests.csproj" matches here, while "myapptests.csproj"
  // needs the extension and stem check below; "tests.txt" passes neither.
  if (base::Contains(base, ".tests.")) return true;
  const size_t dot = base.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view ext = base.substr(dot);
  for (std::string_view e : kTestProjectExtensions) {
    if (e == ext) {
      const std::string_view stem = base.substr(0, dot);
      return base::HasSuffix(stem, "test") || base::HasSuffix(stem, "tests");
    }
  }
  return false;
}

int RankOf(std::string_view path) {
  std::string text = base::ToLowerASCII(base::ReplaceAll(path, "\\", "/"));
  // The elements are views into `text`, which must therefore stay alive and unchanged until the
  // end.
  const std::vector<std::string_view> elements = base::Split(text, "/");
  int best = 0;
  for (size_t i = 0; i < elements.size(); ++i) {
    const std::string_view element = elements[i];
    if (element == "src" && i + 2 < elements.size() && IsJvmSourceRoot(elements[i + 2])) {
      // A JVM source-set layout (src/main/java, src/integrationTest/kotlin): the set's name tells test code
      // apart, and nothing below it says more about the path.
      if (base::Contains(elements[i + 1], "test")) best = std::max(best, 3);
      break;
    }
    best = std::max(best, SegmentRank(element));
  }
  if (!elements.empty() && IsTestProjectName(elements.back())) best = std::max(best, 3);
  // This matters below a JVM source root, where the loop stopped early: "src/main/java/.bingo/x"
  // gets rank 1 here, while "a/.bingo/x" already has 6 from its element.
  if (base::Contains(text, "/.bingo/")) best = std::max(best, 1);
  return best;
}

template <typename Paths>
std::string_view ClassifyAll(const Paths& paths) {
  int best = 0;
  for (const auto& p : paths) best = std::max(best, RankOf(p));
  return kRoles[static_cast<size_t>(best)];
}

}  // namespace

std::string_view Classify(std::span<const std::string> paths) { return ClassifyAll(paths); }
std::string_view Classify(std::span<const std::string_view> paths) { return ClassifyAll(paths); }
std::string_view Of(std::string_view path) { return kRoles[static_cast<size_t>(RankOf(path))]; }

// The search starts at 1 because entry 0 is the empty role, which shares the result 0 with unknown
// texts.
int pathRoleRank(std::string_view role) {
  for (size_t i = 1; i < kRoles.size(); ++i) {
    if (kRoles[i] == role) return static_cast<int>(i);
  }
  return 0;
}

}  // namespace tovrik::pathrole

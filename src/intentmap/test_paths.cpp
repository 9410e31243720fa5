/*
 * Tells from a path's spelling whether it counts as a test file. TestEvidencePath asks
 * PathHasTestDirectory first and then applies naming rules by extension; EvidenceScope turns the
 * answer into one of two constants.
 */
#include "intentmap/test_paths.h"

#include <string>

#include "base/path.h"
#include "base/strings.h"

namespace tovrik::intentmap {

bool PathHasTestDirectory(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  while (true) {
    auto at = path.find('/');
    // Without a '/', `at` is npos and the segment is the whole rest, so the last segment is
    // compared too: a/test matches, a/test.py does not.
    std::string_view seg = path.substr(0, at);
    if (seg == "test" || seg == "tests" || seg == "__tests__") return true;
    if (at == std::string_view::npos) return false;
    path.remove_prefix(at + 1);
  }
}

bool TestEvidencePath(std::string_view path) {
  // Lowercasing lets src/Tests/A.cs match by its directory.
  const std::string lower = base::ToLowerASCII(path);
  if (PathHasTestDirectory(lower)) return true;
  const std::string_view lower_base = base::path::Base(lower);
  const std::string_view name = base::path::Base(path);
  const std::string_view ext = base::path::Ext(lower_base);
  // Keeps the original case, so FooTest.java counts and Latest.java does not.
  const std::string_view stem = name.substr(0, name.size() - base::path::Ext(name).size());
  if (ext == ".go") return base::HasSuffix(lower_base, "_test.go");
  if (ext == ".py") return base::HasPrefix(name, "test_") || base::HasSuffix(name, "_test.py");
  if (ext == ".js" || ext == ".ts" || ext == ".mjs" || ext == ".cjs" || ext == ".jsx" || ext == ".tsx") {
    return lower_base.find(".test.") != std::string_view::npos || lower_base.find(".spec.") != std::string_view::npos;
  }
  if (ext == ".java" || ext == ".kt" || ext == ".cs" || ext == ".vb") {
    return base::HasSuffix(stem, "Test") || base::HasSuffix(stem, "Tests") || base::HasSuffix(stem, "TestCase");
  }
  return false;
}

const char* EvidenceScope(std::string_view path) {
  return TestEvidencePath(path) ? kTestPathConvention : kNonTestPathConvention;
}

}  // namespace tovrik::intentmap

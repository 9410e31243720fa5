// Test-evidence paths: whether a source file follows a test-code convention, from its path alone. Import
// observations record the answer in the property "evidence_scope". Pure and thread-safe.
#pragma once

#include <string_view>

namespace tovrik::intentmap {

inline constexpr const char* kEvidenceScopeKey = "evidence_scope";
inline constexpr const char* kTestPathConvention = "test_path_convention";
inline constexpr const char* kNonTestPathConvention = "non_test_path_convention";

// True when a segment of the path (slashes at both ends removed) is exactly "test", "tests" or "__tests__".
bool PathHasTestDirectory(std::string_view path);

// True when the path is test code: a test directory in any letter case, or the file name's own convention by
// its extension (Go "_test.go"; Python "test_" / "_test.py"; JavaScript ".test." / ".spec."; Java, Kotlin, C#,
// Visual Basic stems ending "Test", "Tests" or "TestCase").
bool TestEvidencePath(std::string_view path);

// The "evidence_scope" value for the path.
const char* EvidenceScope(std::string_view path);

}  // namespace tovrik::intentmap

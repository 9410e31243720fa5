/*
 * One table drives both TestEvidencePath and EvidenceScope, so the yes-or-no answer and the
 * recorded text are checked against the same expectation for each path. The closing checks call
 * PathHasTestDirectory directly.
 */
#include "intentmap/test_paths.h"

#include <gtest/gtest.h>

namespace tovrik::intentmap {
namespace {

TEST(TestEvidencePath, Conventions) {
  struct Case {
    const char* path;
    bool want;
  };
  // Directory rows ignore letter case ("Tests/Client.cs" counts), and a last segment such as
  // "a/b/test" counts too. File-name rows differ by language: "FOO_TEST.GO" matches, while
  // "api_TEST.py" and "FooTEST.java" do not.
  const Case cases[] = {
      {"src/test/java/com/acme/FooIT.java", true},
      {"Tests/Client.cs", true},
      {"pkg/__tests__/api.js", true},
      {"a/b/test", true},
      {"tests", true},
      {"/test/", true},
      {"testing/client.go", false},
      {"spec/models/user.rb", false},
      {"FOO_TEST.GO", true},
      {"foo_test.go.txt", false},
      {"test_api.py", true},
      {"api_test.py", true},
      {"Test_api.py", false},
      {"api_TEST.py", false},
      {"api_test.PY", false},
      {"App.test.tsx", true},
      {"app.SPEC.js", true},
      {"app.tests.js", false},
      {"FooTest.java", true},
      {"FooTests.kt", true},
      {"FooTestCase.cs", true},
      {"Test.vb", true},
      {"FooTest.JAVA", true},
      {"FooTEST.java", false},
      {"footest.java", false},
      {"FooTestUtil.java", false},
      {"", false},
      {"src/main.go", false},
      {"src/Foo.java/", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TestEvidencePath(c.path), c.want) << c.path;
    // EvidenceScope returns a C string, so the characters are compared, not the pointers.
    EXPECT_STREQ(EvidenceScope(c.path), c.want ? kTestPathConvention : kNonTestPathConvention) << c.path;
  }
  EXPECT_FALSE(PathHasTestDirectory("Test/x"));  // byte comparison; callers lower-case first
  EXPECT_TRUE(PathHasTestDirectory("a/__tests__"));
}

}  // namespace
}  // namespace tovrik::intentmap

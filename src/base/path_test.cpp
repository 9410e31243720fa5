#include "base/path.h"

#include <gtest/gtest.h>

namespace tovrik::base::path {
namespace {

struct Case {
  const char* in;
  const char* want;
};

TEST(Path, Clean) {
  const Case cases[] = {
      {"", "."},
      {"abc", "abc"},
      {"abc/def", "abc/def"},
      {".", "."},
      {"..", ".."},
      {"../..", "../.."},
      {"../../abc", "../../abc"},
      {"/abc", "/abc"},
      {"/", "/"},
      {"abc/", "abc"},
      {"./", "."},
      {"../", ".."},
      {"/abc/", "/abc"},
      {"abc//def//ghi", "abc/def/ghi"},
      {"//abc", "/abc"},
      {"///abc", "/abc"},
      {"//abc//", "/abc"},
      {"abc/./def", "abc/def"},
      {"/./abc/def", "/abc/def"},
      {"abc/.", "abc"},
      {"abc/def/ghi/../jkl", "abc/def/jkl"},
      {"abc/def/../ghi/../jkl", "abc/jkl"},
      {"abc/def/..", "abc"},
      {"abc/def/../..", "."},
      {"/abc/def/../..", "/"},
      {"abc/def/../../..", ".."},
      {"/abc/def/../../..", "/"},  // ".." at the root is dropped
      {"/..", "/"},
      {"abc/def/../../../ghi/jkl/../../../mno", "../../mno"},
      {"abc/./../def", "def"},
      {"abc//./../def", "def"},
      {"abc/../../././../def", "../../def"},
      {"a\\b/../c", "c"},  // a backslash is an ordinary byte
      {".../a", ".../a"},
      {"a/..b", "a/..b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Clean(c.in), c.want) << "Clean(" << c.in << ")";
    EXPECT_EQ(Clean(c.want), c.want) << "Clean is idempotent on " << c.want;
  }
}

TEST(Path, BaseDirExt) {
  const Case base[] = {{"", "."},        {".", "."},       {"/.", "."},       {"/", "/"},
                       {"////", "/"},    {"x/", "x"},      {"abc", "abc"},    {"abc/def", "def"},
                       {"a/b/.x", ".x"}, {"a/b/c.", "c."}, {"a/b/c.x", "c.x"}};
  for (const auto& c : base) EXPECT_EQ(Base(c.in), c.want) << "Base(" << c.in << ")";

  const Case dir[] = {{"", "."},         {".", "."},        {"/.", "/"},  {"/", "/"},         {"////", "/"},
                      {"/foo", "/"},     {"x/", "x"},       {"abc", "."}, {"abc/def", "abc"}, {"abc////def", "abc"},
                      {"a/b/.x", "a/b"}, {"a/b/c.x", "a/b"}};
  for (const auto& c : dir) EXPECT_EQ(Dir(c.in), c.want) << "Dir(" << c.in << ")";

  const Case ext[] = {{"path.go", ".go"}, {"path.pb.go", ".go"}, {"a.dir/b", ""},       {"a.dir/b.go", ".go"},
                      {"a.dir/", ""},     {"noext", ""},         {".bashrc", ".bashrc"}};
  for (const auto& c : ext) EXPECT_EQ(Ext(c.in), c.want) << "Ext(" << c.in << ")";

  auto s = Split("a/b/c.txt");
  EXPECT_EQ(s.dir, "a/b/");
  EXPECT_EQ(s.file, "c.txt");
  s = Split("file");
  EXPECT_EQ(s.dir, "");
  EXPECT_EQ(s.file, "file");
  EXPECT_TRUE(IsAbs("/x"));
  EXPECT_FALSE(IsAbs("x/"));
}

TEST(Path, Join) {
  EXPECT_EQ(Join({"a", "b", "c"}), "a/b/c");
  EXPECT_EQ(Join({"a", "", "c"}), "a/c");
  EXPECT_EQ(Join({"", "", ""}), "");
  EXPECT_EQ(Join({""}), "");
  EXPECT_EQ(Join({"a/", "b"}), "a/b");
  EXPECT_EQ(Join({"/", "a"}), "/a");
  EXPECT_EQ(Join({"", "/a"}), "/a");
  EXPECT_EQ(Join({"a", "../b"}), "b");
  EXPECT_EQ(Join(std::vector<std::string>{"x", "y/", "./z"}), "x/y/z");
}

TEST(Path, Match) {
  struct M {
    const char* pattern;
    const char* name;
    bool match;
    bool bad;
  };
  const M cases[] = {
      {"abc", "abc", true, false},
      {"*", "abc", true, false},
      {"*c", "abc", true, false},
      {"a*", "a", true, false},
      {"a*", "abc", true, false},
      {"a*", "ab/c", false, false},
      {"a*/b", "abc/b", true, false},
      {"a*/b", "a/c/b", false, false},
      {"a*b*c*d*e*/f", "axbxcxdxe/f", true, false},
      {"a*b*c*d*e*/f", "axbxcxdxexxx/f", true, false},
      {"a*b*c*d*e*/f", "axbxcxdxe/xxx/f", false, false},
      {"a*b*c*d*e*/f", "axbxcxdxexxx/fff", false, false},
      {"a*b?c*x", "abxbbxdbxebxczzx", true, false},
      {"a*b?c*x", "abxbbxdbxebxczzy", false, false},
      {"ab[c]", "abc", true, false},
      {"ab[b-d]", "abc", true, false},
      {"ab[e-g]", "abc", false, false},
      {"ab[^c]", "abc", false, false},
      {"ab[^b-d]", "abc", false, false},
      {"ab[^e-g]", "abc", true, false},
      {"a\\*b", "a*b", true, false},
      {"a\\*b", "ab", false, false},
      {"a?b",
       "a\xe2\x98\xba"
       "b",
       true, false},
      {"a[^a]b",
       "a\xe2\x98\xba"
       "b",
       true, false},
      {"a???b",
       "a\xe2\x98\xba"
       "b",
       false, false},
      {"[a-\xce\xb6]*", "\xce\xb1", true, false},
      {"*[a-\xce\xb6]", "A", false, false},
      {"a?b", "a/b", false, false},
      {"a*b", "a/b", false, false},
      {"[\\]a]", "]", true, false},
      {"[\\-]", "-", true, false},
      {"[x\\-]", "-", true, false},
      {"[x\\-]", "z", false, false},
      {"[\\-x]", "a", false, false},
      {"*x", "xxx", true, false},
      {"[]a]", "]", false, true},
      {"[-]", "-", false, true},
      {"[x-]", "x", false, true},
      {"[-x]", "x", false, true},
      {"\\", "a", false, true},
      {"[a-b-c]", "a", false, true},
      {"[", "a", false, true},
      {"[^", "a", false, true},
      {"[^bc", "a", false, true},
      {"a[", "a", false, true},
      {"a[", "ab", false, true},
      {"a[", "x", false, true},
      {"a/b[", "x", false, true},
  };
  for (const auto& c : cases) {
    auto r = Match(c.pattern, c.name);
    if (c.bad) {
      ASSERT_FALSE(r.ok()) << c.pattern << " vs " << c.name;
      EXPECT_TRUE(Is(r.error(), kErrBadPattern));
      EXPECT_EQ(r.error().message(), "syntax error in pattern");
    } else {
      ASSERT_TRUE(r.ok()) << c.pattern << " vs " << c.name;
      EXPECT_EQ(*r, c.match) << c.pattern << " vs " << c.name;
    }
  }
}

}  // namespace
}  // namespace tovrik::base::path

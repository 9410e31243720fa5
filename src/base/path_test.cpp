#include "base/path.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/unicode.h"
#include "base/utf8.h"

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

TEST(Path, ClimbsOut) {
  for (const char* p : {"..", "../a", "../.."}) EXPECT_TRUE(ClimbsOut(p)) << p;
  for (const char* p : {".", "a", "a/..b", "..a", "...", "/..", ""}) EXPECT_FALSE(ClimbsOut(p)) << p;
}

TEST(Path, Within) {
  struct Case {
    std::string_view path, dir;
    bool want;
  };
  const Case cases[] = {
      {"a/b", ".", true},     {".", ".", true},    {"a", "a", true},    {"a/b/c", "a/b", true},
      {"a/bc", "a/b", false}, {"a", "a/b", false}, {"b/a", "a", false}, {"ab", "a", false},
      {"a/b", "", false},     {"", "", true},      {"a", "a/", false},  {"a//b", "a/", true},
  };
  for (const Case& c : cases) EXPECT_EQ(Within(c.path, c.dir), c.want) << c.path << " in " << c.dir;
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

// The part every rule shares, then each field of the rule on its own; `rule` names the fields set.
TEST(Path, IsRootRelative) {
  using C = RelativeRule::Controls;
  using K = RelativeRule::Colon;
  const RelativeRule plain;
  const struct {
    std::string path;
    RelativeRule rule;
    bool want;
  } cases[] = {
      {"a", plain, true},
      {"a/b.txt", plain, true},
      {".hidden/..x/x..", plain, true},  // names that only begin or end with dots
      {"", plain, false},
      {"/a", plain, false},
      {"a/", plain, false},
      {"a//b", plain, false},
      {"./a", plain, false},
      {"a/./b", plain, false},
      {"a/.", plain, false},
      {"..", plain, false},
      {"../a", plain, false},
      {"a/../b", plain, false},
      {"a/..", plain, false},
      {"/", plain, false},
      {".", plain, false},
      {".", {.root = true}, true},
      {"./", {.root = true}, false},
      {std::string(8, 'a'), {.max_bytes = 8}, true},
      {std::string(9, 'a'), {.max_bytes = 8}, false},
      {"a\\b", plain, false},
      {"a\\b", {.backslash = true}, true},
      {"a\\..", {.backslash = true}, true},  // a backslash is a byte of a name, never a separator
      {"\xff", plain, true},
      {"\xff", {.utf8 = true}, false},
      {"C:x", plain, true},
      {"C:x", {.colon = K::kNoDrive}, false},
      {"ab:c", {.colon = K::kNoDrive}, true},
      {"a:b", {.colon = K::kRefused}, false},
      {std::string("a\0b", 3), plain, true},
      {std::string("a\0b", 3), {.controls = C::kNul}, false},
      {"a\nb", {.controls = C::kNul}, true},
      {"a\nb", {.controls = C::kNulAndLineBreaks}, false},
      {"a\rb", {.controls = C::kNulAndLineBreaks}, false},
      {"a\tb", {.controls = C::kNulAndLineBreaks}, true},
      {"a\tb", {.controls = C::kAscii}, false},
      {"a\x7f", {.controls = C::kAscii}, false},
      {"a\u0085", {.controls = C::kAscii}, true},
      {"a\u0085", {.controls = C::kUnicode}, false},  // a C1 control
      {"a\u200b", {.controls = C::kUnicode}, false},  // a format character
      {"caf\u00e9", {.controls = C::kUnicode}, true},
      {"\xff", {.controls = C::kUnicode}, false},  // judged by character, so UTF-8 first
      {"caf\u00e9/..", {.controls = C::kUnicode}, false},
      {"caf\u00e9/a\u200b", {.controls = C::kUnicode}, false},
      {"a/\xff", {.utf8 = true}, false},
      {"\xff/.", plain, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsRootRelative(c.path, c.rule), c.want) << c.path;
}

// The shared part is "its own Clean, not absolute, not climbing out": every path of up to six bytes over
// "a", "." and "/" agrees with that statement made through Clean.
TEST(Path, IsRootRelativeAgreesWithClean) {
  std::vector<std::string> paths = {""};
  for (size_t from = 0, len = 0; len < 6; ++len) {
    const size_t to = paths.size();
    for (size_t i = from; i < to; ++i) {
      for (char c : {'a', '.', '/'}) paths.push_back(paths[i] + c);
    }
    from = to;
  }
  for (const std::string& p : paths) {
    const bool want = !p.empty() && Clean(p) == p && !IsAbs(p) && p != ".." && p.rfind("../", 0) != 0;
    EXPECT_EQ(IsRootRelative(p, {.root = true}), want) << p;
    EXPECT_EQ(IsRootRelative(p, {}), want && p != ".") << p;
  }
}

// The rule as its comment states it, judged piece by piece on the whole path: the word-at-a-time scan must give
// the same answer for every path under every rule.
bool referenceRootRelative(std::string_view p, const RelativeRule& rule) {
  using C = RelativeRule::Controls;
  using K = RelativeRule::Colon;
  if (p.empty() || (rule.max_bytes > 0 && p.size() > rule.max_bytes)) return false;
  if (p == ".") return rule.root;
  if (IsAbs(p) || ClimbsOut(p) || Clean(p) != p) return false;
  if (!rule.backslash && p.find('\\') != std::string_view::npos) return false;
  if (rule.colon == K::kRefused && p.find(':') != std::string_view::npos) return false;
  if (rule.colon == K::kNoDrive && p.size() >= 2 && p[1] == ':') return false;
  if ((rule.utf8 || rule.controls == C::kUnicode) && !utf8::Valid(p)) return false;
  auto any_byte = [&](auto refused) {
    for (const char c : p) {
      if (refused(static_cast<unsigned char>(c))) return true;
    }
    return false;
  };
  switch (rule.controls) {
    case C::kNone: return true;
    case C::kNul: return !any_byte([](unsigned char b) { return b == 0; });
    case C::kNulAndLineBreaks: return !any_byte([](unsigned char b) { return b == 0 || b == '\r' || b == '\n'; });
    case C::kAscii: return !any_byte([](unsigned char b) { return b <= 0x1F || b == 0x7F; });
    case C::kUnicode:
      for (size_t i = 0; i < p.size();) {
        const utf8::Decoded d = utf8::DecodeRune(p.substr(i));
        if (d.rune <= 0x1F || (d.rune >= 0x7F && d.rune <= 0x9F) || unicode::IsFormat(d.rune)) return false;
        i += static_cast<size_t>(d.width);
      }
      return true;
  }
  return false;
}

// Names, separators and every kind of byte a rule may refuse, from which the paths below are made.
const std::vector<std::string>& pathPieces() {
  static const std::vector<std::string> pieces = {"a",
                                                  "name",
                                                  "node_modules",
                                                  "x.yml",
                                                  "/",
                                                  "/",
                                                  "/",
                                                  ".",
                                                  "..",
                                                  "\\",
                                                  ":",
                                                  "C:",
                                                  "c:/",
                                                  std::string(1, '\0'),
                                                  "\r",
                                                  "\n",
                                                  "\t",
                                                  "\x1f",
                                                  "\x7f",
                                                  "\x20",
                                                  "\u0080",
                                                  "\u0085",
                                                  "\u009f",
                                                  "\u00a0",
                                                  "\u00e9",
                                                  "\u200b",
                                                  "\ufeff",
                                                  "\u00ad",
                                                  "\xff",
                                                  "\x80",
                                                  "\xc2",
                                                  "\xe2\x80",
                                                  "\xed\xa0\x80",
                                                  "\xc0\xaf",
                                                  "\U0001F600",
                                                  "\U000E0001"};
  return pieces;
}

std::vector<RelativeRule> everyRule() {
  using C = RelativeRule::Controls;
  using K = RelativeRule::Colon;
  std::vector<RelativeRule> rules;
  for (const bool root : {false, true}) {
    for (const bool utf8 : {false, true}) {
      for (const bool backslash : {false, true}) {
        for (const C controls : {C::kNone, C::kNul, C::kNulAndLineBreaks, C::kAscii, C::kUnicode}) {
          for (const K colon : {K::kAllowed, K::kNoDrive, K::kRefused}) {
            rules.push_back({.root = root, .utf8 = utf8, .backslash = backslash, .controls = controls, .colon = colon});
          }
        }
      }
    }
  }
  return rules;
}

TEST(Path, IsRootRelativeAgreesWithTheRule) {
  std::vector<std::string> paths = {"",       ".",      "..",     "./",     "../",    "/",         "//",   "a",
                                    "a/",     "/a",     "a//b",   "a/./b",  "a/../b", "a/.",       "a/..", "...",
                                    ".a/a.",  "C:",     "C:x",    "c:\\x",  "a:",     ":",         "\\",   "a\\..",
                                    "\xff/.", "\u200b", "\ufeff", "\u0085", "\xc2",   "a/\xe2\x80"};
  // Every piece at every offset of a clean path long enough to span several words, so that each byte is met at
  // each position of a word and in the last, overlapping one.
  const std::string clean = "packages/babel-core/test/fixtures/x";
  for (const std::string& piece : pathPieces()) {
    for (size_t at = 0; at <= clean.size(); ++at) paths.push_back(clean.substr(0, at) + piece + clean.substr(at));
  }
  // And paths of random pieces, short and long.
  std::mt19937 random(7);
  const std::vector<std::string>& pieces = pathPieces();
  for (int i = 0; i < 2000; ++i) {
    std::string p;
    const size_t count = random() % 40;
    for (size_t k = 0; k < count; ++k) {
      // mostly names and slashes, so that many paths pass and the later checks are reached
      p += random() % 3 != 0 ? pieces[random() % 7] : pieces[random() % pieces.size()];
    }
    paths.push_back(p);
  }
  // Under every rule, with no limit or one just below, at or just above the path's length, taken in turn.
  const std::vector<RelativeRule> rules = everyRule();
  size_t turn = 0, passed = 0;
  for (const std::string& p : paths) {
    for (RelativeRule rule : rules) {
      const size_t bounds[] = {0, p.size() - 1, p.size(), p.size() + 1};
      rule.max_bytes = bounds[turn++ % 4];
      const bool got = IsRootRelative(p, rule);
      ASSERT_EQ(got, referenceRootRelative(p, rule))
          << testing::PrintToString(p) << " max_bytes=" << rule.max_bytes << " root=" << rule.root
          << " utf8=" << rule.utf8 << " backslash=" << rule.backslash << " controls=" << static_cast<int>(rule.controls)
          << " colon=" << static_cast<int>(rule.colon);
      passed += got;
    }
  }
  // The paths reach every answer often enough for the comparison to mean something.
  EXPECT_GT(passed, paths.size() * rules.size() / 10);
  EXPECT_LT(passed, paths.size() * rules.size() * 9 / 10);
}

// Base finds the final slash a word at a time: the same name as a byte-by-byte look from the end, wherever the
// slashes stand.
TEST(Path, BaseAtEveryOffset) {
  for (size_t len = 0; len <= 40; ++len) {
    for (size_t slash = 0; slash <= len; ++slash) {
      for (size_t trailing = 0; trailing <= 2; ++trailing) {
        std::string p(len, 'x');
        if (slash < len) p[slash] = '/';
        if (len > 3 && slash + 3 < len) p[slash + 3] = '/';
        p.append(trailing, '/');
        std::string_view want = p;
        while (!want.empty() && want.back() == '/') want.remove_suffix(1);
        if (p.empty()) {
          want = ".";
        } else if (want.empty()) {
          want = "/";
        } else if (const size_t last = want.rfind('/'); last != std::string_view::npos) {
          want.remove_prefix(last + 1);
        }
        EXPECT_EQ(Base(p), want) << p;
      }
    }
  }
}

TEST(Path, IsExternal) {
  struct Row {
    const char* in;
    bool external;
    const char* value;  // ExternalValue, for the external ones
  };
  const std::vector<Row> rows = {
      {"s3://bucket/key", true, "s3://bucket/key"},
      {"https://u:tok@host/x.tar.gz?sig=1#top", true, "https://host/x.tar.gz"},
      {"file:///srv/x", true, "file:///srv/x"},
      {"git::https://host/r.git?ref=v1", true, "git::https://host/r.git"},
      {"s3::bucket/key", true, "s3::bucket/key"},
      {"git@github.com:o/r.git", true, "github.com:o/r.git"},
      {"svc+ssh://h/x", true, "svc+ssh://h/x"},
      {"C://x", false, ""},  // a drive letter, not a scheme
      {"C:/x", false, ""},
      {"s3:/b/k", false, ""},
      {"docs/a@b:c", false, ""},  // the user part holds a "/"
      {"a@b/c:d", false, ""},     // the host holds a "/"
      {"@host:x", false, ""},
      {"a@:x", false, ""},
      {"host:path", false, ""},
      {"src/app.py", false, ""},
      {"./deploy", false, ""},
      {"", false, ""},
      {"1http://x", false, ""},  // a scheme begins with a letter
  };
  for (const Row& r : rows) {
    EXPECT_EQ(IsExternal(r.in), r.external) << r.in;
    if (r.external) {
      EXPECT_EQ(ExternalValue(r.in), r.value) << r.in;
    }
  }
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

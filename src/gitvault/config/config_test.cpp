/*
 * Tests configuration reading at two levels. The format tests run the decoder alone through Decode
 * and look at the model or the syntax error it gives; the repository tests run ReadConfig through
 * Read, so that decoding and the checks on pack, branch and remote settings are exercised
 * together. Most cases are rows of a table that pairs a text with the value or error wanted.
 */
#include <gtest/gtest.h>

#include "gitvault/config/config.h"
#include "gitvault/plumbing/reference.h"

namespace tovrik::gitvault {
namespace {

namespace fc = format::config;

// Returns the model even when decoding failed, so a caller looks at *err before relying on it.
fc::Config Decode(const std::string& text, base::Error* err) {
  fc::Config c;
  *err = fc::DecodeBytes(text, &c);
  return c;
}

TEST(ConfigFormatTest, Model) {
  base::Error err;
  EXPECT_TRUE(Decode("", &err).Sections.empty());
  EXPECT_FALSE(err);
  EXPECT_TRUE(Decode("# only\n; comments\n\n", &err).Sections.empty());
  EXPECT_FALSE(err);

  // Seven headers with four distinct names: "Core" and "core" fold into one section, and the
  // repeated remote and extensions headers add to the section already there.
  fc::Config c = Decode(
      "[Core]\n\ta = 1\n[remote \"Origin\"]\n\turl = x\n[core]\n\tb = 2\n"
      "[remote \"origin\"]\n\turl = y\n[extensions]\n\tobjectFormat = sha256\n"
      "[extensions]\n\tobjectformat = sha1\n[include]\n\tpath = other\n",
      &err);
  ASSERT_FALSE(err) << err.message();
  ASSERT_EQ(c.Sections.size(), 4u);
  // The spelling met first is the one kept.
  EXPECT_EQ(c.Sections[0].Name, "Core");
  EXPECT_EQ(c.Sections[0].Options.size(), 2u);
  // Subsection names keep their case, so "Origin" and "origin" stay apart, unlike section names.
  EXPECT_EQ(c.Section("remote").Subsections.size(), 2u);
  EXPECT_EQ(c.Section("remote").Subsection("origin").Options.Get("url"), "y");
  EXPECT_TRUE(c.Section("remote").Options.List().empty());
  // Of a repeated key, Get gives the last value and GetAll gives all of them in file order; both
  // ignore the key's case.
  EXPECT_EQ(c.Section("extensions").Options.Get("objectformat"), "sha1");
  EXPECT_EQ(c.Section("extensions").Options.GetAll("ObjectFormat"), (std::vector<std::string>{"sha256", "sha1"}));
  EXPECT_EQ(c.Section("include").Options.Get("path"), "other");
  size_t before = c.Sections.size();
  EXPECT_EQ(c.Section("missing").Options.Get("x"), "");
  EXPECT_EQ(c.Sections.size(), before + 1);  // lookups add
}

// Each row is one line put under an "[s]" header. Quotes protect comment characters and outer
// blanks, while blanks inside an unquoted value are kept as they are. A backslash at the end of a
// line continues the value and leaves the newline in it: "one ", the newline, then " two".
TEST(ConfigFormatTest, Values) {
  struct Case {
    std::string line;
    std::string want;
  } cases[] = {
      {"v = \"a # b\" ; comment", "a # b"},
      {"v = x ;y", "x"},
      {"v = \"  word  \"", "  word  "},
      {"v =   word   ", "word"},
      {"v = a  b", "a  b"},
      {"v", ""},
      {"v =", ""},
      {"v = a\\nb\\tc\\\\d\\\"e\\bf", "a\nb\tc\\d\"e\bf"},
      {"v = one \\\n two", "one \n two"},
      {"v = x\r", "x"},
      {"v = \"\"", ""},
      {"v = caf\xc3\xa9", "caf\xc3\xa9"},
  };
  for (const auto& c : cases) {
    base::Error err;
    fc::Config cfg = Decode("[s]\n" + c.line + "\n", &err);
    ASSERT_FALSE(err) << c.line << ": " << err.message();
    EXPECT_EQ(cfg.Section("s").Options.Get("v"), c.want) << c.line;
  }
  base::Error err;
  // Case folding reaches beyond ASCII: the lookups below use the capital form of the accented
  // letter in both the section name and the key.
  fc::Config uni = Decode("[s\xc3\xa9\xc3\x9f]\n\tk\xc3\xa9y1-x = 1\n", &err);
  EXPECT_FALSE(err) << err.message();
  EXPECT_EQ(uni.Section("S\xc3\x89\xc3\x9f").Options.Get("K\xc3\x89Y1-X"), "1");
}

TEST(ConfigFormatTest, SyntaxErrors) {
  // The text with a NUL gives its length, 12, because a string built from the bare literal would
  // end at the NUL.
  const std::string cases[] = {
      "v = 1\n[s]\n",       // variable before the first header
      "[core.sub]\n",       // dotted header
      "[s \"\"]\n",         // empty quoted subsection
      "[s]\nv = a\\qb\n",   // unknown escape
      "[s]\nv = \"open\n",  // unclosed quote
      "\xEF\xBB\xBF[s]\n",  // byte-order mark
      std::string("[s]\nv = a\0b\n", 12),
      "[s] v = 1\n",      // variable on the header line
      "[s]\nv_x = 1\n",   // "_" in a name
      "[s]\nv = \xff\n",  // invalid UTF-8
      "[s \"a\\xb\"]\n",  // unknown escape in a subsection
      "[s\n",
      "[s]\n1v = 1\n",
  };
  for (const auto& text : cases) {
    base::Error err;
    (void)Decode(text, &err);
    EXPECT_TRUE(err) << testing::PrintToString(text);
  }
  base::Error err;
  (void)Decode("[s]\nok = 1\nv = a\\qb\n", &err);
  // rfind with position 0 tests for a prefix. The bad escape stands on the third line, after a
  // header and a valid option, so the line number must count from 1.
  EXPECT_EQ(err.message().rfind("config: line 3, column ", 0), 0u) << err.message();
}

// Reduces ReadConfig's result to its error; an empty error stands for success.
base::Error Read(const std::string& text) {
  ioutil::BytesReader r(text);
  auto cfg = config::ReadConfig(r);
  return cfg.ok() ? base::Error() : cfg.error();
}

// Rows with two faults show which one is reported, and accepted rows show what is not looked at:
// options directly under "[branch]" or "[remote]", and a bad window that a later one replaces.
TEST(RepositoryConfigTest, Checks) {
  struct Case {
    std::string text;
    const base::Error* err;  // nullptr: succeeds; &kAny: any error
  };
  // Only its address matters: the loop compares pointers, and no returned error is ever matched
  // against it.
  static const base::Error kAny = base::NewSentinel("any");
  Case cases[] = {
      {"", nullptr},
      {"[pack]\nwindow = 0\n", nullptr},
      {"[pack]\nwindow = 4294967296\n", &kAny},
      {"[pack]\nwindow = -1\n", &kAny},
      {"[pack]\nwindow = 10k\n", &kAny},
      {"[pack]\nwindow = 0x10\n", &kAny},
      {"[pack]\nwindow\n", nullptr},
      {"[pack]\nwindow = \"\"\n", nullptr},
      {"[pack]\nwindow = x\nwindow = 5\n", nullptr},
      {"[branch \"main\"]\nmerge = main\n", &config::ErrBranchInvalidMerge},
      {"[branch \"main\"]\nmerge = refs/heads/main\n", nullptr},
      {"[branch \"main\"]\nrebase = merges\n", &config::ErrBranchInvalidRebase},
      {"[branch \"main\"]\nrebase = TRUE\n", &config::ErrBranchInvalidRebase},
      {"[branch \"main\"]\nrebase = false\n", nullptr},
      {"[branch \"my branch\"]\n", &plumbing::ErrReferenceNameInvalid},
      {"[branch]\nmerge = x\n", nullptr},
      {"[remote \"origin\"]\nfetch = +refs/heads/*:refs/remotes/origin/*\n", nullptr},
      {"[remote \"origin\"]\nfetch = :refs/heads/gone\n", nullptr},
      {"[remote \"origin\"]\nfetch = refs/heads/main\n", &config::ErrRefSpecMalformedSeparator},
      {"[remote \"origin\"]\nfetch = ^refs/heads/tmp\n", &config::ErrRefSpecMalformedSeparator},
      {"[remote \"origin\"]\nfetch = refs/heads/x:\n", &config::ErrRefSpecMalformedSeparator},
      {"[remote \"origin\"]\nfetch = refs/heads/*:refs/remotes/origin/main\n", &config::ErrRefSpecMalformedWildcard},
      {"[remote \"origin\"]\nfetch\n", &config::ErrRefSpecMalformedSeparator},
      {"[Remote \"origin\"]\nFetch = refs/heads/main\n", &config::ErrRefSpecMalformedSeparator},
      {"[remote \"origin\"]\nfetch = a:b\nfetch = c\n", &config::ErrRefSpecMalformedSeparator},
      {"[remote]\nfetch = nope\n[submodule \"x\"]\nurl = ::\n[url \"a\"]\ninsteadOf = ~\n", nullptr},
      {"[branch \"a\"]\nmerge = x\n[branch \"b\"]\nrebase = y\n", &config::ErrBranchInvalidMerge},
      {"[branch \"a\"]\nmerge = x\n[pack]\nwindow = q\n", &kAny},
      {"[unused]\nv = \"open\n", &kAny},
  };
  for (const auto& c : cases) {
    base::Error err = Read(c.text);
    // The null case comes first because the last branch dereferences c.err.
    if (c.err == nullptr) {
      EXPECT_FALSE(err) << c.text << ": " << err.message();
    } else if (c.err == &kAny) {
      EXPECT_TRUE(err) << c.text;
    } else {
      EXPECT_TRUE(base::Is(err, *c.err)) << c.text << ": " << err.message();
    }
  }
  // A malformed pack window is reported before any branch error.
  base::Error first = Read("[branch \"a\"]\nmerge = x\n[pack]\nwindow = q\n");
  // The table holds the same text but accepts any error there; this pins down that it is not the
  // branch's.
  EXPECT_FALSE(base::Is(first, config::ErrBranchInvalidMerge));
  EXPECT_EQ(config::NewConfig().Pack.Window, 10u);
  ioutil::BytesReader r("[pack]\n\twindow = 7\n");
  EXPECT_EQ(config::ReadConfig(r)->Pack.Window, 7u);
}

}  // namespace
}  // namespace tovrik::gitvault

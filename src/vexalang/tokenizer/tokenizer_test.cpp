/*
 * Compares the tokenizer's output with a table of inputs and expected token lists, each entry run
 * as its own parameterised test. Separate tests cover what the table does not: the input size
 * limit, the bounds on token length for random bytes, and the agreement of the callback form with
 * the list form. The random test has no expected tokens, so it checks only properties that hold
 * for whatever text comes up.
 */
#include "vexalang/tokenizer/tokenizer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tovrik::vexalang::tokenizer {
namespace {

using ::testing::ElementsAreArray;

struct TokenCase {
  // Becomes part of the test's name, so it must be unique in the table and made of letters, digits
  // and underscores only.
  const char* name;
  // A std::string rather than a C string, so that an input can contain NUL bytes.
  std::string input;
  std::vector<std::string> tokens;
};

// Joins pieces of explicit length. A NUL inside a plain literal would end the conversion to
// std::string, so the NUL is passed as a view of length 1.
std::string Bytes(std::initializer_list<std::string_view> parts) {
  std::string s;
  for (auto p : parts) s.append(p);
  return s;
}

class TokenizeTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenizeTest, GivesTokens) {
  const TokenCase& c = GetParam();
  EXPECT_THAT(LinguistTokenize(c.input), ElementsAreArray(c.tokens)) << c.name;
}

// Many entries come in pairs that differ in one detail. A hash at a line start gives COMMENT# and
// swallows the line, while mid-line it is plain punctuation and the note after it is tokenized. A
// NUL inside a string stops tokenizing, while outside one it is merely skipped. In
// shebang_name_cut a 21-letter name is cut to 16, and the nine bytes of the prefix do not count
// towards that.
const TokenCase kTokenCases[] = {
    {"empty", "", {}},
    {"env_shebang", "#!/usr/bin/env python\nprint\n", {"SHEBANG#!python", "print"}},
    {"plain_shebang", "#!/bin/sh\n", {"SHEBANG#!sh"}},
    {"env_alone", "#!/usr/bin/env\nx\n", {"x"}},
    {"shebang_without_slash", "#! perl\n", {"SHEBANG#!#! perl"}},
    {"env_with_assignment", "#!/usr/bin/env A=1 node\n", {"SHEBANG#!node"}},
    {"env_after_tab_keeps_whole_text", "#!env\tnode\n", {"SHEBANG#!#!env\tnode"}},
    {"shebang_on_later_line", "a\n#!/bin/bash -e\nb", {"a", "SHEBANG#!bash", "b"}},
    {"shebang_name_cut", "#!/x/abcdefghijklmnopqrstu\n", {"SHEBANG#!abcdefghijklmnop"}},
    {"long_identifier", "abcdefghijklmnopqrst", {"abcdefghijklmnop"}},
    {"identifier_after_space", "foo bar", {"foo", "bar"}},
    {"unclosed_block", "x /* never closed\nint y;", {"x", "COMMENT/*"}},
    {"closed_block", "a /* b */ c", {"a", "COMMENT/*", "c"}},
    {"empty_block", "/**/x", {"COMMENT/*", "x"}},
    {"doc_block", "/** doc */", {"COMMENT/**"}},
    {"bang_block", "/*! doc */", {"COMMENT/*!"}},
    {"html_comment", "<!-- hi -->p", {"COMMENT<!--", "p"}},
    {"haskell_block", "{- x -}y", {"COMMENT{-", "y"}},
    {"ml_block", "(* x *)y", {"COMMENT(*", "y"}},
    {"triple_double", "\"\"\" doc \"\"\"x", {"COMMENT\"\"\"", "x"}},
    {"triple_single", "''' doc '''x", {"COMMENT'''", "x"}},
    {"lean_block_long", "/-- doc -/x", {"COMMENT/-", "x"}},
    {"lean_block", "/- doc -/x", {"COMMENT/-", "x"}},
    {"hash_comment_line", "# a note with words\nz", {"COMMENT#", "z"}},
    {"hash_mid_line", "a # note", {"a", "#", "note"}},
    {"hash_directive", "#include <stdio.h>\n", {"#include", "<", "stdio", ".h", ">"}},
    {"slashes_mid_line", "a // b", {"a", "//", "b"}},
    {"slashes_line_start", "  // note\nq", {"COMMENT//", "q"}},
    {"bang_slashes_newline", "//!\nq", {"COMMENT//!", "q"}},
    {"bang_slashes_space_last_line", "//! doc", {"COMMENT//!"}},
    {"bang_slashes_space_then_newline", "//! doc\nq", {"COMMENT//", "q"}},
    {"dash_comment", "-- sql note\nselect", {"COMMENT--", "select"}},
    {"percent_comment", "% tex\n", {"COMMENT%"}},
    {"quote_comment", "\" vim\n", {"COMMENT\""}},
    {"semicolon_comment", ";; lisp\n", {"COMMENT;"}},
    {"roff_comment", ".\\\" roff\n", {"COMMENT.\\\""}},
    {"roff_quote_comment", "'\\\" roff\n", {"COMMENT'\\\""}},
    {"dcl_comment", "$! dcl\n", {"COMMENT$!"}},
    {"roff_ignore_block", ".ig\nskipped\n..\nafter", {"COMMENT.ig", "after"}},
    {"roff_ignore_unclosed", ".ig\nskipped", {"COMMENT.ig"}},
    {"assignment_number", "x = 42", {"x", "="}},
    {"word_with_leading_digits", "42abc", {"42abc"}},
    {"hex_and_float", "0x1F 3.14f 10UL 1e+5", {}},
    {"escaped_quote_string", "\"a \\\" b\" c", {"c"}},
    {"string_ends_at_newline", "x = \"abc\n# c\n", {"x", "=", "COMMENT#"}},
    {"empty_strings_skipped", "\"\" '' y", {"y"}},
    {"nul_in_string", Bytes({"a \"b", std::string_view("\0", 1), "c\" d"}), {"a"}},
    {"nul_outside_string", Bytes({"a", std::string_view("\0", 1), "b"}), {"a", "b"}},
    {"backslash_last_in_string", "a \"b\\", {"a"}},
    {"non_ascii_letters", "caf\xc3\xa9 na\xc3\xafve", {"caf", "na", "ve"}},
    {"invalid_utf8_comment", "# \xff\xfe text\nw", {"COMMENT#", "w"}},
    {"brackets_and_operators",
     "f() {x} [] $( -> <- != <= ::",
     {"f", "()", "{", "x", "}", "[]", "$(", "->", "<-", "!=", "<=", "::"}},
    {"ellipsis_groups", "(...) {...} [...]", {"(...)", "{...}", "[...]"}},
    {"redirections", "a &> b <&- c", {"a", "&>", "b", "<&-", "c"}},
    {"regex_tokens", ".* .+? (?:", {".*", ".+?", "(?:"}},
    {"punctuation_runs", ",, ;; ?? @@ ^^ `` || ~~", {",,", ";;", "??", "@@", "^^", "``", "||", "~~"}},
    {"sigil_words", "@foo $bar .baz #qux", {"@foo", "$bar", ".baz", "#qux"}},
    {"long_punctuation_cut", "=================== x", {"================", "x"}},
};

// The lambda replaces the default numeric suffix with the entry's name, so a single case can be
// picked by a test filter.
INSTANTIATE_TEST_SUITE_P(Cases, TokenizeTest, ::testing::ValuesIn(kTokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Tokenize, ReadsOnlyTheFirstHundredThousandBytes) {
  // With 99,997 spaces in front, only the three bytes "abc" of the next word fall inside the limit
  // of 100,000.
  std::string base(kMaxInputBytes - 3, ' ');
  std::string longer = base + "abcdef ghi";
  std::vector<std::string> tokens = LinguistTokenize(longer);
  // An assertion rather than an expectation, because the next line reads tokens[0].
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0], "abc");
  EXPECT_EQ(LinguistTokenize(longer), LinguistTokenize(longer.substr(0, kMaxInputBytes)));
}

TEST(Tokenize, TokensKeepTheirBoundsOnRandomBytes) {
  // The fixed seed gives the same texts on each run, so a failure can be reproduced.
  std::mt19937 rng(99);
  // Weighted towards bytes that open comments, strings, shebangs and operators, with some stray
  // non-ASCII bytes; evenly spread bytes would rarely form such sequences.
  const std::string alphabet = "#!/\\*-+<>=&|(){}[]$%;:.,'\"`@?^~_aZ9x0 \t\n\r\x80\xc3\xa9\xff";
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const std::size_t len = rng() % 400;
    for (std::size_t i = 0; i < len; ++i) {
      // About one byte in sixteen is drawn from the full range, which is how NUL and other control
      // bytes get into the text.
      text.push_back(rng() % 16 == 0 ? static_cast<char>(rng()) : alphabet[rng() % alphabet.size()]);
    }
    std::vector<std::string> tokens = LinguistTokenize(text);
    for (const std::string& t : tokens) {
      ASSERT_FALSE(t.empty());
      if (t.rfind("SHEBANG#!", 0) == 0) {
        // The limit of 16 applies to the name after the prefix, so a shebang token may reach 25
        // bytes.
        EXPECT_LE(t.size(), 9 + kMaxTokenBytes);
      } else {
        EXPECT_LE(t.size(), kMaxTokenBytes) << t;
      }
    }
    // A second run would differ if something were carried over from the first.
    EXPECT_EQ(tokens, LinguistTokenize(text));
  }
}

TEST(Tokenize, ForEachTokenMatchesList) {
  const std::string text = "#!/usr/bin/env perl\nmy $x = 'a'; # c\nprint $x;\n";
  std::vector<std::string> seen;
  ForEachToken(text, [&seen](std::string_view t) { seen.emplace_back(t); });
  EXPECT_EQ(seen, LinguistTokenize(text));
  // LinguistTokenize is itself built on ForEachToken, so the comparison above cannot show a wrong
  // token; this literal list does. The string 'a' leaves no token, and the hash in mid-line is not
  // a comment marker.
  EXPECT_THAT(seen, ElementsAreArray({"SHEBANG#!perl", "my", "$x", "=", ";", "#", "c", "print", "$x", ";"}));
}

}  // namespace
}  // namespace tovrik::vexalang::tokenizer

#include "codemetrics/ucxprocessor/counter.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "codemetrics/ucxprocessor/database.h"
#include "codemetrics/ucxprocessor/features.h"
#include "codemetrics/ucxprocessor/grammar_data.h"

namespace tovrik::codemetrics::ucxprocessor {
namespace {

struct Counts {
  std::int64_t lines, code, comment, blank, complexity;
  bool operator==(const Counts&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Counts& c) {
  return os << "{lines " << c.lines << ", code " << c.code << ", comment " << c.comment << ", blank " << c.blank
            << ", complexity " << c.complexity << "}";
}

Counts CountText(std::string_view grammar, std::string_view text) {
  LoadLanguageFeature(grammar);
  FileJob job;
  job.Language = std::string(grammar);
  job.Content = text;
  job.Bytes = static_cast<std::int64_t>(text.size());
  CountStats(job);
  return {job.Lines, job.Code, job.Comment, job.Blank, job.Complexity};
}

struct Case {
  std::string_view grammar;
  std::string_view text;
  Counts want;
};

// (grammar, text) -> (lines, code, comment, blank, complexity).
const Case kCases[] = {
    // Lines and blanks.
    {"C", "", {0, 0, 0, 0, 0}},
    {"C", "\xEF\xBB\xBF", {0, 0, 0, 0, 0}},
    {"C", "\xEF\xBB\xBF\n", {1, 0, 0, 1, 0}},
    {"C", "x", {1, 1, 0, 0, 0}},
    {"C", "x\n", {1, 1, 0, 0, 0}},
    {"C", "x\n\n", {2, 1, 0, 1, 0}},
    {"C", " \t \n", {1, 0, 0, 1, 0}},
    {"C", "x\r\ny", {2, 2, 0, 0, 0}},
    {"C", "x\ry", {1, 1, 0, 0, 0}},
    {"Plain Text", "a\n\nb\n", {3, 2, 0, 1, 0}},
    // Block comments: alone, with code around them, spanning lines.
    {"C", "/* c */\n", {1, 0, 1, 0, 0}},
    {"C", "x /* c */\n", {1, 1, 0, 0, 0}},
    {"C", "/* c */ x\n", {1, 1, 0, 0, 0}},
    {"C", "/* a */ /* b */\n", {1, 0, 1, 0, 0}},
    {"C", "/*\n\n*/\n", {3, 0, 3, 0, 0}},
    {"C", "x /*\nc\n*/\n", {3, 1, 2, 0, 0}},
    // Nesting: Rust reads one comment, C ends it at the first closer.
    {"Rust", "/* a /* b */ c */\n", {1, 0, 1, 0, 0}},
    {"C", "/* a /* b */ c */\n", {1, 1, 0, 0, 0}},
    {"D", "/+ /* +/\nx\n", {2, 0, 2, 0, 0}},
    {"D", "/+ a /* b +/ c */ d +/\nx\n", {2, 1, 1, 0, 0}},
    {"D", "/+ +/\nx\n", {2, 1, 1, 0, 0}},
    // Line splice.
    {"C", "// a \\\nb\n", {2, 0, 2, 0, 0}},
    {"C", "// a \\\r\nb\n", {2, 0, 2, 0, 0}},
    {"C", "x // a \\\nb\n", {2, 1, 1, 0, 0}},
    {"C", "// a\nb\n", {2, 1, 1, 0, 0}},
    {"C", "// a \\\r\r\nb\n", {2, 1, 1, 0, 0}},
    {"Java", "// a \\\nb\n", {2, 1, 1, 0, 0}},
    // An open string ends with its line in a line-splice grammar, unless spliced or raw.
    {"C", "s = \"abc\n// c\n", {2, 1, 1, 0, 0}},
    {"C", "s = \"abc\\\n// c\n", {2, 2, 0, 0, 0}},
    {"Java", "s = \"abc\n// c\n", {2, 2, 0, 0, 0}},
    {"Java", "s = \"a\n\nb\";\n", {3, 3, 0, 0, 0}},
    {"C++", "s = R\"(abc\n// c\n)\";\n", {3, 3, 0, 0, 0}},
    // Delimited raw strings.
    {"C++", "s = R\"abc(x)\" y\n// z\n)abc\";\n", {3, 3, 0, 0, 0}},
    {"C++", "s = R\"(x)\" y\n// z\n", {2, 1, 1, 0, 0}},
    {"C++", "R\"0123456789abcdef(x)\"\n// z\n)0123456789abcdef\"\n", {3, 3, 0, 0, 0}},
    {"C++", "R\"0123456789abcdefg(x)\"\n// z\n", {2, 1, 1, 0, 0}},
    {"C++", "R\"a b(x)\"\n// z\n", {2, 1, 1, 0, 0}},
    {"C++", "R\"a\\b(x)\"\n// z\n", {2, 1, 1, 0, 0}},
    // Escapes: parity of the escape byte, raw strings, the backtick of Powershell.
    {"Python", "x = \"a\\\"\n# c\n", {2, 2, 0, 0, 0}},
    {"Python", "x = \"a\\\\\"\n# c\n", {2, 1, 1, 0, 0}},
    {"SQL", "x = 'a\\' -- c\n-- d\n", {2, 1, 1, 0, 0}},
    {"Powershell", "$a = \"x`\"\n# z\n", {2, 2, 0, 0, 0}},
    {"Powershell", "$a = \"x\\\"\n# z\n", {2, 1, 1, 0, 0}},
    {"Java", "x = \\\"a\n// b\n", {2, 1, 1, 0, 0}},  // a quote right after the escape byte opens nothing
    // Doc strings.
    {"Python", "\"\"\"doc\nmore\n\"\"\"\nx = 1\n", {4, 1, 3, 0, 0}},
    {"Python", "\"\"\"\n\n\"\"\"\n", {3, 0, 3, 0, 0}},
    {"Python", "\"\"\"doc\n\"\"\" + x\n", {2, 1, 1, 0, 0}},
    {"Python", "x = \"\"\"a\nb\n\"\"\"\n", {3, 3, 0, 0, 0}},
    {"Python", "\"\"\"a\\\"\"\"\nb\n\"\"\"\n", {3, 0, 3, 0, 0}},
    {"Python", "\"\"\"a\\\\\"\"\"\nb\n", {2, 0, 2, 0, 0}},
    {"Python", "r\"\"\"doc\n\"\"\"\n", {2, 0, 2, 0, 0}},
    {"Python", "  '''doc'''  \nx\n", {2, 1, 1, 0, 0}},
    {"Python", "\"\"\"doc\"\"\"", {1, 0, 1, 0, 0}},  // a closer on the last byte is not seen
    {"Python", "x = \"\"y\n# c\n", {2, 1, 1, 0, 0}},
    {"GraphQL", "\"\"\"\ndoc\n\"\"\"\ntype X\n", {4, 1, 3, 0, 1}},
    {"GraphQL", "x \"\"\"a\\\"\"\"\n# c\n", {2, 1, 1, 0, 0}},
    {"GraphQL", "# c\n", {1, 0, 1, 0, 0}},
    {"TypeSpec", "\"\"\"\ndoc\n\"\"\"\n", {3, 3, 0, 0, 0}},
    // Grammars without quotes, and grammars with nothing at all.
    {"Haskell", "x = \"if \"\n", {1, 1, 0, 0, 1}},
    {"C", "x = \"if \";\n", {1, 1, 0, 0, 0}},
    {"JSON", "// x\n", {1, 1, 0, 0, 0}},
    {"JSON", "{\"a\": 1}\n", {1, 1, 0, 0, 0}},
    {"Markdown", "<!-- x -->\n", {1, 1, 0, 0, 0}},
    // Tokens that begin alike: the longest agreement, and a line comment lost inside a longer token.
    {"Lua", "--[ x\n", {1, 1, 0, 0, 0}},
    {"Lua", "-- x\n", {1, 0, 1, 0, 0}},
    {"Lua", "--[[ x\ny ]]\n", {2, 0, 2, 0, 0}},
    {"CoffeeScript", "## x\n", {1, 1, 0, 0, 0}},
    {"CoffeeScript", "###\na\n###\nb\n", {4, 1, 3, 0, 0}},
    {"ATS", "//// a\nb\n", {2, 0, 2, 0, 0}},
    {"ATS", "// a\nb\n", {2, 1, 1, 0, 0}},
    {"Julia", "#= a =#\n", {1, 0, 1, 0, 0}},
    {"Gleam", "/// doc\n", {1, 0, 1, 0, 0}},
    {"Python", "#", {1, 0, 1, 0, 0}},
    // Comment tokens of particular grammars.
    {"Org", "#+TITLE: x\n", {1, 1, 0, 0, 0}},
    {"Org", "# note\n", {1, 0, 1, 0, 0}},
    {"Textile", "###. note\n", {1, 0, 1, 0, 0}},
    {"Textile", "###.. a\nb p. c\n", {2, 1, 1, 0, 0}},
    {"Textile", "###.. a p. \n", {1, 0, 1, 0, 0}},
    {"ABAP", "\" note\n", {1, 1, 0, 0, 0}},
    {"ABAP", "\\\" note\n", {1, 0, 1, 0, 0}},
    {"Isabelle", "\\\\<open> a \\\\<close>\n", {1, 0, 1, 0, 0}},
    {"Isabelle", "\\<open> a\n", {1, 1, 0, 0, 0}},
    {"LOLCODE", "BTW note\n", {1, 0, 1, 0, 0}},
    {"LOLCODE", "BTW\n", {1, 0, 1, 0, 0}},
    {"LOLCODE", "BTW", {1, 0, 1, 0, 0}},
    {"LOLCODE", "BTWX\n", {1, 1, 0, 0, 0}},
    {"LOLCODE", "OBTW a TLDRBTW x\n", {1, 1, 0, 0, 0}},
    {"LOLCODE", "x BTWX \"\nBTW y\n", {2, 1, 1, 0, 0}},  // after code the word test does not apply
    {"Forth", "\\ note\n", {1, 0, 1, 0, 0}},
    {"Forth", "\\note\n", {1, 1, 0, 0, 0}},
    {"Forth", "\\", {1, 0, 1, 0, 0}},
    {"Forth", "( note )\n", {1, 0, 1, 0, 0}},
    {"Forth", "(note)\n", {1, 1, 0, 0, 0}},
    {"FORTRAN Legacy", "call foo\n", {1, 0, 1, 0, 0}},
    {"FORTRAN Legacy", "x = a*b if y\n", {1, 1, 0, 0, 0}},
    {"Stata", "x = a*b if y\n", {1, 1, 0, 0, 0}},
    {"Stata", "x = a/*b*/ if y\n", {1, 1, 0, 0, 1}},
    {"Smalltalk", "\"comment\"\n", {1, 0, 1, 0, 0}},
    // Strings of particular grammars.
    {"Zig", "const s =\n    \\\\ line // x\n;\n// c\n", {4, 4, 0, 0, 0}},  // the newline closer is never met
    {"Raku",
     "x = \xC2\xAB"
     "a\n# b\xC2\xBB\n",
     {2, 2, 0, 0, 0}},
    {"Raku",
     "x = \xE2\x80\x99"
     "a\n# b\xE2\x80\x98\n# c\n",
     {3, 2, 1, 0, 0}},
    {"Stata", "x `\"a // b\"' if y\n", {1, 1, 0, 0, 1}},
    {"PostScript", "(a % b) x\n% c\n", {2, 1, 1, 0, 0}},
    // Complexity: the byte before a token, consumption, postfix tokens and their excludes.
    {"Ruby", "if x == 1\n", {1, 1, 0, 0, 2}},
    {"Ruby", "if x== 1\n", {1, 1, 0, 0, 1}},
    {"Ruby", "x==1\n", {1, 1, 0, 0, 0}},
    {"Ruby", "elsif x\n", {1, 1, 0, 0, 0}},
    {"C", "elif x\n", {1, 1, 0, 0, 0}},
    {"C", "if x\n", {1, 1, 0, 0, 1}},
    {"Dart", "} else if (x) {\n", {1, 1, 0, 0, 2}},
    {"APL", "a \xE2\x88\xA8 b\n", {1, 1, 0, 0, 1}},
    {"APL",
     "a\xE2\x88\xA8"
     "b\n",
     {1, 1, 0, 0, 0}},
    {"ATS", "if x then y\n", {1, 1, 0, 0, 1}},
    {"ATS", "if (x) then y\n", {1, 1, 0, 0, 2}},
    {"JCL", "//S1 EXEC PGM=X\n", {1, 1, 0, 0, 0}},
    {"Clojure", "(if x)\n", {1, 1, 0, 0, 1}},
    {"Clojure", "(if-not x)\n", {1, 1, 0, 0, 1}},
    {"Clojure", "(if-x y)\n", {1, 1, 0, 0, 0}},
    {"Boo", "for x in y:\n", {1, 1, 0, 0, 1}},
    {"Pony", "a || \n", {1, 1, 0, 0, 2}},  // a token that reaches the line end is scanned again
    {"C", "x; // if (a == b)\n/* while (x) */ \"for \"\n", {2, 2, 0, 0, 0}},
    {"Rust", "let v = f()?;\n", {1, 1, 0, 0, 1}},
    {"Rust", "fn f<T: ?Sized>()\n", {1, 1, 0, 0, 0}},
    {"Rust", "T: ? Sized\n", {1, 1, 0, 0, 0}},
    {"Rust", "T: ?\n  Sized\n", {2, 2, 0, 0, 0}},
    {"Rust", "x ?Sizedness\n", {1, 1, 0, 0, 1}},
    {"Rust", "x ?SizedType\n", {1, 1, 0, 0, 1}},
    {"Rust", "x ?Sized", {1, 1, 0, 0, 0}},
    {"Rust", "  \n ?x\n", {2, 1, 0, 1, 0}},
    {"Rust", "x\n?y\n", {2, 2, 0, 0, 1}},
    {"TypeScript", "a ?? b\n", {1, 1, 0, 0, 1}},
    {"TypeScript", "a ?\?= b\n", {1, 1, 0, 0, 1}},
    {"TypeScript", "a?.b\n", {1, 1, 0, 0, 1}},
    {"TypeScript", "x ? y : z\n", {1, 1, 0, 0, 0}},
    {"JSON", "if (a == b) {}\n", {1, 1, 0, 0, 0}},
    // Block comments read line by line: rows of stars, closers at a line's start and end and at the content's end,
    // a closer whose first byte opens the row.
    {"C", "/****************\n ****************\n ****************/\nx\n", {4, 1, 3, 0, 0}},
    {"C", "/* a **/ x\n", {1, 1, 0, 0, 0}},
    {"C", "/***/\n/**/\n", {2, 0, 2, 0, 0}},
    {"C", "/*/ x\n*/\n", {2, 0, 2, 0, 0}},
    {"C", "x /* a\n*/ y /* b */\n", {2, 2, 0, 0, 0}},
    {"C", "/* a\n\n b\n c */", {4, 0, 4, 0, 0}},  // a closer on the last byte is not seen
    {"C", "/* a */", {1, 0, 1, 0, 0}},
    {"C", "/* a *", {1, 0, 1, 0, 0}},
    {"C", "/* a */\n/", {2, 1, 1, 0, 0}},
    {"C", "/*\n*/ if (x)\n", {2, 1, 1, 0, 1}},
    {"HTML", "<!-- a -- b --->\nx\n", {2, 1, 1, 0, 0}},
    {"HTML", "<!-- a\n--> <p>\n", {2, 1, 1, 0, 0}},
    {"Pascal", "(* a *) { b } x\n{ c\n}\n", {3, 1, 2, 0, 0}},
};

struct Glued {
  std::string singles;  // each token glued to word bytes, spaces and brackets
  std::string pairs;    // each ordered pair of tokens glued to each other
};

Glued GluedTokens(const Language& r) {
  std::vector<std::string_view> tokens;
  for (std::string_view t : r.LineComment) tokens.push_back(t);
  for (std::string_view t : r.ComplexityChecks) tokens.push_back(t);
  for (std::string_view t : r.ComplexityChecksPostfix) tokens.push_back(t);
  for (std::string_view t : r.ComplexityChecksPostfixExcludes) tokens.push_back(t);
  for (const BlockPair& p : r.MultiLine) {
    tokens.push_back(p.Opener);
    tokens.push_back(p.Closer);
  }
  for (const Quote& q : r.Quotes) {
    tokens.push_back(q.Start);
    tokens.push_back(q.End);
  }
  static constexpr std::string_view kGlue[] = {"x", "_", "9", " ", "(", "xy "};
  Glued out;
  for (std::string_view a : tokens) {
    for (std::string_view glue : kGlue) out.singles.append("w ").append(glue).append(a).append(glue).append(a);
    out.singles.append("\n");
    for (std::string_view b : tokens) out.pairs.append("v x").append(a).append(b).append("z").append(b).append("\n");
  }
  return out;
}

// Inside a word, code handling skips the trie at bytes that only complexity tokens begin with. On every grammar,
// texts of its tokens glued every way (the first of them cut at every third byte) count exactly as with the trie
// asked at every token byte.
TEST(CountStats, SkipsInsideWordsWithoutChangingCounts) {
  for (const auto& entry : internal::kGrammarDatabase) {
    const std::string asking = "test: trie asked at every byte: " + std::string(entry.name);
    processLanguageFeature(asking, entry.record, {.skips_after_words = false, .whole_comment_lines = true});
    const Glued glued = GluedTokens(entry.record);
    for (std::size_t n = 0; n <= glued.singles.size(); n += n + 3 <= glued.singles.size() ? 3 : 1) {
      const std::string prefix = glued.singles.substr(0, n);
      ASSERT_EQ(CountText(entry.name, prefix), CountText(asking, prefix)) << entry.name << " " << n;
    }
    EXPECT_EQ(CountText(entry.name, glued.pairs), CountText(asking, glued.pairs)) << entry.name;
    const std::string both = glued.pairs + glued.singles;
    EXPECT_EQ(CountText(entry.name, both), CountText(asking, both)) << entry.name;
  }
}

// Every line's class as the callback sees it, and the counts, of `text` under `grammar`.
struct Seen {
  Counts counts;
  std::vector<LineType> lines;
  bool operator==(const Seen&) const = default;
};

class Record : public FileJobCallback {
 public:
  explicit Record(std::int64_t refuse_at) : refuse_at_(refuse_at) {}
  bool ProcessLine(const FileJob&, std::int64_t lines, LineType type) override {
    seen.push_back(type);
    return lines != refuse_at_;
  }
  std::vector<LineType> seen;

 private:
  std::int64_t refuse_at_;
};

Seen SeeText(std::string_view grammar, std::string_view text, std::int64_t refuse_at = -1) {
  LoadLanguageFeature(grammar);
  Record record(refuse_at);
  FileJob job;
  job.Language = std::string(grammar);
  job.Content = text;
  job.Bytes = static_cast<std::int64_t>(text.size());
  job.Callback = &record;
  CountStats(job);
  return {{job.Lines, job.Code, job.Comment, job.Blank, job.Complexity}, record.seen};
}

// Texts of a grammar's block comments laid out every way that matters to the lines inside them: opened after
// code or alone, closed on a later line with or without code after it, empty and blank lines inside, carriage
// returns, a closer cut short, a closer's bytes in the wrong order, comments that follow each other, and one
// never closed; and its line comments after code, alone, spliced and blank.
std::string CommentLayouts(const Language& r) {
  std::string out;
  for (std::string_view c : r.LineComment) {
    const std::string lc(c);
    out += "x " + lc + " a \"b\" " + lc + "\n  " + lc + "\n\t" + lc + " c \\\n d\n" + lc + "  \r\n\n";
  }
  for (const BlockPair& p : r.MultiLine) {
    const std::string open(p.Opener), close(p.Closer);
    const std::string reversed(close.rbegin(), close.rend());
    out += "x " + open + " a\n  b " + close + " y\n";
    out += open + "\n\n \t\n" + close + "\n";
    out += "  " + open + " a\r\n b\r\n\r\n" + close + "\r\n";
    out += open + " a " + close.substr(0, close.size() - 1) + "\n" + reversed + " " + close + " z // w\n";
    out += open + close + " " + open + "\n" + close + open + "\n\n" + close + "\n";
    out += "q = 1; " + open + "\n" + close + " if (x) { \"s\" }\n";
    out += open + " \\\n " + close + "\n";
    // The closer's bytes scattered over the lines inside, and rows of its first byte.
    out += open + " " + close.substr(1) + " a" + close.substr(0, 1) + "\n " + reversed + reversed + "\n" + close + "\n";
    out += open + std::string(9, close[0]) + "\n " + std::string(9, close[0]) + "\n " + std::string(9, close[0]) +
           close + "\n";
  }
  for (const BlockPair& p : r.MultiLine) out += std::string(p.Opener) + "\n never closed\n\n";
  return out;
}

// Counting the lines inside a block comment from one search for its closer agrees, line by line, with visiting
// every line: on every grammar, over every prefix of its comment layouts and of its glued tokens, and when the
// callback refuses any line of them.
TEST(CountStats, CountsWholeCommentLinesAsLineByLine) {
  for (const auto& entry : internal::kGrammarDatabase) {
    if (entry.record.MultiLine.empty()) continue;
    const std::string visiting = "test: comment lines visited: " + std::string(entry.name);
    processLanguageFeature(visiting, entry.record, {.skips_after_words = true, .whole_comment_lines = false});
    const std::string layouts = CommentLayouts(entry.record);
    for (std::size_t n = 0; n <= layouts.size(); ++n) {
      const std::string prefix = layouts.substr(0, n);  // its own allocation: a read past the end is caught
      ASSERT_EQ(SeeText(entry.name, prefix), SeeText(visiting, prefix)) << entry.name << " " << n;
    }
    const std::int64_t lines = SeeText(entry.name, layouts).counts.lines;
    for (std::int64_t refuse = 1; refuse <= lines; ++refuse) {
      ASSERT_EQ(SeeText(entry.name, layouts, refuse), SeeText(visiting, layouts, refuse))
          << entry.name << " " << refuse;
    }
    const Glued glued = GluedTokens(entry.record);
    EXPECT_EQ(SeeText(entry.name, glued.pairs + glued.singles), SeeText(visiting, glued.pairs + glued.singles))
        << entry.name;
  }
}

// With every shortcut on, the counts and line classes are those of the plain path (the trie asked at every token
// byte and pair, every line and every byte of a comment visited, the main loop at every blank run): on every
// grammar, over every prefix of its comment layouts, every third prefix of its tokens glued to others, and both
// with its token pairs.
TEST(CountStats, CountsWithShortcutsAsWithout) {
  for (const auto& entry : internal::kGrammarDatabase) {
    const std::string plain = "test: no shortcuts: " + std::string(entry.name);
    processLanguageFeature(plain, entry.record,
                           {.skips_after_words = false,
                            .whole_comment_lines = false,
                            .token_pairs = false,
                            .whole_line_comments = false,
                            .code_after_first_byte = false});
    const std::string layouts = CommentLayouts(entry.record);
    for (std::size_t n = 0; n <= layouts.size(); ++n) {
      const std::string prefix = layouts.substr(0, n);  // its own allocation: a read past the end is caught
      ASSERT_EQ(SeeText(entry.name, prefix), SeeText(plain, prefix)) << entry.name << " " << n;
    }
    const Glued glued = GluedTokens(entry.record);
    for (std::size_t n = 0; n <= glued.singles.size(); n += n + 3 <= glued.singles.size() ? 3 : 1) {
      const std::string prefix = glued.singles.substr(0, n);
      ASSERT_EQ(SeeText(entry.name, prefix), SeeText(plain, prefix)) << entry.name << " " << n;
    }
    const std::string both = layouts + glued.pairs + glued.singles;
    EXPECT_EQ(SeeText(entry.name, both), SeeText(plain, both)) << entry.name;
  }
}

TEST(LanguageFeature, SkipsOnlyWhereNoTokenIsLost) {
  struct Case {
    std::string_view grammar;
    std::string_view skipped;  // bytes with kByteSkipAfterWord
    std::string_view asked;    // token bytes without it
  };
  const Case cases[] = {
      {"C", "fiswe", "|&!=/\"\n"},
      {"C++", "fiswetc", "RuUL\"/"},
      // "else if(" holds a token start after a space: "e" is asked, "i" is not.
      {"GN", "i", "e|&!=#\""},
      // "on error " rules out "o", "else if " rules out "e", and with them every keyword that holds either after a
      // word byte ("considering", "repeat", ...): only "and " is left.
      {"AppleScript", "a", "oecirwt"},
  };
  for (const Case& c : cases) {
    LoadLanguageFeature(c.grammar);
    auto f = FindLanguageFeature(c.grammar);
    ASSERT_NE(f, nullptr) << c.grammar;
    for (char b : c.skipped) {
      EXPECT_TRUE(f->ByteClass[static_cast<std::uint8_t>(b)] & kByteSkipAfterWord) << c.grammar << " " << b;
    }
    for (char b : c.asked) {
      EXPECT_FALSE(f->ByteClass[static_cast<std::uint8_t>(b)] & kByteSkipAfterWord) << c.grammar << " " << b;
    }
  }
}

TEST(CountStats, ClassifiesLinesAndCountsComplexity) {
  for (const Case& c : kCases) {
    EXPECT_EQ(CountText(c.grammar, c.text), c.want) << c.grammar << ": " << testing::PrintToString(c.text);
  }
}

// Every grammar, on every prefix of a text made of its own tokens (so tokens are cut at every byte at the end of
// the content): the class counts add up to the line count, which follows from the line feeds alone.
TEST(CountStats, KeepsItsInvariantsOnEveryGrammar) {
  for (const auto& entry : internal::kGrammarDatabase) {
    const Language& r = entry.record;
    std::string text = "x ";
    auto add = [&](std::string_view a, std::string_view b) { text.append(a).append(" s\\").append(b).append(" y\n"); };
    for (std::string_view t : r.LineComment) add(t, "");
    for (std::string_view t : r.ComplexityChecks) add(t, "");
    for (std::string_view t : r.ComplexityChecksPostfix) add(t, "?");
    for (std::string_view t : r.ComplexityChecksPostfixExcludes) add(t, "");
    for (const BlockPair& p : r.MultiLine) add(p.Opener, p.Closer);
    for (const Quote& q : r.Quotes) add(q.Start, q.End);
    for (std::size_t n = 0; n <= text.size(); ++n) {
      const std::string prefix = text.substr(0, n);  // its own allocation: a read past the end is caught
      const Counts got = CountText(entry.name, prefix);
      std::int64_t lines = 0;
      for (char ch : prefix) lines += ch == '\n';
      if (!prefix.empty() && prefix.back() != '\n') ++lines;
      ASSERT_EQ(got.lines, lines) << entry.name << " " << n;
      ASSERT_EQ(got.code + got.comment + got.blank, got.lines) << entry.name << " " << n;
    }
  }
}

// Records of our own, stored under names that are no grammar names, for rules that no grammar shows alone.
TEST(CountStats, FollowsTheRulesOfHandMadeRecords) {
  static constexpr std::string_view kPostfix[] = {"?", "??"};
  static constexpr std::string_view kHash[] = {"#"};
  Language both_postfix;
  both_postfix.ComplexityChecksPostfix = kPostfix;
  processLanguageFeature("test: two postfix tokens", both_postfix);
  // "??" at the first byte and "?" at the second: code handling goes on one byte after a postfix token.
  EXPECT_EQ(CountText("test: two postfix tokens", "x ??\n"), (Counts{1, 1, 0, 0, 2}));

  Language comment_and_complexity;
  comment_and_complexity.ComplexityChecks = kHash;
  comment_and_complexity.LineComment = kHash;
  processLanguageFeature("test: comment beats complexity", comment_and_complexity);
  EXPECT_EQ(CountText("test: comment beats complexity", "# x\ny #\n"), (Counts{2, 1, 1, 0, 0}));
}

class RefuseAfter : public FileJobCallback {
 public:
  explicit RefuseAfter(std::int64_t lines) : lines_(lines) {}
  bool ProcessLine(const FileJob&, std::int64_t lines, LineType type) override {
    seen_.push_back(type);
    return lines < lines_;
  }
  std::vector<LineType> seen_;

 private:
  std::int64_t lines_;
};

TEST(CountStats, StopsWhenTheCallbackRefusesALine) {
  LoadLanguageFeature("C");
  const std::string text = "// a\nx\n\n";
  FileJob job;
  job.Language = "C";
  job.Content = text;
  RefuseAfter refuse_first(1);
  job.Callback = &refuse_first;
  CountStats(job);
  EXPECT_EQ((Counts{job.Lines, job.Code, job.Comment, job.Blank, job.Complexity}), (Counts{1, 0, 1, 0, 0}));

  FileJob all;
  all.Language = "C";
  all.Content = text;
  RefuseAfter never(100);
  all.Callback = &never;
  CountStats(all);
  EXPECT_EQ(never.seen_, (std::vector<LineType>{LineTypeComment, LineTypeCode, LineTypeBlank}));
  EXPECT_EQ(all.Lines, 3);
}

// The callback is asked at every AskEvery-th line, inside block comments too, and a refusal stops the count there.
TEST(CountStats, AsksTheCallbackEveryAskEveryLines) {
  class Lines : public FileJobCallback {
   public:
    explicit Lines(std::int64_t refuse_at) : refuse_at_(refuse_at) {}
    bool ProcessLine(const FileJob&, std::int64_t lines, LineType) override {
      asked.push_back(lines);
      return lines != refuse_at_;
    }
    std::vector<std::int64_t> asked;

   private:
    std::int64_t refuse_at_;
  };
  struct Case {
    std::int64_t every, refuse_at;
    std::vector<std::int64_t> asked;
    std::int64_t lines;
  };
  const Case cases[] = {
      {1, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10},
      {0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10},
      {3, 0, {3, 6, 9}, 10},
      {3, 6, {3, 6}, 6},
      {2, 4, {2, 4}, 4},  // refused inside the block comment
      {256, 0, {}, 10},
  };
  LoadLanguageFeature("C");
  const std::string text = "x\n/* a\n b\n c\n\n d */ y\n// e\n\nz\n/* f */";
  for (const Case& c : cases) {
    Lines lines(c.refuse_at);
    FileJob job;
    job.Language = "C";
    job.Content = text;
    job.Callback = &lines;
    job.AskEvery = c.every;
    CountStats(job);
    EXPECT_EQ(lines.asked, c.asked) << c.every << " " << c.refuse_at;
    EXPECT_EQ(job.Lines, c.lines) << c.every << " " << c.refuse_at;
  }
}

TEST(LanguageFeature, CompilesFlagsAndFirstBytes) {
  LoadLanguageFeature("Powershell");
  LoadLanguageFeature("C");
  LoadLanguageFeature("LOLCODE");
  auto ps = FindLanguageFeature("Powershell");
  auto c = FindLanguageFeature("C");
  auto lol = FindLanguageFeature("LOLCODE");
  ASSERT_TRUE(ps && c && lol);
  EXPECT_EQ(ps->Escape, 0x60);
  EXPECT_EQ(c->Escape, 0x5C);
  EXPECT_TRUE(lol->WordComments);
  EXPECT_FALSE(c->WordComments);
  EXPECT_TRUE(c->LineSplice);
  EXPECT_TRUE(c->TokenFirst[0] && c->TokenFirst['\n'] && c->TokenFirst['/'] && c->TokenFirst['"']);
  EXPECT_FALSE(c->TokenFirst['x'] || c->TokenFirst[' ']);
  EXPECT_EQ(FindLanguageFeature("no such grammar"), nullptr);
  LoadLanguageFeature("no such grammar");
  EXPECT_EQ(FindLanguageFeature("no such grammar"), nullptr);
}

TEST(Trie, MatchesTheLongestAgreement) {
  Trie trie;
  trie.InsertClose("\"", TokenString, "\"");
  trie.InsertClose("\"\"\"", TokenString, "\"\"\"");
  trie.Insert("--", TokenLineComment);
  trie.InsertClose("--[[", TokenBlockComment, "]]");
  trie.InsertClose("--[=[", TokenBlockComment, "]=]");
  struct Case {
    std::string_view text;
    TokenType type;
    std::size_t length;
    std::string_view close;
  };
  const Case cases[] = {
      {"\"\"x", TokenString, 1, "\""},  {"\"\"\"x", TokenString, 3, "\"\"\""},
      {"\"\"", TokenString, 1, "\""},   {"--[ ", TokenNone, 3, ""},
      {"-- ", TokenLineComment, 2, ""}, {"--[[", TokenBlockComment, 4, "]]"},
      {"--[=x", TokenNone, 4, ""},      {"x", TokenNone, 0, ""},
  };
  for (const Case& c : cases) {
    const Trie::MatchResult m = trie.Match(c.text, 0);
    EXPECT_EQ(m.type, c.type) << c.text;
    EXPECT_EQ(m.length, c.length) << c.text;
    EXPECT_EQ(m.close, c.close) << c.text;
  }
}

TEST(LanguageFeature, SpellsCaseVariants) {
  static constexpr std::string_view kTokens[] = {"REM", "::", "ABCDEFGHI"};
  EXPECT_EQ(internal::caseSpellings(kTokens, false), (std::vector<std::string>{"REM", "::", "ABCDEFGHI"}));
  EXPECT_EQ(internal::caseSpellings(kTokens, true),
            (std::vector<std::string>{"rem", "reM", "rEm", "rEM", "Rem", "ReM", "REm", "REM", "::", "ABCDEFGHI"}));
}

}  // namespace
}  // namespace tovrik::codemetrics::ucxprocessor

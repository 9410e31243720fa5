/*
 * Pins the built-in grammar data with gtest, from the whole table down to single bytes. One test
 * walks every database entry and compares totals with fixed numbers, so an edit that adds, drops
 * or alters a record tends to shift a count. Two more go through `LookupLanguage` to check
 * exact-name matching and the spelling of tokens that need C++ escapes. The last joins the
 * language table to the database: each language must lead, through `Grammar`, to a name that
 * `LookupLanguage` finds. A deliberate data change needs the matching totals updated with it.
 */
#include "codemetrics/ucxprocessor/database.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "codemetrics/ucxprocessor/grammar_data.h"
#include "codemetrics/ucxprocessor/grammar_table.h"

namespace tovrik::codemetrics::ucxprocessor {
namespace {

using internal::kGrammarDatabase;

TEST(GrammarDatabase, HoldsThePublishedTallies) {
  std::set<std::string_view> names;
  int with_line = 0, with_block = 0, with_neither = 0, nested = 0, splice = 0, word = 0, escape = 0;
  int no_quotes = 0, ignore_escape = 0, doc_string = 0, delimited = 0, quote_rows = 0;
  int no_complexity = 0, complexity_tokens = 0, with_postfix = 0, with_excludes = 0, all_empty = 0;
  for (const auto& entry : kGrammarDatabase) {
    names.insert(entry.name);
    const Language& r = entry.record;
    // A bool adds 0 or 1, so this counts grammars that have line comments, not the tokens
    // themselves.
    with_line += !r.LineComment.empty();
    with_block += !r.MultiLine.empty();
    with_neither += r.LineComment.empty() && r.MultiLine.empty();
    nested += r.NestedMultiLine;
    splice += r.LineSplice;
    word += r.CommentIsWord;
    escape += !r.Escape.empty();
    no_quotes += r.Quotes.empty();
    // Gathered across all quotes of one grammar and added once after the loop, so a grammar with
    // several raw strings raises `ignore_escape` by one, while `quote_rows` rises for each quote.
    bool ig = false, doc = false, del = false;
    for (const Quote& q : r.Quotes) {
      ++quote_rows;
      ig |= q.IgnoreEscape;
      doc |= q.DocString;
      del |= q.Delimited;
      EXPECT_FALSE(q.Start.empty() || q.End.empty()) << entry.name;
    }
    ignore_escape += ig;
    doc_string += doc;
    delimited += del;
    no_complexity += r.ComplexityChecks.empty();
    complexity_tokens += static_cast<int>(r.ComplexityChecks.size());
    with_postfix += !r.ComplexityChecksPostfix.empty();
    with_excludes += !r.ComplexityChecksPostfixExcludes.empty();
    // Every such grammar is also in `with_neither`: of those 13, 11 are empty here and the other 2
    // still have quotes or complexity tokens.
    all_empty += r.LineComment.empty() && r.MultiLine.empty() && r.Quotes.empty() && r.ComplexityChecks.empty() &&
                 r.ComplexityChecksPostfix.empty();
    EXPECT_LE(r.LineComment.size(), 4u) << entry.name;
    EXPECT_LE(r.MultiLine.size(), 9u) << entry.name;
    for (std::string_view t : r.LineComment) EXPECT_FALSE(t.empty()) << entry.name;
    for (std::string_view t : r.ComplexityChecks) EXPECT_FALSE(t.empty()) << entry.name;
    for (const BlockPair& p : r.MultiLine) EXPECT_FALSE(p.Opener.empty() || p.Closer.empty()) << entry.name;
  }
  EXPECT_EQ(names.size(), 203u);
  EXPECT_EQ(with_line, 174);
  EXPECT_EQ(with_block, 132);
  EXPECT_EQ(with_neither, 13);
  EXPECT_EQ(nested, 24);
  EXPECT_EQ(splice, 7);
  EXPECT_EQ(word, 1);
  EXPECT_EQ(escape, 1);
  EXPECT_EQ(no_quotes, 53);
  EXPECT_EQ(ignore_escape, 15);
  EXPECT_EQ(doc_string, 4);  // GraphQL, Mojo, Python, Snakemake
  EXPECT_EQ(delimited, 1);   // C++
  EXPECT_EQ(quote_rows, 319);
  EXPECT_EQ(no_complexity, 31);
  EXPECT_EQ(complexity_tokens, 2276);
  EXPECT_EQ(with_postfix, 2);
  EXPECT_EQ(with_excludes, 1);
  EXPECT_EQ(all_empty, 11);
}

TEST(GrammarDatabase, LooksUpExactNamesOnly) {
  struct Case {
    std::string_view name;
    bool found;
  };
  // Near misses differ by case, a trailing space or a missing suffix. The empty name makes the
  // binary search stop at the first entry, where the equality check rejects it. "sed" relies on
  // byte order, in which lowercase sorts after uppercase.
  const Case cases[] = {
      {"Powershell", true},
      {"PowerShell", false},
      {"powershell", false},
      {"Standard ML (SML)", true},
      {"Standard ML", false},
      {"Cap'n Proto", true},
      {"Objective C++", true},
      {"Objective-C++", false},
      {"Extensible Stylesheet Language Transformations", true},
      {"Plain Text", true},
      {"Plain Text ", false},
      {"", false},
      {"ABAP", true},
      {"sed", true},
      {"zzz", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LookupLanguage(c.name) != nullptr, c.found) << c.name;
  }
  // A grammar without syntax still has a record, so callers can tell it from an unknown name,
  // which gives nullptr.
  const Language* plain = LookupLanguage("Plain Text");
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->LineComment.empty() && plain->MultiLine.empty() && plain->Quotes.empty() &&
              plain->ComplexityChecks.empty() && plain->Escape.empty() && !plain->LineSplice);
}

TEST(GrammarDatabase, KeepsTokensAsBytes) {
  const Language* ps = LookupLanguage("Powershell");
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->Escape, "`");
  const Language* abap = LookupLanguage("ABAP");
  ASSERT_NE(abap, nullptr);
  ASSERT_EQ(abap->LineComment.size(), 2u);
  // Two bytes, a backslash and a double quote. The size assertion above keeps the index in range.
  EXPECT_EQ(abap->LineComment[1], "\\\"");
  const Language* zig = LookupLanguage("Zig");
  ASSERT_NE(zig, nullptr);
  ASSERT_EQ(zig->Quotes.size(), 2u);
  EXPECT_EQ(zig->Quotes[1].Start, "\\\\");
  // The closing token is a newline, so this string ends with its line.
  EXPECT_EQ(zig->Quotes[1].End, "\n");
  const Language* apl = LookupLanguage("APL");
  ASSERT_NE(apl, nullptr);
  EXPECT_EQ(apl->LineComment[0], "\xE2\x8D\x9D");  // U+235D
  const Language* cpp = LookupLanguage("C++");
  ASSERT_NE(cpp, nullptr);
  ASSERT_EQ(cpp->Quotes.size(), 6u);
  EXPECT_EQ(cpp->Quotes[1].Start, "u8R\"");
  EXPECT_TRUE(cpp->Quotes[1].IgnoreEscape && cpp->Quotes[1].Delimited && !cpp->Quotes[1].DocString);
  const Language* ts = LookupLanguage("TypeScript");
  ASSERT_NE(ts, nullptr);
  ASSERT_EQ(ts->ComplexityChecksPostfix.size(), 3u);
  EXPECT_EQ(ts->ComplexityChecksPostfix[2], "?\?=");
}

// 204 languages share 203 grammars because TSX and TypeScript both use "TypeScript"; 184 keep
// their own name, leaving 20 that are renamed.
TEST(GrammarTable, MapsEveryLanguageToADatabaseGrammar) {
  std::set<std::string_view> languages, grammars;
  int same_name = 0;
  for (const auto& row : internal::kLanguageGrammars) {
    languages.insert(row.language);
    grammars.insert(row.grammar);
    same_name += row.language == row.grammar;
    EXPECT_NE(LookupLanguage(row.grammar), nullptr) << row.grammar;
    const auto [grammar, found] = Grammar(row.language);
    EXPECT_TRUE(found) << row.language;
    EXPECT_EQ(grammar, row.grammar);
  }
  EXPECT_EQ(languages.size(), 204u);
  EXPECT_EQ(grammars.size(), 203u);
  EXPECT_EQ(same_name, 184);

  struct Case {
    std::string_view language, grammar;
    bool found;
  };
  // "PowerShell" is the language and "Powershell" its grammar, so the spelling accepted here is
  // the one `LookupLanguage` rejects. A miss yields an empty grammar along with false.
  const Case cases[] = {
      {"Text", "Plain Text", true},
      {"TSX", "TypeScript", true},
      {"TypeScript", "TypeScript", true},
      {"PowerShell", "Powershell", true},
      {"Powershell", "", false},
      {"powershell", "", false},
      {"XSLT", "Extensible Stylesheet Language Transformations", true},
      {"Standard ML", "Standard ML (SML)", true},
      {"Rich Text Format", "Rich Text Format", true},
      {"typescript", "", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    const auto [grammar, found] = Grammar(c.language);
    EXPECT_EQ(found, c.found) << c.language;
    EXPECT_EQ(grammar, c.grammar) << c.language;
  }
}

}  // namespace
}  // namespace tovrik::codemetrics::ucxprocessor

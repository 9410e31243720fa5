// The counter grammar database: the built-in, read-only lexical syntax of 203 grammars.
//
// Each grammar is one `Language` record found under its grammar name (exact bytes: "Powershell" is found,
// "PowerShell" is not). A record says which tokens open line comments and block comments, which delimit
// strings and which count towards complexity. The records are constant data: nothing changes them, so any
// number of threads may look grammars up at once without a lock. Which grammar a file has is decided
// before the database is consulted (see `Grammar` in count.h).
#pragma once

#include <span>
#include <string_view>

namespace tovrik::codemetrics::ucxprocessor {

// One way of writing a string in a grammar.
struct Quote {
  std::string_view Start;     // the token that opens the string
  std::string_view End;       // the token that closes it
  bool IgnoreEscape = false;  // raw string: the escape byte does not keep `End` from closing it
  bool DocString = false;     // documentation string, counted as comment
  bool Delimited = false;     // a delimiter of its own may stand between `Start` and "("
};

// A block comment: it starts with `Opener` and ends with the `Closer` of the same pair.
struct BlockPair {
  std::string_view Opener;
  std::string_view Closer;
};

// One grammar. Unset lists are empty and unset flags false. Tokens are byte strings, matched byte for byte
// (letter case included); no token is empty.
struct Language {
  std::span<const std::string_view> LineComment;                      // line_comment
  std::span<const std::string_view> ComplexityChecks;                 // complexitychecks
  std::span<const std::string_view> ComplexityChecksPostfix;          // complexitychecks_postfix
  std::span<const std::string_view> ComplexityChecksPostfixExcludes;  // complexitychecks_postfix_excludes
  std::span<const BlockPair> MultiLine;                               // multi_line
  std::span<const Quote> Quotes;                                      // quotes
  bool NestedMultiLine = false;                                       // nestedmultiline
  bool LineSplice = false;                                            // linesplice
  std::string_view Escape;     // escape: its first byte escapes inside strings; empty means the backslash
  bool CommentIsWord = false;  // commentisword
};

// The record of the grammar named exactly `name`, or nullptr when there is none. Never fails; the caller
// decides what a missing grammar means. The record lives as long as the process.
const Language* LookupLanguage(std::string_view name);

}  // namespace tovrik::codemetrics::ucxprocessor

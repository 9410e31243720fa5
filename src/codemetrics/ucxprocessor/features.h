// Compiled grammars: the token tries and tables that the line counter reads.
//
// Before a file of a grammar is counted, the grammar's database record is compiled into a `LanguageFeature`:
// one trie with every token of the grammar (string openers, line comments, block openers, complexity and
// postfix tokens, each with its kind and closing sequence), one trie of block openers for nested comments, a
// table of the bytes that can begin a token, and the grammar's flags. A grammar is compiled once per process
// and kept in the feature store, shared by all counting tasks. Stored records are never changed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codemetrics/ucxprocessor/database.h"

namespace tovrik::codemetrics::ucxprocessor {

// Token kinds of a trie node.
enum TokenType : std::uint8_t {
  TokenNone = 0,
  TokenString = 1,
  TokenLineComment = 2,
  TokenBlockComment = 3,
  TokenComplexity = 4,
  TokenPostfixComplexity = 5,
};

// A byte trie of tokens. Nodes live in one array; a node's 256 child links are indices into it.
class Trie {
 public:
  struct MatchResult {
    TokenType type = TokenNone;
    std::size_t length = 0;  // bytes of the matched token
    std::string_view close;  // its closing sequence; empty for kinds without one
  };

  Trie();

  // Walks `token` from the root, creating missing nodes, and sets the last node's kind; its closing
  // sequence stays as it was. `token` must not be empty.
  void Insert(std::string_view token, TokenType type);
  // As Insert, and sets the last node's closing sequence. The viewed bytes must outlive the trie.
  void InsertClose(std::string_view token, TokenType type, std::string_view close);

  // The token at `pos` of `content`. The walk follows the longest path the trie allows; when it ends on a
  // node without a closing sequence, the deepest node on the way that has one wins, else the last node
  // stands (TokenNone included, with the number of bytes walked as its length).
  // Defined here so that the counter's loops, which call it at most token bytes, can inline it.
  MatchResult Match(std::string_view content, std::size_t pos) const;

  // True when some token begins with byte `b`.
  bool HasChild(std::uint8_t b) const { return nodes_[0].next[b] != 0; }

  // True when Match at a position holding `first` and then `second` surely finds TokenNone: no token begins
  // with `first`, or none is `first` alone (nor has a closing sequence there) and none goes on with `second`.
  bool SurelyNone(std::uint8_t first, std::uint8_t second) const {
    const std::uint32_t node = nodes_[0].next[first];
    if (node == 0) return true;
    return nodes_[node].type == TokenNone && nodes_[node].close.empty() && nodes_[node].next[second] == 0;
  }

 private:
  struct Node {
    std::array<std::uint32_t, 256> next{};  // 0: no child (the root is never a child)
    TokenType type = TokenNone;
    std::string_view close;
  };
  std::uint32_t Walk(std::string_view token);
  std::vector<Node> nodes_;
};

inline Trie::MatchResult Trie::Match(std::string_view content, std::size_t pos) const {
  std::uint32_t node = 0;
  std::size_t walked = 0;
  std::uint32_t remembered = 0;  // 0: nothing remembered (the root has no closing sequence)
  std::size_t remembered_length = 0;
  const std::size_t n = content.size();
  while (pos + walked < n) {
    const std::uint32_t child = nodes_[node].next[static_cast<std::uint8_t>(content[pos + walked])];
    if (child == 0) break;
    node = child;
    ++walked;
    if (!nodes_[node].close.empty()) {
      remembered = node;
      remembered_length = walked;
    }
  }
  if (nodes_[node].close.empty() && remembered != 0) {
    return {nodes_[remembered].type, remembered_length, nodes_[remembered].close};
  }
  return {nodes_[node].type, walked, nodes_[node].close};
}

// Bits of `LanguageFeature::ByteClass`.
inline constexpr std::uint8_t kByteTokenFirst = 1;  // TokenFirst
inline constexpr std::uint8_t kByteWord = 2;        // an identifier byte: ASCII letter, digit or underscore
// After a word byte, code handling need not ask the trie at this byte: every token that begins with it is a
// complexity token (which counts nowhere after a word byte), and no such token, once matched and stepped over,
// hides a byte that would have been handled otherwise.
inline constexpr std::uint8_t kByteSkipAfterWord = 4;

// Entries of `LanguageFeature::CodeSkip`. Code handling passes over a byte without asking the trie when no token
// begins with it, or when it follows a word byte and has kByteSkipAfterWord. The table answers both questions in
// one look-up: entry `CodeSkipAfter[a] + b` is kCodeSkipStop when code handling must look at b after byte a, else 0;
// CodeSkipAfter is kCodeSkipAfterWord for a word byte, else 0.
inline constexpr std::uint16_t kCodeSkipStop = 1;
inline constexpr std::uint16_t kCodeSkipAfterWord = 256;

// The compiled record of one grammar.
struct LanguageFeature {
  Trie Tokens;                                     // every token of kinds 1 to 5
  Trie MultiLineComments;                          // block openers with their closers, for nested comments
  std::array<bool, 256> TokenFirst{};              // NUL, line feed and the first byte of every token
  std::array<std::uint8_t, 256> ByteClass{};       // kByte* bits of every byte
  std::array<std::uint16_t, 512> CodeSkip{};       // made from ByteClass, see kCodeSkipStop
  std::array<std::uint16_t, 256> CodeSkipAfter{};  // the same
  // Bit `first * 256 + second`: Tokens.SurelyNone(first, second) is false, so the trie must be asked there. Code
  // handling passes over a byte whose next byte cannot go on with any token it begins, as the trie's TokenNone
  // would have it do.
  std::array<std::uint64_t, 1024> TokenPairs{};
  bool Nested = false;
  bool LineSplice = false;
  bool WordComments = false;  // some line comment of two bytes or more ends in a word byte
  bool CommentIsWord = false;
  // Lines inside a block comment (without nesting, its closer without white space) are counted from one search
  // for the closer rather than visited one by one.
  bool WholeCommentLines = true;
  bool WholeLineComments = true;   // the rest of a line comment is passed over in one search for its end
  bool CodeAfterFirstByte = true;  // no token begins with a blank: code handling follows a line's first byte
  std::uint8_t Escape = '\\';
  std::span<const std::string_view> PostfixExcludes;
  std::span<const Quote> Quotes;
};

// The counter's shortcuts, each of which gives the counts of the plain path; tests turn them off to compare.
struct Shortcuts {
  bool skips_after_words = true;      // kByteSkipAfterWord: without it the trie is asked at every token byte
  bool whole_comment_lines = true;    // LanguageFeature::WholeCommentLines
  bool token_pairs = true;            // LanguageFeature::TokenPairs; without it every bit is set
  bool whole_line_comments = true;    // LanguageFeature::WholeLineComments
  bool code_after_first_byte = true;  // LanguageFeature::CodeAfterFirstByte, where no token begins with a blank
};

namespace internal {

// The line-comment tokens to insert: the tokens unchanged unless `case_insensitive`, in which case each token
// of one to eight ASCII letters is replaced, in place, by all its letter-case spellings (all lower case
// first, all upper case last). No grammar of the built-in database is case-insensitive; the spellings exist
// for records that are.
std::vector<std::string> caseSpellings(std::span<const std::string_view> tokens, bool case_insensitive);

// Compiles `record` (whose views must outlive the process, as database records do) with the given shortcuts.
std::shared_ptr<const LanguageFeature> compileLanguageFeature(const Language& record, Shortcuts shortcuts = {});

}  // namespace internal

// Compiles `record` and stores the result under `name` in the feature store, unless a record is stored there
// already (stored records never change). Used by LoadLanguageFeature; tests
// use it to store records of their own under names that are not grammar names, and records compiled without
// shortcuts.
void processLanguageFeature(std::string_view name, const Language& record, Shortcuts shortcuts = {});

// Compiles and stores the feature record of grammar `name` unless one is stored already. A name without a
// database record stores nothing. Callers make sure one grammar is not compiled by two tasks at once (see
// count.h); different grammars compile in parallel, outside the store's lock.
void LoadLanguageFeature(std::string_view name);

// The stored record of `name`, copied out under the store's lock, or nullptr when none is stored.
std::shared_ptr<const LanguageFeature> FindLanguageFeature(std::string_view name);

}  // namespace tovrik::codemetrics::ucxprocessor

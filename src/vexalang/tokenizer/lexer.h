// The rule tables behind the tokenizer and the lexers compiled from them. Internal to the tokenizer; exposed
// for its tests and for the differential check of the hand-written scanner.
//
// A lexer is one combined expression over an ordered list of rules, matched at the start of the remaining
// input in leftmost-longest mode: the longest match any rule can make wins, and among equally long matches the
// rule listed first. A first-byte table maps each ASCII byte to a smaller lexer holding only the rules that can
// begin with that byte; matching with it gives the same rule and length as the full lexer, with less work.
//
// Expressions compile on their first match, not with their lexer: a run uses a few of the sub-lexers and rule
// expressions, and compiling all of them costs as much as a model's decoding.
#pragma once

#include <array>
#include <atomic>
#include <bitset>
#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace tovrik::vexalang::tokenizer::internal {

enum class Action {
  kFeed,        // emit the matched text (cut to 16 bytes)
  kStatic,      // emit the rule's value
  kBlock,       // emit the rule's value, then skip past the end marker (stop when there is none)
  kString,      // skip a string literal opened by the matched quote
  kSkip,        // emit nothing
  kShebang,     // interpreter line: the name follows the last "/"
  kShebangEnv,  // interpreter line through env: the name follows the last space
};

struct LexicalRule {
  std::string_view pattern;  // RE2 syntax
  Action action;
  std::string_view value;  // the token of kStatic and kBlock
  std::string_view end;    // the end marker of kBlock
};

// The rules tried only at the start of a line (13), and the rules tried everywhere (23).
std::span<const LexicalRule> LineStartRules();
std::span<const LexicalRule> GeneralRules();

// An expression compiled when first asked for, once, by whichever thread asks first; the others wait for it.
// The tokenizer's own RE2 expressions, over bytes and matched anchored, which base::LazyRegex (UTF-8 text,
// unanchored searches) does not offer.
class LazyExpression {
 public:
  explicit LazyExpression(std::string text);
  ~LazyExpression();
  LazyExpression(const LazyExpression&) = delete;
  LazyExpression& operator=(const LazyExpression&) = delete;

  const re2::RE2& Get() const {
    if (const re2::RE2* re = compiled_.load(std::memory_order_acquire)) return *re;
    return Compile();
  }
  bool compiled() const { return compiled_.load(std::memory_order_acquire) != nullptr; }

 private:
  const re2::RE2& Compile() const;

  std::string text_;
  mutable std::once_flag once_;
  mutable std::unique_ptr<re2::RE2> owned_;
  mutable std::atomic<const re2::RE2*> compiled_{nullptr};
};

struct CompiledLexer {
  std::unique_ptr<LazyExpression> expression;  // every rule, each in a group named "r" + its id
  std::vector<LexicalRule> rules;
  std::vector<int> ids;  // per rule: the rule number used in its group name
  // Per rule: the rule alone, anchored at both ends; a sub-lexer shares those of its full lexer.
  std::vector<const LazyExpression*> rule_expressions;
  std::vector<std::unique_ptr<LazyExpression>> owned_rule_expressions;
  // Per ASCII byte: the sub-lexer for positions beginning with that byte, or null for the full lexer.
  std::array<const CompiledLexer*, 128> ascii{};
  std::vector<std::unique_ptr<CompiledLexer>> sub_lexers;  // owners of the entries of `ascii`
  // Per byte: true when the any-character rule is the only rule that can match at a position beginning with
  // that byte, so the match is exactly that byte and yields nothing (white space, most bytes of 0x80 or above).
  std::array<bool, 256> skip_single_byte{};

  CompiledLexer();
  ~CompiledLexer();
  CompiledLexer(CompiledLexer&&) noexcept;
  CompiledLexer& operator=(CompiledLexer&&) noexcept;

  // Compiles now every expression of this lexer and of its sub-lexers.
  void CompileAll() const;
  // How many of those expressions are compiled so far.
  std::size_t CompiledCount() const;
};

// The combined expression of `rules`, each wrapped in a group named "r" + its id; no first-byte table.
CompiledLexer CompileLexerExpression(std::span<const LexicalRule> rules, std::span<const int> ids);
// The combined expression of `rules` (ids 0..n-1) with its first-byte table. Nothing is compiled yet.
CompiledLexer CompileLexer(std::span<const LexicalRule> rules);

// Every ASCII byte that can begin a match of `pattern` (a superset; every byte when in doubt).
std::bitset<128> PossibleFirstASCII(std::string_view pattern);
// The same over all byte values, the expressions matching bytes.
std::bitset<256> PossibleFirstBytes(std::string_view pattern);

// The length of the ASCII identifier ([A-Za-z_][A-Za-z0-9_]*) at the start of `bytes`; 0 when there is none.
std::size_t AsciiIdentifierLength(std::string_view bytes);

struct LexMatch {
  int rule = -1;  // index into the lexer's rules (the id for a sub-lexer is `ids[rule]`); -1: no match
  std::size_t length = 0;
};

// The winning rule and the length of its match at the start of `input`. Safe from many threads at once.
LexMatch MatchAt(const CompiledLexer& lexer, std::string_view input);
// The same answer read from the capture groups of the combined expression (slower; for tests).
LexMatch MatchAtByGroups(const CompiledLexer& lexer, std::string_view input);

// The two lexers built once from the tables, their expressions compiled as first matched: the general rules alone, and
// the line-start rules followed by the general rules (general rule k is rule 13 + k there).
const CompiledLexer& GeneralLexer();
const CompiledLexer& LineStartLexer();

}  // namespace tovrik::vexalang::tokenizer::internal

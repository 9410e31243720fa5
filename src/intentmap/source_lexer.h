// The source token lexer of the import readers (Java, Kotlin, C#, Visual Basic, JavaScript and TypeScript): one
// forward pass over a file's bytes that yields identifiers, one-byte punctuation and opaque strings, so that
// comments, string contents, regular-expression literals and template literals can no longer be read as code.
// It approximates each language's lexical grammar closely enough to find import statements, nothing more:
// numbers and multi-character operators are runs of one-byte punctuation tokens ("=>" is '=' then '>').
//
// The work per file is bounded at `kMaxSourceTokens` tokens; token lists live in pooled buffers reused from file
// to file. Lexing is a pure function of the source and the language; the pool is safe for concurrent use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace tovrik::intentmap {

inline constexpr std::size_t kMaxSourceTokens = 16384;
// Template literals nest at most this deep; one inside more enclosing templates counts as unterminated.
inline constexpr int kMaxTemplateNesting = 127;
// The regular-expression look-backs over function and class declarations examine this many tokens.
inline constexpr int kRegexLookBackTokens = 64;

enum class SourceLanguage { kJava, kKotlin, kCSharp, kVisualBasic, kJavaScript };

// One token. `text` is a view into the source, never a copy: the identifier, the punctuation byte, or a string's
// content between its delimiters (C# prefixes and the delimiters excluded, escapes unchanged).
struct SourceToken {
  std::string_view text;
  int32_t line = 0;   // 1-based line of the first byte (of the opening delimiter for a string); '\n' counts lines
  int32_t depth = 0;  // open '{' punctuation before this token; a '{' carries the depth outside it, a '}' the
                      // depth after its own closing; never below 0
  char kind = 0;      // 'i' identifier, 'p' punctuation, 's' string
  // For a token reading ')' or '}': the index of the token reading '(' or '{' that matches it when the token
  // texts alone are counted (a string whose content is "(" counts), or -1. Used by the lexer's own look-backs.
  int32_t match = -1;

  bool Is(std::string_view s) const { return text == s; }
  bool IsIdent(std::string_view s) const { return kind == 'i' && text == s; }
};

// Lexes `source` into `tokens`: writing starts at the first element (the list's previous contents are dropped,
// its storage is reused); storage, when there is none, starts with room for min(source size / 4 + 1,
// kMaxSourceTokens) tokens and doubles when full, never beyond kMaxSourceTokens. Returns true when the token
// bound cut the list short (it then holds the first kMaxSourceTokens tokens). Never fails.
bool LexSourceInto(std::string_view source, SourceLanguage language, std::vector<SourceToken>& tokens);

// A pooled token list. Taken with `TokenBuffer::Take()`, it goes back to the pool when the handle goes (on every
// way out of a reader): its tokens are dropped and its storage is kept when it holds at most kMaxSourceTokens.
class TokenBuffer {
 public:
  struct Storage {
    std::vector<SourceToken> tokens;
  };
  struct Release {
    void operator()(Storage* s) const;
  };
  using Handle = std::unique_ptr<Storage, Release>;

  // A buffer from the process-wide pool, or a fresh empty one. Thread-safe.
  static Handle Take();
};

namespace internal {

// Whether a '/' may start a regular-expression literal after `tokens` (a JavaScript file's tokens so far).
// `direct` selects the plain backward searches instead of the recorded bracket matches; both give the same
// answer (the tests check it on a corpus).
bool JsRegexMayStart(const std::vector<SourceToken>& tokens, bool direct);

// The lexer with the backward searches of the regular-expression decision done token by token, as a reference
// for the tests.
bool LexSourceIntoDirect(std::string_view source, SourceLanguage language, std::vector<SourceToken>& tokens);

// How many buffers the pool holds now (tests).
std::size_t PooledBufferCount();

}  // namespace internal

}  // namespace tovrik::intentmap

// A small C# lexer for .NET Aspire app host sources. It does not parse C#: it separates identifiers, single
// punctuation bytes and literals, skips comments, tracks conditional-compilation regions and records the line of
// every token, so that the app host reader and the alias watch can match a few exact statement shapes.
//
// It refuses what it cannot tokenise with certainty: a backslash outside a literal, look-alike or unbalanced
// conditional directives, malformed character literals, unterminated block comments, more than 32,768 tokens and
// interpolation holes nested more than 64 deep. Only regular string literals are decoded; every other literal is
// a token with empty text. Works on bytes; a byte-order mark is the caller's to drop.
//
// Pure: no state between calls; safe from any number of threads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tovrik::deployables::internal {

enum class CsKind : uint8_t {
  kIdent,   // an identifier or keyword (a verbatim identifier without its "@")
  kPunct,   // one byte that is no identifier, literal or blank: an operator byte, a bracket, a digit...
  kString,  // a literal whose value is known: a decodable regular literal (text = value), verbatim or raw (empty)
  kOpaque,  // a literal whose value is not known: interpolated, a character literal, an undecodable regular one
};

// "ident", "punct", "string" or "opaque".
std::string_view CsKindName(CsKind kind);

struct CsToken {
  CsKind kind = CsKind::kPunct;
  std::string text;
  int64_t line = 0;          // 1-based, counted by line feeds
  bool conditional = false;  // inside an #if ... #endif region, any branch
  bool escaped = false;      // an identifier written with the verbatim prefix "@"
  // Byte offsets of the token in the lexed text (the "@" of a verbatim identifier and a literal's prefix
  // included); an unterminated literal reaches the end of the text.
  size_t begin = 0;
  size_t end = 0;
};

inline constexpr size_t kCsTokenLimit = 32768;
inline constexpr int kCsInterpolationDepthLimit = 64;

// The token list of the text, or the first error (texts exact): "unsupported C# preprocessor directive",
// "unmatched C# conditional directive", "unmatched #endif", "unmatched #if", "unterminated C# comment at line N",
// "malformed C# character literal", "Aspire C# token limit exceeded", "Aspire C# interpolation nesting limit
// exceeded", "unsupported C# escape outside literal".
base::Result<std::vector<CsToken>> LexAspireCSharp(std::string_view text);

}  // namespace tovrik::deployables::internal

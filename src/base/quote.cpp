/*
 * Turns arbitrary bytes into displayable text, and decodes backslash escapes back into bytes. The
 * quoting functions and TerminalValue share AppendQuotedBody, which walks the input one UTF-8
 * sequence at a time and leaves the spelling of each decoded character to AppendEscapedRune.
 * DiagnosticValue cuts before it escapes, since cutting escaped text could split an escape in
 * half. The functions keep no mutable state between calls.
 */
#include "base/quote.h"

#include <cstdint>

#include "base/strings.h"
#include "base/unicode.h"
#include "base/utf8.h"

namespace tovrik::base {
namespace {

constexpr char kLowerHex[] = "0123456789abcdef";

// Taking an unsigned char keeps b >> 4 within 0 to 15; a negative char would index before the
// table. Byte 0x9F becomes \x9f.
void AppendHexByte(std::string* out, unsigned char b) {
  out->append("\\x");
  out->push_back(kLowerHex[b >> 4]);
  out->push_back(kLowerHex[b & 0xF]);
}

void AppendEscapedRune(std::string* out, utf8::Rune r, bool ascii_only) {
  // Must come before the printable checks: both characters are printable and would otherwise pass
  // through unescaped.
  if (r == '"' || r == '\\') {
    out->push_back('\\');
    out->push_back(static_cast<char>(r));
    return;
  }
  if (ascii_only) {
    if (r < 0x80 && unicode::IsPrint(r)) {
      out->push_back(static_cast<char>(r));
      return;
    }
  } else if (unicode::IsPrint(r)) {
    utf8::AppendRune(out, r);
    return;
  }
  switch (r) {
    case '\a': out->append("\\a"); return;
    case '\b': out->append("\\b"); return;
    case '\f': out->append("\\f"); return;
    case '\n': out->append("\\n"); return;
    case '\r': out->append("\\r"); return;
    case '\t': out->append("\\t"); return;
    case '\v': out->append("\\v"); return;
    default: break;
  }
  if (r < ' ' || r == 0x7F) {
    AppendHexByte(out, static_cast<unsigned char>(r));
    return;
  }
  if (!utf8::ValidRune(r)) r = utf8::kRuneError;
  if (r < 0x10000) {
    out->append("\\u");
    // Starts at the highest of four hex digits and keeps leading zeros: U+00AD gives 0, 0, a, d.
    for (int shift = 12; shift >= 0; shift -= 4) out->push_back(kLowerHex[(r >> shift) & 0xF]);
  } else {
    out->append("\\U");
    for (int shift = 28; shift >= 0; shift -= 4) out->push_back(kLowerHex[(r >> shift) & 0xF]);
  }
}

void AppendQuotedBody(std::string* out, std::string_view s, bool ascii_only) {
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    utf8::Decoded d{b, 1};
    if (b >= 0x80) d = utf8::DecodeRune(s.substr(i));
    // The width tells an undecodable byte from a correctly encoded kRuneError in the text, which
    // is wider than one byte and is handled as a character.
    if (d.width == 1 && d.rune == utf8::kRuneError) {
      AppendHexByte(out, b);
    } else {
      AppendEscapedRune(out, d.rune, ascii_only);
    }
    i += d.width;
  }
}

}  // namespace

std::string Quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out.push_back('"');
  AppendQuotedBody(&out, s, false);
  out.push_back('"');
  return out;
}

std::string QuoteToASCII(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out.push_back('"');
  AppendQuotedBody(&out, s, true);
  out.push_back('"');
  return out;
}

bool CanBackquote(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    utf8::Decoded d = utf8::DecodeRune(s.substr(i));
    i += d.width;
    if (d.width > 1) {
      if (d.rune == 0xFEFF) return false;
      continue;
    }
    // Wider characters have already continued, so this rejects only undecodable bytes.
    if (d.rune == utf8::kRuneError) return false;
    if ((d.rune < ' ' && d.rune != '\t') || d.rune == '`' || d.rune == 0x7F) return false;
  }
  return true;
}

std::string QuotePattern(std::string_view s) {
  if (CanBackquote(s)) {
    std::string out;
    out.reserve(s.size() + 2);
    out.push_back('`');
    out.append(s);
    out.push_back('`');
    return out;
  }
  return Quote(s);
}

bool IsTerminalSafe(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if (b < 0x20 || b == 0x7F) return false;
      ++i;
      continue;
    }
    utf8::Decoded d = utf8::DecodeRune(s.substr(i));
    if (d.width == 1) return false;  // invalid byte
    // Format characters include direction overrides such as U+202E, which can make text display in
    // a different order than it is stored.
    if (unicode::IsControl(d.rune) || unicode::IsFormat(d.rune)) return false;
    i += d.width;
  }
  return true;
}

// Quotes and backslashes alone do not trigger escaping: a"b stays as it is, but once a newline
// follows, the quote is escaped along with it.
std::string TerminalValue(std::string_view s) {
  if (IsTerminalSafe(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  AppendQuotedBody(&out, s, true);
  return out;
}

std::string CutDiagnostic(std::string_view s) {
  if (s.size() <= kDiagnosticValueBytes) return std::string(s);
  // The limit applies before the dots are added, so the result can reach 259 bytes.
  std::string out(s.substr(0, utf8::ValidPrefixLength(s, kDiagnosticValueBytes)));
  out.append("...");
  return out;
}

std::string DiagnosticValue(std::string_view s) { return TerminalValue(CutDiagnostic(s)); }

// Works on a local index and appends only after every check has passed, which is what leaves out
// and *at untouched on failure. With x41 at index 0 it appends A and sets *at to 3.
bool AppendGoEscape(std::string_view in, std::size_t* at, std::string* out) {
  std::size_t i = *at;
  if (i >= in.size()) return false;
  const char e = in[i++];
  switch (e) {
    case 'a': out->push_back('\a'); break;
    case 'b': out->push_back('\b'); break;
    case 'f': out->push_back('\f'); break;
    case 'n': out->push_back('\n'); break;
    case 'r': out->push_back('\r'); break;
    case 't': out->push_back('\t'); break;
    case 'v': out->push_back('\v'); break;
    case '\\': out->push_back('\\'); break;
    case '"': out->push_back('"'); break;
    case 'x':
    case 'u':
    case 'U': {
      const std::size_t n = e == 'x' ? 2 : (e == 'u' ? 4 : 8);
      if (in.size() - i < n) return false;
      std::uint32_t v = 0;
      for (std::size_t k = 0; k < n; ++k) {
        const int h = HexDigitValue(static_cast<unsigned char>(in[i + k]));
        if (h < 0) return false;
        v = (v << 4) | static_cast<std::uint32_t>(h);
      }
      i += n;
      if (e == 'x') {
        out->push_back(static_cast<char>(v));
      } else {
        if (!utf8::ValidRune(static_cast<utf8::Rune>(v))) return false;
        utf8::AppendRune(out, static_cast<utf8::Rune>(v));
      }
      break;
    }
    default: {
      if (e < '0' || e > '7' || in.size() - i < 2) return false;
      std::uint32_t v = static_cast<std::uint32_t>(e - '0');
      for (std::size_t k = 0; k < 2; ++k) {
        const char d = in[i + k];
        if (d < '0' || d > '7') return false;
        v = (v << 3) | static_cast<std::uint32_t>(d - '0');
      }
      // Three octal digits can reach 511, more than a byte holds: 101 gives 65, while 400 gives
      // 256 and is refused.
      if (v > 255) return false;
      i += 2;
      out->push_back(static_cast<char>(v));
      break;
    }
  }
  *at = i;
  return true;
}

}  // namespace tovrik::base

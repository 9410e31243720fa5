#include "xmlencoding/decode.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "base/lazy_regex.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "base/utf8.h"

namespace tovrik::xmlencoding {

const base::Error kErrTruncatedUTF16 = base::NewSentinel("truncated UTF-16 input");
const base::Error kErrInvalidUTF16 = base::NewSentinel("invalid UTF-16 input");
const base::Error kErrMarkDisagrees = base::NewSentinel("XML declaration and byte-order mark disagree");
const base::Error kErrNonASCII = base::NewSentinel("non-ASCII byte in US-ASCII XML");
const base::Error kErrUnsupported = base::NewSentinel("unsupported XML encoding");

namespace internal {

// The declared encoding: "encoding" within the first 512 characters after "<?xml" and its blanks, none of them a
// "?", then the value in quotes. The 512 are counted on the match instead of being spelled out as a bounded
// repetition, which compiled into some ten thousand instructions: the first XML manifest of a run paid for it on
// the run's critical path. The lazy unbounded match finds the same "encoding" whenever one lies within the bound (no
// earlier one can match in either form), and none lies within it when the first lies past it.
std::optional<base::Span> DeclaredEncoding(std::string_view text) {
  constexpr size_t kReach = 512;
  static const base::LazyRegex re(R"re((?i)^\s*<\?xml\s+([^?]*?)encoding\s*=\s*["']([^"']+)["'])re");
  std::vector<base::Span> groups;
  if (!re->FindSubmatch(text, &groups)) return std::nullopt;
  // Counted as the pattern counts them: a byte that begins no valid UTF-8 sequence is a character of its own.
  if (base::utf8::RuneCount(groups[1].In(text)) > kReach) return std::nullopt;
  return groups[2];
}

}  // namespace internal

namespace {

bool HasUTF16Mark(std::string_view s) {
  return s.size() >= 2 && ((s[0] == '\xFF' && s[1] == '\xFE') || (s[0] == '\xFE' && s[1] == '\xFF'));
}

bool HasUTF8Mark(std::string_view s) { return base::HasPrefix(s, "\xEF\xBB\xBF"); }

base::Result<std::string> FromUTF16(std::string_view content, bool little) {
  if (content.size() % 2 != 0) return kErrTruncatedUTF16;
  const size_t units = (content.size() - 2) / 2;
  auto unit = [&](size_t i) -> uint32_t {
    const auto a = static_cast<uint8_t>(content[2 + 2 * i]);
    const auto b = static_cast<uint8_t>(content[3 + 2 * i]);
    return little ? (a | (b << 8)) : ((a << 8) | b);
  };
  // Validate every unit before converting anything.
  for (size_t i = 0; i < units; ++i) {
    const uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= units) return kErrInvalidUTF16;
      const uint32_t v = unit(i + 1);
      if (v < 0xDC00 || v > 0xDFFF) return kErrInvalidUTF16;
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return kErrInvalidUTF16;
    }
  }
  std::string out;
  out.reserve(units + units / 2);
  for (size_t i = 0; i < units; ++i) {
    uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF) {
      const uint32_t v = unit(++i);
      u = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
    }
    base::utf8::AppendRune(&out, static_cast<base::utf8::Rune>(u));
  }
  return out;
}

}  // namespace

base::Result<std::string> DecodedCharset(std::string_view label, std::string_view rest) {
  if (base::EqualFoldASCII(label, "utf-8") || base::EqualFoldASCII(label, "utf-16")) return std::string(rest);
  return kErrUnsupported;
}

base::Result<Text> DecodeTextBOM(std::string_view content) {
  if (HasUTF8Mark(content)) return Text::View(content.substr(3));
  if (content.size() >= 2 && content[0] == '\xFF' && content[1] == '\xFE') {
    TOVRIK_ASSIGN_OR_RETURN(std::string s, FromUTF16(content, true));
    return Text::Own(std::move(s));
  }
  if (content.size() >= 2 && content[0] == '\xFE' && content[1] == '\xFF') {
    TOVRIK_ASSIGN_OR_RETURN(std::string s, FromUTF16(content, false));
    return Text::Own(std::move(s));
  }
  return Text::View(content);
}

base::Result<Text> Decode(std::string_view content) {
  const bool utf16_mark = HasUTF16Mark(content);
  const bool utf8_mark = HasUTF8Mark(content);
  TOVRIK_ASSIGN_OR_RETURN(Text text, DecodeTextBOM(content));
  const std::optional<base::Span> declared = internal::DeclaredEncoding(text.view());
  if (!declared) return text;
  const std::string name = base::unicode::ToLower(base::unicode::TrimSpace(declared->In(text.view())));
  if (utf16_mark != (name == "utf-16") || (utf8_mark && name != "utf-8")) return kErrMarkDisagrees;
  if (name == "utf-8" || name == "utf-16") return text;
  const bool latin1 = name == "iso-8859-1" || name == "iso8859-1" || name == "latin1";
  const bool ascii = name == "us-ascii" || name == "ascii";
  if (!latin1 && !ascii) return kErrUnsupported;
  const std::string_view in = text.view();
  std::string out;
  out.reserve(in.size());
  for (char c : in) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else if (ascii) {
      return kErrNonASCII;
    } else {
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  if (const std::optional<base::Span> again = internal::DeclaredEncoding(out)) {
    out.replace(static_cast<size_t>(again->begin), again->size(), "UTF-8");
  }
  return Text::Own(std::move(out));
}

}  // namespace tovrik::xmlencoding

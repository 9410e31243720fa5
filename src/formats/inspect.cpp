/*
 * Gathers what a file's path and leading bytes suggest about its format, without settling on one
 * answer. Inspect adds claims in a fixed order: extension hint, signatures, text, XML, then JSON.
 * The claims are independent, so one file can be both a DOS executable and text. The XML and JSON
 * checks run a tokenizer under shared token and depth limits and return a basis, a diagnostic or
 * both. When the bytes are only a prefix, a successful check is reported as a parsed prefix and
 * never as complete validation. The only shared state is constant tables and one static pattern.
 */
#include "formats/inspect.h"

#include <array>
#include <cstdint>

#include "base/bytes16.h"
#include "base/lazy_regex.h"
#include "base/path.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "json/tokenizer.h"
#include "jsontext/jsontext.h"
#include "xml/tokenizer.h"

namespace tovrik::formats {
namespace {

constexpr std::string_view kHeaderMagic = "header_magic_only";

// The extension keeps its leading dot and must be lower case. The format names the container
// rather than the document, so .docx gives zip and .ipynb gives json.
struct Hint {
  std::string_view extension;
  std::string_view format;
};

// No extension appears twice, so the order of rows has no effect on the result.
constexpr std::array<Hint, 42> kHints = {{
    {".gz", "gzip"},          {".tgz", "gzip"},     {".md", "text"},    {".tsv", "text"},   {".txt", "text"},
    {".log", "text"},         {".csv", "text"},     {".7z", "7z"},      {".db", "sqlite"},  {".sqlite", "sqlite"},
    {".sqlite3", "sqlite"},   {".xml", "xml"},      {".xsd", "xml"},    {".xsl", "xml"},    {".svg", "xml"},
    {".xslt", "xml"},         {".props", "xml"},    {".csproj", "xml"}, {".fsproj", "xml"}, {".vbproj", "xml"},
    {".targets", "xml"},      {".war", "zip"},      {".whl", "zip"},    {".zip", "zip"},    {".jar", "zip"},
    {".ear", "zip"},          {".docx", "zip"},     {".xlsx", "zip"},   {".pptx", "zip"},   {".nupkg", "zip"},
    {".tar", "tar"},          {".jpg", "jpeg"},     {".jpeg", "jpeg"},  {".exe", "pe"},     {".dll", "pe"},
    {".pdf", "pdf"},          {".png", "png"},      {".json", "json"},  {".ipynb", "json"}, {".wasm", "wasm"},
    {".class", "java_class"}, {".dylib", "mach_o"},
}};

// The magic needs the sv suffix where it holds zero bytes: built from a plain literal, the wasm
// magic, which starts with a zero, would be empty. The array size must also equal the number of
// rows, since Inspect reads the first byte of each magic.
struct Signature {
  std::string_view format;
  std::string_view magic;
};

using namespace std::string_view_literals;

// Tested in this order; the first match alone counts.
const std::array<Signature, 16> kSignatures = {{
    {"zip", "\x50\x4B\x03\x04"sv},
    {"zip", "\x50\x4B\x05\x06"sv},
    {"zip", "\x50\x4B\x07\x08"sv},
    {"gzip", "\x1F\x8B\x08"sv},
    {"7z", "\x37\x7A\xBC\xAF\x27\x1C"sv},
    {"elf", "\x7F\x45\x4C\x46"sv},
    {"pdf", "%PDF-"sv},
    {"png", "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A"sv},
    {"jpeg", "\xFF\xD8\xFF"sv},
    {"sqlite", "SQLite format 3\0"sv},
    {"wasm", "\x00\x61\x73\x6D\x01\x00\x00\x00"sv},
    {"mach_o", "\xFE\xED\xFA\xCE"sv},
    {"mach_o", "\xCE\xFA\xED\xFE"sv},
    {"mach_o", "\xFE\xED\xFA\xCF"sv},
    {"mach_o", "\xCF\xFA\xED\xFE"sv},
    {"mach_o_fat", "\xBE\xBA\xFE\xCA"sv},
}};

// Goes through unsigned char so that a byte of 0x80 or more is not sign-extended into the upper
// bits. Nothing here checks the range; callers test the size first.
uint32_t Byte(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }
// Bytes 00 34 give 52.
uint32_t BigEndian16(std::string_view s, size_t at) { return Byte(s, at) << 8 | Byte(s, at + 1); }
// Bytes 40 00 00 00 give 64.
uint32_t LittleEndian32(std::string_view s, size_t at) {
  return Byte(s, at) | Byte(s, at + 1) << 8 | Byte(s, at + 2) << 16 | Byte(s, at + 3) << 24;
}

// Tab, line feed, form feed and carriage return are the controls text may hold; DEL and every other C0 control
// are not.
bool DisallowedControl(unsigned char c) {
  // Vertical tab, 11, is among the refused ones.
  return c == 127 || (c < 32 && c != '\t' && c != '\n' && c != '\f' && c != '\r');
}

bool TextWithoutControls(std::string_view s) {
  if (s.empty()) return false;
  // Only single bytes below 0x80 can be controls: every byte of a longer character is 0x80 or more. So the
  // controls are looked for first, sixteen bytes at a time with the verdict taken every 64 (text rarely fails),
  // noting whether any byte is past ASCII: only then does the UTF-8 need checking.
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  size_t i = 0;
  unsigned past_ascii = 0;
  using base::bytes16::Bytes16;
  using base::bytes16::Mask;
  auto load = [p](size_t at) { return base::bytes16::Load(p + at); };
  // Vector form of DisallowedControl. The two must accept the same bytes, because the tail of the
  // text is judged by the scalar one.
  auto bad = [](Bytes16 v) {
    const auto allowed = (v == '\t') | (v == '\n') | (v == '\f') | (v == '\r');
    return ((v < 32) & ~allowed) | (v == 127);
  };
  // Collects the OR of every block, so a top bit set in one byte anywhere is still there after the
  // loops.
  Bytes16 seen = {};
  for (; i + 64 <= n; i += 64) {
    const Bytes16 a = load(i), b = load(i + 16), c = load(i + 32), d = load(i + 48);
    seen |= (a | b) | (c | d);
    if (Mask((bad(a) | bad(b)) | (bad(c) | bad(d))) != 0) return false;
  }
  // At most three blocks of sixteen remain here, then at most 15 single bytes. A text of 151 bytes
  // takes two rounds of 64, one of 16 and a tail of 7.
  for (; i + 16 <= n; i += 16) {
    const Bytes16 v = load(i);
    seen |= v;
    if (Mask(bad(v)) != 0) return false;
  }
  past_ascii = Mask(seen);
  for (; i < n; ++i) {
    if (DisallowedControl(p[i])) return false;
    past_ascii |= p[i] & 0x80U;
  }
  // Plain ASCII is valid UTF-8 by definition, so the second pass over the bytes is skipped for it.
  return past_ascii == 0 || base::utf8::Valid(s);
}

bool IsXMLSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// True for empty text as well.
bool OnlyXMLSpace(std::string_view s) {
  for (char c : s) {
    if (!IsXMLSpace(c)) return false;
  }
  return true;
}

}  // namespace

// The returned view points into the constant table, so it stays valid after the path is gone.
std::string_view ExtensionHint(std::string_view path) {
  const std::string_view dotted = base::path::Ext(path);
  if (dotted.empty()) return {};
  // The hints are lower case: a case-blind comparison finds the same one as the lower-cased extension would.
  for (const Hint& h : kHints) {
    // Comparing sizes first keeps .jsonl from being taken for .json and spares the case-blind
    // comparison for most rows.
    if (h.extension.size() == dotted.size() && base::EqualFoldASCII(dotted, h.extension)) return h.format;
  }
  return {};
}

std::string_view CompleteUTF8Prefix(std::string_view bytes) {
  const size_t n = bytes.size();
  // Steps back over at most three bytes to find a lead byte, since a cut character lacks at least
  // one of its four. For "ab" E2 82, the byte 82 is passed over, E2 needs three bytes and only two
  // are there, so "ab" is returned.
  for (size_t k = 1; k <= 3 && k <= n; ++k) {
    const uint32_t lead = Byte(bytes, n - k);
    size_t need;
    // C0, C1 and F5 upwards begin no valid character, so they are passed over like ASCII and
    // continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
      need = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 4;
    } else {
      continue;
    }
    if (need <= k) return bytes;  // a whole character (or a bad one) ends the text
    bool valid = true;
    for (size_t j = n - k + 1; j < n && valid; ++j) {
      const uint32_t c = Byte(bytes, j);
      uint32_t lo = 0x80, hi = 0xBF;
      // Only the second byte has narrower ranges: after E0 and F0 they exclude overlong forms,
      // after ED the surrogates, and after F4 values past U+10FFFF.
      if (j == n - k + 1) {
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
      }
      valid = c >= lo && c <= hi;
    }
    // Bytes that could not begin a character are kept, so that the text check still sees them and
    // refuses the text.
    return valid ? bytes.substr(0, n - k) : bytes;
  }
  return bytes;
}

namespace {

// The tokenizer's verdict on `bytes`; `whole` tells whether it passed every byte of them without an error.
SyntaxCheck TokenizeJSON(std::string_view bytes, bool complete, bool* whole) {
  *whole = false;
  // The options are looser than the rules below, so that this loop picks the diagnostic. Streaming
  // lets a second top value arrive as a token, and the doubled depth of 128 leaves the limit of 64
  // to be reported here.
  json::Options o;
  o.duplicates = json::Duplicates::kLastWins;
  o.trailing = json::Trailing::kStream;
  o.max_depth = static_cast<size_t>(kParserDepth) * 2;
  json::Tokenizer tok(bytes, o);
  int64_t tokens = 0;
  int64_t top_values = 0;
  for (;;) {
    // Taken before the token is read, because an opening bracket raises the depth. A token read at
    // depth 0 starts a top value, while a closing bracket is read at depth 1 or more and is not
    // counted.
    const size_t depth_before = tok.depth();
    auto t = tok.Next();
    if (!t.ok()) {
      // Running out of input is excused only for a prefix that already gave a token. Any other
      // error is a real fault even in a prefix.
      if (!complete && tokens > 0 && base::Is(t.error(), json::kErrUnexpectedEnd)) {
        return {"parsed_prefix", "json_prefix_only"};
      }
      return {"", "json_invalid_or_incomplete_syntax"};
    }
    if (t->kind == json::TokenKind::kEnd) break;
    // The end marker has left the loop already, so exactly 65,536 tokens pass and the next one
    // fails.
    if (++tokens > kParserTokens) return {"", "json_token_limit"};
    if (depth_before == 0 && ++top_values > 1) return {"", "json_multiple_values"};
    if ((t->kind == json::TokenKind::kBeginArray || t->kind == json::TokenKind::kBeginObject) &&
        tok.depth() > static_cast<size_t>(kParserDepth)) {
      return {"", "json_depth_limit"};
    }
  }
  *whole = true;
  if (complete) {
    if (top_values == 1) return {"complete_validation", ""};
    return {"", "json_invalid_syntax"};
  }
  // Tokens that end cleanly still prove only the prefix, as more may follow the window.
  if (tokens == 0) return {"", "json_invalid_syntax"};
  return {"parsed_prefix", "json_prefix_only"};
}

}  // namespace

SyntaxCheck InspectJSON(std::string_view bytes, bool complete) {
  // Nothing but white space is an empty document, not a cut one (and valid Unicode).
  if (base::Trim(bytes, " \t\r\n").empty()) return {"", "json_invalid_syntax"};
  // The Unicode check decides before the syntax. Text the tokenizer passes to its end is valid Unicode already:
  // outside strings it allows ASCII only, in them it refuses bad UTF-8 and lone surrogate escapes, and a string
  // still open at the end is an error. Only a verdict short of the end needs the check.
  bool whole = false;
  SyntaxCheck c = TokenizeJSON(bytes, complete, &whole);
  // Stopping at a limit or a second value also leaves whole false, so a bad byte after that point
  // outranks the tokenizer's diagnostic.
  if (!whole && !jsontext::ValidUnicode(bytes)) return {"", "json_invalid_or_incomplete_unicode"};
  return c;
}

// Anchored at both ends, with order and quotes fixed: mixed quotes fail, and so does an encoding
// that follows the version without white space. Only the encoding name ignores case.
bool ValidXMLDeclaration(std::string_view content) {
  static const base::LazyRegex pattern(
      R"re(\Aversion[ \t\r\n]*=[ \t\r\n]*(?:"1\.0"|'1\.0'))re"
      R"re((?:[ \t\r\n]+encoding[ \t\r\n]*=[ \t\r\n]*(?:"(?i:utf-8)"|'(?i:utf-8)'))?)re"
      R"re((?:[ \t\r\n]+standalone[ \t\r\n]*=[ \t\r\n]*(?:"(?:yes|no)"|'(?:yes|no)'))?)re"
      R"re([ \t\r\n]*\z)re");
  return pattern->Match(content);
}

SyntaxCheck InspectXML(std::string_view bytes, bool complete) {
  // Covers all the bytes before any token is read, so a window that ends inside a character is
  // refused here.
  if (!base::utf8::Valid(bytes)) return {"", "xml_invalid_or_incomplete_utf8"};
  // Directives and repeated attributes are let through so that the loop can refuse them with
  // diagnostics of their own.
  xml::Options o;
  o.allow_directives = true;
  o.allow_duplicate_attributes = true;
  xml::Tokenizer tok(bytes, o);
  int64_t tokens = 0;
  int64_t roots = 0;
  for (;;) {
    const size_t depth_before = tok.depth();
    auto t = tok.Next();
    if (!t.ok()) {
      // Depends on the wording of the tokenizer's message. If that changed, "<a>" as a prefix
      // would be reported as invalid syntax.
      if (!complete && roots == 1 && base::Contains(t.error().message(), "unexpected EOF")) {
        return {"parsed_prefix", "xml_prefix_only"};
      }
      return {"", "xml_invalid_or_unsupported_syntax"};
    }
    const xml::Token& tk = *t;
    if (tk.kind == xml::TokenKind::kEnd) break;
    if (++tokens > kParserTokens) return {"", "xml_token_limit"};
    switch (tk.kind) {
      case xml::TokenKind::kCharData:
      case xml::TokenKind::kCData:
        // Depth 0 is outside the root, before or after it, where only white space may stand.
        if (depth_before == 0 && !OnlyXMLSpace(tk.text)) return {"", "xml_text_outside_root"};
        break;
      case xml::TokenKind::kStartElement:
        if (depth_before == 0 && roots > 0) return {"", "xml_multiple_roots"};
        if (depth_before == 0) ++roots;
        if (tok.depth() > static_cast<size_t>(kParserDepth)) return {"", "xml_depth_limit"};
        if (xml::HasDuplicateAttribute(tk.attrs)) return {"", "xml_duplicate_attribute"};
        break;
      case xml::TokenKind::kDirective: return {"", "xml_dtd_or_directive_unsupported"};
      case xml::TokenKind::kProcInst:
        // The case-blind match catches "XML" too, which is then refused for its spelling. The
        // declaration must be the first token, and a leading newline already counts as one. Names
        // like xml-stylesheet do not match and pass.
        if (base::EqualFoldASCII(tk.name.local, "xml")) {
          if (tokens != 1 || tk.name.local != "xml") return {"", "xml_invalid_declaration_position"};
          if (!ValidXMLDeclaration(tk.text)) return {"", "xml_invalid_or_unsupported_declaration"};
        }
        break;
      default: break;
    }
  }
  if (complete) {
    // No root at all, as in an empty document or one holding just a comment, ends up as invalid
    // syntax.
    if (roots == 1 && tok.depth() == 0) return {"complete_validation", ""};
    return {"", "xml_invalid_syntax"};
  }
  if (roots == 1) return {"parsed_prefix", "xml_prefix_only"};
  return {"", "xml_invalid_syntax"};
}

Inspection Inspect(std::string_view path, std::string_view bytes, bool complete) {
  Inspection out;
  // The hint, a signature or text, and a syntax check: room for the usual claims, taken once.
  out.evidence.reserve(3);
  auto add = [&out](std::string_view format, std::string_view basis, std::string_view validation) {
    out.evidence.push_back(Evidence{std::string(format), std::string(basis), std::string(validation)});
  };
  const std::string_view hint = ExtensionHint(path);
  if (!hint.empty()) add(hint, "extension_hint", "");
  // Returns before the signature loop, which reads the first byte. An empty window of a file not
  // read whole proves nothing, so only the hint is left.
  if (bytes.empty()) {
    if (complete) add("empty", "complete_validation", "zero_bytes");
    return out;
  }
  for (const Signature& s : kSignatures) {
    if (bytes[0] == s.magic[0] && base::HasPrefix(bytes, s.magic)) {
      add(s.format, "signature_match", kHeaderMagic);
      break;
    }
  }
  // Java classes and fat Mach-O files share this magic, so the next four bytes decide. 00 00 00 34
  // reads as version 52 and gives java_class; 00 00 00 02 reads as 2, below 45, and gives
  // mach_o_fat. With fewer than eight bytes neither is claimed.
  if (bytes.size() >= 8 && base::HasPrefix(bytes, "\xCA\xFE\xBA\xBE"sv)) {
    const uint32_t minor = BigEndian16(bytes, 4);
    const uint32_t major = BigEndian16(bytes, 6);
    if ((minor == 0 || minor == 0xFFFF) && major >= 45 && major <= 100) {
      add("java_class", "signature_match", "header_magic_and_plausible_version_only");
    } else {
      add("mach_o_fat", "signature_match", kHeaderMagic);
    }
  }
  // The mark takes bytes 257 to 261, hence 262.
  if (bytes.size() >= 262 && bytes.substr(257, 5) == "ustar") add("tar", "signature_match", kHeaderMagic);
  if (base::HasPrefix(bytes, "MZ")) {
    add("dos-executable", "signature_match", kHeaderMagic);
    if (bytes.size() >= 64) {
      // Held in 64 bits so that adding 4 to an offset near the 32-bit maximum cannot wrap to a
      // small number and pass the bounds test, which also keeps substr in range.
      const uint64_t p = LittleEndian32(bytes, 60);
      if (p + 4 <= bytes.size() && bytes.substr(static_cast<size_t>(p), 4) == "PE\0\0"sv) {
        add("pe", "signature_match", "referenced_pe_magic_only");
      }
    }
  }
  // Only a prefix may lose a cut character at its end. In a whole file the same bytes are an error
  // and no text is claimed.
  if (TextWithoutControls(complete ? bytes : CompleteUTF8Prefix(bytes))) {
    add("text", complete ? "complete_validation" : "parsed_prefix", "utf8_without_disallowed_controls");
  }
  // The byte order mark is dropped because its bytes are not XML white space. The JSON check below
  // gets the bytes with the mark.
  const std::string_view xml_bytes = base::HasPrefix(bytes, "\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
  if (hint == "xml" || base::HasPrefix(base::unicode::TrimLeftSpace(xml_bytes), "<")) {
    const SyntaxCheck c = InspectXML(xml_bytes, complete);
    if (!c.basis.empty()) add("xml", c.basis, "utf8_single_root_token_syntax_no_dtd");
    if (!c.diagnostic.empty()) out.diagnostics.push_back(c.diagnostic);
  }
  const std::string_view lead = base::unicode::TrimLeftSpace(bytes);
  // A leading bracket is enough to try JSON, so a YAML list such as "[a, b]" gets a JSON
  // diagnostic but no JSON claim.
  if (hint == "json" || base::HasPrefix(lead, "{") || base::HasPrefix(lead, "[")) {
    const SyntaxCheck c = InspectJSON(bytes, complete);
    if (!c.basis.empty()) add("json", c.basis, "utf8_json_syntax_duplicate_keys_allowed");
    if (!c.diagnostic.empty()) out.diagnostics.push_back(c.diagnostic);
  }
  return out;
}

}  // namespace tovrik::formats

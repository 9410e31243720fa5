#include "vexalang/lookups.h"

#include <utf8proc.h>

#include "base/utf8.h"
#include "vexalang/data/documentation.h"
#include "vexalang/data/generated.h"
#include "vexalang/data/ident_tables.h"
#include "vexalang/data/vendor.h"

namespace tovrik::vexalang {

namespace {

bool IsPrintable(base::utf8::Rune r) {
  if (r == ' ') return true;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(r))) {
    case UTF8PROC_CATEGORY_LU: case UTF8PROC_CATEGORY_LL: case UTF8PROC_CATEGORY_LT: case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO: case UTF8PROC_CATEGORY_MN: case UTF8PROC_CATEGORY_MC: case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND: case UTF8PROC_CATEGORY_NL: case UTF8PROC_CATEGORY_NO: case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD: case UTF8PROC_CATEGORY_PS: case UTF8PROC_CATEGORY_PE: case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF: case UTF8PROC_CATEGORY_PO: case UTF8PROC_CATEGORY_SM: case UTF8PROC_CATEGORY_SC:
    case UTF8PROC_CATEGORY_SK: case UTF8PROC_CATEGORY_SO:
      return true;
    default:
      return false;
  }
}

// The name in double quotes with backslash escapes for quotes, backslashes and characters that are not
// printable (invalid bytes as \xNN).
std::string Quote(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  while (!s.empty()) {
    base::utf8::Decoded d = base::utf8::DecodeRune(s);
    const base::utf8::Rune r = d.rune;
    if (r == base::utf8::kRuneError && d.width == 1) {
      const unsigned char b = static_cast<unsigned char>(s[0]);
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else if (r == '"' || r == '\\') {
      out += '\\';
      out += static_cast<char>(r);
    } else if (IsPrintable(r)) {
      out.append(s.substr(0, static_cast<std::size_t>(d.width)));
    } else {
      switch (r) {
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        default: {
          int digits = r < ' ' || r == 0x7f ? 2 : r < 0x10000 ? 4 : 8;
          out += digits == 2 ? "\\x" : digits == 4 ? "\\u" : "\\U";
          for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(r >> shift) & 15];
        }
      }
    }
    s.remove_prefix(static_cast<std::size_t>(d.width));
  }
  out += '"';
  return out;
}

}  // namespace

std::string ToLowerUnicode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    const unsigned char b = static_cast<unsigned char>(s[0]);
    if (b < 0x80) {
      out += static_cast<char>(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b);
      s.remove_prefix(1);
      continue;
    }
    base::utf8::Decoded d = base::utf8::DecodeRune(s);
    if (d.rune == base::utf8::kRuneError && d.width == 1) {
      out += s[0];
    } else {
      base::utf8::AppendRune(&out, static_cast<base::utf8::Rune>(
                                       utf8proc_tolower(static_cast<utf8proc_int32_t>(d.rune))));
    }
    s.remove_prefix(static_cast<std::size_t>(d.width));
  }
  return out;
}

std::string ConvertToAliasKey(std::string_view name) {
  std::string_view head = name.substr(0, name.find(','));
  std::string spaced(head);
  for (char& c : spaced) {
    if (c == ' ') c = '_';
  }
  return ToLowerUnicode(spaced);
}

std::optional<std::string_view> GetLanguageByAlias(std::string_view alias) {
  std::string_view name = data::LanguageByAliasKey(ConvertToAliasKey(alias));
  if (name.empty()) return std::nullopt;
  return name;
}

std::optional<std::int64_t> GetLanguageID(std::string_view name) { return data::LanguageID(name); }

base::Result<data::LanguageInfo> GetLanguageInfo(std::string_view name) {
  std::optional<std::int64_t> id = GetLanguageID(name);
  if (!id) return base::NewError("language " + Quote(name) + " not found");
  return GetLanguageInfoByID(*id);
}

base::Result<data::LanguageInfo> GetLanguageInfoByID(std::int64_t id) {
  const data::LanguageRecordTable& records = data::LanguageRecordsByID();
  auto it = records.find(id);
  if (it == records.end()) return base::NewError("language " + std::to_string(id) + " not found");
  return it->second;
}

data::Type GetLanguageType(std::string_view name) { return static_cast<data::Type>(data::LanguageType(name)); }

std::string_view GetLanguageGroup(std::string_view name) { return data::LanguageGroup(name); }

bool IsVendor(std::string_view path) { return data::MatchesVendorPath(path); }

bool IsDocumentation(std::string_view path) { return data::MatchesDocumentationPath(path); }

std::string_view FinalExtension(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    const char c = path[i - 1];
    if (c == '/' || c == '\\') return {};
    if (c == '.') return path.substr(i - 1);
  }
  return {};
}

bool IsGenerated(std::string_view path, std::string_view content) {
  // The extension and path steps (generated extensions, then the path predicates on the path as given).
  if (data::MatchesGeneratedPath(path)) return true;
  const std::string lower_path = ToLowerUnicode(path);
  const std::string lower_extension = ToLowerUnicode(FinalExtension(path));
  for (data::GeneratedContentDetector detector : data::GeneratedContentDetectors()) {
    if (detector(lower_path, lower_extension, content)) return true;
  }
  return false;
}

}  // namespace tovrik::vexalang

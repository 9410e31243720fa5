#include "providerjoin/uri.h"

#include "base/credentials.h"
#include "base/strings.h"

namespace tovrik::providerjoin::internal {

namespace {

// A byte a URI path holds as written: "pchar" without its escapes, or "/".
bool pathByte(char c) { return base::IsURIUnreserved(c) || base::IsURISubDelim(c) || c == ':' || c == '@' || c == '/'; }

}  // namespace

std::optional<URIRef> ParseURIRef(std::string_view s) {
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return std::nullopt;
  }
  URIRef u;
  if (size_t hash = s.find('#'); hash != std::string_view::npos) {
    u.has_fragment = true;
    u.raw_fragment = std::string(s.substr(hash + 1));
    if (!base::ValidPercentEscapes(u.raw_fragment)) return std::nullopt;
    s = s.substr(0, hash);
  }
  // A scheme is a letter, then letters, digits, "+", "-" or ".", then ":"; any other byte first means none.
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (base::IsAlphaASCII(c)) continue;
    if (base::IsDigitASCII(c) || c == '+' || c == '-' || c == '.') {
      if (i == 0) break;
      continue;
    }
    if (c == ':') {
      if (i == 0) return std::nullopt;
      u.scheme = std::string(s.substr(0, i));
      s = s.substr(i + 1);
    }
    break;
  }
  if (size_t q = s.find('?'); q != std::string_view::npos) {
    u.has_query = true;
    u.raw_query = std::string(s.substr(q + 1));
    s = s.substr(0, q);
  }
  if (u.scheme.empty()) {
    const std::string_view first = s.substr(0, s.find('/'));
    if (base::ContainsByte(first, ':')) return std::nullopt;
  }
  if (base::HasPrefix(s, "//")) {
    u.has_authority = true;
    s.remove_prefix(2);
    const size_t slash = s.find('/');
    std::string_view authority = s.substr(0, slash);
    s = slash == std::string_view::npos ? std::string_view() : s.substr(slash);
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (!base::ValidPercentEscapes(authority)) return std::nullopt;
    u.host = std::string(authority);
  }
  if (!base::ValidPercentEscapes(s)) return std::nullopt;
  u.raw_path = std::string(s);
  return u;
}

std::string WithoutCredentials(std::string_view text) {
  std::optional<URIRef> u = ParseURIRef(text);
  if (!u) return base::WithoutCredentials(text);
  std::string out = u->scheme.empty() ? std::string() : u->scheme + ":";
  if (u->has_authority) out += "//" + u->host;
  return out + u->raw_path;
}

std::string EscapedPath(std::string_view raw) {
  bool plain = base::ValidPercentEscapes(raw);
  for (size_t i = 0; plain && i < raw.size(); ++i) {
    if (raw[i] != '%' && !pathByte(raw[i])) plain = false;
  }
  if (plain) return std::string(raw);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (pathByte(c)) {
      out.push_back(c);
    } else if (c == '%' && i + 2 < raw.size() && base::HexDigitValue(static_cast<unsigned char>(raw[i + 1])) >= 0 &&
               base::HexDigitValue(static_cast<unsigned char>(raw[i + 2])) >= 0) {
      out.append(raw.substr(i, 3));
      i += 2;
    } else {
      const auto b = static_cast<unsigned char>(c);
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
  return out;
}

}  // namespace tovrik::providerjoin::internal

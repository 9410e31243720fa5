/*
 * Splits URI references into components, joins them again and resolves one against a base.
 * ParseUri checks the characters, cuts off fragment and query, then scheme and authority, and
 * leaves the rest as the path. ResolveUri picks each component from the reference or the base,
 * using Merge and RemoveDotSegments for the path; ResolveText chains these steps on plain texts.
 * An absent component is kept distinct from an empty one: "a?" has an empty query, "a" has none.
 */
#include "schemas/uri.h"

#include <vector>

#include "base/strings.h"

namespace tovrik::schemas::internal {
namespace {

// RFC 3986 section 5.2.4.
std::string RemoveDotSegments(std::string_view in) {
  std::string out;
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.remove_prefix(3);
    } else if (in.starts_with("./")) {
      in.remove_prefix(2);
    } else if (in.starts_with("/./")) {
      // Dropping two of the three characters leaves the second slash to open the next segment:
      // "/./b" becomes "/b".
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../") || in == "/..") {
      in = in.size() == 3 ? std::string_view("/") : in.substr(3);
      // The last output segment goes together with its slash: with "/a/b" written and "/../c" to
      // read, "/a" and "/c" remain. An empty output stays empty, so ".." cannot climb above the
      // root.
      const size_t slash = out.rfind('/');
      out.erase(slash == std::string::npos ? 0 : slash);
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      // Searching from 1 skips the segment's own leading slash, so each pass moves at least one
      // character and the loop ends.
      const size_t next = in.find('/', in[0] == '/' ? 1 : 0);
      const size_t n = next == std::string_view::npos ? in.size() : next;
      out.append(in.substr(0, n));
      in.remove_prefix(n);
    }
  }
  return out;
}

// RFC 3986 section 5.2.3.
std::string Merge(const Uri& base, std::string_view path) {
  if (base.authority && base.path.empty()) return "/" + std::string(path);
  // What follows the last slash is replaced: "/a/b" and "c" give "/a/c".
  const size_t slash = base.path.rfind('/');
  if (slash == std::string::npos) return std::string(path);
  return base.path.substr(0, slash + 1) + std::string(path);
}

}  // namespace

std::string Uri::Text() const {
  std::string out;
  if (scheme) out += *scheme + ":";
  if (authority) out += "//" + *authority;
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

base::Result<Uri> ParseUri(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c <= 0x20 || c == 0x7f) return base::NewError("invalid character in URI reference");
    if (c == '%' &&
        (i + 2 >= text.size() || base::HexDigitValue(text[i + 1]) < 0 || base::HexDigitValue(text[i + 2]) < 0)) {
      return base::NewError("invalid percent-encoding in URI reference");
    }
  }
  Uri uri;
  std::string_view rest = text;
  // The fragment goes first because it may hold "?" and ":" itself.
  if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
    uri.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (const size_t q = rest.find('?'); q != std::string_view::npos) {
    uri.query = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }
  // A scheme is a letter followed by letters, digits, "+", "-" and ".", ending at the first colon.
  if (const size_t colon = rest.find(':'); colon != std::string_view::npos) {
    const std::string_view before = rest.substr(0, colon);
    // In "a/b:c" the colon follows a slash, so it belongs to the path; "1a:b" has neither a slash
    // nor a valid scheme before it and is refused below.
    bool scheme = !before.empty() && base::IsAlphaASCII(before[0]) && before.find('/') == std::string_view::npos;
    for (char c : before) {
      if (!base::IsAlphaASCII(c) && !base::IsDigitASCII(c) && c != '+' && c != '-' && c != '.') scheme = false;
    }
    if (scheme) {
      uri.scheme = std::string(before);
      rest = rest.substr(colon + 1);
    } else if (before.find('/') == std::string_view::npos) {
      return base::NewError("first path segment in URI reference cannot contain colon");
    }
  }
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    const size_t n = slash == std::string_view::npos ? rest.size() : slash;
    uri.authority = std::string(rest.substr(0, n));
    rest.remove_prefix(n);
  }
  uri.path = std::string(rest);
  return uri;
}

Uri ResolveUri(const Uri& base, const Uri& r) {
  Uri t;
  if (r.scheme) {
    t.scheme = r.scheme;
    t.authority = r.authority;
    t.path = RemoveDotSegments(r.path);
    t.query = r.query;
  } else {
    if (r.authority) {
      t.authority = r.authority;
      t.path = RemoveDotSegments(r.path);
      t.query = r.query;
    } else {
      if (r.path.empty()) {
        t.path = base.path;
        // A bare "?" counts as a query and replaces the base's.
        t.query = r.query ? r.query : base.query;
      } else {
        t.path = RemoveDotSegments(r.path[0] == '/' ? r.path : Merge(base, r.path));
        t.query = r.query;
      }
      t.authority = base.authority;
    }
    t.scheme = base.scheme;
  }
  t.fragment = r.fragment;
  return t;
}

base::Result<std::string> ResolveText(std::string_view base, std::string_view reference, bool drop_fragment) {
  TOVRIK_ASSIGN_OR_RETURN(Uri b, ParseUri(base));
  TOVRIK_ASSIGN_OR_RETURN(Uri r, ParseUri(reference));
  Uri t = ResolveUri(b, r);
  if (drop_fragment) t.fragment.reset();
  return t.Text();
}

}  // namespace tovrik::schemas::internal

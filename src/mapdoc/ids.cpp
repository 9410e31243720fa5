// Constructors, content-derived ids and the path normaliser.
#include <algorithm>
#include <charconv>
#include <string>

#include "base/hash.h"
#include "base/path.h"
#include "base/utf8.h"
#include "mapdoc/internal.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::mapdoc {
namespace {

// The text as the JSON writer would carry it: each byte that is not part of valid UTF-8 becomes U+FFFD.
std::string_view ValidText(std::string_view s, std::string* buf) {
  // The result points either into s or into *buf, so both must outlive it, and using the buffer
  // again ends the life of an earlier result.
  if (base::utf8::Valid(s)) return s;
  *buf = base::utf8::ReplaceInvalid(s);
  return *buf;
}

// Feeds one element as length, colon and bytes. The length keeps the borders between elements:
// "ab","c" feeds 2:ab1:c, while "a","bc" feeds 1:a2:bc.
void Feed(base::Sha256& h, std::string_view element) {
  if (base::utf8::Valid(element)) {
    // A 64-bit size has at most 20 digits; to_chars gets one byte less than the array so that the
    // colon has room.
    char len[24];
    char* end = std::to_chars(len, len + sizeof len - 1, element.size()).ptr;
    *end++ = ':';
    h.Update(len, static_cast<size_t>(end - len));
    h.Update(element);
    return;
  }
  std::string buf;
  std::string_view text = ValidText(element, &buf);
  // The length is that of the replaced text, not of the input: a lone byte FF becomes the three
  // bytes of U+FFFD and is fed with "3:".
  std::string len = std::to_string(text.size());
  len.push_back(':');
  h.Update(len);
  h.Update(text);
}

}  // namespace

// Status and mode repeat the member defaults, but version and kind have none, so a Document built
// without New lacks both.
Document New() {
  Document d;
  d.schema_version = std::string(kSchemaVersion);
  d.kind = std::string(kDocumentKind);
  d.status = CoverageStatus::kUnknown;
  d.source.mode = SourceMode::kDirectory;
  return d;
}

// The id is computed once, from the cleaned paths. Changing kind, paths or discriminator
// afterwards leaves it stale.
Node NewNode(NodeKind kind, const std::vector<std::string>& paths, std::string_view discriminator) {
  Node n;
  n.id = NodeID(kind, paths, discriminator);
  n.kind = kind;
  n.paths = paths;
  n.discriminator = std::string(discriminator);
  n.coverage.status = CoverageStatus::kUnknown;
  return n;
}

// Both ends are hashed as given, without path cleaning, so they must already be the final node
// ids.
Edge NewEdge(EdgeType type, std::string_view from, std::string_view to, std::string_view discriminator) {
  Edge e;
  e.id = EdgeID(type, from, to, discriminator);
  e.type = type;
  e.from = std::string(from);
  e.to = std::string(to);
  e.discriminator = std::string(discriminator);
  e.coverage.status = CoverageStatus::kUnknown;
  return e;
}

std::string stableID(std::string_view prefix, const std::vector<std::string_view>& parts) {
  // One hasher per thread is reused without a reset here, so Finish has to leave it ready for the
  // next call; being thread_local, it keeps concurrent calls apart.
  thread_local base::Sha256 h;
  Feed(h, prefix);
  for (std::string_view p : parts) Feed(h, p);
  base::Sha256Digest d = h.Finish();
  std::string buf;
  std::string out(ValidText(prefix, &buf));
  out.push_back(':');
  // The first 16 of the 32 digest bytes give the 32 hexadecimal digits.
  out += base::Hex(std::string_view(reinterpret_cast<const char*>(d.data()), 16));
  return out;
}

// The kind's word is part of the hash, so respelling it in kNodeKinds changes the id of every node
// of that kind.
std::string NodeID(NodeKind kind, const std::vector<std::string>& paths, std::string_view discriminator) {
  return internal::NodeIDOf(Spell(kind), paths, discriminator);
}

std::string EdgeID(EdgeType type, std::string_view from, std::string_view to, std::string_view discriminator) {
  return internal::EdgeIDOf(Spell(type), from, to, discriminator);
}

namespace internal {

std::string NodeIDOf(std::string_view kind, const std::vector<std::string>& paths, std::string_view discriminator) {
  // Paths already valid, clean, sorted and unique (every normalised node) are hashed as they are.
  bool canonical = true;
  // The strict comparison turns away duplicates as well as disorder: {"a","a"} fails at i = 1. An
  // empty list passes and leaves only the discriminator to hash.
  for (size_t i = 0; i < paths.size() && canonical; ++i) {
    canonical = base::utf8::Valid(paths[i]) && internal::IsCleanPath(paths[i]) && (i == 0 || paths[i - 1] < paths[i]);
  }
  if (canonical) {
    std::vector<std::string_view> parts(paths.begin(), paths.end());
    // The discriminator is added even when empty, so it is the last element in every case: path
    // "a" with discriminator "b" feeds 1:a1:b, paths "a" and "b" without one feed 1:a1:b0:.
    parts.push_back(discriminator);
    return stableID(kind, parts);
  }
  // Paths are made valid text before they are cleaned and sorted, so that the order and the duplicates are those
  // the paths have once they have been through JSON.
  std::vector<std::string> clean;
  clean.reserve(paths.size());
  std::string buf;
  // Sharing buf between the rounds works because normalizePath returns a string of its own before
  // the next round overwrites it.
  for (const std::string& p : paths) clean.push_back(normalizePath(ValidText(p, &buf)));
  // Cleaning can change the order and create duplicates, and unique only drops neighbours:
  // {"b","./a","a"} becomes b, a, a, then a, a, b, then a, b.
  std::sort(clean.begin(), clean.end());
  clean.erase(std::unique(clean.begin(), clean.end()), clean.end());
  // The views are taken only now, when clean no longer changes.
  std::vector<std::string_view> parts(clean.begin(), clean.end());
  parts.push_back(discriminator);
  return stableID(kind, parts);
}

std::string EdgeIDOf(std::string_view type, std::string_view from, std::string_view to,
                     std::string_view discriminator) {
  std::string prefix = "edge-";
  prefix += type;
  return stableID(prefix, {from, to, discriminator});
}

bool IsCleanPath(std::string_view p) {
  if (p.empty()) return false;
  // These two are clean but would fail the tests below, one as a "." element, the other for its
  // final slash.
  if (p == "." || p == "/") return true;
  if (p.find('\\') != std::string_view::npos || p.back() == '/') return false;
  bool absolute = p[0] == '/';
  // The root slash is skipped, or it would read as an empty first element; "//a" still fails on
  // its second slash.
  size_t i = absolute ? 1 : 0;
  bool leading = !absolute;  // still in the run of ".." elements a relative path may start with
  while (i <= p.size()) {
    size_t end = p.find('/', i);
    if (end == std::string_view::npos) end = p.size();
    std::string_view elem = p.substr(i, end - i);
    if (elem.empty() || elem == ".") return false;
    // "../../x" passes, but "a/.." fails because the ".." could be cancelled, and "/.." fails
    // because an absolute path starts with leading false.
    if (elem == "..") {
      if (!leading) return false;
    } else {
      leading = false;
    }
    i = end + 1;
  }
  return true;
}

}  // namespace internal

std::string normalizePath(std::string_view path) {
  if (path.empty() || path == ".") return ".";
  if (internal::IsCleanPath(path)) return std::string(path);
  if (path.find('\\') == std::string_view::npos) return base::path::Clean(path);
  std::string slashed(path);
  // Backslashes have to go before cleaning, so that the elements between them are seen: a\b\..\c
  // becomes a/b/../c and then a/c.
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  if (slashed == ".") return ".";
  return base::path::Clean(slashed);
}

}  // namespace tovrik::mapdoc

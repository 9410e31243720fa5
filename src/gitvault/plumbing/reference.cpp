/*
 * Checks reference names, builds references from text and parses octal file modes. IsSafe and
 * Validate are independent rule sets that can disagree either way: "refs/heads/a b" passes only
 * the first, "foo/bar" only the second. The functions that build names and references run neither,
 * so a caller must apply the check it needs.
 */
#include "gitvault/plumbing/reference.h"

#include <vector>

#include "gitvault/plumbing/filemode.h"

namespace tovrik::gitvault::plumbing {
namespace {

// Empty pieces are kept, so "refs//x" gives "refs", "" and "x", and callers detect doubled or
// trailing slashes by them. The pieces are views into `s` and must not outlive its text.
std::vector<std::string_view> SplitSlash(std::string_view s) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    size_t end = s.find('/', start);
    if (end == std::string_view::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, end - start));
    start = end + 1;
  }
}

// The bytes are read as unsigned; as signed values, UTF-8 bytes such as 0xC3 would be negative and
// count as controls.
bool HasControl(std::string_view s) {
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

}  // namespace

bool ReferenceName::IsSafe() const {
  std::string_view n = name_;
  if (n.empty()) return false;
  if (n.starts_with("refs/")) {
    std::string_view rest = n.substr(5);
    // A backslash separates path components on Windows, so it could hide a ".." from the split on
    // slashes.
    if (rest.empty() || rest.find('\\') != std::string_view::npos) return false;
    for (std::string_view piece : SplitSlash(rest)) {
      if (piece.empty() || piece == "." || piece == "..") return false;
    }
    return true;
  }
  for (char c : n) {
    if (!((c >= 'A' && c <= 'Z') || c == '_')) return false;
  }
  return true;
}

base::Error ReferenceName::Validate() const {
  std::string_view n = name_;
  if (n.empty()) return ErrReferenceNameInvalid;
  // HEAD has a single piece and would fail the two-piece rule below.
  if (n == "HEAD") return base::Error();
  // Only the end of the whole name is tested: "refs/heads/a./b" passes.
  if (n.ends_with(".")) return ErrReferenceNameInvalid;
  std::vector<std::string_view> parts = SplitSlash(n);
  if (parts.size() < 2) return ErrReferenceNameInvalid;
  bool branch_or_tag = n.starts_with("refs/heads/") || n.starts_with("refs/tags/");
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string_view p = parts[i];
    // The empty test must come first, since front() on an empty view is undefined. Index 2 is the
    // piece right after "refs/heads/" or "refs/tags/".
    if (p.empty() || p.front() == '.' || p.find("..") != std::string_view::npos || HasControl(p) ||
        p.find_first_of("~^:?*[ \t\n") != std::string_view::npos || p.find("@{") != std::string_view::npos ||
        p == "@" || p.find('\\') != std::string_view::npos || p.ends_with(".lock") ||
        (branch_or_tag && i == 2 && p.front() == '-')) {
      return ErrReferenceNameInvalid;
    }
  }
  return base::Error();
}

ReferenceName NewBranchReferenceName(std::string_view name) { return std::string("refs/heads/").append(name); }
ReferenceName NewTagReferenceName(std::string_view name) { return std::string("refs/tags/").append(name); }

ReferencePtr NewHashReference(ReferenceName name, Hash id) {
  return std::make_shared<const Reference>(ReferenceType::ReferenceHash, std::move(name), id, ReferenceName());
}

ReferencePtr NewSymbolicReference(ReferenceName name, ReferenceName target) {
  return std::make_shared<const Reference>(ReferenceType::ReferenceSymbolic, std::move(name), Hash(),
                                           std::move(target));
}

ReferencePtr NewReferenceFromStrings(std::string_view name, std::string_view text) {
  if (text.starts_with("ref: ")) return NewSymbolicReference(std::string(name), std::string(text.substr(5)));
  return NewHashReference(std::string(name), NewHash(text));
}

}  // namespace tovrik::gitvault::plumbing

namespace tovrik::gitvault::filemode {

base::Result<FileMode> New(std::string_view text) {
  if (text.empty()) return base::NewError("filemode: invalid mode \"\"");
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '7') return base::NewError("filemode: invalid mode \"" + std::string(text) + "\"");
    // The range check after each digit keeps `v` below 2^32, so the next step stays below 2^35 and
    // cannot wrap 64 bits.
    v = v * 8 + static_cast<uint64_t>(c - '0');
    if (v > 0xFFFFFFFFull) return base::NewError("filemode: mode out of range \"" + std::string(text) + "\"");
  }
  return static_cast<FileMode>(v);
}

}  // namespace tovrik::gitvault::filemode

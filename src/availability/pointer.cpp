// Git LFS pointer inspection: version 1 of the published pointer format and the two older version identifiers
// Git LFS still accepts. Only the first 1024 bytes of a file are examined; a larger file is refused by its size.
#include <algorithm>
#include <limits>
#include <set>
#include <vector>

#include "availability/readers.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "base/utf8.h"

namespace tovrik::availability {
namespace {

// Decides whether the content of a file is a valid Git LFS pointer, merely looks like one, or is
// neither. InspectLFSPointer rules out most text by its beginning, checks size and encoding, and
// hands the rest to ParsePointer, which splits it into key and value lines and validates them in
// order. A valid pointer is then rebuilt by CanonicalPointer and compared with the input. A failed
// check leaves a reason, which is reported only when pointerLike recognizes the text. The lines
// are views into the caller's data and must not outlive it.
struct PointerLine {
  std::string_view key;
  std::string_view value;
};

bool LineKey(std::string_view k) {
  if (k.empty()) return false;
  for (const char c : k) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-')) return false;
  }
  return true;
}

// Upper-case hexadecimal is refused, so one digest has only one accepted spelling.
bool Digest(std::string_view d) {
  if (d.size() != 64) return false;
  for (const char c : d) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// "sha256:" and a digest.
bool Sha256Oid(std::string_view v, std::string_view* digest) {
  const size_t colon = v.find(':');
  // The split is at the first colon; another one would fall into the digest and be refused there.
  // The output is written only on success.
  if (colon == std::string_view::npos || v.substr(0, colon) != "sha256" || !Digest(v.substr(colon + 1))) return false;
  *digest = v.substr(colon + 1);
  return true;
}

// A canonical non-negative decimal that fits 64 signed bits.
std::optional<int64_t> CanonicalSize(std::string_view v) {
  // "0" is accepted, while "" and "007" are not.
  if (v.empty() || (v.size() > 1 && v[0] == '0')) return std::nullopt;
  int64_t n = 0;
  for (const char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    const int d = c - '0';
    // Tests before multiplying, because signed overflow is undefined. With n at 922337203685477580
    // a further 7 still fits and gives the largest value; an 8 is refused.
    if (n > (std::numeric_limits<int64_t>::max() - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

// The priority of an extension key "ext-<digits>-<name>"; empty when the key is not one.
std::optional<int64_t> ExtensionPriority(std::string_view key) {
  if (!base::HasPrefix(key, "ext-")) return std::nullopt;
  key.remove_prefix(4);
  size_t digits = 0;
  while (digits < key.size() && key[digits] >= '0' && key[digits] <= '9') ++digits;
  // Refuses "ext--a" for its missing digits, "ext-12" for its missing name, and "ext-12-" for its
  // empty one.
  if (digits == 0 || digits >= key.size() || key[digits] != '-' || digits + 1 == key.size()) return std::nullopt;
  for (const char c : key.substr(digits + 1)) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return std::nullopt;
  }
  int64_t p = 0;
  for (size_t i = 0; i < digits; ++i) {
    const int d = key[i] - '0';
    // A number too large for 64 bits still makes an extension key; its priority is held at the
    // maximum.
    if (p > (std::numeric_limits<int64_t>::max() - d) / 10) return std::numeric_limits<int64_t>::max();
    p = p * 10 + d;
  }
  return p;
}

bool KnownVersion(std::string_view v) { return v == kLFSVersion || v == kLFSLegacyVersion || v == kLFSMediaVersion; }

std::string CanonicalPointer(const std::vector<PointerLine>& lines, const PointerInspection& in) {
  // The canonical pointer of an empty object is the empty text, so a written-out pointer with size
  // 0 is valid but not canonical.
  if (in.DeclaredObjectBytes == 0) return std::string();
  std::vector<PointerLine> ext;
  for (const PointerLine& l : lines) {
    if (base::HasPrefix(l.key, "ext-")) ext.push_back(l);
  }
  std::sort(ext.begin(), ext.end(), [](const PointerLine& a, const PointerLine& b) { return a.key < b.key; });
  // The current version identifier is used whatever the input had, so a pointer with an older one
  // is valid but never canonical. Extensions come before oid and size, as their keys sort.
  std::string out = "version ";
  out.append(kLFSVersion).push_back('\n');
  for (const PointerLine& l : ext) out.append(l.key).append(" ").append(l.value).push_back('\n');
  out.append("oid sha256:").append(in.OIDDigest).append("\nsize ").append(std::to_string(in.DeclaredObjectBytes));
  out.push_back('\n');
  return out;
}

// Parses a pointer; the reason is empty for a valid one.
PointerInspection ParsePointer(std::string_view data, std::string* reason) {
  PointerInspection in;
  const std::string_view text = base::unicode::TrimSpace(data);
  if (text.empty()) {
    *reason = "invalid_header";
    return in;
  }
  std::vector<PointerLine> lines;
  size_t start = 0;
  // After the last line start is one past the size of the text, which ends the loop.
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) nl = text.size();
    const std::string_view line = text.substr(start, nl - start);
    start = nl + 1;
    if (line.empty()) continue;
    const size_t space = line.find(' ');
    // Refuses an empty key, a line without a space, and an empty value. Only the first space
    // separates, so a value may contain more.
    if (space == 0 || space == std::string_view::npos || space + 1 == line.size()) {
      *reason = "invalid_line";
      return in;
    }
    const PointerLine pl{line.substr(0, space), line.substr(space + 1)};
    // Refusing a carriage return rules out CRLF line ends; only one at the very end has already
    // been trimmed.
    if (!LineKey(pl.key) || base::ContainsByte(pl.value, '\r')) {
      *reason = "invalid_line";
      return in;
    }
    lines.push_back(pl);
  }
  // Version, oid and size make three lines at least. Line syntax was checked for the whole text
  // first, so a malformed line is reported ahead of a bad header.
  if (lines.size() < 3 || lines[0].key != "version") {
    *reason = "invalid_header";
    return in;
  }
  if (!KnownVersion(lines[0].value)) {
    *reason = "unsupported_version";
    return in;
  }
  // Set before the remaining checks, so a failed parse returns a half-filled result. Only an empty
  // reason makes it usable.
  in.Kind = "valid_pointer";
  in.Version = std::string(lines[0].value);
  std::set<std::string_view> seen{"version"};
  std::set<int64_t> priorities;
  std::string_view previous;
  bool oid = false, size = false;
  for (size_t i = 1; i < lines.size(); ++i) {
    const PointerLine& l = lines[i];
    if (seen.count(l.key) != 0) {
      *reason = "duplicate_key";
      return in;
    }
    // The version line is exempt, since it must come first although "version" sorts after "oid"
    // and "size".
    if (i > 1 && !(l.key > previous)) {
      *reason = "keys_out_of_order";
      return in;
    }
    if (l.key == "oid") {
      std::string_view digest;
      if (!Sha256Oid(l.value, &digest)) {
        *reason = "invalid_oid";
        return in;
      }
      in.OIDAlgorithm = "sha256";
      in.OIDDigest = std::string(digest);
      oid = true;
    } else if (l.key == "size") {
      const std::optional<int64_t> n = CanonicalSize(l.value);
      if (!n) {
        *reason = "invalid_size";
        return in;
      }
      in.DeclaredObjectBytes = *n;
      size = true;
    } else {
      const std::optional<int64_t> priority = ExtensionPriority(l.key);
      if (!priority) {
        *reason = "unsupported_key";
        return in;
      }
      // Compares numbers, not spelling: "ext-1-a" and "ext-01-b" share a priority and are refused.
      if (!priorities.insert(*priority).second) {
        *reason = "duplicate_extension_priority";
        return in;
      }
      std::string_view digest;
      if (!Sha256Oid(l.value, &digest)) {
        *reason = "invalid_extension_oid";
        return in;
      }
      ++in.ExtensionCount;
    }
    seen.insert(l.key);
    previous = l.key;
  }
  // Three lines are not enough proof: version, one extension and oid get this far without a size.
  if (!oid || !size) {
    *reason = "missing_required_key";
    return in;
  }
  // Compares with the untrimmed input, so surrounding white space or blank lines leave a pointer
  // valid but not canonical.
  in.Canonical = data == CanonicalPointer(lines, in);
  return in;
}

}  // namespace

bool pointerLike(std::string_view data) {
  data = data.substr(0, static_cast<size_t>(std::min<int64_t>(kPointerBytes, static_cast<int64_t>(data.size()))));
  // The last two characters of each identifier are cut off, so a pointer with another ending there
  // is still recognized as pointer-like.
  static const std::string prefixes[] = {
      "version " + std::string(kLFSVersion.substr(0, kLFSVersion.size() - 2)),
      "version " + std::string(kLFSLegacyVersion.substr(0, kLFSLegacyVersion.size() - 2)),
      "version http://git-media.io/",
  };
  for (const std::string& p : prefixes) {
    if (base::HasPrefix(data, p)) return true;
  }
  // Any other version line counts only if a later line starts with a SHA-256 oid.
  return base::HasPrefix(data, "version ") && base::Contains(data, "\noid sha256:");
}

PointerInspection InspectLFSPointer(std::string_view data, int64_t size) {
  // Both a pointer and pointer-like text begin with "version " (a pointer may have white space before it): text
  // that begins with any other printable ASCII byte is neither, whatever follows.
  if (!data.empty() && data[0] > ' ' && data[0] < 0x7F && !base::HasPrefix(data, "version ")) return {};
  const bool like = pointerLike(data);
  std::string reason;
  PointerInspection in;
  // Comes before the comparison with the data, so a large file given only by its first bytes is
  // reported for its size and not as incomplete. A size equal to the limit is already refused.
  if (size >= kPointerBytes) {
    reason = "size_cutoff";
  } else if (size < 0 || size != static_cast<int64_t>(data.size())) {
    reason = "incomplete_content";
  } else if (data.empty() || !base::utf8::Valid(data) || base::ContainsByte(data, '\0')) {
    reason = "invalid_text";
  } else {
    in = ParsePointer(data, &reason);
    if (reason.empty()) return in;
  }
  // Starts afresh so that no field of a failed parse gets out. Text that is not pointer-like
  // returns without kind or reason.
  PointerInspection out;
  if (like) {
    out.Kind = "pointer_like";
    out.Reason = std::move(reason);
  }
  return out;
}

}  // namespace tovrik::availability

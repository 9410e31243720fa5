// The sparse entries of a Git index: skip-worktree entries, sparse directory entries and the sparse-index
// extension. Only versions 2 and 3 with SHA-1 names are read, and only the fields needed (mode, flags, extended
// flags, path, extension headers); everything else is refused with a diagnostic. The index is never written.
#include <cstring>

#include "availability/line_reader.h"
#include "availability/readers.h"
#include "base/bounded_heap.h"
#include "base/hash.h"
#include "base/path.h"
#include "base/strings.h"
#include "base/utf8.h"
#include "gitvault/binary/binary.h"

namespace tovrik::availability {
namespace {

using gitvault::binary::BigEndian16;
using gitvault::binary::BigEndian32;

// Length of the SHA-1 digest that closes the file. The digest does not cover itself, and its start
// is the end of the range the parser walks.
constexpr size_t kTrailer = 20;
// The same bit in two different words: this one is tested in the entry's flags at offset 60, the
// next one in the extended flags at offset 62, which exist only when this one is set.
constexpr uint16_t kExtendedFlag = 0x4000;
constexpr uint16_t kSkipWorktreeFlag = 0x4000;
constexpr uint32_t kDirectoryMode = 040000;

// Whether an entry's path can be kept as evidence: bounded UTF-8, a clean relative slash path (one trailing "/"
// allowed; a lone "." passes), no backslash, colon or control character.
bool IndexPathOK(std::string_view p) {
  using Rule = base::path::RelativeRule;
  if (static_cast<int64_t>(p.size()) > kPathBytes) return false;
  return base::path::IsRootRelative(base::TrimSuffix(p, "/"), {.root = true,
                                                               .utf8 = true,
                                                               .controls = Rule::Controls::kAscii,
                                                               .colon = Rule::Colon::kRefused});
}

}  // namespace

// Checks size, header, version, checksum and entry count first, then walks the entries and the
// extensions. A failed check adds a diagnostic and stops, except for an unknown mandatory
// extension. A stop during the walk still returns the indications gathered so far. A limit below 1
// selects kIndexBytes.
SparseMetadata InspectGitIndex(std::string_view path, std::string_view data, int64_t size, int64_t limit) {
  SparseMetadata res;
  if (limit < 1) limit = kIndexBytes;
  const std::string evidence(path);
  auto report = [&](std::string_view code, std::string_view message) {
    AddDiagnostic(res, evidence, code, std::string(message));
  };
  base::BoundedHeap<SparseIndication, SparseKey> heap(static_cast<size_t>(kReaderEvidence));
  auto offer = [&](std::string kind, std::string_view p) {
    // A full heap must drop one entry per offer, either the new one or one it holds, so each such
    // offer is exactly one omission. Test before offering: the offer that fills the last slot
    // loses nothing.
    if (heap.full()) {
      res.Complete = false;
      ++res.OmittedIndications;
    }
    heap.Offer(SparseIndication{std::move(kind), std::string(p), evidence, true});
  };
  auto finish = [&] {
    res.Indications = heap.TakeSorted();
    return std::move(res);
  };
  constexpr std::string_view kInvalid = "invalid-git-index";
  // Comes before the comparison with the data, so a file over the limit is reported as too large
  // even when only part of it was read.
  if (size > limit) {
    report("git-index-size-limit", "The Git index exceeds the " + std::to_string(limit) + " byte metadata limit.");
    return finish();
  }
  if (size < 0 || size != static_cast<int64_t>(data.size())) {
    report("incomplete-git-index", "The Git index was incomplete or changed during inspection.");
    return finish();
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  // 32 is the 12-byte header plus the 20-byte trailer, so end is at least 12 and the subtractions
  // from it cannot wrap.
  if (data.size() < 32 || data.substr(0, 4) != "DIRC") {
    report(kInvalid, "The Git index header is invalid.");
    return finish();
  }
  const uint32_t version = BigEndian32(bytes + 4);
  if (version != 2 && version != 3) {
    report("unsupported-git-index-version",
           "Git index version " + std::to_string(version) + " is not interpreted for sparse metadata.");
    return finish();
  }
  const size_t end = data.size() - kTrailer;
  const base::Sha1Digest sum = base::Sha1Sum(data.substr(0, end));
  if (std::memcmp(sum.data(), bytes + end, kTrailer) != 0) {
    report("invalid-git-index-checksum", "The Git index checksum is invalid or uses an unsupported object format.");
    return finish();
  }
  const uint32_t count = BigEndian32(bytes + 8);
  if (count > kIndexEntries) {
    report("git-index-entry-limit", "The Git index entry count exceeds the supported metadata limit.");
    return finish();
  }
  size_t pos = 12;
  for (uint32_t i = 0; i < count; ++i) {
    // The fixed part of an entry is 62 bytes: ten 32-bit fields, the 20-byte object name and the
    // 16-bit flags. pos never passes end, which keeps the subtraction valid.
    if (end - pos < 62) {
      report(kInvalid, "A Git index entry is truncated.");
      return finish();
    }
    const uint32_t mode = BigEndian32(bytes + pos + 24);
    const uint16_t flags = BigEndian16(bytes + pos + 60);
    size_t name = pos + 62;
    bool skip = false;
    if ((flags & kExtendedFlag) != 0) {
      if (end - pos < 64) {
        report(kInvalid, "An extended Git index entry is truncated.");
        return finish();
      }
      skip = (BigEndian16(bytes + pos + 62) & kSkipWorktreeFlag) != 0;
      name = pos + 64;
    }
    // The path length stored in the flags is not used; the path runs to its NUL. The search stops
    // at end, so it cannot take a zero byte of the checksum for the terminator.
    const void* nul = std::memchr(bytes + name, 0, end - name);
    if (nul == nullptr) {
      report(kInvalid, "A Git index path is unterminated.");
      return finish();
    }
    const size_t nul_at = static_cast<size_t>(static_cast<const uint8_t*>(nul) - bytes);
    const std::string_view entry_path = data.substr(name, nul_at - name);
    if (!IndexPathOK(entry_path)) {
      report("unsupported-git-index-path",
             "A Git index path cannot be represented as bounded normalized UTF-8 evidence.");
      return finish();
    }
    // An entry is padded with one to eight NULs to a multiple of eight, counted from its own
    // start. For the path "a" the NUL is at offset 63 and (63 + 8) & ~7 gives 64; for "ab" it is
    // at 64 and the result is 72.
    const size_t next = pos + ((nul_at - pos + 8) & ~size_t{7});
    if (next > end) {
      report(kInvalid, "Git index entry padding is truncated.");
      return finish();
    }
    if (skip) {
      const bool dir = mode == kDirectoryMode && base::HasSuffix(entry_path, "/");
      offer(dir ? "sparse_directory" : "skip_worktree", base::TrimSuffix(entry_path, "/"));
    }
    pos = next;
  }
  constexpr std::string_view kExtension = "invalid-git-index-extension";
  while (pos < end) {
    if (end - pos < 8) {
      report(kExtension, "A Git index extension header is truncated.");
      return finish();
    }
    const uint32_t body = BigEndian32(bytes + pos + 4);
    // Compares with the bytes left instead of adding body to pos, so a huge length cannot wrap.
    // The header check above makes the subtraction valid.
    if (body > end - pos - 8) {
      report(kExtension, "A Git index extension body is truncated.");
      return finish();
    }
    const std::string_view signature = data.substr(pos, 4);
    // This extension concerns the index as a whole, so its indication has an empty path. In Git's
    // format a lowercase first letter marks an extension that readers must understand; it is
    // reported and the walk goes on, while the others are passed over in silence.
    if (signature == "sdir") {
      offer("sparse_index_extension", "");
    } else if (signature[0] >= 'a' && signature[0] <= 'z') {
      report("unsupported-git-index-extension", "The Git index contains an unsupported mandatory extension.");
    }
    pos += 8 + body;
  }
  return finish();
}

}  // namespace tovrik::availability

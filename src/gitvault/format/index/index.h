// Decodes a Git index file ("DIRC", versions 2 to 4) into memory. Read-only; one Decoder per stream.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "gitvault/ioutil/io.h"
#include "gitvault/plumbing/filemode.h"
#include "gitvault/plumbing/hash.h"

namespace tovrik::gitvault::format::index {

inline const base::Error ErrMalformedSignature = base::NewSentinel("malformed index signature file");
inline const base::Error ErrUnsupportedVersion = base::NewSentinel("unsupported version");
inline const base::Error ErrMalformedIndex = base::NewSentinel("index decoder: malformed index file");
inline const base::Error ErrUnknownExtension = base::NewSentinel("unknown extension");
inline const base::Error ErrInvalidChecksum = base::NewSentinel("invalid checksum");

// The largest index file the readers take whole (256 MiB).
inline constexpr int64_t kMaxIndexFileBytes = int64_t{256} << 20;

using Stage = int;

// A point in time; unset when both stored halves are zero.
struct Time {
  bool set = false;
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
};

struct Entry {
  plumbing::Hash Hash;
  std::string Name;
  Time CreatedAt, ModifiedAt;
  uint32_t Dev = 0, Inode = 0, UID = 0, GID = 0, Size = 0;
  filemode::FileMode Mode = 0;
  index::Stage Stage = 0;
  bool SkipWorktree = false;
  bool IntentToAdd = false;
};

struct TreeEntry {
  std::string Path;
  int Entries = 0;
  int Trees = 0;
  plumbing::Hash Hash;
};
struct Tree {
  std::vector<TreeEntry> Entries;
};

struct ResolveUndoEntry {
  std::string Path;
  std::map<index::Stage, plumbing::Hash> Stages;
};
struct ResolveUndo {
  std::vector<ResolveUndoEntry> Entries;
};

struct EndOfIndexEntry {
  uint32_t Offset = 0;
  plumbing::Hash Hash;
};

struct Index {
  uint32_t Version = 0;
  std::vector<Entry> Entries;
  std::optional<Tree> Cache;
  std::optional<index::ResolveUndo> ResolveUndo;
  std::optional<index::EndOfIndexEntry> EndOfIndexEntry;
};

class Decoder {
 public:
  explicit Decoder(ioutil::Reader* src);
  ~Decoder();
  // Fills `idx`; on an error the caller discards it.
  base::Error Decode(Index* idx);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

std::unique_ptr<Decoder> NewDecoder(ioutil::Reader* src);

}  // namespace tovrik::gitvault::format::index

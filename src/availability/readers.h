// The pure readers of the availability section: `.gitmodules` declarations, the sparse-checkout switches of a
// local Git configuration file, the sparse entries of a Git index, and large-file (Git LFS) pointers.
//
// Each takes the bytes read and the file's own size (so a truncated or changed read is told apart) and never
// fails: what it does not interpret becomes a diagnostic of the file and an incomplete result. None reads a file,
// follows an include or fetches an object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "availability/report.h"

namespace tovrik::availability {

inline constexpr int64_t kLineBytes = 8192;           // longest configuration line before its line feed
inline constexpr int64_t kPathBytes = 8192;           // longest normalised path
inline constexpr int64_t kReaderEvidence = 4096;      // declarations or indications kept by one reader
inline constexpr int64_t kReaderDiagnostics = 1024;   // diagnostics kept by one reader
inline constexpr int64_t kGitmodulesBytes = 1048576;  // the `.gitmodules` limit when the caller gives none
inline constexpr int64_t kConfigBytes = 1048576;      // a configuration file's limit when the caller gives none
inline constexpr int64_t kIndexBytes = 16777216;      // the index limit when the caller gives none
inline constexpr int64_t kIndexEntries = 1000000;     // most index entries read
inline constexpr int64_t kPointerBytes = 1024;        // bytes of a pointer candidate examined

// Records one diagnostic of a reader's result `R` (a result with `Complete`, `Diagnostics` and
// `OmittedDiagnostics`): the result is incomplete, and past the reader's bound the diagnostic is only counted.
template <typename R>
void AddDiagnostic(R& res, const std::string& evidence, std::string_view code, std::string message) {
  res.Complete = false;
  if (static_cast<int64_t>(res.Diagnostics.size()) < kReaderDiagnostics) {
    res.Diagnostics.push_back({evidence, std::string(code), std::move(message)});
  } else {
    ++res.OmittedDiagnostics;
  }
}

// ---- .gitmodules ----

struct GitmodulesResult {
  bool Complete = true;
  std::vector<SubmoduleDeclaration> Declarations;  // ascending by path
  std::vector<Diagnostic> Diagnostics;             // by code, then message
  int64_t OmittedDeclarations = 0;
  int64_t OmittedDiagnostics = 0;
};

// Reads the `path` of every `[submodule "name"]` section of `data` (the file's first bytes; `size` its size).
GitmodulesResult ParseGitmodules(std::string_view path, std::string_view data, int64_t size, int64_t limit);

// Whether a trimmed line is a header `[submodule "name"]` (the word in any letter case, the name quoted).
bool isSubmoduleSection(std::string_view line);
// The value of a configuration line's right-hand side (already trimmed): an unquoted text up to a comment that
// follows white space, or one double-quoted string with its escapes decoded. Empty when it cannot be read.
std::optional<std::string> parseConfigValue(std::string_view text);
// Whether `value` is a clean relative path inside the source that is not the `.git` directory or below it.
bool normalizeSubmodulePath(std::string_view value);

// ---- Checkout metadata ----

// The result of one inspection of local checkout metadata (a configuration file or the index).
struct SparseMetadata {
  bool Complete = true;
  std::vector<SparseIndication> Indications;
  std::vector<Diagnostic> Diagnostics;  // in the order reported
  int64_t OmittedIndications = 0;
  int64_t OmittedDiagnostics = 0;
};

// The sparse-checkout switches (core.sparseCheckout, core.sparseCheckoutCone, index.sparse,
// extensions.worktreeConfig) that a local Git configuration file turns on.
SparseMetadata InspectSparseConfig(std::string_view path, std::string_view data, int64_t size, int64_t limit);
// Git's boolean words (empty, 1, on, yes, true; 0, no, off, false) in any letter case; nothing for others.
std::optional<bool> parseGitBool(std::string_view text);

// The skip-worktree entries, sparse directory entries and the sparse-index extension of a Git index of version 2
// or 3 with SHA-1 names.
SparseMetadata InspectGitIndex(std::string_view path, std::string_view data, int64_t size, int64_t limit);

// ---- Large-file pointers ----

struct PointerInspection {
  std::string Kind;  // "valid_pointer", "pointer_like", or empty: no observation
  std::string Reason;
  std::string Version;
  std::string OIDAlgorithm;
  std::string OIDDigest;
  int64_t DeclaredObjectBytes = 0;
  bool Canonical = false;
  int64_t ExtensionCount = 0;
};

inline constexpr std::string_view kLFSVersion = "https://git-lfs.github.com/spec/v1";
inline constexpr std::string_view kLFSLegacyVersion = "https://hawser.github.com/spec/v1";
inline constexpr std::string_view kLFSMediaVersion = "http://git-media.io/v/2";

// Whether the first bytes of a file (`data`, at most 1024 of them) with `size` are a Git LFS pointer, one that
// only resembles a pointer (and why it is refused), or neither.
PointerInspection InspectLFSPointer(std::string_view data, int64_t size);
bool pointerLike(std::string_view data);

}  // namespace tovrik::availability

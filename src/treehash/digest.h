// The directory digest: the identifier of the Git tree object a directory on disk would have (SHA-1 or SHA-256
// object format), with counts of what was seen and reason codes for every point where it may differ from what
// Git would record.
//
// Scopes:
//   "gitignore_filtered+git_normalized" (default): what Git would store after adding every file: ignored entries
//     left out unless the index tracks them, line endings normalised as `text`/`crlf`/`eol` ask, nested
//     repositories and registered submodules as gitlinks, the repository's index, exclude and attributes files
//     consulted. Always reports `windows_checkout_semantics`, so its best status is "partial".
//   "all_entries+raw": every entry as it is; only `.git` entries are left out.
//
// Nothing is run or written; everything is read through the confined root. Hashing runs on up to
// `Options::Workers` threads in batches of one directory's files. Calls are independent and may run at the same
// time. The context is looked at before each directory entry, each file and each read of a file's content (at most
// 256 KiB), so a cancelled digest ends within one read, however large the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "treehash/root.h"

namespace tovrik::treehash {

inline constexpr std::string_view kScopeFiltered = "gitignore_filtered+git_normalized";
inline constexpr std::string_view kScopeRaw = "all_entries+raw";

inline constexpr std::string_view kStatusComplete = "complete";
inline constexpr std::string_view kStatusPartial = "partial";
inline constexpr std::string_view kStatusUnavailable = "unavailable";

// Reasons that leave the tree identifier in place (status "partial").
inline constexpr std::string_view kReasonWindowsCheckout = "windows_checkout_semantics";
inline constexpr std::string_view kReasonSparse = "sparse_checkout_entries_not_present";
inline constexpr std::string_view kReasonIgnoredWithoutIndex = "ignored_entries_without_index";
inline constexpr std::string_view kReasonTextAutoAssumed = "text_auto_index_state_assumed_empty";
inline constexpr std::string_view kReasonUnsupportedName = "unsupported_entry_name";
inline constexpr std::string_view kReasonNestedUnresolved = "nested_repository_unresolved";
inline constexpr std::string_view kReasonSpecialFiles = "special_files_excluded";
inline constexpr std::string_view kReasonFilter = "filter_driver_not_applied";
inline constexpr std::string_view kReasonIdent = "ident_not_applied";
inline constexpr std::string_view kReasonEncoding = "working_tree_encoding_not_applied";
// Stop reasons (status "unavailable", no tree identifier, the only reason given).
inline constexpr std::string_view kStopEntryLimit = "digest_entry_limit";
inline constexpr std::string_view kStopByteLimit = "digest_byte_limit";
inline constexpr std::string_view kStopUnreadable = "unreadable_entry";
inline constexpr std::string_view kStopLinkTooLarge = "symlink_target_too_large";
inline constexpr std::string_view kStopChanged = "content_changed_during_read";

// "git-" followed by the format ("git-sha1", "git-sha256"); an empty format reads as "sha1".
std::string Algorithm(std::string_view format);
// The part of a scope before its first "+" (the whole text without one); the part after it (or "").
std::string_view ScopeFilter(std::string_view scope);
std::string_view Normalization(std::string_view scope);

struct Options {
  std::string Format;      // "sha1" (also when empty) or "sha256"
  std::string Scope;       // empty means "gitignore_filtered+git_normalized"
  int64_t MaxEntries = 0;  // files, links and gitlinks counted at most; <= 0: no limit
  int64_t MaxBytes = 0;    // bytes of file and link sizes counted at most; <= 0: no limit
  int Workers = 0;         // hashing threads; < 1: DefaultWorkers()
};

// The hashing threads when Options::Workers is below 1: the processors this process may use, at most 16.
inline constexpr int kMaxDefaultWorkers = 16;
int DefaultWorkers();

struct Result {
  std::string Algorithm;
  std::string Scope;
  std::string TreeID;  // lower-case hex; empty when unavailable
  std::string Status;
  std::vector<std::string> Reasons;  // unique, sorted by byte value
  int64_t Files = 0;
  int64_t Symlinks = 0;
  int64_t Gitlinks = 0;
  int64_t Directories = 0;
  int64_t Ignored = 0;
  int64_t SpecialFiles = 0;
  int64_t BytesRead = 0;
};

// Errors only for an unsupported format ("unsupported object format %q") or scope ("unsupported digest scope
// %q"), both before anything is read, and for cancellation (the context's error). Every other failure is a
// stop reason in a Result with status "unavailable".
base::Result<Result> Compute(const base::Context& ctx, const Root& root, const Options& options);

}  // namespace tovrik::treehash

// Environment trees: directories that hold installed dependencies, Python virtualenvs, tool caches or build
// output rather than a project's own files. A directory walk that summarises them asks `CheckEnvTree` about every
// directory below its top and counts a recognised one with `SummarizeEnvTree` instead of entering it.
//
// Both read through the confined root, never follow links (except the target of a "CACHEDIR.TAG" link, which the
// confined root refuses: such a tag does not mark a cache) and never fail: unreadable parts are counted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs.h"

namespace tovrik::scanner {

inline constexpr int64_t kDefaultEnvTreeEntryCap = 1000000;

struct EnvTreeMatch {
  std::string Path;
  std::string Kind;  // "dependency_tree", "cache" or "build_output"
  std::string Ecosystem;
  std::string Marker;  // the directory itself for a name rule, else the marker file
  std::string Basis;   // "filename_hint" or "rule_inferred"
};

struct EnvTreeSummary {
  EnvTreeMatch Match;
  int64_t Entries = 0;
  int64_t Bytes = 0;
  bool Bounded = true;
  bool LowerBound = false;
  std::string Reason;  // "", "entry_cap_reached", "walk_errors" or "entry_cap_reached_and_walk_errors"
  int64_t WalkErrors = 0;
};

// The environment tree at `path` (a root-relative directory other than the top), or nullopt.
std::optional<EnvTreeMatch> CheckEnvTree(platform::FileSystem& root, std::string_view path);
// Counts the tree's entries and bytes; an entry cap below 1 means 1,000,000.
EnvTreeSummary SummarizeEnvTree(platform::FileSystem& root, int64_t entry_cap, const EnvTreeMatch& match);

}  // namespace tovrik::scanner

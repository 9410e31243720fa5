// Ownership by the nearest directory: owners are filed under directories ("." for the root, slash-separated,
// clean), and a path's owners are those of the nearest directory at or above it that has any. Lookups remember
// every directory they passed, so a tree of F files under D directories costs O(F + D) steps in all, and a
// caller's step budget can cut a walk short.
//
//   base::NearestOwner<std::string> owners;
//   owners.Add("svc", "svc/go.mod");
//   owners.Finish(std::less<>());
//   owners.Lookup("svc/cmd/x", [] { return true; });  // -> {"svc/go.mod"}
//   owners.Lookup("docs", [] { return true; });       // -> {} (no owner above it)
//
// Not safe for concurrent use: a lookup writes the memo.
//
// Every owner question walks the same way, from a directory up to the root: ForEachDirectoryUp is that walk,
// ForEachDirectoryAbove the same walk without its start, and NearestIn answers "the nearest directory that has
// any" over a caller's own index when no memo is wanted.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/path.h"

namespace tovrik::base {

// Calls `fn(dir)` for `start` ("." when empty) and then for each directory above it, ending with "." (or with a
// directory that is its own parent, such as "/"); stops early when `fn` returns false.
// A clean relative directory's parent is the text before its last slash, so the walk shortens one string in place
// instead of cleaning a new one at every step; any other start is cleaned by its first step.
template <typename Fn>
void ForEachDirectoryUp(std::string_view start, Fn fn) {
  std::string dir = start.empty() ? std::string(".") : std::string(start);
  bool clean = !path::IsAbs(dir) && path::Clean(dir) == dir;
  for (;;) {
    if (!fn(static_cast<const std::string&>(dir))) return;
    if (dir == ".") return;
    if (clean) {
      const size_t slash = dir.rfind('/');
      if (slash == std::string::npos) {
        dir = ".";
      } else {
        dir.resize(slash);
      }
      continue;
    }
    std::string parent = path::Dir(dir);
    if (parent == dir) return;
    dir = std::move(parent);
    clean = !path::IsAbs(dir);
  }
}

// The walk of ForEachDirectoryUp without its start: `fn(dir)` for each directory above `path` (a file's path or a
// clean directory), nearest first: "a/b/c" gives "a/b", "a" and "."; "." (or "") has none above it.
template <typename Fn>
void ForEachDirectoryAbove(std::string_view path, Fn fn) {
  bool first = true;
  ForEachDirectoryUp(path, [&](const std::string& dir) {
    if (first) {
      first = false;
      return true;
    }
    return fn(dir);
  });
}

// The non-empty list that `index` (a map from directory to a list) holds for the nearest directory at or above
// `start`; nullptr when no directory up to the root has one.
template <typename Map>
const typename Map::mapped_type* NearestIn(const Map& index, std::string_view start) {
  const typename Map::mapped_type* found = nullptr;
  ForEachDirectoryUp(start, [&](const std::string& dir) {
    auto it = index.find(dir);
    if (it != index.end() && !it->second.empty()) found = &it->second;
    return found == nullptr;
  });
  return found;
}

template <typename Owner>
class NearestOwner {
 public:
  using List = std::vector<Owner>;

  void Add(const std::string& dir, Owner owner) { owners_[dir].push_back(std::move(owner)); }
  // Sorts each directory's owners; call after the last Add and before the first Lookup.
  template <typename Less>
  void Finish(Less less) {
    for (auto& [dir, list] : owners_) std::sort(list.begin(), list.end(), less);
  }

  // The owners of the nearest directory at or above `start` (a directory) that has any: an empty list when no
  // directory up to the root has one, nullptr when `step()` returned false before a directory not seen before
  // (the walk's budget ran out or it was cancelled; nothing is remembered for the directories not reached).
  template <typename Step>
  const List* Lookup(const std::string& start, Step step) {
    visited_.clear();
    const List* result = nullptr;
    bool cut = false;
    ForEachDirectoryUp(start, [&](const std::string& dir) {
      if (auto memo = memo_.find(dir); memo != memo_.end()) {
        result = memo->second;
        return false;
      }
      if (!step()) {
        cut = true;
        return false;
      }
      visited_.push_back(dir);
      if (auto found = owners_.find(dir); found != owners_.end() && !found->second.empty()) result = &found->second;
      return result == nullptr;
    });
    if (cut) return nullptr;
    return remember(result ? result : &empty_);
  }

 private:
  const List* remember(const List* list) {
    for (std::string& d : visited_) memo_.emplace(std::move(d), list);
    visited_.clear();
    return list;
  }

  std::unordered_map<std::string, List> owners_;
  std::unordered_map<std::string, const List*> memo_;
  std::vector<std::string> visited_;
  const List empty_;
};

}  // namespace tovrik::base

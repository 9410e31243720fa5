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
#pragma once

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/path.h"

namespace tovrik::base {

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
    std::string dir = start;
    for (;;) {
      auto memo = memo_.find(dir);
      if (memo != memo_.end()) return remember(memo->second);
      if (!step()) return nullptr;
      visited_.push_back(dir);
      auto found = owners_.find(dir);
      if (found != owners_.end() && !found->second.empty()) return remember(&found->second);
      if (dir == ".") return remember(&empty_);
      std::string parent = path::Dir(dir);
      if (parent == dir) return remember(&empty_);
      dir = std::move(parent);
    }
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

// Keeps the N values with the smallest keys out of any number offered, in memory for N values.
//
// Keys compare byte by byte as strings (std::string_view order, bytes unsigned). The heap's top is the value with
// the greatest kept key. Once the heap is full, a value whose key is smaller than the top's replaces the top; a
// key equal to or greater than the top's is dropped, so among equal keys at the boundary the first offered stay.
// Every offer to a full heap loses exactly one value (the offered one or the former top) and counts one omission.
// The kept set of keys therefore does not depend on the order of arrival.
//
//   BoundedHeap<std::string> paths(256);
//   for (...) paths.Offer(path);
//   std::vector<std::string> first = paths.Sorted();   // ascending; paths.omitted() were lost
//
// KeyOf maps a value to something convertible to std::string_view (a view into the value, or a std::string built
// for the comparison). Not thread-safe: one owner.
//
// `Admits` tells a caller whether a value of some key would be kept before it makes one.
//
// With `room`, for values of distinct keys (the paths of one tree): past the limit, values below the greatest key
// kept at the last cut are appended too, up to `room` more, and then cut back to the limit at once (the limit
// smallest stay), so that an offer costs no reordering at all while it holds at most limit + room values. The
// values kept in the end, and the omissions, are those of the heap without room.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovrik::base {

struct IdentityKey {
  template <typename T>
  const T& operator()(const T& v) const {
    return v;
  }
};

template <typename T, typename KeyOf = IdentityKey>
class BoundedHeap {
 public:
  // A limit of 0 keeps nothing and counts every offer as an omission.
  explicit BoundedHeap(std::size_t limit, KeyOf key_of = KeyOf(), std::size_t room = 0)
      : limit_(limit), room_(limit == 0 ? 0 : room), key_of_(std::move(key_of)) {}

  // Returns whether `value` was kept (with room: held, until a later cut).
  bool Offer(T value) {
    if (room_ > 0) return OfferWithRoom(std::move(value));
    if (items_.size() < limit_) {
      items_.push_back(std::move(value));
      std::push_heap(items_.begin(), items_.end(), Less{this});
      return true;
    }
    ++omitted_;
    if (items_.empty() || !KeyLess(value, items_.front())) return false;
    std::pop_heap(items_.begin(), items_.end(), Less{this});
    items_.back() = std::move(value);
    std::push_heap(items_.begin(), items_.end(), Less{this});
    return true;
  }

  // The values held: with room, up to limit + room.
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  std::size_t limit() const { return limit_; }
  bool full() const { return items_.size() >= limit_; }
  // Values lost to the limit so far.
  std::uint64_t omitted() const { return omitted_; }
  // Whether an offer of a value with this key would keep it (when not, the offer only counts an omission).
  bool Admits(std::string_view key) const {
    if (!full()) return true;
    if (room_ > 0) return !cut_ || key < std::string_view(*cut_);
    if (items_.empty()) return false;
    const auto& top = key_of_(items_.front());
    return key < std::string_view(top);
  }
  // Counts the omission of an offer that Admits refused, without making its value.
  void Refuse() { ++omitted_; }
  // The kept value with the greatest key; the heap must not be empty (nor have room).
  const T& Top() const { return items_.front(); }

  // The kept values in ascending key order (equal keys in no particular order); the heap is unchanged.
  std::vector<T> Sorted() const {
    std::vector<T> out = items_;
    CutBack(out);
    std::sort(out.begin(), out.end(), Less{this});
    return out;
  }
  // The kept values in no particular order, moved out; the heap is left empty (the omission count stays).
  std::vector<T> Take() {
    std::vector<T> out = std::move(items_);
    items_.clear();
    CutBack(out);
    return out;
  }
  // Sorted(), moving the values out and leaving the heap empty (the omission count stays).
  std::vector<T> TakeSorted() {
    std::vector<T> out = Take();
    std::sort(out.begin(), out.end(), Less{this});
    return out;
  }

 private:
  bool OfferWithRoom(T value) {
    if (items_.size() >= limit_) {
      ++omitted_;
      if (cut_ && !(std::string_view(key_of_(value)) < std::string_view(*cut_))) return false;
    }
    items_.push_back(std::move(value));
    if (items_.size() >= limit_ + room_) {
      CutBack(items_);
      cut_ = std::string(std::string_view(key_of_(items_.back())));
    }
    return true;
  }
  // Leaves the limit smallest of `v`, the greatest of them last.
  void CutBack(std::vector<T>& v) const {
    if (v.size() <= limit_) return;
    const auto last = v.begin() + static_cast<std::ptrdiff_t>(limit_ - 1);
    std::nth_element(v.begin(), last, v.end(), Less{this});
    v.erase(last + 1, v.end());
  }

  bool KeyLess(const T& a, const T& b) const {
    const auto& ka = key_of_(a);
    const auto& kb = key_of_(b);
    return std::string_view(ka) < std::string_view(kb);
  }
  struct Less {
    const BoundedHeap* heap;
    bool operator()(const T& a, const T& b) const { return heap->KeyLess(a, b); }
  };

  std::size_t limit_;
  std::size_t room_;
  KeyOf key_of_;
  std::optional<std::string> cut_;  // with room: the greatest key kept at the last cut
  std::vector<T> items_;
  std::uint64_t omitted_ = 0;
};

}  // namespace tovrik::base

// A table of entries in recency order, held in one vector and found through an open-addressing index of their
// places: finding, touching, adding and dropping an entry allocate nothing once the table has grown, and a look-up
// reads one slot array and one entry, where a node-based map and list read a bucket, a chain of nodes and a list
// node, each a miss of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tovrik::gitvault::cache {

// `Hasher` gives a well-spread size_t for a key; the table mixes it once more.
template <class Key, class Value, class Hasher>
class LruTable {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  // The place of the entry with key `k`, or kNone.
  uint32_t Find(const Key& k) const {
    if (slots_.empty()) return kNone;
    const uint32_t tag = Tag(k);
    const size_t mask = slots_.size() - 1;
    for (size_t i = tag & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.place == 0) return kNone;
      if (s.tag == tag && nodes_[s.place - 1].key == k) return s.place - 1;
    }
  }

  // Adds an entry for a key the table does not hold, as the most recent one; its place.
  uint32_t Insert(const Key& k, Value v) {
    if (2 * (size_ + 1) > slots_.size()) Grow();
    uint32_t at;
    if (!free_.empty()) {
      at = free_.back();
      free_.pop_back();
      nodes_[at].key = k;
      nodes_[at].value = std::move(v);
    } else {
      at = static_cast<uint32_t>(nodes_.size());
      nodes_.push_back(Node{k, std::move(v), kNone, kNone});
    }
    Place(Tag(k), at);
    LinkFront(at);
    ++size_;
    return at;
  }

  // Makes the entry at `at` the most recent one.
  void Touch(uint32_t at) {
    if (head_ == at) return;
    Unlink(at);
    LinkFront(at);
  }

  // Drops the entry at `at`; its value.
  Value Erase(uint32_t at) {
    Unplace(at);
    Unlink(at);
    Value v = std::move(nodes_[at].value);
    nodes_[at].value = Value();
    free_.push_back(at);
    --size_;
    return v;
  }

  // The least recently used entry, or kNone.
  uint32_t Oldest() const { return tail_; }
  const Key& KeyAt(uint32_t at) const { return nodes_[at].key; }
  Value& ValueAt(uint32_t at) { return nodes_[at].value; }
  size_t size() const { return size_; }

 private:
  struct Node {
    Key key;
    Value value;
    uint32_t prev;  // more recent; kNone at the front
    uint32_t next;  // less recent; kNone at the back
  };
  struct Slot {
    uint32_t place = 0;  // the entry's place + 1; 0: free
    uint32_t tag = 0;    // the key's mixed hash, which also gives the slot it belongs in
  };

  static uint32_t Tag(const Key& k) {
    uint64_t h = static_cast<uint64_t>(Hasher()(k));
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return static_cast<uint32_t>(h);
  }

  void Place(uint32_t tag, uint32_t at) {
    const size_t mask = slots_.size() - 1;
    size_t i = tag & mask;
    while (slots_[i].place != 0) i = (i + 1) & mask;
    slots_[i] = Slot{at + 1, tag};
  }

  // Frees the entry's slot and moves later slots of its run back, so that no look-up meets a hole before its key.
  void Unplace(uint32_t at) {
    const size_t mask = slots_.size() - 1;
    size_t i = Tag(nodes_[at].key) & mask;
    while (slots_[i].place != at + 1) i = (i + 1) & mask;
    for (size_t j = (i + 1) & mask; slots_[j].place != 0; j = (j + 1) & mask) {
      const size_t home = slots_[j].tag & mask;
      // The slot at j may move back to i when its home does not lie cyclically within (i, j].
      const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
      if (stays) continue;
      slots_[i] = slots_[j];
      i = j;
    }
    slots_[i] = Slot();
  }

  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : 2 * old.size(), Slot());
    for (const Slot& s : old) {
      if (s.place != 0) Place(s.tag, s.place - 1);
    }
  }

  void LinkFront(uint32_t at) {
    nodes_[at].prev = kNone;
    nodes_[at].next = head_;
    if (head_ != kNone) nodes_[head_].prev = at;
    head_ = at;
    if (tail_ == kNone) tail_ = at;
  }

  void Unlink(uint32_t at) {
    Node& n = nodes_[at];
    if (n.prev != kNone) {
      nodes_[n.prev].next = n.next;
    } else {
      head_ = n.next;
    }
    if (n.next != kNone) {
      nodes_[n.next].prev = n.prev;
    } else {
      tail_ = n.prev;
    }
    n.prev = n.next = kNone;
  }

  std::vector<Node> nodes_;
  std::vector<uint32_t> free_;  // places of dropped entries, taken again first
  std::vector<Slot> slots_;     // a power of two in size, at most half used
  uint32_t head_ = kNone;
  uint32_t tail_ = kNone;
  size_t size_ = 0;
};

}  // namespace tovrik::gitvault::cache

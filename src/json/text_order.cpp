#include "json/text_order.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstring>

namespace tovrik::json {

void TextOrder::BeforeValue() {
  if (empty_.empty()) return;
  if (after_name_) {
    after_name_ = false;
    return;
  }
  if (!empty_.back()) Put(",");
  empty_.back() = false;
}

void TextOrder::String(std::string_view s) {
  BeforeValue();
  Quoted(s);
}

void TextOrder::Quoted(std::string_view s) {
  if (PlainPrefix(s) == s.size()) {
    Put("\"");
    Put(s);
    Put("\"");
    return;
  }
  std::string& quoted = owned_.emplace_back();
  AppendQuoted(&quoted, s);
  Put(quoted);
}

void TextOrder::Int(int64_t v) {
  BeforeValue();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  Put(owned_.emplace_back(buf, r.ptr));
}

void TextOrder::Uint(uint64_t v) {
  BeforeValue();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  Put(owned_.emplace_back(buf, r.ptr));
}

void TextOrder::BeginObject() {
  BeforeValue();
  Put("{");
  empty_.push_back(true);
}

void TextOrder::BeginArray() {
  BeforeValue();
  Put("[");
  empty_.push_back(true);
}

void TextOrder::End(char close) {
  assert(!empty_.empty() && !after_name_);
  empty_.pop_back();
  Put(close == '}' ? std::string_view("}") : std::string_view("]"));
}

void TextOrder::Name(std::string_view name) {
  assert(!empty_.empty() && !after_name_);
  if (!empty_.back()) Put(",");
  empty_.back() = false;
  Quoted(name);
  Put(":");
  after_name_ = true;
}

// A string's text is its escaped bytes and the closing quote, which no escaped text holds: two texts that agree on
// every byte of the shorter string's are told apart by that quote and the longer one's next byte.
int TextOrder::CompareQuoted(std::string_view a, std::string_view b) {
  if (PlainPrefix(a) == a.size() && PlainPrefix(b) == b.size()) {
    const size_t n = std::min(a.size(), b.size());
    if (int c = n ? std::memcmp(a.data(), b.data(), n) : 0) return c;
    if (a.size() == b.size()) return 0;
    const auto next = static_cast<unsigned char>(a.size() < b.size() ? b[n] : a[n]);
    const int shorterFirst = '"' < next ? -1 : 1;
    return a.size() < b.size() ? shorterFirst : -shorterFirst;
  }
  std::string qa, qb;
  AppendQuoted(&qa, a);
  AppendQuoted(&qb, b);
  return qa.compare(qb);
}

int TextOrder::Compare(size_t a, size_t b) const {
  size_t i = a ? ends_[a - 1] : 0, j = b ? ends_[b - 1] : 0;
  const size_t iEnd = ends_[a], jEnd = ends_[b];
  size_t at = 0, bt = 0;  // the bytes of pieces i and j already compared
  while (i < iEnd && j < jEnd) {
    const Piece& p = pieces_[i];
    const Piece& q = pieces_[j];
    const size_t n = std::min(p.size - at, q.size - bt);
    if (p.data + at != q.data + bt) {
      if (int c = std::memcmp(p.data + at, q.data + bt, n)) return c;
    }
    at += n;
    bt += n;
    if (at == p.size) {
      ++i;
      at = 0;
    }
    if (bt == q.size) {
      ++j;
      bt = 0;
    }
  }
  // Whichever text goes on is the longer, and a text sorts after each of its prefixes.
  return static_cast<int>(i < iEnd) - static_cast<int>(j < jEnd);
}

}  // namespace tovrik::json

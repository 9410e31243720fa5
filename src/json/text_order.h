// The byte order of values' compact JSON texts, found without writing the texts: each value is laid out as the
// list of pieces its text is made of (views of its own strings and of fixed punctuation; only a string that needs
// escapes and a number are put into text of their own), and two lists are compared piece by piece, so that a sort
// by the text reads only as far as the first byte that differs.
//
//   json::TextOrder order;
//   for (const Fact& f : facts) order.Add(f);
//   std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return order.Compare(a, b) < 0; });
//
// Compare(a, b) is the three-way comparison of the two values' json::Writer(Style::kCompact) texts, byte by byte
// (std::string's order). For one pair, TextOrder::Of(a, b) gives the same without laying out either text where
// it can: two records are walked member by member side by side until a member's text differs, and only a pair
// that agrees up to a member whose text cannot be weighed without what follows it (a number whose digits begin the
// other's, a list empty in one of them, a member one of them leaves out) is laid out. It covers what the mapped records
// hold: strings, integers, booleans, optionals, maps with string keys, arrays, closed vocabularies (base/vocabulary.h)
// and records described by Fields (json/record.h). The views point into the added values, which must outlive the order
// and stay unchanged.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/vocabulary.h"
#include "json/record.h"
#include "json/writer.h"

namespace tovrik::json {

class TextOrder {
 public:
  // Lays out the text of `v` as the next value (numbered from 0) and returns its number.
  template <typename T>
  size_t Add(const T& v) {
    Write(v);
    ends_.push_back(pieces_.size());
    return ends_.size() - 1;
  }
  size_t size() const { return ends_.size(); }
  // Below, at or above 0 as the text of value `a` sorts before, equal to or after that of value `b`.
  int Compare(size_t a, size_t b) const;

  // The comparison of the texts of `a` and `b`, walked side by side first (see above).
  template <typename T>
  static int Of(const T& a, const T& b);
  // The side-by-side walk alone: true with the comparison in `*order` when it decides, false when only the laid-out
  // texts can.
  template <typename T>
  static bool Weigh(const T& a, const T& b, int* order);

  // The value calls a layout is made of (those of a compact json::Writer, for the record walker below and the
  // vocabularies' WriteJson).
  void String(std::string_view s);
  void Int(int64_t v);
  void Uint(uint64_t v);
  void Bool(bool b) {
    BeforeValue();
    Put(b ? std::string_view("true") : std::string_view("false"));
  }
  void Null() {
    BeforeValue();
    Put("null");
  }
  void BeginObject();
  void BeginArray();
  void End(char close);
  void Name(std::string_view name);

  template <typename T>
  void Write(const T& v);

 private:
  template <typename T>
  class Walker;
  template <typename T>
  class Pair;
  // The three-way comparison of the quoted texts of two strings.
  static int CompareQuoted(std::string_view a, std::string_view b);

  struct Piece {
    const char* data;
    size_t size;
  };
  void Put(std::string_view s) {
    if (!s.empty()) pieces_.push_back({s.data(), s.size()});
  }
  // The separator before a value in an array, as the writer puts it.
  void BeforeValue();
  // A string literal: views of the quotes and of `s` when it needs no escape, else its escaped text.
  void Quoted(std::string_view s);

  std::vector<Piece> pieces_;
  std::vector<size_t> ends_;  // the end of each value's pieces; it begins where the one before ends
  // Whether the open arrays and objects have no element or member yet.
  std::vector<bool> empty_;
  bool after_name_ = false;
  // Escaped strings and numbers, which have no text of their own to point into (a deque never moves them).
  std::deque<std::string> owned_;
};

// The record walker: each member in its described order, left out when the writer leaves it out.
template <typename T>
class TextOrder::Walker {
 public:
  using Record = T;
  Walker(TextOrder& o, const T& v) : o_(o), v_(v) {}
  template <typename M>
  Walker& Req(std::string_view name, M T::*member) {
    o_.Name(name);
    o_.Write(v_.*member);
    return *this;
  }
  template <typename M>
  Walker& Opt(std::string_view name, M T::*member) {
    if constexpr (internal::SharedPointer<M>) {
      if (v_.*member) Field(name, *(v_.*member));
    } else if (!IsEmpty(v_.*member)) {
      Field(name, v_.*member);
    }
    return *this;
  }
  template <typename M, typename N>
  Walker& Req(std::string_view name, M T::*member, N M::*inner) {
    return Field(name, v_.*member.*inner);
  }
  template <typename M, typename N>
  Walker& Opt(std::string_view name, M T::*member, N M::*inner) {
    if (!IsEmpty(v_.*member.*inner)) Field(name, v_.*member.*inner);
    return *this;
  }
  template <typename M>
  Walker& Embed(M T::*member) {
    Walker<M> inner(o_, v_.*member);
    Fields(inner);
    return *this;
  }
  template <typename V>
  Walker& Const(std::string_view name, const V& value) {
    return Field(name, value);
  }
  template <typename F>
  Walker& Object(std::string_view name, F&& fill) {
    o_.Name(name);
    o_.BeginObject();
    Walker inner(o_, v_);
    fill(inner);
    o_.End('}');
    return *this;
  }

 private:
  template <typename V>
  Walker& Field(std::string_view name, const V& value) {
    o_.Name(name);
    o_.Write(value);
    return *this;
  }
  TextOrder& o_;
  const T& v_;
};

namespace internal {
template <typename T, typename W>
concept DescribedFor = std::is_class_v<T> && requires(W& r) {
  Fields(r);
};
}  // namespace internal

// Two records walked member by member side by side: `result` is their order once a member decides it, `unsure`
// set once a member is met that this walk cannot weigh (the texts then decide).
template <typename T>
class TextOrder::Pair {
 public:
  using Record = T;
  Pair(const T& a, const T& b) : a_(a), b_(b) {}
  template <typename M>
  Pair& Req(std::string_view, M T::*member) {
    Member(a_.*member, b_.*member);
    return *this;
  }
  template <typename M>
  Pair& Opt(std::string_view, M T::*member) {
    Optional(a_.*member, b_.*member);
    return *this;
  }
  template <typename M, typename N>
  Pair& Req(std::string_view, M T::*member, N M::*inner) {
    Member(a_.*member.*inner, b_.*member.*inner);
    return *this;
  }
  template <typename M, typename N>
  Pair& Opt(std::string_view, M T::*member, N M::*inner) {
    Optional(a_.*member.*inner, b_.*member.*inner);
    return *this;
  }
  template <typename M>
  Pair& Embed(M T::*member) {
    Member(a_.*member, b_.*member);
    return *this;
  }
  template <typename V>
  Pair& Const(std::string_view, const V&) {
    return *this;  // the same text in both
  }
  template <typename F>
  Pair& Object(std::string_view, F&&) {
    unsure = true;
    return *this;
  }

  template <typename V>
  void Member(const V& x, const V& y) {
    if (settled()) return;
    if constexpr (internal::StringLike<V>) {
      result = CompareQuoted(std::string_view(x), std::string_view(y));
    } else if constexpr (base::Vocabulary<V>) {
      result = CompareQuoted(base::Spell(x), base::Spell(y));
    } else if constexpr (std::is_same_v<V, bool>) {
      result = x == y ? 0 : (x ? 1 : -1);  // "false" < "true"
    } else if constexpr (std::is_integral_v<V>) {
      Number(x, y);
    } else if constexpr (internal::OptionalLike<V>) {
      if (x.has_value() && y.has_value()) {
        Member(*x, *y);
      } else if (x.has_value() || y.has_value()) {
        unsure = true;
      }
    } else if constexpr (internal::BytewiseOrderedMap<V>) {
      auto i = x.begin(), j = y.begin();
      for (; i != x.end() && j != y.end() && !settled(); ++i, ++j) {
        Member(i->first, j->first);
        Member(i->second, j->second);
      }
      // The map that goes on has a ',' or its first '"' where the other one ends with '}': it sorts first.
      if (!settled() && (i != x.end() || j != y.end())) result = i != x.end() ? -1 : 1;
    } else if constexpr (internal::DescribedFor<V, Pair<V>>) {
      Pair<V> inner(x, y);
      Fields(inner);
      result = inner.result;
      unsure = inner.unsure;
    } else if constexpr (internal::RangeLike<V> && requires { x.size(); }) {
      using E = std::remove_cvref_t<decltype(*x.begin())>;
      auto i = x.begin(), j = y.begin();
      for (; i != x.end() && j != y.end() && !settled(); ++i, ++j) Member(*i, *j);
      if (settled() || (i == x.end() && j == y.end())) return;
      if (!x.empty() && !y.empty()) {
        result = i != x.end() ? -1 : 1;  // its ',' where the other one has ']'
      } else if constexpr (internal::StringLike<E>) {
        result = x.empty() ? 1 : -1;  // the first '"' before ']'
      } else if constexpr (internal::DescribedFor<E, Pair<E>>) {
        result = x.empty() ? -1 : 1;  // ']' before the first '{'
      } else {
        unsure = true;
      }
    } else {
      unsure = x == y ? unsure : true;  // equal values have equal texts
    }
  }

  int result = 0;
  bool unsure = false;

 private:
  bool settled() const { return result != 0 || unsure; }
  // Two numbers' digits: a number whose digits begin the other's is told apart by what follows it, which this walk
  // does not see.
  template <typename V>
  void Number(V x, V y) {
    char a[24], b[24];
    const size_t na = static_cast<size_t>(std::to_chars(a, a + sizeof a, x).ptr - a);
    const size_t nb = static_cast<size_t>(std::to_chars(b, b + sizeof b, y).ptr - b);
    const int c = std::memcmp(a, b, std::min(na, nb));
    if (c != 0) {
      result = c;
    } else if (na != nb) {
      unsure = true;
    }
  }
  template <typename V>
  void Optional(const V& x, const V& y) {
    if (settled()) return;
    if constexpr (internal::SharedPointer<V>) {
      unsure = true;
    } else {
      const bool ex = IsEmpty(x), ey = IsEmpty(y);
      if (ex != ey) {
        unsure = true;  // what follows the member one of them leaves out decides
      } else if (!ex) {
        Member(x, y);
      }
    }
  }
  const T& a_;
  const T& b_;
};

template <typename T>
bool TextOrder::Weigh(const T& a, const T& b, int* order) {
  Pair<T> pair(a, b);
  pair.Member(a, b);
  *order = pair.result;
  return !pair.unsure;
}

template <typename T>
int TextOrder::Of(const T& a, const T& b) {
  int order = 0;
  if (Weigh(a, b, &order)) return order;
  TextOrder both;
  both.Add(a);
  both.Add(b);
  return both.Compare(0, 1);
}

template <typename T>
void TextOrder::Write(const T& v) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    Bool(v);
  } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
    Int(static_cast<int64_t>(v));
  } else if constexpr (std::is_integral_v<U>) {
    Uint(static_cast<uint64_t>(v));
  } else if constexpr (internal::StringLike<U>) {
    String(std::string_view(v));
  } else if constexpr (internal::OptionalLike<U>) {
    if (v.has_value()) {
      Write(*v);
    } else {
      Null();
    }
  } else if constexpr (base::Vocabulary<U>) {
    String(base::Spell(v));
  } else if constexpr (internal::BytewiseOrderedMap<U>) {
    BeginObject();
    for (const auto& [k, val] : v) {
      Name(k);
      Write(val);
    }
    End('}');
  } else if constexpr (std::is_class_v<U> && requires(Walker<U> & r) { Fields(r); }) {
    BeginObject();
    Walker<U> r(*this, v);
    Fields(r);
    End('}');
  } else if constexpr (internal::RangeLike<U>) {
    BeginArray();
    for (const auto& e : v) Write(e);
    End(']');
  } else {
    static_assert(std::is_same_v<U, void>, "no text order for this type");
  }
}

}  // namespace tovrik::json

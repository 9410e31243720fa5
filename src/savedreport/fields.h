// The typed readers of a saved profile report: one declared type per JSON member, checked and decoded by the
// same description, so the shape check and the decoding can never disagree about a member.
//
// Every reader has the form `bool Read(In&, const json::Value&, T* out)`: true when the value has exactly the
// shape of T; with a non-null `out` it also stores the decoded value. A record type describes its members once,
// in `void Fields(Rec<T>&)`, in the order its writer emits them:
//
//   void Fields(Rec<discovery::Counts>& r) { r.Req("files", &discovery::Counts::files).Req("bytes", ...); }
//
// Req is a member the writer always emits; Opt one it leaves out when empty (absent decodes as the empty value);
// Embed a record whose members are written flat into this object. A record accepts no member it does not
// describe. null is accepted only by optional values (std::optional, section pointers).
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "json/value.h"

namespace tovrik::savedreport::internal {

// The reading context; its type brings the readers of this namespace into every call by argument lookup.
struct In {
  // Where texts read into views are kept: storage owned by the section being decoded.
  std::deque<std::string>* texts = nullptr;
};

bool Read(In& in, const json::Value& v, std::string* out);
// A view member (a word of the section's vocabulary): the text is kept in the section's own storage.
bool Read(In& in, const json::Value& v, std::string_view* out);
bool Read(In& in, const json::Value& v, bool* out);
bool Read(In& in, const json::Value& v, double* out);
// Raw JSON: any value, null included.
bool Read(In& in, const json::Value& v, json::Value* out);

// A decimal integer literal of the declared width; signed members take no negative value, since no writer of
// the profile emits one.
bool ReadSigned(const json::Value& v, int64_t min, int64_t max, int64_t* out);
bool ReadUnsigned(const json::Value& v, uint64_t max, uint64_t* out);

template <typename I>
requires std::is_integral_v<I> &&(!std::is_same_v<I, bool>)bool Read(In&, const json::Value& v, I* out) {
  if constexpr (std::is_signed_v<I>) {
    int64_t x = 0;
    if (!ReadSigned(v, 0, std::numeric_limits<I>::max(), &x)) return false;
    if (out) *out = static_cast<I>(x);
  } else {
    uint64_t x = 0;
    if (!ReadUnsigned(v, std::numeric_limits<I>::max(), &x)) return false;
    if (out) *out = static_cast<I>(x);
  }
  return true;
}

template <typename T>
bool Read(In& in, const json::Value& v, std::vector<T>* out) {
  if (!v.is_array()) return false;
  if (out) out->resize(v.items().size());
  for (size_t i = 0; i < v.items().size(); ++i) {
    if (!Read(in, v.items()[i], out ? &(*out)[i] : nullptr)) return false;
  }
  return true;
}

template <typename T, typename C>
bool Read(In& in, const json::Value& v, std::map<std::string, T, C>* out) {
  if (!v.is_object()) return false;
  for (const json::Value::Member& m : v.members()) {
    if (!Read(in, m.value, out ? &(*out)[m.name] : nullptr)) return false;
  }
  return true;
}

template <typename T>
bool Read(In& in, const json::Value& v, std::optional<T>* out) {
  if (v.is_null()) {
    if (out) out->reset();
    return true;
  }
  if (!out) return Read(in, v, static_cast<T*>(nullptr));
  out->emplace();
  return Read(in, v, &**out);
}

// A shared record pointer: nullable like an optional.
template <typename T>
bool Read(In& in, const json::Value& v, std::shared_ptr<T>* out) {
  if (v.is_null()) {
    if (out) out->reset();
    return true;
  }
  if (!out) return Read(in, v, static_cast<T*>(nullptr));
  auto p = std::make_shared<T>();
  if (!Read(in, v, p.get())) return false;
  *out = std::move(p);
  return true;
}

template <typename T>
class Rec;

template <typename T>
concept Described = std::is_class_v<T> && requires(Rec<T>& r) {
  Fields(r);
};

// One object read as the record T.
template <typename T>
class Rec {
 public:
  Rec(In& in, const json::Value& v, T* out) : in_(in), v_(v), out_(out), ok_(v.is_object()) {}

  template <typename M>
  Rec& Req(std::string_view name, M T::*member) {
    return Member(name, member, false);
  }
  template <typename M>
  Rec& Opt(std::string_view name, M T::*member) {
    return Member(name, member, true);
  }
  // A member of a record member of T, for an object the writer fills by hand.
  template <typename M, typename N>
  Rec& Req(std::string_view name, M T::*member, N M::*inner) {
    const json::Value* m = Take(name, false);
    if (m && !Read(in_, *m, out_ ? &(out_->*member.*inner) : nullptr)) ok_ = false;
    return *this;
  }
  template <typename M, typename N>
  Rec& Opt(std::string_view name, M T::*member, N M::*inner) {
    const json::Value* m = Take(name, true);
    if (m && !Read(in_, *m, out_ ? &(out_->*member.*inner) : nullptr)) ok_ = false;
    return *this;
  }
  template <typename M>
  Rec& Embed(M T::*member) {
    if (!ok_) return *this;
    Rec<M> inner(in_, v_, out_ ? &(out_->*member) : nullptr);
    Fields(inner);
    ok_ = inner.ok_;
    used_ += inner.used_;
    return *this;
  }
  // A member the writer emits with a fixed value, which the record does not hold: it must have that value.
  template <typename V>
  requires(!std::is_convertible_v<const V&, std::string_view>) Rec& Const(std::string_view name, const V& expected) {
    const json::Value* m = Take(name, false);
    V got{};
    if (m && (!Read(in_, *m, &got) || !(got == expected))) ok_ = false;
    return *this;
  }
  Rec& Const(std::string_view name, std::string_view expected) {
    const json::Value* m = Take(name, false);
    if (m && !(m->is_string() && m->string_value() == expected)) ok_ = false;
    return *this;
  }
  // A member whose object the writer fills from fields of this record: `fill` describes it on a Rec of its own.
  template <typename F>
  Rec& Object(std::string_view name, F&& fill, bool optional = false) {
    const json::Value* m = Take(name, optional);
    if (!m) return *this;
    Rec inner(in_, *m, out_);
    fill(inner);
    if (!inner.Done()) ok_ = false;
    return *this;
  }
  // A member read by the caller: its value (nullptr when absent, which fails the record unless `optional`).
  const json::Value* Take(std::string_view name, bool optional) {
    if (!ok_) return nullptr;
    const json::Value* m = v_.Find(name);
    if (!m) {
      if (!optional) ok_ = false;
      return nullptr;
    }
    ++used_;
    return m;
  }
  // Marks the record as refused (a custom member that did not read).
  void Fail() { ok_ = false; }

  In& in() { return in_; }
  T* out() { return out_; }
  bool ok() const { return ok_; }
  // True when every member was read and the object has no other member.
  bool Done() const { return ok_ && used_ == v_.members().size(); }

 private:
  template <typename U>
  friend class Rec;

  template <typename M>
  Rec& Member(std::string_view name, M T::*member, bool optional) {
    const json::Value* m = Take(name, optional);
    if (m && !Read(in_, *m, out_ ? &(out_->*member) : nullptr)) ok_ = false;
    return *this;
  }

  In& in_;
  const json::Value& v_;
  T* out_;
  bool ok_;
  size_t used_ = 0;
};

template <typename T>
requires Described<T>
bool Read(In& in, const json::Value& v, T* out) {
  Rec<T> r(in, v, out);
  Fields(r);
  return r.Done();
}

}  // namespace tovrik::savedreport::internal

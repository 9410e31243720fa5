// Records described once: a record type lists its members in one function, and both its JSON writer and its
// strict reader are made from that list, so the two can never disagree about a name, an order or an omission.
//
// A description is a function template over the walker, found by argument-dependent lookup beside the type:
//
//   void Fields(json::RecordOf<Counts> auto& r) { r.Req("files", &Counts::files).Opt("bytes", &Counts::bytes); }
//
// It names the members in the order the writer emits them:
//   Req(name, &T::m)            always written; must be present.
//   Opt(name, &T::m)            left out when empty (json::IsEmpty) or a null shared pointer; absent reads as
//                               the empty value.
//   Req/Opt(name, &T::m, &M::n) a member of a record member, for an object filled from this record by Object.
//   Embed(&T::m)                a described record whose members are written flat into this object.
//   Const(name, value)          a fixed value the record does not hold: written as is; read back, it must match.
//   Object(name, fill)          an object whose members `fill(r)` describes on a walker of this same record.
//
// WriteJson(w, v) then writes any described record (as a member, element or whole document), and
// Read(in, v, &out) reads one: true when the value has exactly the described shape (no member it does not
// describe; null only for optional values), with a non-null `out` also storing the decoded value.
//
// The reading context is a ReadIn or a type derived from it: a caller with readers of its own (for members of
// types it cannot describe here) derives a context in its namespace, which brings those readers into the calls.
#pragma once

#include <concepts>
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

#include "base/vocabulary.h"
#include "json/value.h"
#include "json/writer.h"

namespace tovrik::json {

// A walker of the record T: a RecordWriter or a RecordReader.
template <typename R, typename T>
concept RecordOf = std::is_same_v<typename R::Record, T>;

namespace internal {
template <typename P>
concept SharedPointer = std::is_same_v<P, std::shared_ptr<typename P::element_type>>;
}  // namespace internal

// ---- writing ----

template <typename T>
class RecordWriter {
 public:
  using Record = T;
  RecordWriter(ObjectWriter& o, const T& v) : o_(o), v_(v) {}

  template <typename M>
  RecordWriter& Req(std::string_view name, M T::*member) {
    o_.Field(name, v_.*member);
    return *this;
  }
  template <typename M>
  RecordWriter& Opt(std::string_view name, M T::*member) {
    if constexpr (internal::SharedPointer<M>) {
      if (v_.*member) o_.Field(name, *(v_.*member));
    } else {
      o_.FieldOmitEmpty(name, v_.*member);
    }
    return *this;
  }
  template <typename M, typename N>
  RecordWriter& Req(std::string_view name, M T::*member, N M::*inner) {
    o_.Field(name, v_.*member.*inner);
    return *this;
  }
  template <typename M, typename N>
  RecordWriter& Opt(std::string_view name, M T::*member, N M::*inner) {
    o_.FieldOmitEmpty(name, v_.*member.*inner);
    return *this;
  }
  template <typename M>
  RecordWriter& Embed(M T::*member) {
    RecordWriter<M> inner(o_, v_.*member);
    Fields(inner);
    return *this;
  }
  template <typename V>
  RecordWriter& Const(std::string_view name, const V& value) {
    o_.Field(name, value);
    return *this;
  }
  template <typename F>
  RecordWriter& Object(std::string_view name, F&& fill) {
    ObjectWriter o(o_.Key(name));
    RecordWriter inner(o, v_);
    fill(inner);
    return *this;
  }

 private:
  ObjectWriter& o_;
  const T& v_;
};

template <typename T>
concept WriteDescribed = std::is_class_v<T> && requires(RecordWriter<T>& r) {
  Fields(r);
};

template <typename T>
requires WriteDescribed<T>
void WriteJson(Writer& w, const T& v) {
  ObjectWriter o(w);
  RecordWriter<T> r(o, v);
  Fields(r);
}

// ---- reading ----

struct ReadIn {
  // Where texts read into views are kept: storage owned by the value being decoded.
  std::deque<std::string>* texts = nullptr;
};

template <typename C>
concept ReadContext = std::derived_from<C, ReadIn>;

bool Read(ReadIn& in, const Value& v, std::string* out);
// A view member (a word of a vocabulary): the text is kept in the context's storage.
bool Read(ReadIn& in, const Value& v, std::string_view* out);
bool Read(ReadIn& in, const Value& v, bool* out);
// A finite number that is not negative; a zero only from a literal written as zero.
bool Read(ReadIn& in, const Value& v, double* out);
// Raw JSON: any value, null included.
bool Read(ReadIn& in, const Value& v, Value* out);

// A decimal integer literal within [min, max].
bool ReadSigned(const Value& v, int64_t min, int64_t max, int64_t* out);
bool ReadUnsigned(const Value& v, uint64_t max, uint64_t* out);

// An integer of the declared width; signed members take no negative value, since no writer emits one.
template <ReadContext C, typename I>
requires std::is_integral_v<I> &&(!std::is_same_v<I, bool>)bool Read(C&, const Value& v, I* out) {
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

// A member of a closed vocabulary (base/vocabulary.h): one of its words, exactly.
template <ReadContext C, base::Vocabulary E>
bool Read(C&, const Value& v, E* out) {
  const std::optional<E> e = v.is_string() ? base::ParseWord<E>(v.string_value()) : std::nullopt;
  if (e && out) *out = *e;
  return e.has_value();
}

template <ReadContext C, typename T>
bool Read(C& in, const Value& v, std::vector<T>* out) {
  if (!v.is_array()) return false;
  if (out) out->resize(v.items().size());
  for (size_t i = 0; i < v.items().size(); ++i) {
    if (!Read(in, v.items()[i], out ? &(*out)[i] : nullptr)) return false;
  }
  return true;
}

template <ReadContext C, typename T, typename Cmp>
bool Read(C& in, const Value& v, std::map<std::string, T, Cmp>* out) {
  if (!v.is_object()) return false;
  for (const Value::Member& m : v.members()) {
    if (!Read(in, m.value, out ? &(*out)[m.name] : nullptr)) return false;
  }
  return true;
}

template <ReadContext C, typename T>
bool Read(C& in, const Value& v, std::optional<T>* out) {
  if (v.is_null()) {
    if (out) out->reset();
    return true;
  }
  if (!out) return Read(in, v, static_cast<T*>(nullptr));
  out->emplace();
  return Read(in, v, &**out);
}

// A shared record pointer: nullable like an optional.
template <ReadContext C, typename T>
bool Read(C& in, const Value& v, std::shared_ptr<T>* out) {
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

// One object read as the record T.
template <typename T, typename C = ReadIn>
class RecordReader {
 public:
  using Record = T;
  RecordReader(C& in, const Value& v, T* out) : in_(in), v_(v), out_(out), ok_(v.is_object()) {}

  template <typename M>
  RecordReader& Req(std::string_view name, M T::*member) {
    return Member(name, member, false);
  }
  template <typename M>
  RecordReader& Opt(std::string_view name, M T::*member) {
    return Member(name, member, true);
  }
  template <typename M, typename N>
  RecordReader& Req(std::string_view name, M T::*member, N M::*inner) {
    return Inner(name, member, inner, false);
  }
  template <typename M, typename N>
  RecordReader& Opt(std::string_view name, M T::*member, N M::*inner) {
    return Inner(name, member, inner, true);
  }
  template <typename M>
  RecordReader& Embed(M T::*member) {
    if (!ok_) return *this;
    RecordReader<M, C> inner(in_, v_, out_ ? &(out_->*member) : nullptr);
    Fields(inner);
    ok_ = inner.ok_;
    used_ += inner.used_;
    return *this;
  }
  template <typename V>
  requires(!std::is_convertible_v<const V&, std::string_view>) RecordReader& Const(std::string_view name,
                                                                                   const V& expected) {
    const Value* m = Take(name, false);
    V got{};
    if (m && (!Read(in_, *m, &got) || !(got == expected))) ok_ = false;
    return *this;
  }
  RecordReader& Const(std::string_view name, std::string_view expected) {
    const Value* m = Take(name, false);
    if (m && !(m->is_string() && m->string_value() == expected)) ok_ = false;
    return *this;
  }
  template <typename F>
  RecordReader& Object(std::string_view name, F&& fill) {
    const Value* m = Take(name, false);
    if (!m) return *this;
    RecordReader inner(in_, *m, out_);
    fill(inner);
    if (!inner.Done()) ok_ = false;
    return *this;
  }

  // For readers written by hand: a member's value (nullptr when absent, which fails the record unless
  // `optional`), and the refusal of a member that did not read.
  const Value* Take(std::string_view name, bool optional) {
    if (!ok_) return nullptr;
    const Value* m = v_.Find(name);
    if (!m) {
      if (!optional) ok_ = false;
      return nullptr;
    }
    ++used_;
    return m;
  }
  void Fail() { ok_ = false; }

  C& in() { return in_; }
  T* out() { return out_; }
  bool ok() const { return ok_; }
  // True when every member read and the object has no other member.
  bool Done() const { return ok_ && used_ == v_.members().size(); }

 private:
  template <typename U, typename D>
  friend class RecordReader;

  template <typename M>
  RecordReader& Member(std::string_view name, M T::*member, bool optional) {
    const Value* m = Take(name, optional);
    if (m && !Read(in_, *m, out_ ? &(out_->*member) : nullptr)) ok_ = false;
    return *this;
  }
  template <typename M, typename N>
  RecordReader& Inner(std::string_view name, M T::*member, N M::*inner, bool optional) {
    const Value* m = Take(name, optional);
    if (m && !Read(in_, *m, out_ ? &(out_->*member.*inner) : nullptr)) ok_ = false;
    return *this;
  }

  C& in_;
  const Value& v_;
  T* out_;
  bool ok_;
  size_t used_ = 0;
};

template <typename T, typename C>
concept ReadDescribed = std::is_class_v<T> && requires(RecordReader<T, C>& r) {
  Fields(r);
};

template <ReadContext C, typename T>
requires ReadDescribed<T, C>
bool Read(C& in, const Value& v, T* out) {
  RecordReader<T, C> r(in, v, out);
  Fields(r);
  return r.Done();
}

}  // namespace tovrik::json

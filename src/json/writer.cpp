#include "json/writer.h"

#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numeric>
#include <optional>

#include "base/context.h"
#include "base/task_group.h"
#include "json/tokenizer.h"
#include "json/utf8.h"
#include "json/value.h"
#include "platform/system.h"

namespace tovrik::json {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// The escape of an unsafe ASCII byte, and its length.
size_t EscapeAscii(unsigned char c, char* buf) {
  buf[0] = '\\';
  switch (c) {
    case '"': buf[1] = '"'; return 2;
    case '\\': buf[1] = '\\'; return 2;
    case '\b': buf[1] = 'b'; return 2;
    case '\f': buf[1] = 'f'; return 2;
    case '\n': buf[1] = 'n'; return 2;
    case '\r': buf[1] = 'r'; return 2;
    case '\t': buf[1] = 't'; return 2;
    default:
      buf[1] = 'u';
      buf[2] = '0';
      buf[3] = '0';
      buf[4] = kHex[c >> 4];
      buf[5] = kHex[c & 0xF];
      return 6;
  }
}

// The bytes that end a run written as it is: every byte that is not safe ASCII (the escapes, and the start of
// each multi-byte character, which is looked at on its own). The pairs '<' '>' and '"' '&' differ in one bit
// each, so one comparison finds either of a pair.
inline internal::Bytes16 QuoteStops(internal::Bytes16 v) {
  static_assert(('<' | 2) == '>' && ('"' | 4) == '&');
  return (v < 0x20) | (v == '\\') | ((v | 2) == '>') | ((v | 4) == '&');
}

// The first byte of p[i, n) at or after `i` that needs a look of its own (an escape or a multi-byte
// character), or n.
inline size_t SkipPlain(const unsigned char* p, size_t i, size_t n) { return internal::FindStop(p, i, n, QuoteStops); }

// Walks `s` from `i` (the bytes before it are known plain) and calls `plain(begin, end)` for runs written as they
// are and `escape(text)` for escapes.
template <typename Plain, typename Escape>
void ForEachPiece(std::string_view s, Plain plain, Escape escape, size_t i = 0) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  size_t start = 0;
  char buf[8];
  while ((i = SkipPlain(p, i, n)) < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {  // not safe, or SkipPlain would have passed it
      plain(start, i);
      escape(std::string_view(buf, EscapeAscii(c, buf)));
      start = ++i;
      continue;
    }
    internal::Decoded d = internal::DecodeRune(p + i, n - i);
    if (d.rune < 0) {
      plain(start, i);
      escape("\\ufffd");
      start = ++i;
      continue;
    }
    if (d.rune == 0x2028 || d.rune == 0x2029) {
      plain(start, i);
      escape(d.rune == 0x2028 ? "\\u2028" : "\\u2029");
      i += d.size;
      start = i;
      continue;
    }
    i += d.size;
  }
  plain(start, n);
}

// QuotedSize of `s` when its first `plain` bytes are known to need no escape.
size_t QuotedSizeFrom(std::string_view s, size_t plain) {
  size_t n = 2;
  if (plain == s.size()) return n + s.size();
  ForEachPiece(
      s, [&](size_t b, size_t e) { n += e - b; }, [&](std::string_view esc) { n += esc.size(); }, plain);
  return n;
}

// A line break and the indentation of up to kIndentRun levels, with the comma that may come before it: a
// separator is one copy of a piece of this.
constexpr size_t kIndentRun = 64;
constexpr std::array<char, 2 + 2 * kIndentRun> kSeparator = [] {
  std::array<char, 2 + 2 * kIndentRun> t{};
  t[0] = ',';
  t[1] = '\n';
  for (size_t i = 2; i < t.size(); ++i) t[i] = ' ';
  return t;
}();

// Formats a finite float into `buf` (64 bytes) and returns the length. The digits are always the shortest that
// read back to the same value (to_chars in scientific form gives them); plain notation lays those digits out
// and pads with zeros, as Go's 'f' format with precision -1 does (to_chars' own fixed form would print every
// digit of the binary value instead: 999999999999999868928 rather than 999999999999999900000).
template <typename T>
size_t FormatFloat(T v, char* buf) {
  const T a = std::fabs(v);
  const bool exponent = a != 0 && (a < static_cast<T>(1e-6) || a >= static_cast<T>(1e21));
  char sci[48];
  auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
  size_t n = static_cast<size_t>(r.ptr - sci);
  if (exponent) {
    // "1e-07" -> "1e-7": a two-digit negative exponent loses its leading zero.
    if (n >= 4 && sci[n - 4] == 'e' && sci[n - 3] == '-' && sci[n - 2] == '0') {
      sci[n - 2] = sci[n - 1];
      --n;
    }
    std::memcpy(buf, sci, n);
    return n;
  }
  size_t i = 0, out = 0;
  if (sci[0] == '-') {
    buf[out++] = '-';
    ++i;
  }
  if (a == 0) {
    buf[out++] = '0';
    return out;
  }
  char digits[24];
  size_t nd = 0;
  for (; i < n && sci[i] != 'e'; ++i) {
    if (sci[i] != '.') digits[nd++] = sci[i];
  }
  // The exponent after 'e': a sign and at least two digits.
  int e = 0;
  for (size_t k = i + 2; k < n; ++k) e = e * 10 + (sci[k] - '0');
  if (sci[i + 1] == '-') e = -e;
  if (e >= 0) {
    const size_t int_digits = static_cast<size_t>(e) + 1;
    for (size_t k = 0; k < int_digits; ++k) buf[out++] = k < nd ? digits[k] : '0';
    if (nd > int_digits) {
      buf[out++] = '.';
      for (size_t k = int_digits; k < nd; ++k) buf[out++] = digits[k];
    }
  } else {
    buf[out++] = '0';
    buf[out++] = '.';
    for (int k = 0; k < -e - 1; ++k) buf[out++] = '0';
    for (size_t k = 0; k < nd; ++k) buf[out++] = digits[k];
  }
  return out;
}

template <typename T>
void AppendFloatImpl(std::string* out, T v) {
  char buf[64];
  out->append(buf, FormatFloat(v, buf));
}

std::string NonFiniteName(double v) {
  if (std::isnan(v)) return "NaN";
  return v > 0 ? "+Inf" : "-Inf";
}

}  // namespace

void AppendQuoted(std::string* out, std::string_view s) {
  const size_t plain = SkipPlain(reinterpret_cast<const unsigned char*>(s.data()), 0, s.size());
  if (plain == s.size()) {
    out->push_back('"');
    out->append(s);
    out->push_back('"');
    return;
  }
  out->push_back('"');
  ForEachPiece(
      s, [&](size_t b, size_t e) { out->append(s.data() + b, e - b); }, [&](std::string_view esc) { out->append(esc); },
      plain);
  out->push_back('"');
}

size_t QuotedSize(std::string_view s) {
  return QuotedSizeFrom(s, SkipPlain(reinterpret_cast<const unsigned char*>(s.data()), 0, s.size()));
}

size_t PlainPrefix(std::string_view s) {
  return SkipPlain(reinterpret_cast<const unsigned char*>(s.data()), 0, s.size());
}

void AppendFloat(std::string* out, double v) {
  assert(std::isfinite(v));
  AppendFloatImpl(out, v);
}

void AppendFloat32(std::string* out, float v) {
  assert(std::isfinite(v));
  AppendFloatImpl(out, v);
}

Writer::Writer(Style style) : style_(style) {}

Writer Writer::Counter(Style style) {
  Writer w(style);
  w.counting_ = true;
  return w;
}

Writer Writer::Streaming(Style style, Sink sink, size_t piece) {
  Writer w(style);
  w.sink_ = std::move(sink);
  w.out_.reserve(std::max<size_t>(piece, 1));
  return w;
}

// out_ is the buffer: its size is the room made so far, size_ the bytes written into it.
inline char* Writer::Room(size_t n) {
  if (out_.size() - size_ < n) Grow(n);
  return out_.data() + size_;
}

// Room is made a window at a time: the string's resize fills what it adds, and a window that is filled just before
// it is written is still in the cache when the text goes over it, where room made all at once would be one more
// pass over the whole buffer (and would touch pages the text may never reach). Within the capacity (set aside by
// Reserve, or by an earlier growth) the buffer never moves; beyond it the capacity doubles, as the string's own
// would, so a short text keeps a short buffer. A streaming writer sends its buffer on instead of letting it move,
// so that its capacity (the piece) is all it ever holds.
void Writer::Grow(size_t n) {
  constexpr size_t kWindow = size_t{64} << 10;
  if (sink_ && !holding_ && size_ > 0 && size_ + n > out_.capacity()) Send();
  const size_t need = size_ + n;
  if (need > out_.capacity()) out_.reserve(std::max(need, 2 * out_.capacity()));
  out_.resize(std::min(out_.capacity(), std::max(need, out_.size() + kWindow)));
}

inline void Writer::Put(std::string_view s) {
  if (!counting_ && !s.empty()) std::memcpy(Room(s.size()), s.data(), s.size());
  size_ += s.size();
}

inline void Writer::Put(char c) {
  if (!counting_) *Room(1) = c;
  ++size_;
}

void Writer::PutQuoted(std::string_view s) {
  // Most strings (names and paths above all) are short: from 4 to 32 bytes they are tested and copied as two
  // loads that cover them, overlapping when shorter than both, so that neither the scan's loop nor a call to copy
  // is run.
  const size_t n = s.size();
  auto put_covered = [&](const auto& lo, const auto& hi) {
    constexpr size_t kWidth = sizeof lo;
    char* d = Room(n + 2);
    d[0] = '"';
    std::memcpy(d + 1, &lo, kWidth);
    std::memcpy(d + 1 + n - kWidth, &hi, kWidth);
    d[n + 1] = '"';
    size_ += n + 2;
  };
  if (std::endian::native == std::endian::little && n >= 4 && n <= 32 && !counting_) {
    using internal::Mask16;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    if (n > 16) {
      const internal::Bytes16 lo = internal::Load16(p), hi = internal::Load16(p + n - 16);
      if (Mask16(QuoteStops(lo) | QuoteStops(hi)) == 0) return put_covered(lo, hi);
    } else if (n >= 8) {
      const uint64_t lo = internal::LoadWord(p), hi = internal::LoadWord(p + n - 8);
      const internal::Halves16 both = {lo, hi};
      if (Mask16(QuoteStops(reinterpret_cast<internal::Bytes16>(both))) == 0) return put_covered(lo, hi);
    } else {
      // Only lanes 0-3 and 8-11 hold bytes of the string: the zeros above each load would read as controls.
      const uint32_t lo = internal::Load4(p), hi = internal::Load4(p + n - 4);
      const internal::Halves16 both = {lo, hi};
      if ((Mask16(QuoteStops(reinterpret_cast<internal::Bytes16>(both))) & 0x0F0F) == 0) return put_covered(lo, hi);
    }
  }
  const size_t plain = SkipPlain(reinterpret_cast<const unsigned char*>(s.data()), 0, s.size());
  if (counting_) {
    size_ += QuotedSizeFrom(s, plain);
    return;
  }
  if (plain == s.size()) {
    // The usual case: nothing to escape, so the literal is one copy.
    char* d = Room(s.size() + 2);
    d[0] = '"';
    if (!s.empty()) std::memcpy(d + 1, s.data(), s.size());
    d[s.size() + 1] = '"';
    size_ += s.size() + 2;
    return;
  }
  Put('"');
  ForEachPiece(
      s, [&](size_t b, size_t e) { Put(s.substr(b, e - b)); }, [&](std::string_view esc) { Put(esc); }, plain);
  Put('"');
}

void Writer::Send() {
  if (!error_ && size_ > 0) {
    if (base::Error err = sink_(std::string_view(out_.data(), size_))) Fail(std::move(err));
  }
  sent_ += size_;
  size_ = 0;
}

void Writer::Fail(base::Error err) {
  if (!error_) error_ = std::move(err);
}

void Writer::Separate(bool comma) {
  if (style_ == Style::kCompact) {
    if (comma) Put(',');
    return;
  }
  NewLine(stack_.size(), comma);
}

void Writer::NewLine(size_t depth, bool comma) {
  const size_t n = 1 + 2 * depth + (comma ? 1 : 0);
  if (!counting_) {
    char* d = Room(n);
    if (depth <= kIndentRun) {
      std::memcpy(d, kSeparator.data() + (comma ? 0 : 1), n);
    } else {
      if (comma) *d++ = ',';
      *d = '\n';
      std::memset(d + 1, ' ', 2 * depth);
    }
  }
  size_ += n;
}

void Writer::BeforeValue() {
  if (stack_.empty()) {
    assert(!done_ && "a JSON text holds one top-level value");
    return;
  }
  Frame& f = stack_.back();
  if (after_name_) {
    after_name_ = false;
    return;
  }
  assert(!f.object && "an object member needs a name first");
  Separate(!f.empty);
  f.empty = false;
}

void Writer::AfterValue() {
  if (stack_.empty()) done_ = true;
}

void Writer::Null() {
  BeforeValue();
  Put("null");
  AfterValue();
}

void Writer::Bool(bool b) {
  BeforeValue();
  Put(b ? std::string_view("true") : std::string_view("false"));
  AfterValue();
}

void Writer::Int(int64_t v) {
  BeforeValue();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  Put(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
  AfterValue();
}

void Writer::Uint(uint64_t v) {
  BeforeValue();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  Put(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
  AfterValue();
}

void Writer::Float(double v) {
  BeforeValue();
  if (!std::isfinite(v)) {
    Fail(base::WrapWithText(kErrUnsupportedValue, "unsupported value: " + NonFiniteName(v)));
  } else {
    char buf[64];
    Put(std::string_view(buf, FormatFloat(v, buf)));
  }
  AfterValue();
}

void Writer::Float32(float v) {
  BeforeValue();
  if (!std::isfinite(v)) {
    Fail(base::WrapWithText(kErrUnsupportedValue, "unsupported value: " + NonFiniteName(v)));
  } else {
    char buf[64];
    Put(std::string_view(buf, FormatFloat(v, buf)));
  }
  AfterValue();
}

void Writer::String(std::string_view s) {
  BeforeValue();
  PutQuoted(s);
  AfterValue();
}

void Writer::Number(std::string_view text) {
  BeforeValue();
  if (IsValidNumber(text)) {
    Put(text);
  } else {
    std::string quoted;
    AppendQuoted(&quoted, text);
    Fail(base::WrapWithText(kErrInvalidNumber, "invalid number literal " + quoted));
  }
  AfterValue();
}

void Writer::BeginObject() {
  BeforeValue();
  Put('{');
  stack_.push_back(Frame{true, true});
}

void Writer::BeginArray() {
  BeforeValue();
  Put('[');
  stack_.push_back(Frame{false, true});
}

void Writer::EndObject() {
  assert(!stack_.empty() && stack_.back().object && !after_name_);
  const bool empty = stack_.back().empty;
  stack_.pop_back();
  if (!empty && style_ == Style::kIndent) NewLine(stack_.size(), false);
  Put('}');
  AfterValue();
}

void Writer::EndArray() {
  assert(!stack_.empty() && !stack_.back().object);
  const bool empty = stack_.back().empty;
  stack_.pop_back();
  if (!empty && style_ == Style::kIndent) NewLine(stack_.size(), false);
  Put(']');
  AfterValue();
}

void Writer::Name(std::string_view name) {
  assert(!stack_.empty() && stack_.back().object && !after_name_);
  Frame& f = stack_.back();
  Separate(!f.empty);
  f.empty = false;
  PutQuoted(name);
  Put(style_ == Style::kIndent ? std::string_view(": ") : std::string_view(":"));
  after_name_ = true;
}

void Writer::WriteValue(const Value& root, MemberOrder order) {
  struct Open {
    const Value* v;
    size_t next;
    std::vector<size_t> order;  // sorted member order, when asked for
  };
  std::vector<Open> open;
  // Writes a scalar, or opens a container and pushes it.
  auto start = [&](const Value& v) {
    switch (v.kind()) {
      case Value::Kind::kNull: Null(); break;
      case Value::Kind::kBool: Bool(v.bool_value()); break;
      case Value::Kind::kNumber: Number(v.number_text()); break;
      case Value::Kind::kString: String(v.string_value()); break;
      case Value::Kind::kArray:
        BeginArray();
        open.push_back(Open{&v, 0, {}});
        break;
      case Value::Kind::kObject: {
        BeginObject();
        std::vector<size_t> idx;
        if (order == MemberOrder::kSorted) {
          const auto& m = v.members();
          idx.resize(m.size());
          std::iota(idx.begin(), idx.end(), size_t{0});
          std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return m[a].name < m[b].name; });
        }
        open.push_back(Open{&v, 0, std::move(idx)});
        break;
      }
    }
  };
  start(root);
  while (!open.empty()) {
    Open& top = open.back();
    const Value& v = *top.v;
    if (v.is_array()) {
      if (top.next < v.items().size()) {
        start(v.items()[top.next++]);  // may push: `top` is not used after this
      } else {
        EndArray();
        open.pop_back();
      }
    } else {
      if (top.next < v.members().size()) {
        size_t i = top.order.empty() ? top.next : top.order[top.next];
        ++top.next;
        const Value::Member& m = v.members()[i];
        Name(m.name);
        start(m.value);
      } else {
        EndObject();
        open.pop_back();
      }
    }
  }
}

// The array is written a batch at a time: the pieces of a batch are encoded side by side, then put in in order
// while no thread writes, so the text held beside the writer's own is one batch, whatever the array's length.
// Each piece writer is given the open arrays and objects of this one, with the array already holding elements
// unless the piece is its first, so that its separators and indentation are those the elements would get here.
void Writer::WriteInPieces(size_t n, const std::function<void(Writer&, size_t, size_t)>& write) {
  // The run's workers when it set them (EncodeOn), else the group's size; at most 8.
  const size_t threads =
      std::clamp<size_t>(workers_ > 0 ? static_cast<size_t>(workers_) : tasks_->size(), size_t{1}, size_t{8});
  // Elements per piece: 256, or fewer in a shorter array, so that each thread has a piece of it.
  const size_t per = std::clamp((n + threads - 1) / threads, kPieceElementsAtLeast, size_t{256});
  const size_t batch = 2 * threads;
  BeginArray();
  std::vector<Writer> pieces(std::min(batch, (n + per - 1) / per), Writer(style_));
  for (size_t from = 0; from < n && !error_;) {
    const size_t count = std::min(pieces.size(), (n - from + per - 1) / per);
    for (size_t k = 0; k < count; ++k) {
      Writer& p = pieces[k];
      p.piece_ = true;
      p.size_ = 0;
      p.stack_ = stack_;
      p.stack_.back().empty = stack_.back().empty && k == 0;
    }
    base::Error failed = tasks_->ForEach(base::Context::Background(), count, threads, [&](size_t k) {
      return base::CatchAll([&] {
        const size_t begin = from + k * per;
        write(pieces[k], begin, std::min(n, begin + per));
        return base::Error();
      });
    });
    if (failed) Fail(std::move(failed));
    for (size_t k = 0; k < count && !error_; ++k) {
      if (pieces[k].error_) {
        Fail(pieces[k].error_);
      } else {
        PutPiece(pieces[k]);
      }
    }
    stack_.back().empty = false;
    from += count * per;
  }
  EndArray();
}

void Writer::PutPiece(const Writer& piece) {
  std::string_view text(piece.out_.data(), piece.size_);
  if (!sink_ || holding_ || out_.capacity() == 0) {
    Put(text);
    return;
  }
  // A streaming writer fills its buffer and sends it as often as the piece takes, so that it never holds more.
  while (!text.empty()) {
    if (size_ == out_.capacity()) Send();
    const size_t n = std::min(text.size(), out_.capacity() - size_);
    Put(text.substr(0, n));
    text.remove_prefix(n);
  }
}

void Writer::Encoded(std::string_view text) {
  BeforeValue();
  Put(text);
  AfterValue();
}

void Writer::Copy(std::string_view text, const Options& options) {
  // The state to go back to when a repeated name sends the value through the decoder instead.
  const size_t mark_size = size_, mark_depth = stack_.size();
  const std::optional<Frame> mark_top = stack_.empty() ? std::nullopt : std::optional<Frame>(stack_.back());
  const bool mark_after_name = after_name_, mark_done = done_;
  // Nothing is sent while the value may still be taken back.
  struct Hold {
    bool& holding;
    const bool was = holding;
    explicit Hold(bool& h) : holding(h) { holding = true; }
    ~Hold() { holding = was; }
  } hold(holding_);
  Options one = options;
  one.trailing = Trailing::kRefuse;  // one value, whatever the options say
  Options refuse = one;
  refuse.duplicates = Duplicates::kRefuse;
  Tokenizer tok(text, refuse);
  auto rewind = [&] {
    size_ = mark_size;
    stack_.resize(mark_depth);
    if (mark_top) stack_.back() = *mark_top;
    after_name_ = mark_after_name;
    done_ = mark_done;
  };
  for (;;) {
    base::Result<Token> next = tok.Next();
    if (!next.ok()) {
      // Either way the partial value goes, so the writer's structure stays whole.
      rewind();
      if (options.duplicates != Duplicates::kLastWins || !base::Is(next.error(), kErrDuplicateName)) {
        Fail(next.error());
        return;
      }
      base::Result<Value> v = Decode(text, one);
      if (!v.ok()) {
        Fail(v.error());
        return;
      }
      WriteValue(*v);
      return;
    }
    const Token& t = *next;
    switch (t.kind) {
      case TokenKind::kEnd: return;
      case TokenKind::kBeginObject: BeginObject(); break;
      case TokenKind::kEndObject: EndObject(); break;
      case TokenKind::kBeginArray: BeginArray(); break;
      case TokenKind::kEndArray: EndArray(); break;
      case TokenKind::kName: Name(t.text); break;
      case TokenKind::kString: String(t.text); break;
      case TokenKind::kNumber:  // valid by the tokenizer's own check
        BeforeValue();
        Put(t.text);
        AfterValue();
        break;
      case TokenKind::kTrue: Bool(true); break;
      case TokenKind::kFalse: Bool(false); break;
      case TokenKind::kNull: Null(); break;
    }
  }
}

void Writer::Reserve(size_t bytes) {
  if (counting_ || sink_ || bytes <= out_.capacity()) return;
  out_.reserve(bytes);
  // A large document is written front to back into this room: in large pages one fault takes the place of
  // hundreds, which for a map of hundreds of megabytes is a good part of writing it.
  constexpr size_t kLargeRoom = size_t{8} << 20;
  if (bytes >= kLargeRoom) platform::AdviseLargePages(out_.data(), out_.capacity());
}

base::Result<std::string> Writer::Text() {
  assert(!sink_ && "a streaming writer ends with Finish");
  if (error_) return error_;
  assert(done_ && stack_.empty());
  out_.resize(counting_ ? 0 : size_);
  std::string text = std::move(out_);
  out_.clear();
  size_ = 0;
  done_ = false;
  return text;
}

base::Result<std::string> Writer::Document() {
  if (error_) return error_;
  Put('\n');
  return Text();
}

base::Error Writer::Finish() {
  assert(sink_ && "only a streaming writer has a sink to finish");
  assert((error_ || (done_ && stack_.empty())) && "the document is not complete");
  Put('\n');
  Send();
  done_ = false;
  return error_;
}

bool IsEmptyValue(const Value& v) { return v.is_null(); }

std::string Marshal(const Value& v, Style style, MemberOrder order) {
  Writer w(style);
  w.WriteValue(v, order);
  base::Result<std::string> text = w.Text();
  // A Value's numbers are valid by construction, so the writer cannot fail here.
  assert(text.ok());
  return text.ok() ? std::move(text).value() : std::string();
}

size_t CompactSize(const Value& v, MemberOrder order) {
  Writer w = Writer::Counter(Style::kCompact);
  w.WriteValue(v, order);
  return w.size();
}

}  // namespace tovrik::json

/*
 * Holds a JSON document as a tree of tagged values and builds such trees from a tokenizer's
 * output. `kind_` says which string or vector is alive in a value's storage, so it has to change
 * in step with each placement new and explicit destructor call. Copying, clearing, comparing and
 * decoding keep their own work lists or stacks instead of recursing, so deep nesting uses heap
 * rather than call stack. Numbers stay as text and are converted on request. Decode sets up a
 * tokenizer, lets DecodeNext build one value, then may check what follows it.
 */
#include "json/value.h"

#include <cassert>
#include <charconv>
#include <iterator>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>

#include "json/fold.h"

namespace tovrik::json {

// ---- construction, copy, destruction (all iterative) ----

void Value::Construct() {
  // `kind_` must already be set, and no string or vector may be alive in the storage, because
  // placement new would overwrite it without destroying it.
  switch (kind_) {
    case Kind::kNumber:
    case Kind::kString: new (&text_) std::string(); break;
    case Kind::kArray: new (&items_) std::vector<Value>(); break;
    case Kind::kObject: new (&members_) std::vector<Member>(); break;
    default: break;
  }
}

// Containers go through Clear first, so the vector's own destructor meets no nested children.
// Ending as kNull makes a second Release harmless and leaves the storage ready for MoveFrom.
void Value::Release() {
  switch (kind_) {
    case Kind::kNumber:
    case Kind::kString: text_.~basic_string(); break;
    case Kind::kArray:
      Clear();
      items_.~vector();
      break;
    case Kind::kObject:
      Clear();
      members_.~vector();
      break;
    default: break;
  }
  kind_ = Kind::kNull;
}

// Children are moved into a work list and taken apart one level at a time, so each destructor that runs finds
// no children of its own.
void Value::Clear() {
  std::vector<Value> work;
  auto take = [&work](Value& v) {
    if (v.kind_ == Kind::kArray) {
      for (Value& c : v.items_) {
        // size() is 0 for scalars and empty containers, so those stay behind and die in the
        // clear() below. For [[1],2], only [1] goes on the work list; its emptied shell and the 2
        // are destroyed in place.
        if (c.size() > 0) work.push_back(std::move(c));
      }
      v.items_.clear();
    } else if (v.kind_ == Kind::kObject) {
      for (Member& m : v.members_) {
        if (m.value.size() > 0) work.push_back(std::move(m.value));
      }
      v.members_.clear();
    }
  };
  take(*this);
  while (!work.empty()) {
    // Moved out before pop_back destroys the slot. By the end of the pass `v` has lost its
    // children, so its destructor's own Clear finds nothing to do and the call depth stays
    // constant.
    Value v = std::move(work.back());
    work.pop_back();
    take(v);
  }
}

Value::~Value() { Release(); }

// Builds the member in raw storage, so the caller must have released any old one. `other` keeps
// its kind and a moved-from string or vector, which its destructor still has to destroy.
void Value::MoveFrom(Value&& other) {
  kind_ = other.kind_;
  bool_ = other.bool_;
  switch (kind_) {
    case Kind::kNumber:
    case Kind::kString: new (&text_) std::string(std::move(other.text_)); break;
    case Kind::kArray: new (&items_) std::vector<Value>(std::move(other.items_)); break;
    case Kind::kObject: new (&members_) std::vector<Member>(std::move(other.members_)); break;
    default: break;
  }
}

// noexcept matters here: std::vector moves its elements when it grows only if that cannot throw,
// and would otherwise copy whole subtrees.
Value::Value(Value&& other) noexcept { MoveFrom(std::move(other)); }

Value::Value(const Value& other) {
  std::vector<std::pair<const Value*, Value*>> work{{&other, this}};
  while (!work.empty()) {
    // Copies the two pointers out, since pop_back ends the pair they came from.
    auto [src, dst] = work.back();
    work.pop_back();
    dst->kind_ = src->kind_;
    dst->bool_ = src->bool_;
    switch (src->kind_) {
      case Kind::kNumber:
      case Kind::kString: new (&dst->text_) std::string(src->text_); break;
      case Kind::kArray:
        // Sized once and never resized again, so the pointers pushed below stay valid.
        new (&dst->items_) std::vector<Value>(src->items_.size());
        for (size_t i = 0; i < src->items_.size(); ++i) work.emplace_back(&src->items_[i], &dst->items_[i]);
        break;
      case Kind::kObject:
        // Sized once, like the array above. Names are copied now, while the values start as null
        // and are filled in when their pair comes off the work list.
        new (&dst->members_) std::vector<Member>(src->members_.size());
        for (size_t i = 0; i < src->members_.size(); ++i) {
          dst->members_[i].name = src->members_[i].name;
          work.emplace_back(&src->members_[i].value, &dst->members_[i].value);
        }
        break;
      default: break;
    }
  }
}

// The full copy is made before the old content goes, so assigning a value from one of its own
// descendants works.
Value& Value::operator=(const Value& other) {
  if (this != &other) {
    Value copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  if (this != &other) {
    Value taken(std::move(other));  // `other` may live inside this value
    // The old member must be destroyed before MoveFrom constructs another in the same storage.
    Release();
    MoveFrom(std::move(taken));
  }
  return *this;
}

Value Value::Bool(bool b) {
  Value v;
  v.kind_ = Kind::kBool;
  v.bool_ = b;
  return v;
}

// The text must already be a valid JSON number; the assert checks that only in builds without
// NDEBUG. It is kept as written, so 1.0 and 1.00 stay distinct. Use NumberFromText for unchecked
// input.
Value Value::Number(std::string text) {
  assert(IsValidNumber(text));
  Value v;
  v.kind_ = Kind::kNumber;
  new (&v.text_) std::string(std::move(text));
  return v;
}

base::Result<Value> Value::NumberFromText(std::string_view text) {
  if (!IsValidNumber(text)) {
    std::string quoted = "\"";
    // Quotes at most 64 bytes of the bad text, so a huge input cannot swell the message; a 70-byte
    // text shows its first 64 and then "...".
    quoted.append(text.substr(0, 64)).append(text.size() > 64 ? "...\"" : "\"");
    return base::WrapWithText(kErrSyntax, "invalid number literal " + quoted);
  }
  return Number(std::string(text));
}

Value Value::Int(int64_t i) {
  // The longest result, -9223372036854775808, has 20 characters, so to_chars cannot run out of
  // room and its error code needs no check.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, i);
  return Number(std::string(buf, r.ptr));
}

Value Value::Uint(uint64_t u) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, u);
  return Number(std::string(buf, r.ptr));
}

Value Value::String(std::string s) {
  Value v;
  v.kind_ = Kind::kString;
  new (&v.text_) std::string(std::move(s));
  return v;
}

Value Value::Array() {
  Value v;
  v.kind_ = Kind::kArray;
  v.Construct();
  return v;
}

Value Value::Object() {
  Value v;
  v.kind_ = Kind::kObject;
  v.Construct();
  return v;
}

Value Value::Array(std::vector<Value> items) {
  Value v;
  v.kind_ = Kind::kArray;
  // Constructs straight from the argument; calling Construct first would leave a live empty vector
  // under this one.
  new (&v.items_) std::vector<Value>(std::move(items));
  return v;
}

Value Value::Object(std::vector<Member> members) {
  Value v;
  v.kind_ = Kind::kObject;
  new (&v.members_) std::vector<Member>(std::move(members));
  return v;
}

// ---- accessors ----

bool Value::bool_value() const {
  // As in the accessors below, the kind is checked by assert alone, so callers must test it
  // themselves before reading.
  assert(is_bool());
  return bool_;
}
const std::string& Value::number_text() const {
  assert(is_number());
  return text_;
}
const std::string& Value::string_value() const {
  assert(is_string());
  return text_;
}
const std::vector<Value>& Value::items() const {
  assert(is_array());
  return items_;
}
std::vector<Value>& Value::items() {
  assert(is_array());
  return items_;
}
const std::vector<Value::Member>& Value::members() const {
  assert(is_object());
  return members_;
}
std::vector<Value::Member>& Value::members() {
  assert(is_object());
  return members_;
}

// Scalars count as 0, which Clear relies on to tell which children need taking apart.
size_t Value::size() const {
  if (kind_ == Kind::kArray) return items_.size();
  if (kind_ == Kind::kObject) return members_.size();
  return 0;
}

// Compares exact bytes and returns the first match in stored order, or null if absent or not an
// object. The pointer lasts only until the member vector grows or is changed.
const Value* Value::Find(std::string_view name) const {
  if (kind_ != Kind::kObject) return nullptr;
  for (const Member& m : members_) {
    if (m.name == name) return &m.value;
  }
  return nullptr;
}

Value* Value::Find(std::string_view name) { return const_cast<Value*>(static_cast<const Value*>(this)->Find(name)); }

// Searches from the back, so the last matching member wins even over an earlier exact match: if
// EqualFold accepts both names in {"id":1,"ID":2}, looking up "id" gives 2.
const Value* Value::FindFold(std::string_view name) const {
  if (kind_ != Kind::kObject) return nullptr;
  for (auto it = members_.rbegin(); it != members_.rend(); ++it) {
    if (it->name == name || EqualFold(it->name, name)) return &it->value;
  }
  return nullptr;
}

// Taking `v` by value lets a caller pass an element of this same array, as the copy exists before
// push_back may reallocate.
void Value::Append(Value v) {
  assert(is_array());
  items_.push_back(std::move(v));
}

// An existing name keeps its position and gets the new value; a new name goes last. The returned
// reference is good until the member vector next reallocates.
Value& Value::Set(std::string name, Value v) {
  assert(is_object());
  if (Value* existing = Find(name)) {
    *existing = std::move(v);
    return *existing;
  }
  members_.push_back(Member{std::move(name), std::move(v)});
  return members_.back().value;
}

// Equality is structural and textual: the numbers 1 and 1.0 differ, and so do {"a":1,"b":2} and
// {"b":2,"a":1}, because members are compared in order. Sizes are checked before children are
// paired, which keeps the shared index in range on both sides.
bool operator==(const Value& a, const Value& b) {
  using Kind = Value::Kind;
  std::vector<std::pair<const Value*, const Value*>> work{{&a, &b}};
  while (!work.empty()) {
    auto [x, y] = work.back();
    work.pop_back();
    if (x->kind_ != y->kind_) return false;
    switch (x->kind_) {
      case Kind::kNull: break;
      case Kind::kBool:
        if (x->bool_ != y->bool_) return false;
        break;
      case Kind::kNumber:
      case Kind::kString:
        if (x->text_ != y->text_) return false;
        break;
      case Kind::kArray:
        if (x->items_.size() != y->items_.size()) return false;
        for (size_t i = 0; i < x->items_.size(); ++i) work.emplace_back(&x->items_[i], &y->items_[i]);
        break;
      case Kind::kObject:
        if (x->members_.size() != y->members_.size()) return false;
        for (size_t i = 0; i < x->members_.size(); ++i) {
          if (x->members_[i].name != y->members_[i].name) return false;
          work.emplace_back(&x->members_[i].value, &y->members_[i].value);
        }
        break;
    }
  }
  return true;
}

// ---- numbers ----

namespace {

// Accepts an optional minus and digits without leading zeros: "0", "-0" and "-12" pass, while "",
// "-", "01", "1.0" and "1e2" fail.
bool IsIntegerText(std::string_view t) {
  size_t i = t.empty() || t[0] != '-' ? 0 : 1;
  if (i >= t.size()) return false;
  if (t[i] == '0') return i + 1 == t.size();
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
  }
  return true;
}

// The decimal exponent of the first significant digit of a valid number text ("123" -> 2, "0.004" -> -3),
// saturated far outside the double range. Only called for nonzero texts.
long long DecimalMagnitude(std::string_view t) {
  size_t i = t[0] == '-' ? 1 : 0;
  long long magnitude = 0;
  bool seen = false;
  long long int_digits = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    if (t[i] != '0') seen = true;
    if (seen) ++int_digits;
  }
  // With a nonzero integer part, `seen` is already set and the fraction cannot change the result:
  // "120.5" gives 3 - 1 = 2.
  if (seen) {
    magnitude = int_digits - 1;
  }
  if (i < t.size() && t[i] == '.') {
    ++i;
    long long pos = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
      ++pos;
      if (!seen && t[i] != '0') {
        seen = true;
        magnitude = -pos;
      }
    }
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool negative = false;
    if (t[i] == '+' || t[i] == '-') negative = t[i++] == '-';
    long long e = 0;
    for (; i < t.size(); ++i) {
      // Stops accumulating once `e` reaches 1000000000, so it peaks at 9999999999 and cannot
      // overflow however long the exponent is.
      if (e < 1000000000) e = e * 10 + (t[i] - '0');
    }
    // The written exponent shifts the digit position: "0.004e5" gives -3 + 5 = 2, matching 400.
    magnitude += negative ? -e : e;
  }
  return magnitude;
}

}  // namespace

std::optional<int64_t> ParseInt64(std::string_view text) {
  if (!IsIntegerText(text)) return std::nullopt;
  int64_t v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // Values beyond the range, such as 9223372036854775808, come back as an error code and yield
  // nullopt, not a clamped number.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<uint64_t> ParseUint64(std::string_view text) {
  // IsIntegerText rejects empty text first, which makes text[0] valid. "-0" is refused here
  // although ParseInt64 reads it as 0.
  if (!IsIntegerText(text) || text[0] == '-') return std::nullopt;
  uint64_t v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<int64_t> Value::AsInt64() const {
  if (!is_number()) return std::nullopt;
  return ParseInt64(text_);
}

std::optional<uint64_t> Value::AsUint64() const {
  if (!is_number()) return std::nullopt;
  return ParseUint64(text_);
}

std::optional<double> Value::AsDouble() const {
  if (!is_number()) return std::nullopt;
  double d = 0;
  auto r = std::from_chars(text_.data(), text_.data() + text_.size(), d);
  if (r.ec == std::errc() && r.ptr == text_.data() + text_.size()) return d;
  // from_chars reports overflow and underflow with the same code, so the magnitude tells them
  // apart: "1e-400" gives -400 and becomes 0.0, "1e400" gives 400 and yields nullopt. Zero texts
  // are in range and never get here.
  if (r.ec == std::errc::result_out_of_range && DecimalMagnitude(text_) < 0) {
    return text_[0] == '-' ? -0.0 : 0.0;  // underflow rounds to zero
  }
  return std::nullopt;
}

// ---- decoding ----

namespace {

// An object or array being decoded. Its elements (or members) sit on a stack shared by all open containers,
// from `start` on; when it closes they move into a vector of the exact size, so each container allocates once.
struct OpenContainer {
  bool object;
  // Indexes the item stack for an array and the member stack for an object.
  size_t start;
  size_t pending = 0;  // object: the member stack index of the member whose value comes next
  // Name -> member stack index, for objects that may repeat names and have grown past a few members.
  std::unique_ptr<std::unordered_map<std::string, size_t>> index;
};

// Smaller objects are searched linearly; the map is built when the 16th member is added.
constexpr size_t kIndexFrom = 16;
constexpr size_t kNoIndex = static_cast<size_t>(-1);

}  // namespace

// Consumes tokens up to the end of one value and leaves whatever follows in the tokenizer.
base::Result<Value> DecodeNext(Tokenizer& tokenizer) {
  TOVRIK_RETURN_IF_ERROR(tokenizer.PeekValue().error());
  const bool may_repeat = tokenizer.options().duplicates == Duplicates::kLastWins;
  // The innermost container's elements are on top of their stack. For {"a":[1,2]}, the name pushes
  // member 0, then 1 and 2 go on `items`; the closing bracket moves both into an array that
  // `place` stores in member 0, and the closing brace moves that member into the root.
  std::vector<OpenContainer> open;
  std::vector<Value> items;
  std::vector<Value::Member> members;
  Value root;
  // Puts a complete value where it belongs; true when it was the top-level value.
  auto place = [&](Value v) {
    if (open.empty()) {
      root = std::move(v);
      return true;
    }
    OpenContainer& o = open.back();
    if (o.object) {
      // Reached by index, not pointer, because nested objects push onto `members` and may
      // reallocate it.
      members[o.pending].value = std::move(v);
    } else {
      items.push_back(std::move(v));
    }
    return false;
  };
  for (;;) {
    TOVRIK_ASSIGN_OR_RETURN(Token t, tokenizer.Next());
    switch (t.kind) {
      case TokenKind::kName: {
        OpenContainer& o = open.back();
        size_t found = kNoIndex;
        if (may_repeat) {
          if (o.index) {
            auto it = o.index->find(std::string(t.text));
            if (it != o.index->end()) found = it->second;
          } else {
            // Starts at this object's first member, so equal names in enclosing objects do not
            // match.
            for (size_t i = o.start; i < members.size(); ++i) {
              if (members[i].name == t.text) {
                found = i;
                break;
              }
            }
          }
        }
        if (found != kNoIndex) {
          members[found].value = Value();  // the later value replaces it, in the earlier position
          // {"a":1,"b":2,"a":3} therefore becomes {"a":3,"b":2}.
          o.pending = found;
          continue;
        }
        members.push_back(Value::Member{std::string(t.text), Value()});
        o.pending = members.size() - 1;
        if (may_repeat) {
          if (o.index) {
            o.index->emplace(members.back().name, o.pending);
          } else if (members.size() - o.start >= kIndexFrom) {
            o.index = std::make_unique<std::unordered_map<std::string, size_t>>();
            // Includes the member just pushed; later names are added one by one above, so the map
            // stays complete.
            for (size_t i = o.start; i < members.size(); ++i) o.index->emplace(members[i].name, i);
          }
        }
        continue;
      }
      case TokenKind::kBeginArray: open.push_back(OpenContainer{false, items.size(), 0, nullptr}); continue;
      case TokenKind::kBeginObject: open.push_back(OpenContainer{true, members.size(), 0, nullptr}); continue;
      case TokenKind::kEndArray: {
        const size_t start = open.back().start;
        Value v = Value::Array(
            std::vector<Value>(std::make_move_iterator(items.begin() + start), std::make_move_iterator(items.end())));
        // Drops the moved-from shells, putting the enclosing array's elements back on top.
        items.resize(start);
        // Must come before `place`, which looks at the back of `open` to find the parent.
        open.pop_back();
        if (place(std::move(v))) return root;
        continue;
      }
      case TokenKind::kEndObject: {
        const size_t start = open.back().start;
        Value v = Value::Object(std::vector<Value::Member>(std::make_move_iterator(members.begin() + start),
                                                           std::make_move_iterator(members.end())));
        members.resize(start);
        open.pop_back();
        if (place(std::move(v))) return root;
        continue;
      }
      case TokenKind::kNull:
        if (place(Value())) return root;
        continue;
      case TokenKind::kTrue:
      case TokenKind::kFalse:
        if (place(Value::Bool(t.kind == TokenKind::kTrue))) return root;
        continue;
      case TokenKind::kNumber:
        if (place(Value::Number(std::string(t.text)))) return root;
        continue;
      case TokenKind::kString:
        if (place(Value::String(std::string(t.text)))) return root;
        continue;
      case TokenKind::kEnd:
        // The tokenizer reports the end of input inside a value as an error, never as a token.
        assert(false && "unexpected end token");
        return kErrUnexpectedEnd;
    }
  }
}

base::Result<Value> Decode(std::string_view text, const Options& options) {
  Tokenizer tokenizer(text, options);
  TOVRIK_ASSIGN_OR_RETURN(Value v, DecodeNext(tokenizer));
  // One more Next call must report the end or fail. Under other settings, text after the value is
  // not examined here.
  if (options.trailing == Trailing::kRefuse) {
    TOVRIK_ASSIGN_OR_RETURN(Token end, tokenizer.Next());
    assert(end.kind == TokenKind::kEnd);
    (void)end;
  }
  return v;
}

}  // namespace tovrik::json

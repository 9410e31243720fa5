/*
 * Checks a reply's JSON in stages and turns single values from raw bytes into typed ones.
 * StrictWalk passes over the whole text first and refuses repeated names and excess depth;
 * RawMembers and RawElements then cut an object or list into raw slices without repeating the
 * duplicate check, so they rely on that walk. ExactKeys and FunctionKeys test the member set
 * before the decoders read the slices, and DecodeMetrics validates the metric groups and then
 * sorts them. No state is kept between calls; a refusal comes back as false, nullopt or an error.
 */
#include "structure/strict.h"

#include <algorithm>

#include "base/utf8.h"
#include "json/raw.h"
#include "json/tokenizer.h"
#include "json/writer.h"

namespace tovrik::structure {
namespace {

json::Options StrictOptions(bool no_trailing) {
  json::Options o;
  o.duplicates = json::Duplicates::kRefuse;
  o.trailing = no_trailing ? json::Trailing::kRefuse : json::Trailing::kStream;
  o.max_depth = kMaxReplyDepth;
  return o;
}

// Judges by the first byte alone, so `raw` must start at the value with no white space before it.
// Whatever matches no case, such as a digit or a minus sign, counts as a number; the integer
// decoders leave the full check to the parser.
std::string_view KindName(std::string_view raw) {
  if (raw.empty()) return "nothing";
  switch (raw[0]) {
    case '"': return "string";
    case '{': return "object";
    case '[': return "array";
    case 't':
    case 'f': return "bool";
    case 'n': return "null";
    default: return "number";
  }
}

base::Error Mismatch(std::string_view raw, std::string_view field, std::string_view type) {
  std::string kind(KindName(raw));
  // A number is quoted in the message, because its kind alone would not explain the refusal: 1.5
  // for a uint64 field n reads "cannot unmarshal number 1.5 into field n of type uint64".
  if (kind == "number") kind = "number " + std::string(raw);
  return base::NewError("json: cannot unmarshal " + kind + " into field " + std::string(field) + " of type " +
                        std::string(type));
}

// Sorts every object's members by name, at every level (iteratively: metric values nest at most 33 levels, but
// nothing here relies on that).
void SortMembers(json::Value& root) {
  std::vector<json::Value*> stack{&root};
  while (!stack.empty()) {
    json::Value* v = stack.back();
    stack.pop_back();
    // Lists are not entered. DecodeMetrics has refused them before it sorts.
    if (!v->is_object()) continue;
    auto& members = v->members();
    std::stable_sort(members.begin(), members.end(),
                     [](const json::Value::Member& a, const json::Value::Member& b) { return a.name < b.name; });
    // Addresses are taken after the sort: sorting moves the members, so pointers taken earlier
    // could lead to the wrong values. Later rounds reorder deeper objects and leave these in
    // place.
    for (auto& m : members) stack.push_back(&m.value);
  }
}

// `level` is how far the value lies below its group, 1 for a direct member. An explicit stack
// replaces recursion, and the first bad value ends the search.
bool NumericMetric(const json::Value& v, int level) {
  struct Item {
    const json::Value* v;
    int level;
  };
  std::vector<Item> stack{{&v, level}};
  while (!stack.empty()) {
    const Item it = stack.back();
    stack.pop_back();
    if (it.level > kMaxMetricNesting) return false;
    switch (it.v->kind()) {
      case json::Value::Kind::kNull: break;
      case json::Value::Kind::kNumber:
        // A well-formed number can still lie outside the double range, as 1e999 does.
        if (!it.v->AsDouble()) return false;
        break;
      case json::Value::Kind::kObject:
        if (it.v->members().empty()) return false;
        for (const auto& m : it.v->members()) stack.push_back({&m.value, it.level + 1});
        break;
      default: return false;
    }
  }
  return true;
}

}  // namespace

bool StrictWalk(std::string_view text, bool no_trailing) {
  json::Tokenizer tok(text, StrictOptions(no_trailing));
  if (!tok.SkipValue().ok()) return false;
  if (!no_trailing) return true;
  // One more token is asked for after the value: white space leads to the end token, while the x
  // in `{"a":1} x` does not.
  auto end = tok.Next();
  return end.ok() && end->kind == json::TokenKind::kEnd;
}

std::optional<std::vector<RawMember>> RawMembers(std::string_view text) {
  json::Options o;
  o.duplicates = json::Duplicates::kLastWins;  // the strict walk has already refused repeated names
  auto members = json::RawMembers(text, o);
  if (!members.ok()) return std::nullopt;
  return std::move(members).value();
}

// The result holds views, so the bytes behind them must outlive it.
std::optional<std::vector<std::string_view>> RawElements(std::string_view text, size_t limit) {
  json::Options o;
  o.duplicates = json::Duplicates::kLastWins;
  auto elements = json::RawElements(text, o, limit);
  if (!elements.ok()) return std::nullopt;
  return std::move(elements).value();
}

bool IsNull(std::string_view raw) { return raw == "null"; }

bool ExactKeys(const std::vector<RawMember>& members, std::initializer_list<std::string_view> names) {
  // Equal counts plus every expected name found leave no room for an extra member, as long as
  // names are unique on both sides.
  if (members.size() != names.size()) return false;
  for (std::string_view name : names) {
    const RawMember* m = Find(members, name);
    if (m == nullptr) return false;
    if (IsNull(m->text) && name != "min" && name != "max") return false;
  }
  return true;
}

bool FunctionKeys(const std::vector<RawMember>& members, std::initializer_list<std::string_view> required,
                  std::string_view optional) {
  // Lets through the required count or one more. When the counts are equal and every required name
  // was found, nothing is left to check; otherwise the extra member must be `optional`, whose
  // value may be null.
  if (members.size() < required.size() || members.size() > required.size() + 1) return false;
  for (std::string_view name : required) {
    const RawMember* m = Find(members, name);
    if (m == nullptr || IsNull(m->text)) return false;
  }
  if (members.size() == required.size()) return true;
  return !optional.empty() && Find(members, optional) != nullptr;
}

base::Result<std::string> DecodeString(std::string_view raw, std::string_view field) {
  if (raw.empty() || raw[0] != '"') return Mismatch(raw, field, "string");
  auto v = json::Decode(raw);
  if (!v.ok()) return v.error();
  return v->string_value();
}

base::Result<uint64_t> DecodeUint64(std::string_view raw, std::string_view field) {
  if (KindName(raw) != "number") return Mismatch(raw, field, "uint64");
  auto v = json::ParseUint64(raw);
  // Text that starts like a number can still fail here: -1, 1.0 and 18446744073709551616 are
  // refused, and the error then quotes them.
  if (!v) return Mismatch(raw, field, "uint64");
  return *v;
}

base::Result<int64_t> DecodeInt64(std::string_view raw, std::string_view field) {
  if (KindName(raw) != "number") return Mismatch(raw, field, "int64");
  auto v = json::ParseInt64(raw);
  if (!v) return Mismatch(raw, field, "int64");
  return *v;
}

base::Result<bool> DecodeBool(std::string_view raw, std::string_view field) {
  if (raw == "true") return true;
  if (raw == "false") return false;
  return Mismatch(raw, field, "bool");
}

std::optional<json::Value> DecodeMetrics(std::string_view raw, const std::vector<std::string>& groups) {
  auto decoded = json::Decode(raw);
  if (!decoded.ok() || !decoded->is_object()) return std::nullopt;
  json::Value v = std::move(decoded).value();
  // The same reasoning as in ExactKeys: equal counts, then each group found by name.
  if (v.members().size() != groups.size()) return std::nullopt;
  for (const std::string& g : groups) {
    const json::Value* group = v.Find(g);
    if (group == nullptr || !group->is_object() || group->members().empty()) return std::nullopt;
    for (const auto& m : group->members()) {
      if (!NumericMetric(m.value, 1)) return std::nullopt;
    }
  }
  SortMembers(v);
  return v;
}

uint64_t LineCount(std::string_view source) {
  const uint64_t feeds = static_cast<uint64_t>(std::count(source.begin(), source.end(), '\n'));
  // The last line counts even without a line feed: "a\nb" has one feed plus an open line, "a\nb\n"
  // has two feeds, and both give 2.
  return feeds + (!source.empty() && source.back() != '\n' ? 1 : 0);
}

bool ValidSpaceName(std::string_view name) {
  if (name.empty() || name.size() > 256 || !base::utf8::Valid(name)) return false;
  for (size_t i = 0; i < name.size();) {
    const base::utf8::Decoded d = base::utf8::DecodeRune(name.substr(i));
    // Tests decoded runes, not bytes. U+2028 contains the byte 0x80 and passes, while U+0085 is
    // refused. The validity check above comes first, so the decoder meets whole runes here.
    if (d.rune < 0x20 || (d.rune >= 0x7F && d.rune <= 0x9F)) return false;
    i += static_cast<size_t>(d.width);
  }
  return true;
}

}  // namespace tovrik::structure

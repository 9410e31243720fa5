// Strict reading of the structural worker's JSON. Everything the worker writes is read under one discipline
// before any of it is taken as a record: well-formed Unicode escapes, unique member names at every depth,
// nesting of at most 40 levels, exact member sets without nulls, and metric groups that hold numbers only and
// are re-encoded canonically (members sorted by name, numbers as sent).
//
// Members are handed out as raw text (the bytes the worker sent for the value), so that a list can be measured
// element by element before anything in it is decoded, and a member's own length can be bounded.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "json/raw.h"
#include "json/value.h"

namespace tovrik::structure {

inline constexpr size_t kMaxReplyDepth = 40;
inline constexpr int kMaxMetricNesting = 32;
inline constexpr size_t kMaxMetricsBytes = 65536;

// The strict walk: one JSON value, at most 40 levels deep, no member name repeated within an object, and (with
// `no_trailing`) nothing but white space after it.
bool StrictWalk(std::string_view text, bool no_trailing = true);

// A member's name and its value's bytes, surrounding white space excluded (json/raw.h).
using RawMember = json::RawMember;

// The members of a JSON object in document order; nullopt when the text is not one object.
std::optional<std::vector<RawMember>> RawMembers(std::string_view text);
// The elements of a JSON list, reading element by element and giving up at the element after the `limit`-th;
// nullopt when the text is not a list or holds more than `limit` elements.
std::optional<std::vector<std::string_view>> RawElements(std::string_view text, size_t limit);

bool IsNull(std::string_view raw);
inline const RawMember* Find(const std::vector<RawMember>& members, std::string_view name) {
  return json::FindMember(members, name);
}

// Exactly these members, none null except members named `min` and `max`.
bool ExactKeys(const std::vector<RawMember>& members, std::initializer_list<std::string_view> names);
// The required members, none null, and at most one more, which must be `optional` (empty: none allowed).
bool FunctionKeys(const std::vector<RawMember>& members, std::initializer_list<std::string_view> required,
                  std::string_view optional);

// Typed decoding of one raw value; the error names the field and the mismatch ("cannot unmarshal string into
// field path of type int64").
base::Result<std::string> DecodeString(std::string_view raw, std::string_view field);
base::Result<uint64_t> DecodeUint64(std::string_view raw, std::string_view field);
base::Result<int64_t> DecodeInt64(std::string_view raw, std::string_view field);
base::Result<bool> DecodeBool(std::string_view raw, std::string_view field);

// The metric groups: an object with exactly `groups`, each a non-empty object of numbers, nulls and non-empty
// objects of the same, at most 32 levels below its group, every number within the double range. Returns the
// canonical value (members sorted by name at every level) or nullopt.
std::optional<json::Value> DecodeMetrics(std::string_view raw, const std::vector<std::string>& groups);

// The source's line count: its line feeds, plus one when it is not empty and does not end with one.
uint64_t LineCount(std::string_view source);
// A name the worker reports for a function space: 1 to 256 bytes of valid UTF-8 without C0 or C1 controls.
bool ValidSpaceName(std::string_view name);

}  // namespace tovrik::structure

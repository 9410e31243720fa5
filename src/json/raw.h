// Raw access to one level of a document: the members of an object or the elements of an array, each value as
// the exact bytes of the input (from its first byte to its last, white space around it excluded), so a reader
// takes a document apart only along the path it follows and measures or passes on the rest unread.
//
//   TOVRIK_RETURN_IF_ERROR(json::ForEachMember(text, opts, [&](std::string_view name, std::string_view value) {
//     if (name == "runs") runs = value;
//     return base::Error();
//   }));
//   TOVRIK_ASSIGN_OR_RETURN(std::vector<std::string_view> items, json::RawElements(runs, opts));
//
// One pass: the text is read once by a Tokenizer under the caller's Options, so the budgets (depth, values,
// string and name lengths, input size), the duplicate-name and text policies and the errors are the tokenizer's
// (see tokenizer.h); what may follow the value is Options::trailing's (kStream: the rest is left unread). Values
// are views into `text`, never copies. A name is the unescaped name; in ForEachMember it stays valid only during
// the call. A text whose value is of another kind gives kErrNotObject / kErrNotArray, with the value's offset
// (ErrorAt): "expected object, found array at offset N". A callback's error ends the walk and is returned as
// it is.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "json/tokenizer.h"

namespace tovrik::json {

inline const base::Error kErrNotObject = base::NewSentinel("JSON value is not an object");
inline const base::Error kErrNotArray = base::NewSentinel("JSON value is not an array");

using RawMemberFn = std::function<base::Error(std::string_view name, std::string_view value)>;
using RawElementFn = std::function<base::Error(std::string_view value)>;

// Calls `fn` for each member of the object that `text` holds, in document order.
base::Error ForEachMember(std::string_view text, const Options& options, const RawMemberFn& fn);
// Calls `fn` for each element of the array that `text` holds, in order.
base::Error ForEachElement(std::string_view text, const Options& options, const RawElementFn& fn);

// One member: its unescaped name and the raw text of its value.
struct RawMember {
  std::string name;
  std::string_view text;
};

// The members of an object in document order (repeated names as the options let them through).
base::Result<std::vector<RawMember>> RawMembers(std::string_view text, const Options& options = Options());
// The elements of an array; with `limit`, more than `limit` elements is a kErrLimit error ("array of more than L
// elements at offset N", the offset of the first element past the limit, which is not read).
base::Result<std::vector<std::string_view>> RawElements(std::string_view text, const Options& options = Options(),
                                                        size_t limit = kNoLimit);

// The member named exactly `name`; of repeated names the last, the one a decoder keeps. nullptr when absent.
const RawMember* FindMember(const std::vector<RawMember>& members, std::string_view name);

}  // namespace tovrik::json

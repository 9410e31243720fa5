// Reading the members of a record's JSON form, where a builder still reads the form its writer makes (the
// assessment section, the metrics rows, a section's fixed texts): an absent member reads as null, a missing text
// as empty, a missing count as 0, a missing list as empty.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "comparison/module_data.h"
#include "json/value.h"

namespace tovrik::comparison {

// The member `name` of an object, or null.
const json::Value& at(const json::Value& o, std::string_view name);
std::string text(const json::Value& o, std::string_view name);
// An integer member; one above INT64_MAX reads as INT64_MAX, anything else that is not an integer as 0.
int64_t count(const json::Value& o, std::string_view name);
size_t length(const json::Value& o, std::string_view name);
const std::vector<json::Value>& items(const json::Value& o, std::string_view name);
// The member as the section serialises it; a member the writer leaves out when empty reads as `absent`.
json::Value member(const json::Value& o, std::string_view name, json::Value absent = json::Value::String(""));

// The non-empty paths of `ps`, in order.
std::vector<std::string> paths(std::initializer_list<std::string_view> ps);
// The string elements of a list member.
std::vector<std::string> textItems(const json::Value& o, std::string_view name);
// A list of strings as a JSON array.
json::Value stringArray(const std::vector<std::string>& values);
// The row's object with extra members appended (replacing a member of the same name).
json::Value extended(const json::Value& row, std::initializer_list<std::pair<std::string_view, json::Value>> extra);

}  // namespace tovrik::comparison

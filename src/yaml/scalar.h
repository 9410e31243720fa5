// Scalar resolution by the YAML 1.1 rules decode.h states. Internal to the decoder.
#pragma once

#include <optional>
#include <string_view>

#include "yaml/value.h"

namespace tovrik::yaml::internal {

// The value of a plain, untagged scalar: null, a boolean, an integer, a double or (failing all) the string.
Value ResolvePlain(std::string_view s);

// The scalar read under one of the standard scalar tags; nullopt when the text does not have that tag's form.
std::optional<Value> AsNull(std::string_view s);
std::optional<Value> AsBool(std::string_view s);
std::optional<Value> AsInt(std::string_view s);
std::optional<Value> AsDouble(std::string_view s);  // integers too, as doubles

}  // namespace tovrik::yaml::internal

// The canonical text of a Value: one text for every value a caller counts as equal, for digests, sets and
// comparisons. Compact, object members in ascending bytewise order of their names (stable, so repeated names
// keep their order), strings escaped by the writer's rules (writer.h). Two choices are the caller's:
//   sort_elements  arrays are multisets: their elements in ascending bytewise order of their own canonical
//                  texts (equal texts kept); otherwise in document order;
//   number         the text a number is written as, given its literal; null writes the literal as it stands
//                  ("1.0" and "1" then differ).
// Built without recursion, however deep the value.
#pragma once

#include <string>
#include <string_view>

#include "json/value.h"

namespace tovrik::json {

struct CanonicalOptions {
  bool sort_elements = false;
  std::string (*number)(std::string_view literal) = nullptr;
};

void AppendCanonical(std::string* out, const Value& v, const CanonicalOptions& options = CanonicalOptions());
std::string Canonical(const Value& v, const CanonicalOptions& options = CanonicalOptions());

}  // namespace tovrik::json

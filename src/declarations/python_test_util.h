// Readable summaries of Python documents for the tests.
#pragma once

#include <string>
#include <vector>

#include "declarations/document.h"
#include "declarations/npm_test_util.h"
#include "declarations/python_internal.h"

namespace tovrik::declarations::testing {

// "kind=value [state] (condition)" per requirement, in list order.
inline std::vector<std::string> Reqs(const Document& d) {
  std::vector<std::string> out;
  for (const auto& r : d.Project->Requirements) {
    std::string s = r.Kind + "=" + r.Value + " [" + r.State + "]";
    if (!r.Condition.empty()) s += " (" + r.Condition + ")";
    out.push_back(s);
  }
  return out;
}

// The requirements of one kind as "value [state] (condition)".
inline std::vector<std::string> ReqsOf(const Document& d, const std::string& kind) {
  std::vector<std::string> out;
  for (const auto& r : d.Project->Requirements) {
    if (r.Kind != kind) continue;
    std::string s = r.Value + " [" + r.State + "]";
    if (!r.Condition.empty()) s += " (" + r.Condition + ")";
    out.push_back(s);
  }
  return out;
}

// "name (condition)" per recorded dependency.
inline std::vector<std::string> Deps(const Document& d) {
  std::vector<std::string> out;
  for (const auto& q : PythonDataOf(d)->dependencies)
    out.push_back(q.condition.empty() ? q.name : q.name + " (" + q.condition + ")");
  return out;
}

}  // namespace tovrik::declarations::testing

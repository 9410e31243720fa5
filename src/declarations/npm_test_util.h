// Readable summaries of npm documents for the tests.
#pragma once

#include <string>
#include <vector>

#include "declarations/document.h"

namespace tovrik::declarations::testing {

// "kind=value" per requirement, in list order.
inline std::vector<std::string> Requirements(const Document& d) {
  std::vector<std::string> out;
  for (const auto& r : d.Project->Requirements) out.push_back(r.Kind + "=" + r.Value);
  return out;
}

// "kind value -> target [target_status/state] (condition)" per reference.
inline std::vector<std::string> References(const Document& d) {
  std::vector<std::string> out;
  for (const auto& r : d.Project->References) {
    std::string s = r.Kind + " " + r.Value;
    if (!r.Target.empty()) s += " -> " + r.Target;
    s += " [" + r.TargetStatus + "/" + r.State + "]";
    if (!r.Condition.empty()) s += " (" + r.Condition + ")";
    out.push_back(s);
  }
  return out;
}

// "kind name -> target [state] (condition)" per interface.
inline std::vector<std::string> Interfaces(const Document& d) {
  std::vector<std::string> out;
  for (const auto& i : d.Project->Interfaces) {
    std::string s = i.Kind + " " + i.Name;
    if (!i.Target.empty()) s += " -> " + i.Target;
    s += " [" + i.State + "]";
    if (!i.Condition.empty()) s += " (" + i.Condition + ")";
    out.push_back(s);
  }
  return out;
}

// The diagnostic codes, in list order.
inline std::vector<std::string> Codes(const Document& d) {
  std::vector<std::string> out;
  for (const auto& x : d.Diagnostics) out.push_back(x.Code);
  return out;
}

inline std::vector<std::string> Messages(const Document& d) {
  std::vector<std::string> out;
  for (const auto& x : d.Diagnostics) out.push_back(x.Message);
  return out;
}

}  // namespace tovrik::declarations::testing

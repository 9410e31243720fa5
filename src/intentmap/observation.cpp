/*
 * Builds the byte strings by which observations are told apart and ordered. SortKey starts with
 * the whole IdentityKey and only appends to it, so a change to the identity changes the order too.
 */
#include "intentmap/observation.h"

#include <iterator>
#include <string>

namespace tovrik::intentmap {

char KindRank(const std::string& kind) {
  for (size_t i = 0; i < std::size(kObservationKinds); ++i) {
    if (kObservationKinds[i] == kind) return static_cast<char>('1' + i);
  }
  return '9';
}

std::string IdentityKey(const Observation& o) {
  std::string k;
  k.reserve(o.Kind.size() + o.Name.size() + o.ProjectID.size() + o.State.size() + o.Basis.size() + o.Path.size() + 32);
  k.push_back(KindRank(o.Kind));
  for (const std::string* part : {&o.Kind, &o.Name, &o.ProjectID, &o.State, &o.Basis, &o.Path}) {
    k.push_back('\0');
    k += *part;
  }
  k.push_back('\0');
  k += std::to_string(o.StartLine);
  k.push_back('\0');
  // The map iterates by key, so the order in which properties were set does not matter.
  for (const auto& [key, value] : o.Properties) {
    k += key;
    k.push_back('=');
    k += value;
    k.push_back('\0');
  }
  return k;
}

std::string SortKey(const Observation& o) {
  std::string k = IdentityKey(o);
  k.push_back('\0');
  k += std::to_string(o.EndLine);
  k.push_back('\0');
  k += o.ProjectAttribution;
  return k;
}

}  // namespace tovrik::intentmap

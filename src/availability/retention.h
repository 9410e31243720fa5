// The evidence keys of the bounded retention: a value's key fields joined by NUL bytes, compared byte by byte.
// Every field has passed validation (no NUL), so the order is field by field, a prefix first.
#pragma once

#include <string>
#include <string_view>

#include "availability/report.h"

namespace tovrik::availability {

// Evidence keys: the key fields joined by NUL bytes.
inline std::string JoinKey(std::string_view a, std::string_view b) {
  std::string k;
  k.reserve(a.size() + b.size() + 1);
  k.append(a).push_back('\0');
  k.append(b);
  return k;
}
inline std::string JoinKey(std::string_view a, std::string_view b, std::string_view c) {
  std::string k = JoinKey(a, b);
  k.push_back('\0');
  k.append(c);
  return k;
}
inline std::string JoinKey(std::string_view a, std::string_view b, std::string_view c, std::string_view d) {
  std::string k = JoinKey(a, b, c);
  k.push_back('\0');
  k.append(d);
  return k;
}

struct DeclarationKey {
  std::string operator()(const SubmoduleDeclaration& d) const { return JoinKey(d.path, d.evidence); }
};
struct GitlinkKey {
  std::string operator()(const Gitlink& g) const { return JoinKey(g.path, g.commit); }
};
struct SparseKey {
  std::string operator()(const SparseIndication& s) const { return JoinKey(s.path, s.kind, s.evidence); }
};
struct ReferenceKey {
  std::string operator()(const MissingReference& r) const { return JoinKey(r.target, r.project, r.kind, r.evidence); }
};
struct DiagnosticKey {
  std::string operator()(const Diagnostic& d) const { return JoinKey(d.Path, d.Code, d.Message); }
};

}  // namespace tovrik::availability

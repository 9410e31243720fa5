/*
 * Copies a map document's source identity into the input the joins read, reduces provider-reported
 * paths to root-relative form or refuses them, and puts string lists into one repeat-free order.
 */
#include "providerjoin/common.h"

#include <algorithm>

#include "base/path.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "componentmap/withheld.h"

namespace tovrik::providerjoin {

JoinInput InputOf(const mapdoc::Document& doc, bool callerAssertsBinding) {
  JoinInput in;
  in.mode = doc.source.mode;
  in.tree = doc.source.tree;
  in.commit = doc.source.commit;
  in.digest = doc.source.digest;
  for (const mapdoc::QuestionCoverage& q : doc.coverage) {
    // With no such question the flag stays false, and a report's digest then cannot verify its
    // binding.
    if (q.question == mapdoc::questions::kSourceBinding && q.scope == ".")
      in.source_binding_complete = q.coverage.status == mapdoc::CoverageStatus::kComplete;
  }
  in.caller_asserts_binding = callerAssertsBinding;
  in.nodes = doc.nodes;
  in.edges = doc.edges;
  return in;
}

std::optional<std::string> cleanReportPath(std::string_view text) {
  std::string p(base::unicode::TrimSpace(text));
  if (componentmap::HasControlCharacters(p)) return std::nullopt;
  // Slashes are unified before the tests below, so "\srv\a" becomes "/srv/a" and is refused as
  // absolute.
  std::replace(p.begin(), p.end(), '\\', '/');
  if (p.empty() || p[0] == '/' || base::Contains(p, "://") || (p.size() >= 2 && p[1] == ':')) return std::nullopt;
  std::string cleaned = base::path::Clean(p);
  if (base::path::ClimbsOut(cleaned)) return std::nullopt;
  return cleaned;
}

void compact(std::vector<std::string>& list) {
  std::sort(list.begin(), list.end());
  // std::unique drops only neighbouring repeats, hence the sort first.
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

}  // namespace tovrik::providerjoin

// The records of the lockfiles section and their JSON form (keys in field order, every list an array), the
// skipped section.
#include "json/writer.h"
#include "lockfiles/lockfiles.h"
#include "profile/section.h"

namespace tovrik::lockfiles {

// The values are matched to the fields by position, so their order must follow the declaration of
// Limits. ValidateReport uses the same values as upper bounds for the limits stored in a report.
Limits DefaultLimits() {
  return Limits{kMaxInventoryPaths, kMaxLockfiles, kMaxFileBytes,  kMaxInputBytes,
                kMaxPackageNames,   kMaxContexts,  kMaxOutputBytes};
}

// Returns the first boundary reason that explains the result. The shrinkwrap selection note is
// passed over because it only records which file was chosen; a context holding nothing else gives
// an empty string.
std::string Context::OutcomeReason() const {
  for (const Boundary& b : Boundaries) {
    if (b.Reason != "npm-v11-shrinkwrap-selection") return b.Reason;
  }
  return "";
}

void Report::WriteJson(json::Writer& w) const { json::WriteJson(w, *this); }

// A writer error yields an empty string, which is never a valid JSON document.
std::string CompactJSON(const Report& r) {
  json::Writer w(json::Style::kCompact);
  r.WriteJson(w);
  auto text = w.Text();
  return text.ok() ? *text : std::string();
}

// Runs the same WriteJson through a counting writer, so the size follows the compact form field by
// field.
size_t CompactSize(const Report& r) {
  json::Writer w = json::Writer::Counter(json::Style::kCompact);
  r.WriteJson(w);
  return w.size();
}

// Semantics and limits are filled in even though nothing was observed, because ValidateReport
// demands them of skipped reports too. Contexts stay empty, as that status requires.
std::shared_ptr<Report> Skip(std::string_view source, std::string_view tree, std::string_view code) {
  auto r = std::make_shared<Report>();
  r->Status = profile::Spell(profile::Status::kSkipped);
  r->Source = std::string(source);
  r->Tree = std::string(tree);
  r->Semantics = {std::string(kSemanticsNPM), std::string(kSemanticsNuGet)};
  r->Limits = DefaultLimits();
  r->Diagnostics.push_back(
      Diagnostic{".", std::string(code),
                 "Lockfile observations were omitted because the selected source traversal did not complete."});
  return r;
}

}  // namespace tovrik::lockfiles

#include <array>

#include "base/hash.h"
#include "jsontext/jsontext.h"
#include "profile/sections.h"
#include "savedreport/internal.h"
#include "savedreport/savedreport.h"
#include "schemas/schemas.h"

namespace tovrik::savedreport {

namespace {

constexpr std::array<std::string_view, 11> kVersions = {"1.0.0", "1.1.0", "1.2.0", "1.3.0", "1.4.0", "1.5.0",
                                                        "1.6.0", "1.7.0", "1.8.0", "1.9.0", "1.10.0"};

// The line counter's member is a base member with a version of its own; the sections' come from the registry.
constexpr int kMetricsRank = 1;

int Rank(std::string_view version) {
  for (size_t i = 0; i < kVersions.size(); ++i) {
    if (kVersions[i] == version) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

std::span<const std::string_view> AcceptedVersions() { return kVersions; }

base::Result<Snapshot> LoadBytes(std::string bytes) {
  if (bytes.size() > static_cast<size_t>(kMaxInputBytes)) return kErrLimits;
  if (!jsontext::ValidUnicode(bytes)) return kErrInvalid;

  TOVRIK_ASSIGN_OR_RETURN(json::Value tree, internal::ReadTree(bytes));
  if (!tree.is_object()) return kErrInvalid;

  const json::Value* version = tree.Find("schema_version");
  if (!version || !version->is_string()) return kErrInvalid;
  int rank = Rank(version->string_value());
  if (rank < 0) return kErrUnsupported;
  // The lowest report version that may carry each section; the other base members are allowed at every version.
  if (tree.Find("metrics") && rank < kMetricsRank) return kErrInvalid;
  for (const profile::SectionRow& row : profile::SectionRows()) {
    if (tree.Find(row.key) && rank < row.readable) return kErrInvalid;
  }

  internal::In in;
  if (!internal::ReadReport(in, tree, nullptr)) return kErrInvalid;
  if (schemas::ValidateProfile(tree)) return kErrInvalid;

  Snapshot snap;
  if (!internal::ReadReport(in, tree, &snap.profile)) return kErrInvalid;
  if (!internal::ValidStates(snap.profile)) return kErrInvalid;

  snap.sha256 = base::Hex(base::Sha256Sum(bytes));
  snap.bytes = static_cast<int64_t>(bytes.size());
  snap.validated = true;
  return snap;
}

base::Result<Evidence> ReadEvidence(std::string bytes) {
  TOVRIK_ASSIGN_OR_RETURN(Snapshot snap, LoadBytes(std::move(bytes)));
  Evidence e;
  e.digest = snap.sha256;
  e.snapshot = std::move(snap);
  return e;
}

}  // namespace tovrik::savedreport

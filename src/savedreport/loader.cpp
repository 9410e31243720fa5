#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/hash.h"
#include "jsontext/jsontext.h"
#include "platform/named_file.h"
#include "profile/sections.h"
#include "savedreport/internal.h"
#include "savedreport/savedreport.h"
#include "schemas/schemas.h"

namespace tovrik::savedreport {

namespace {

// The line counter's member is a base member with a version of its own; the sections' come from the registry.
constexpr int kMetricsRank = 1;

// Every schema step from 1.0.0 up to the highest a section is written at, oldest first: a version's position is
// its minor number. Made on first use.
struct Versions {
  std::vector<std::string> texts;
  std::vector<std::string_view> views;
  Versions() {
    int top = kMetricsRank;
    for (const profile::SectionRow& row : profile::SectionRows()) top = std::max(top, row.written);
    for (int minor = 0; minor <= top; ++minor) texts.push_back("1." + std::to_string(minor) + ".0");
    views.assign(texts.begin(), texts.end());
  }
};

const Versions& Accepted() {
  static const Versions versions;
  return versions;
}

int Rank(std::string_view version) {
  const std::vector<std::string_view>& versions = Accepted().views;
  for (size_t i = 0; i < versions.size(); ++i) {
    if (versions[i] == version) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

std::span<const std::string_view> AcceptedVersions() { return Accepted().views; }

base::Result<Snapshot> LoadBytes(std::string bytes, const base::Context& ctx) {
  if (bytes.size() > static_cast<size_t>(kMaxInputBytes)) return kErrLimits;
  if (!jsontext::ValidUnicode(bytes)) return kErrInvalid;
  TOVRIK_RETURN_IF_ERROR(ctx.Err());

  TOVRIK_ASSIGN_OR_RETURN(json::Value tree, internal::ReadTree(bytes));
  if (!tree.is_object()) return kErrInvalid;
  TOVRIK_RETURN_IF_ERROR(ctx.Err());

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
  TOVRIK_RETURN_IF_ERROR(ctx.Err());
  if (schemas::ValidateProfile(tree)) return kErrInvalid;
  TOVRIK_RETURN_IF_ERROR(ctx.Err());

  Snapshot snap;
  if (!internal::ReadReport(in, tree, &snap.profile)) return kErrInvalid;
  TOVRIK_RETURN_IF_ERROR(ctx.Err());
  if (!internal::ValidStates(snap.profile)) return kErrInvalid;
  TOVRIK_RETURN_IF_ERROR(ctx.Err());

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

base::Result<Evidence> ReadFileEvidence(platform::File& file) {
  TOVRIK_ASSIGN_OR_RETURN(std::string bytes,
                          platform::ReadNamedFile(base::Context::Background(), file, kMaxInputBytes, "saved report"));
  return ReadEvidence(std::move(bytes));
}

}  // namespace tovrik::savedreport

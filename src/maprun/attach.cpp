#include "maprun/attach.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>
#include <utility>

#include "base/quote.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "coverageledger/coverageledger.h"

namespace tovrik::maprun {
namespace {

// The kind names the join reads; help and messages advertise only the four long forms.
constexpr std::array<std::string_view, 8> kAttachmentKinds = {"syft",         "syft-json",
                                                              "sarif",        "noir",
                                                              "noir-json",    "bifrost",
                                                              "bifrost-json", "bifrost-code-query-json"};

bool SourceBindingComplete(const mapdoc::Document& doc) {
  for (const mapdoc::QuestionCoverage& q : doc.coverage) {
    if (q.question == mapdoc::questions::kSourceBinding && q.scope == ".") {
      return q.coverage.status == mapdoc::CoverageStatus::kComplete;
    }
  }
  return false;
}

// The joined records added to the map's, both lists ordered by id: the map's (a few) are moved behind the joined
// ones (the join leaves room for them) and the two runs merged in place, so that the whole list is ordered by id
// as normalisation wants it, without a second list or a sort of the large one. Records of one id end up side by
// side in some order; normalisation orders those by content (or refuses them).
template <typename T>
void MergeByID(std::vector<T>& list, std::vector<T>& joined) {
  const auto byID = [](const T& a, const T& b) { return a.id < b.id; };
  const auto middle = static_cast<std::ptrdiff_t>(joined.size());
  joined.reserve(joined.size() + list.size());
  for (T& v : list) joined.push_back(std::move(v));
  std::inplace_merge(joined.begin(), joined.begin() + middle, joined.end(), byID);
  list = std::move(joined);
  joined = {};
}

}  // namespace

base::Result<std::vector<providerjoin::Attachment>> ParseAttachments(const std::vector<std::string>& values) {
  std::vector<providerjoin::Attachment> out;
  for (const std::string& value : values) {
    const size_t eq = value.find('=');
    const std::string_view kind =
        eq == std::string::npos ? std::string_view() : base::unicode::TrimSpace(std::string_view(value).substr(0, eq));
    const std::string_view path =
        eq == std::string::npos ? std::string_view() : base::unicode::TrimSpace(std::string_view(value).substr(eq + 1));
    if (kind.empty() || path.empty()) {
      return base::NewError(
          "--attach requires KIND=PATH; supported kinds: syft-json, sarif, noir-json, bifrost-code-query-json");
    }
    const std::string lower = base::ToLowerASCII(kind);
    bool known = false;
    for (std::string_view k : kAttachmentKinds) known = known || k == lower;
    if (!known) {
      return base::NewError("unsupported --attach kind " + base::Quote(kind) +
                            "; expected syft-json, sarif, noir-json, or bifrost-code-query-json");
    }
    out.push_back(providerjoin::Attachment{std::string(kind), std::string(path)});
  }
  return out;
}

base::Result<mapdoc::Document> JoinAttachments(const base::Context& ctx, mapdoc::Document doc,
                                               const std::vector<std::string>& values, bool caller_asserted,
                                               int record_limit, std::vector<providerjoin::Diagnostic>& diagnostics,
                                               int workers) {
  if (values.empty()) return doc;
  TOVRIK_ASSIGN_OR_RETURN(std::vector<providerjoin::Attachment> attachments, ParseAttachments(values));

  providerjoin::JoinInput in;
  in.mode = doc.source.mode;
  in.tree = doc.source.tree;
  in.commit = doc.source.commit;
  in.digest = doc.source.digest;
  in.source_binding_complete = SourceBindingComplete(doc);
  in.caller_asserts_binding = caller_asserted;
  in.nodes = doc.nodes;
  in.edges = doc.edges;
  TOVRIK_ASSIGN_OR_RETURN(providerjoin::JoinResult joined, providerjoin::Join(ctx, attachments, 0, record_limit, in));
  for (providerjoin::Diagnostic& d : joined.diagnostics) diagnostics.push_back(std::move(d));

  if (ctx.Done()) return ctx.Err();
  MergeByID(doc.nodes, joined.nodes);
  MergeByID(doc.edges, joined.edges);
  for (const providerjoin::CoverageEntry& entry : joined.entries)
    doc.coverage_ledger.push_back(providerjoin::LedgerEntry(entry));

  // A joined answer replaces the map's answer to the same question at the same scope.
  std::map<std::string, mapdoc::QuestionCoverage> merged;
  for (mapdoc::QuestionCoverage& q : doc.coverage) {
    std::string key = q.question + '\0' + q.scope;
    merged.insert_or_assign(std::move(key), std::move(q));
  }
  for (mapdoc::QuestionCoverage& q : joined.questions) {
    std::string key = q.question + '\0' + q.scope;
    merged.insert_or_assign(std::move(key), std::move(q));
  }
  doc.coverage.clear();
  for (auto& [key, q] : merged) doc.coverage.push_back(std::move(q));

  if (ctx.Done()) return ctx.Err();
  coverageledger::Reconcile(doc);
  if (ctx.Done()) return ctx.Err();

  // The map's ids were verified when it was built and the join computes each of its records' ids from the
  // record's fields, so the merged records' ids are not hashed again; the validation of every record stays.
  return mapdoc::NormalizeWithFreshIDs(ctx, std::move(doc), workers);
}

}  // namespace tovrik::maprun

// The comparison engine: module records of both reports compared under the shared budgets, then the output bound.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "json/canonical.h"
#include "json/writer.h"
#include "profile/section.h"
#include "reportdiff/internal.h"
#include "reportdiff/modules.h"
#include "reportdiff/reportdiff.h"

namespace tovrik::reportdiff {
namespace {

// Compares two saved reports module by module and returns a document of bounded size. Compare
// builds a table of module records for each report, compareTables marks scope changes and runs
// compareModule on each name, and fitOutput trims the result last. Changes are paid for from a
// budget of count and bytes; if the shared budget leaves something out, the modules are compared
// again with fair shares. Values are compared by the hash of their canonical text. Cancellation
// cuts loops short without an error of its own, so Compare checks the context after each stage.
constexpr std::string_view kComparableBasis = "comparable_report_observation";
constexpr std::string_view kObservedBasis = "observed_report_difference; source-change attribution is unproven";
// Keeps the first occurrence and the order of arrival, so a reason given by both reports is listed
// once.
void addReason(Module& m, std::string_view reason) {
  if (std::find(m.reasons.begin(), m.reasons.end(), reason) == m.reasons.end()) m.reasons.emplace_back(reason);
}

// Field changes of two tables, each field name behind `prefix`.
void appendFieldChanges(const std::map<std::string, json::Value>& base, const std::map<std::string, json::Value>& head,
                        std::string_view prefix, std::vector<FieldChange>* out) {
  for (FieldChange& c : compareFields(base, head)) {
    // The policy field version becomes policy.version, which keeps it apart from a metadata field
    // of the same name in the shared list.
    c.field.insert(0, prefix);
    out->push_back(std::move(c));
  }
}

// At most kEvidencePaths paths of at most kEvidencePathBytes, and how many were not listed.
int64_t listEvidence(const std::vector<std::string>& paths, std::vector<std::string>* out) {
  // The output must start empty, since its size serves both as the limit test and as the listed
  // count. An overlong path is passed over, not cut, and counts as omitted: of five paths with one
  // too long and room for the rest, four are listed and 1 is returned.
  for (const std::string& p : paths) {
    if (static_cast<int64_t>(out->size()) >= kEvidencePaths) break;
    if (static_cast<int64_t>(p.size()) > kEvidencePathBytes) continue;
    out->push_back(p);
  }
  return static_cast<int64_t>(paths.size()) - static_cast<int64_t>(out->size());
}

// Lists each field of an entity that has no counterpart; the side left unset tells the reader
// where it was missing.
std::vector<FieldChange> oneSided(const Entity& e, bool base_side) {
  std::vector<FieldChange> out;
  for (const auto& [name, v] : e.fields) {
    FieldChange c;
    c.field = name;
    (base_side ? c.base : c.head) = value(v);
    out.push_back(std::move(c));
  }
  return out;
}

// The change budget and byte budget a module spends from.
struct Budget {
  int64_t changes = 0;
  int64_t bytes = 0;
};

// Settles first whether the two records can be compared at all: absence, then a policy or identity
// conflict, then a skipped status each end it early with zero counts. Only then does it walk the
// entities of both sides. It changes nothing in the records, which is what lets compareTables call
// it twice on the same tables, but it does spend from the budget it is given.
Module compareModule(const base::Context& ctx, std::string_view name, Budget& budget, const ModuleData& b,
                     const ModuleData& h) {
  Module m;
  m.name = std::string(name);
  m.scope = std::string(comparisonScope(name));
  m.base_status = b.present ? b.status : std::string(kAbsentModule);
  m.head_status = h.present ? h.status : std::string(kAbsentModule);
  for (const std::string& r : b.reasons) addReason(m, r);
  for (const std::string& r : h.reasons) addReason(m, r);
  if (!b.present || !h.present) {
    m.status = ModuleStatus::kUnavailable;
    m.compatibility = Compatibility::kUnavailable;
    addReason(m, "module_not_present_in_both_reports");
    return m;
  }
  appendFieldChanges(b.policy, h.policy, "policy.", &m.metadata);
  // Must be read before the metadata changes are appended: both kinds share one list, and a mere
  // coverage difference would otherwise make the module incomparable.
  const bool policy_differs = !m.metadata.empty();
  appendFieldChanges(b.metadata, h.metadata, "coverage_or_source.", &m.metadata);
  if (b.status != h.status) {
    m.metadata.push_back(
        FieldChange{"status", value(json::Value::String(b.status)), value(json::Value::String(h.status))});
  }
  // With duplicate identities there is no telling which entities belong together, so matching is
  // not tried. The metadata differences found so far stay in the result.
  if (policy_differs || b.duplicate || h.duplicate || b.unsupported || h.unsupported) {
    m.status = ModuleStatus::kIncomparable;
    m.compatibility = Compatibility::kIncomparable;
    if (policy_differs) addReason(m, "provider_scope_or_policy_changed");
    if (b.duplicate || h.duplicate) addReason(m, "duplicate_or_invalid_matching_identity");
    return m;
  }
  if (profile::Is(b.status, profile::Status::kSkipped) || profile::Is(h.status, profile::Status::kSkipped)) {
    m.status = ModuleStatus::kUnavailable;
    m.compatibility = Compatibility::kUnavailable;
    addReason(m, "module_was_skipped");
    return m;
  }
  // Incomplete coverage does not stop the comparison; it weakens the basis stated on each change
  // and, further down, the claims made about absence.
  if (b.observed_only || h.observed_only || !b.complete || !h.complete) m.compatibility = Compatibility::kObservedOnly;
  if (!b.complete || !h.complete) addReason(m, "incomplete_coverage_limits_absence_claims");
  const std::string basis(m.compatibility == Compatibility::kObservedOnly ? kObservedBasis : kComparableBasis);

  // A merge walk that relies on both sides running in ascending identity order. With a and b in
  // the base and b and c in the head, it yields a as base only, b as a pair, and c as head only.
  auto bi = b.entities.begin();
  auto hi = h.entities.begin();
  while ((bi != b.entities.end() || hi != h.entities.end()) && !ctx.Done()) {
    const Entity* be = nullptr;
    const Entity* he = nullptr;
    Change c;
    if (hi == h.entities.end() || (bi != b.entities.end() && bi->first < hi->first)) {
      c.id = bi->first;
      be = &(bi++)->second;
    } else if (bi == b.entities.end() || hi->first < bi->first) {
      c.id = hi->first;
      he = &(hi++)->second;
    } else {
      c.id = bi->first;
      be = &(bi++)->second;
      he = &(hi++)->second;
    }
    if (be) c.base_evidence_omitted = listEvidence(be->evidence, &c.base_evidence);
    if (he) c.head_evidence_omitted = listEvidence(he->evidence, &c.head_evidence);
    if (be && he) {
      c.fields = compareFields(be->fields, he->fields);
      // Unchanged entities are counted but not listed, and cost no budget.
      if (c.fields.empty()) {
        ++m.counts.unchanged;
        continue;
      }
      c.status = ChangeStatus::kChanged;
      ++m.counts.changed;
    } else if (be) {
      c.fields = oneSided(*be, true);
      // A removal is claimed only if the head's coverage is complete; otherwise the entity may
      // still exist there unseen. The base's completeness plays the same part for additions.
      if (h.complete) {
        c.status = ChangeStatus::kRemoved;
        ++m.counts.removed;
      } else {
        c.status = ChangeStatus::kUnavailable;
        c.reason = "absence_from_head_is_not_proven";
        ++m.counts.unavailable;
      }
    } else {
      c.fields = oneSided(*he, false);
      if (b.complete) {
        c.status = ChangeStatus::kAdded;
        ++m.counts.added;
      } else {
        c.status = ChangeStatus::kUnavailable;
        c.reason = "absence_from_base_is_not_proven";
        ++m.counts.unavailable;
      }
    }
    c.basis = basis;
    // Measured once the status, basis, evidence and fields are set, because all of them are part
    // of the encoded length that the budget and fitOutput rely on.
    measure(c);
    // The change has already been counted as added, removed, changed or unavailable, so those
    // counts cover omitted changes too. The walk goes on: with 100 bytes left, a change of 150 is
    // omitted and a later one of 80 is still kept.
    if (budget.changes < 1 || budget.bytes < c.encoded_bytes) {
      ++m.counts.omitted_changes;
      addReason(m, budget.bytes < c.encoded_bytes ? "comparison_output_limit" : "comparison_change_limit");
      continue;
    }
    --budget.changes;
    budget.bytes -= c.encoded_bytes;
    m.changes.push_back(std::move(c));
  }
  // Proven changes outrank unproven ones, so a module with both reads as changed.
  if (m.counts.added + m.counts.removed + m.counts.changed > 0) {
    m.status = ModuleStatus::kChanged;
  } else if (m.counts.unavailable > 0) {
    m.status = ModuleStatus::kUnavailable;
  }
  return m;
}

// A module whose row names a scope member: when that member differs between the two reports, an absence across it
// proves nothing.
void markScopeChanges(ModuleTable& base, ModuleTable& head) {
  for (const ModuleRow* row : Listing()) {
    if (row->scope_change == nullptr) continue;
    auto b = base.find(row->name);
    auto h = head.find(row->name);
    if (b == base.end() || h == head.end() || !b->second.present || !h->second.present) continue;
    const std::string_view member = row->scope_change->member;
    // An optional keeps a missing member apart from a present one: missing on both sides is equal,
    // missing on one side is a difference.
    auto scope = [member](const ModuleData& d) {
      auto it = d.metadata.find(std::string(member));
      return it == d.metadata.end() ? std::optional<json::Value>() : std::optional<json::Value>(it->second);
    };
    if (scope(b->second) == scope(h->second)) continue;
    // Both sides are marked, so neither additions nor removals can be claimed when compareModule
    // reads the records.
    for (ModuleData* d : {&b->second, &h->second}) {
      d->complete = false;
      d->observed_only = true;
      d->AddReason(row->scope_change->reason);
    }
  }
}

Identity identity(std::string role, const savedreport::Snapshot& s) {
  return Identity{std::move(role), s.sha256, s.bytes, s.profile.schema_version, s.profile.root};
}

}  // namespace

// Hashes and sizes are taken from this text, so both reports must go through the same options;
// elements are sorted so that order alone makes no difference.
std::string canonical(const json::Value& v) { return json::Canonical(v, {.sort_elements = true}); }

// The hash and size describe the whole value even when its data is left out. Data is kept only if
// the text fits kFieldValueBytes and decodes again; otherwise the value is marked omitted.
Value value(const json::Value& v) {
  const std::string text = canonical(v);
  Value out;
  out.sha256 = base::Hex(base::Sha256Sum(text));
  out.bytes = static_cast<int64_t>(text.size());
  if (out.bytes <= kFieldValueBytes) {
    json::Options options;
    options.max_depth = 1024;
    auto data = json::Decode(text, options);
    if (data.ok()) {
      out.data = std::move(*data);
      return out;
    }
  }
  out.omitted = true;
  return out;
}

// Walks both maps in key order as compareModule does for entities, and returns only the fields
// that differ or exist on one side.
std::vector<FieldChange> compareFields(const std::map<std::string, json::Value>& base,
                                       const std::map<std::string, json::Value>& head) {
  std::vector<FieldChange> out;
  auto bi = base.begin();
  auto hi = head.begin();
  while (bi != base.end() || hi != head.end()) {
    FieldChange c;
    if (hi == head.end() || (bi != base.end() && bi->first < hi->first)) {
      c.field = bi->first;
      c.base = value((bi++)->second);
    } else if (bi == base.end() || hi->first < bi->first) {
      c.field = hi->first;
      c.head = value((hi++)->second);
    } else {
      c.field = bi->first;
      c.base = value((bi++)->second);
      c.head = value((hi++)->second);
      // Comparing hashes lets values too large to carry their data still be told apart.
      if (c.base->sha256 == c.head->sha256) continue;
    }
    out.push_back(std::move(c));
  }
  return out;
}

// Hands out the total in rounds, giving no one more than its demand. A total of 10 for demands 2,
// 9 and 9 starts with a step of 3 and gives 2, 3 and 3; the 2 left over go out in steps of 1,
// ending at 2, 4 and 4.
std::vector<int64_t> fairShares(int64_t total, const std::vector<int64_t>& demands) {
  std::vector<int64_t> shares(demands.size(), 0);
  int64_t remaining = total;
  while (remaining > 0) {
    int64_t wanting = 0;
    for (size_t i = 0; i < demands.size(); ++i) wanting += shares[i] < demands[i] ? 1 : 0;
    if (wanting == 0) break;
    // The minimum of 1 keeps the loop moving when less remains than there are takers; the earlier
    // ones then get the rest.
    const int64_t step = std::max<int64_t>(remaining / wanting, 1);
    for (size_t i = 0; i < demands.size(); ++i) {
      const int64_t add = std::min({step, demands[i] - shares[i], remaining});
      shares[i] += add;
      remaining -= add;
    }
  }
  return shares;
}

// Takes the tables by value because markScopeChanges edits them, and it must do so before any
// module is compared.
Report compareTables(ModuleTable base_table, ModuleTable head_table, const base::Context& ctx) {
  Report report;
  markScopeChanges(base_table, head_table);
  const std::vector<std::string_view> order = moduleOrder(base_table, head_table);

  // In this first pass the modules spend from one budget in listing order, so an early one can use
  // it up.
  Budget shared{kChanges, kChangeBytes};
  for (std::string_view name : order) {
    report.modules.push_back(compareModule(ctx, name, shared, record(base_table, name), record(head_table, name)));
    if (report.modules.back().counts.omitted_changes > 0) report.status = DocumentStatus::kPartial;
  }
  if (report.status != DocumentStatus::kPartial || ctx.Done()) return report;
  // One large module must not starve the others: every module is compared again with a fair share of both
  // budgets, computed from what it kept and left out the first time.
  std::vector<int64_t> change_demand;
  std::vector<int64_t> byte_demand;
  for (const Module& m : report.modules) {
    change_demand.push_back(m.counts.omitted_changes + static_cast<int64_t>(m.changes.size()));
    // The byte size of omitted changes was not kept, so a module with changes asks for the full
    // output size, and one without asks for nothing and leaves its share to others.
    byte_demand.push_back(change_demand.back() > 0 ? kOutputBytes : 0);
  }
  const std::vector<int64_t> change_shares = fairShares(kChanges, change_demand);
  const std::vector<int64_t> byte_shares = fairShares(kChangeBytes, byte_demand);
  for (size_t i = 0; i < order.size(); ++i) {
    Budget own{change_shares[i], byte_shares[i]};
    report.modules[i] = compareModule(ctx, order[i], own, record(base_table, order[i]), record(head_table, order[i]));
  }
  return report;
}

base::Result<Report> Compare(const base::Context& ctx, const savedreport::Snapshot& base,
                             const savedreport::Snapshot& head) {
  // Snapshots not marked as validated are refused before any of their content is read.
  if (!base.validated || !head.validated) return savedreport::kErrInvalid;
  ModuleTable base_table = moduleInputs(base.profile, ctx);
  TOVRIK_RETURN_IF_ERROR(ctx.Err());
  ModuleTable head_table = moduleInputs(head.profile, ctx);
  TOVRIK_RETURN_IF_ERROR(ctx.Err());
  Report report = compareTables(std::move(base_table), std::move(head_table), ctx);
  TOVRIK_RETURN_IF_ERROR(ctx.Err());
  // Set before fitOutput, since the identities are part of the length it measures.
  report.base = identity("base", base);
  report.head = identity("head", head);
  TOVRIK_RETURN_IF_ERROR(fitOutput(report, kOutputBytes));
  return report;
}

}  // namespace tovrik::reportdiff

// Source binding, producer compatibility, question coverage and ledger differences, and the certainty of removed
// provider-only entities.
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "base/strings.h"
#include "mapdiff/internal.h"

namespace tovrik::mapdiff::internal {
namespace {

using mapdoc::CoverageLedgerEntry;
using mapdoc::CoverageStatus;
using mapdoc::Document;
using mapdoc::QuestionCoverage;

// Reads only b.mode, so the caller must have checked that both sides share it. Git sources are
// decided by their tree ids alone. For the other mode, a digest missing on either side gives
// kUnknown rather than a difference.
SourceComparison compareSource(const mapdoc::Source& b, const mapdoc::Source& h) {
  if (b.mode == mapdoc::SourceMode::kGit)
    return b.tree == h.tree ? SourceComparison::kSame : SourceComparison::kDifferent;
  if (!b.digest || !h.digest) return SourceComparison::kUnknown;
  return *b.digest == *h.digest ? SourceComparison::kSame : SourceComparison::kDifferent;
}

// A directory digest can be set against a git tree id only if it was taken over the same
// gitignore-filtered, git-normalized content. The length check ties the algorithm to the id: a
// SHA-1 id has 40 hex digits, a SHA-256 id 64, so a git-sha1 digest is refused against a 64-digit
// tree.
bool gitTreeDigest(const mapdoc::Digest& d, std::string_view tree) {
  if (d.scope != "gitignore_filtered" || d.normalization != "git_normalized") return false;
  return (d.algorithm == "git-sha1" && tree.size() == 40) || (d.algorithm == "git-sha256" && tree.size() == 64);
}

// The first source-binding answer for scope "." decides. A document without one counts as
// kUnknown, which keeps compareSourceDocuments from calling a digest mismatch a real difference.
CoverageStatus sourceBindingStatus(const Document& d) {
  for (const QuestionCoverage& q : d.coverage) {
    if (q.question == mapdoc::questions::kSourceBinding && q.scope == ".") return q.coverage.status;
  }
  return CoverageStatus::kUnknown;
}

// Leaves out tool, report kind and scope, because entries are sorted only within a group that
// shares them.
std::string ledgerEntryKey(const CoverageLedgerEntry& e) {
  std::string files;
  for (size_t i = 0; i < e.covered_files.size(); ++i) {
    // The NUL keeps file boundaries in the key, so the lists {"ab", "c"} and {"a", "bc"} do not
    // give the same text.
    if (i > 0) files.push_back('\0');
    files += e.covered_files[i];
  }
  return mapdoc::JoinKey({Spell(e.binding), e.ran ? "true" : "false", files, e.state, e.reason});
}

// Pulls one member out of every entry in group order. Two columns can be compared position by
// position only because coverageLedgerChanges has sorted both groups first.
template <typename T>
std::vector<T> Column(const std::vector<CoverageLedgerEntry>& group, T CoverageLedgerEntry::*field) {
  std::vector<T> out;
  out.reserve(group.size());
  for (const CoverageLedgerEntry& e : group) out.push_back(e.*field);
  return out;
}

std::vector<std::string> ledgerFields(const std::vector<CoverageLedgerEntry>& b,
                                      const std::vector<CoverageLedgerEntry>& h) {
  std::vector<std::string> fields;
  // Vectors of unequal length never compare equal, so a different number of runs also reports
  // every field below: one run against two yields "runs" plus the five others.
  if (b.size() != h.size()) fields.push_back("runs");
  if (Column(b, &CoverageLedgerEntry::binding) != Column(h, &CoverageLedgerEntry::binding)) fields.push_back("binding");
  if (Column(b, &CoverageLedgerEntry::ran) != Column(h, &CoverageLedgerEntry::ran)) fields.push_back("ran");
  if (Column(b, &CoverageLedgerEntry::covered_files) != Column(h, &CoverageLedgerEntry::covered_files)) {
    fields.push_back("covered_files");
  }
  if (Column(b, &CoverageLedgerEntry::state) != Column(h, &CoverageLedgerEntry::state)) fields.push_back("state");
  if (Column(b, &CoverageLedgerEntry::reason) != Column(h, &CoverageLedgerEntry::reason)) fields.push_back("reason");
  return fields;
}

// The set makes the ids unique and ascending, and providerRemovalCertainty relies on that order
// for its binary search.
std::vector<std::string> providerIDs(const std::vector<mapdoc::Evidence>& evidence) {
  std::set<std::string> ids;
  for (const mapdoc::Evidence& e : evidence) {
    if (e.provider && !e.provider->id.empty()) ids.insert(e.provider->id);
  }
  return {ids.begin(), ids.end()};
}

}  // namespace

SourceComparison compareSourceDocuments(const Document& base, const Document& head) {
  if (base.source.mode == head.source.mode) return compareSource(base.source, head.source);
  // The modes differ from here on, so one side is handled as the directory and the other as git,
  // whichever of them is base. The address test on the next line then picks the opposite document.
  const Document& dir = base.source.mode == mapdoc::SourceMode::kDirectory ? base : head;
  const Document& git = &dir == &base ? head : base;
  // Unlike two directories without digests, which give kUnknown, a mixed pair that cannot be
  // compared counts as different.
  if (!dir.source.digest || git.source.tree.empty()) return SourceComparison::kDifferent;
  if (!gitTreeDigest(*dir.source.digest, git.source.tree)) return SourceComparison::kDifferent;
  // Hex digits may differ in letter case between the two notations, so case is ignored.
  if (base::EqualFoldASCII(dir.source.digest->value, git.source.tree)) return SourceComparison::kSame;
  // A mismatch proves a difference only if the directory's source binding is complete; with any
  // other status the result stays open.
  return sourceBindingStatus(dir) == CoverageStatus::kComplete ? SourceComparison::kDifferent
                                                               : SourceComparison::kUnknown;
}

std::vector<std::string> producerSet(const Document& d) {
  // Distinct producers first (a map names few, in many items), their strings after.
  std::set<std::tuple<bool, std::string_view, std::string_view>> distinct;
  auto add = [&](const std::vector<mapdoc::Evidence>& list) {
    for (const mapdoc::Evidence& e : list) {
      if (e.rule) distinct.emplace(false, e.rule->id, e.rule->version);
      if (e.provider) distinct.emplace(true, e.provider->id, e.provider->version);
    }
  };
  for (const mapdoc::Node& n : d.nodes) {
    add(n.evidence);
    for (const mapdoc::Fact& f : n.facts) add(f.evidence);
  }
  for (const mapdoc::Edge& e : d.edges) add(e.evidence);
  // Sorted again as text because the orders differ: the tuples put rules (false) first, while
  // "provider:" sorts before "rule:". Rule r1 at version 2 becomes "rule:r1@2".
  std::set<std::string> set;
  for (const auto& [provider, id, version] : distinct) {
    set.insert((provider ? "provider:" : "rule:") + std::string(id) + "@" + std::string(version));
  }
  return {set.begin(), set.end()};
}

// Only producers named on both sides can conflict, and their whole version lists must match. Base
// "rule:a@1" against head "rule:a@1" and "rule:a@2" is incompatible, while "rule:a@1" against
// "rule:b@2" is compatible. Lists are compared in input order, so both arguments should be sorted
// as producerSet returns them.
bool compatibleProducers(const std::vector<std::string>& base, const std::vector<std::string>& head) {
  auto versions = [](const std::vector<std::string>& set) {
    std::map<std::string_view, std::vector<std::string_view>> out;
    for (std::string_view s : set) {
      base::CutResult c = base::Cut(s, "@");
      out[c.before].push_back(c.after);
    }
    return out;
  };
  auto b = versions(base), h = versions(head);
  for (const auto& [key, list] : b) {
    auto it = h.find(key);
    if (it != h.end() && it->second != list) return false;
  }
  return true;
}

std::vector<CoverageChange> coverageChanges(const std::vector<QuestionCoverage>& base,
                                            const std::vector<QuestionCoverage>& head) {
  // Keys and pointers refer to the caller's vectors, so nothing is copied until a change is found.
  // If a question and scope occur twice on one side, the later entry wins. The map also orders the
  // result by question, then scope.
  std::map<std::pair<std::string_view, std::string_view>, std::pair<const QuestionCoverage*, const QuestionCoverage*>>
      pairs;
  for (const QuestionCoverage& q : base) pairs[{q.question, q.scope}].first = &q;
  for (const QuestionCoverage& q : head) pairs[{q.question, q.scope}].second = &q;
  auto view = [](const QuestionCoverage* q) {
    // A question found on one side only is compared against a default view.
    if (q == nullptr) return CoverageView{};
    return CoverageView{true, q->coverage.status, q->coverage.reasons};
  };
  std::vector<CoverageChange> out;
  for (const auto& [key, sides] : pairs) {
    CoverageView b = view(sides.first), h = view(sides.second);
    if (b != h) out.push_back({std::string(key.first), std::string(key.second), std::move(b), std::move(h)});
  }
  return out;
}

std::vector<LedgerChange> coverageLedgerChanges(const std::vector<CoverageLedgerEntry>& base,
                                                const std::vector<CoverageLedgerEntry>& head) {
  using Triple = std::tuple<std::string_view, std::string_view, std::string_view>;
  // Entries are copied so each group can be reordered, while the key views still point into the
  // untouched inputs.
  std::map<Triple, std::pair<std::vector<CoverageLedgerEntry>, std::vector<CoverageLedgerEntry>>> groups;
  for (const CoverageLedgerEntry& e : base) groups[{e.tool, e.report_kind, e.scope}].first.push_back(e);
  for (const CoverageLedgerEntry& e : head) groups[{e.tool, e.report_kind, e.scope}].second.push_back(e);
  // Entries whose keys tie are ordered by their whole content, so the comparison never depends on input order.
  auto sortGroup = [](std::vector<CoverageLedgerEntry>& g) {
    // The index comes last, so it settles only full ties and leads back to the entry after
    // sorting.
    std::vector<std::tuple<std::string, std::string, size_t>> keys;
    for (size_t i = 0; i < g.size(); ++i) keys.emplace_back(ledgerEntryKey(g[i]), mapdoc::CompactJSON(g[i]), i);
    std::sort(keys.begin(), keys.end());
    std::vector<CoverageLedgerEntry> out;
    for (const auto& k : keys) out.push_back(g[std::get<2>(k)]);
    g = std::move(out);
  };
  std::vector<std::pair<std::string, LedgerChange>> changes;
  for (auto& [triple, sides] : groups) {
    auto& [b, h] = sides;
    sortGroup(b);
    sortGroup(h);
    // Whole entries are compared, and repeated ones count: the same run listed once in base and
    // twice in head is a change.
    if (b == h) continue;
    LedgerChange c{std::string(std::get<0>(triple)),
                   std::string(std::get<1>(triple)),
                   std::string(std::get<2>(triple)),
                   ChangeStatus::kChanged,
                   {}};
    // A group exists only because some entry created it, so at most one side is empty. Added and
    // removed groups keep an empty field list.
    if (b.empty()) {
      c.status = ChangeStatus::kAdded;
    } else if (h.empty()) {
      c.status = ChangeStatus::kRemoved;
    } else {
      c.fields = ledgerFields(b, h);
    }
    // The key can still read c here, since std::move is only a cast and the strings leave c inside
    // emplace_back, after all arguments are evaluated.
    changes.emplace_back(mapdoc::JoinKey({c.tool, c.report_kind, c.scope}), std::move(c));
  }
  // The map ordered the groups by tuple; the result is ordered by the joined key instead.
  std::sort(changes.begin(), changes.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<LedgerChange> out;
  for (auto& [key, c] : changes) out.push_back(std::move(c));
  return out;
}

// The certainty is "indeterminate" on every path, and only the reason varies. Even a matching run
// in head does not prove the entity is gone.
std::pair<std::string, std::string> providerRemovalCertainty(const std::vector<mapdoc::Evidence>& evidence,
                                                             const Document& head) {
  std::vector<std::string> ids = providerIDs(evidence);
  if (ids.empty()) return {"indeterminate", "provider identity is absent from the removed observation"};
  for (const CoverageLedgerEntry& e : head.coverage_ledger) {
    // An entry counts when its tool equals one of the provider ids, it ran, and its binding is not
    // a mismatch.
    if (e.ran && e.binding != mapdoc::LedgerBinding::kMismatch && std::binary_search(ids.begin(), ids.end(), e.tool)) {
      return {"indeterminate", "matching provider run does not declare exhaustive observation coverage"};
    }
  }
  // Also reached when head lists the tool but that entry did not run or its binding is a mismatch.
  return {"indeterminate", "matching provider run is absent from the head map"};
}

}  // namespace tovrik::mapdiff::internal

// Lockfile association rows: each counted project's outcome (covered, missing, not_applicable, unsupported or
// unknown) with its reason, summed per ecosystem and over all projects, with the check statuses of covered
// projects, NuGet lockfile presence and the most frequent causes; and the re-check of saved rows.
#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <tuple>

#include "assessment/internal.h"
#include "assessment/tables.h"
#include "base/quote.h"
#include "lockfiles/lockfiles.h"
#include "profile/section.h"

namespace tovrik::assessment::internal {
namespace {

// Lets boundaryReason pass over this boundary when it looks for the reason of an outcome. The
// reason can still appear among the check reasons, because addDetail copies boundary reasons there
// without this filter.
constexpr std::string_view kShrinkwrapSelection = "npm-v11-shrinkwrap-selection";
constexpr std::string_view kEligibleScope =
    "npm/NuGet projects whose outcome is covered, missing, or unknown; descriptive subset, not a policy requirement";

// Building and validation share this test. It decides which projects can get an outcome other than
// unsupported, which can be eligible and which carry detail, so a change to the set also changes
// which saved rows validateLockfileRows accepts.
bool associated(std::string_view ecosystem) { return ecosystem == "npm" || ecosystem == "nuget"; }

// The state is one of the five outcome names. The reason stays empty for covered and is filled for
// the other four, which Tally::add relies on when it counts reasons.
struct Outcome {
  std::string state;
  std::string reason;
};

using ContextMap = std::map<std::string, const lockfiles::Context*, std::less<>>;

constexpr std::string_view kUnspecified = "unspecified";

// The reason of the first boundary that is not the npm shrinkwrap-selection note, or empty.
std::string boundaryReason(const lockfiles::Context& c) {
  for (const lockfiles::Boundary& b : c.Boundaries) {
    if (b.Reason != kShrinkwrapSelection) return b.Reason;
  }
  return "";
}

// The NUL keeps the two parts apart, so that ("ab", "c") and ("a", "bc") give different keys. It
// has to be a char: a "\0" string literal would append nothing.
std::string contextKey(std::string_view ecosystem, std::string_view id) {
  return std::string(ecosystem) + '\0' + std::string(id);
}

// Tests run from the broadest to the narrowest: the ecosystem, then whether a context exists, then
// the state of that context. The fallback is the reason used when there is no context, so the
// caller must pass a usable reason code.
Outcome lockfileOutcome(std::string_view ecosystem, std::string_view id, const ContextMap& contexts,
                        std::string_view fallback) {
  if (!associated(ecosystem)) return {"unsupported", "ecosystem-outside-association-scope"};
  auto it = contexts.find(contextKey(ecosystem, id));
  if (it == contexts.end()) return {"unknown", std::string(fallback)};
  const lockfiles::Context& c = *it->second;
  // The association state "observed" is reported as covered. Three other states keep their names,
  // and anything else, including a state this code does not recognise, becomes unknown.
  if (c.AssociationState == "observed") return {"covered", ""};
  const std::string& a = c.AssociationState;
  Outcome out;
  out.state = a == "missing" || a == "unsupported" || a == "not_applicable" ? a : "unknown";
  // This state has one fixed reason, so the boundaries of the context are not consulted for it.
  if (out.state == "not_applicable") {
    out.reason = "no-direct-declarations";
    return out;
  }
  out.reason = boundaryReason(c);
  // A context without a usable boundary reason would otherwise leave an empty or malformed code,
  // and validateLockfileRow rejects a row with such a reason.
  if (!isReasonCode(out.reason)) out.reason = std::string(kUnspecified);
  return out;
}

// The distinct usable codes of `reasons`, or "unspecified" when none is left: one project adds at most 1 to each
// reason, and every counted project names at least one.
std::set<std::string> reasonSet(const std::vector<std::string>& reasons) {
  std::set<std::string> out;
  for (const std::string& r : reasons) {
    if (isReasonCode(r)) out.insert(r);
  }
  if (out.empty()) out.emplace(kUnspecified);
  return out;
}

using CauseKey = std::pair<std::string, std::string>;  // reason, path

// Larger counts come first, and ties go by reason, then path. Counts 1, 3, 3 for reasons a, c, b
// thus sort as b, c, a. Since no two causes of a row share both reason and path, the order is
// fully determined, and validation can compare neighbours with this same function.
bool causeBefore(const LockfileCause& a, const LockfileCause& b) {
  if (a.count != b.count) return a.count > b.count;
  return std::tie(a.reason, a.path) < std::tie(b.reason, b.path);
}

// The map iterates in ascending key order, which gives the strictly increasing reasons that
// validateReasonCounts demands.
std::vector<ReasonCount> sortedReasonCounts(const std::map<std::string, int64_t>& counts) {
  std::vector<ReasonCount> out;
  for (const auto& [reason, count] : counts) out.push_back({reason, count});
  return out;
}

// Running sums for one output row. lockfileMetrics keeps one per ecosystem and one for all
// projects and feeds both with the same calls, which is why the overall row reconciles with the
// ecosystem rows. add and addDetail fill it, and row then reads it without changing it.
struct Tally {
  std::map<std::string, int64_t> counts;
  std::map<std::string, LockfileRole> roles;
  std::map<std::string, int64_t> reasons;  // state NUL reason
  LockfileChecks checks;
  std::map<std::string, int64_t> check_reasons;
  // Stays unset until the first NuGet project arrives, so a row without NuGet projects has no
  // presence at all instead of three zeros.
  std::optional<LockfilePresence> presence;
  std::map<std::string, int64_t> presence_reasons;
  std::map<CauseKey, int64_t> causes;

  // Counts one project under its state and its role. Both get the same increments, so the role
  // groups add up to the row metrics.
  void add(const std::string& role, const Outcome& o, bool eligible) {
    ++counts["projects"];
    ++counts[o.state];
    auto [it, fresh] = roles.try_emplace(role);
    LockfileRole& r = it->second;
    if (fresh) r.role = role;
    ++r.projects;
    if (o.state == "covered") {
      ++r.covered;
    } else if (o.state == "missing") {
      ++r.missing;
    } else if (o.state == "unsupported") {
      ++r.unsupported;
    } else if (o.state == "not_applicable") {
      ++r.not_applicable;
    } else {
      ++r.unknown;
    }
    if (eligible) {
      ++counts["eligible"];
      ++r.eligible;
    }
    // A project that is not covered adds exactly one reason. The reason counts of a state
    // therefore sum to the count of that state, an equality validateLockfileRow checks.
    if (o.state != "covered") ++reasons[o.state + '\0' + o.reason];
  }

  // The detail of one npm or NuGet project: its NuGet lockfile presence, the check status of a covered
  // project, and its causes.
  void addDetail(const lockfiles::Context* c, std::string_view ecosystem, const std::string& state,
                 const std::string& fallback) {
    // Null when the project has no context or its context carries no NuGet evidence. The pointer
    // refers into the lockfile report, so nothing is copied.
    const lockfiles::NuGetEvidence* evidence = c != nullptr && c->Evidence ? &*c->Evidence : nullptr;
    // Presence is counted before the early return below, so NuGet projects without a context or
    // with state not_applicable are included. One of the three counters rises per project, which
    // makes their sum equal the number of NuGet projects.
    if (ecosystem == "nuget") {
      if (!presence) presence.emplace();
      if (evidence == nullptr) {
        ++presence->unknown;
        ++presence_reasons[fallback];
      } else if (evidence->PresenceState == "observed") {
        ++presence->observed;
      } else if (evidence->PresenceState == "not_observed") {
        ++presence->not_observed;
      } else {
        ++presence->unknown;
        for (const std::string& r : reasonSet(evidence->PresenceReasons)) ++presence_reasons[r];
      }
    }
    if (c == nullptr || state == "not_applicable") return;
    if (state == "covered") {
      // Only a single check gives a definite status. With no checks, or with two or more, the
      // project counts as indeterminate.
      const std::string status =
          c->Checks.size() == 1 ? c->Checks.front().Status : std::string(lockfiles::kCheckIndeterminate);
      if (status == lockfiles::kCheckMatch) {
        ++checks.match;
      } else if (status == lockfiles::kCheckDifferent) {
        ++checks.different;
      } else if (status == lockfiles::kCheckNotApplicable) {
        ++checks.not_applicable;
      } else {
        ++checks.indeterminate;
        std::vector<std::string> from;
        // NuGet evidence brings its own check reasons; a context without it falls back to the
        // reasons of its boundaries. reasonSet then removes duplicates and supplies "unspecified"
        // if nothing usable is left.
        if (evidence != nullptr) {
          from = evidence->CheckReasons;
        } else {
          for (const lockfiles::Boundary& b : c->Boundaries) from.push_back(b.Reason);
        }
        for (const std::string& r : reasonSet(from)) ++check_reasons[r];
      }
      // Only an indeterminate check has causes worth naming.
      if (status != lockfiles::kCheckIndeterminate) return;
    }
    // Causes are first collected per project as a set, so a project that names the same reason and
    // path twice adds 1 to that cause. This keeps a cause count within the number of projects, a
    // limit validation enforces.
    std::set<CauseKey> mine;
    auto cause = [&mine](const std::string& reason, const std::string& path) {
      // A cause names a selected file; anything else stays out of the sample.
      if (isReasonCode(reason) && validSelectedPath(path)) mine.emplace(reason, path);
    };
    if (evidence != nullptr) {
      for (const lockfiles::NuGetCause& nc : evidence->Causes) cause(nc.Reason, nc.Path);
    } else if (state != "covered") {
      // Uses the reason that the outcome itself took from the boundaries and gathers the paths
      // that share it. Boundaries (r1, a), (r2, b), (r1, c) give the causes (r1, a) and (r1, c). A
      // covered project without NuGet evidence adds no causes.
      const std::string r = boundaryReason(*c);
      if (!r.empty()) {
        for (const lockfiles::Boundary& b : c->Boundaries) {
          if (b.Reason == r && !b.Path.empty()) cause(r, b.Path);
        }
      }
    }
    for (const CauseKey& k : mine) ++causes[k];
  }

  // Turns the sums into an output row. The name "all" selects the wording of the scopes, and the
  // given coverage sets the completeness and reasons of all seven metrics.
  LockfileEcosystem row(const std::string& name, const Coverage& cov) const {
    const bool all = name == "all";
    const std::string projects_scope = all ? "parsed projects across ecosystems" : "parsed projects in this ecosystem";
    const std::string eligible_scope =
        all || associated(name) ? std::string(kEligibleScope) : "not in npm/NuGet static association scope";
    const std::string outcome_scope = all ? "parsed projects across ecosystems with this lockfile outcome"
                                          : "parsed projects in this ecosystem with this lockfile outcome";
    auto metric = [&](std::string_view key, const std::string& scope) {
      Metric m;
      // A state that no project reached has no entry in the map and is reported as 0. The lookup
      // uses find because operator[] would insert and cannot be called in a const method.
      auto it = counts.find(std::string(key));
      m.count = it == counts.end() ? 0 : it->second;
      m.scope = scope;
      m.completeness = std::string(cov.complete ? kComplete : kLowerBound);
      m.reasons = cov.reasons;
      return m;
    };
    LockfileEcosystem e;
    e.ecosystem = name;
    e.projects = metric("projects", projects_scope);
    e.eligible = metric("eligible", eligible_scope);
    e.covered = metric("covered", outcome_scope);
    e.missing = metric("missing", outcome_scope);
    e.not_applicable = metric("not_applicable", outcome_scope);
    e.unsupported = metric("unsupported", outcome_scope);
    e.unknown = metric("unknown", outcome_scope);
    // Inside this loop counts is the LockfileRole of one role and hides the member map of the same
    // name. Map order leaves by_role sorted by role, as validation expects.
    for (const auto& [role, counts] : roles) e.by_role.push_back(counts);
    for (const auto& [key, count] : reasons) {
      // Splits the key at its first NUL: for "missing" NUL "x", nul is 7, the state is the first 7
      // characters and the reason is "x". The state names hold no NUL, so the first one is the
      // separator.
      const size_t nul = key.find('\0');
      e.outcome_reasons.push_back({key.substr(0, nul), key.substr(nul + 1), count});
    }
    // Set even when no project is covered, with zero counts and an empty reason list, because a
    // row of the newer version is rejected without check statuses.
    e.checks = checks;
    e.checks->indeterminate_reasons = sortedReasonCounts(check_reasons);
    if (presence) {
      e.nuget_presence = presence;
      e.nuget_presence->unknown_reasons = sortedReasonCounts(presence_reasons);
    }
    for (const auto& [key, count] : causes) e.causes.push_back({key.first, key.second, count});
    // The map is ordered by reason and path, so the causes must be sorted by count before the cut;
    // otherwise frequent causes could be dropped in favour of rare ones.
    std::sort(e.causes.begin(), e.causes.end(), causeBefore);
    if (e.causes.size() > kLockfileCauses) {
      // The number left out has to be taken before resize. A list with 3 causes more than
      // kLockfileCauses records 3 here.
      e.omitted_causes = static_cast<int64_t>(e.causes.size() - kLockfileCauses);
      e.causes.resize(kLockfileCauses);
    }
    return e;
  }
};

// ---- validation ----

std::string Q(std::string_view s) { return base::Quote(s); }

// Returns false when addCount refuses a step, so a negative part fails as well as an overflow. The
// value in out is usable only after true.
bool sumOf(std::initializer_list<int64_t> parts, int64_t& out) {
  out = 0;
  for (int64_t p : parts) {
    if (!addCount(out, p, out)) return false;
  }
  return true;
}

// Adds the counts field by field and leaves the role name alone. On false some fields may already
// have been updated, so callers give up instead of using the sum.
bool addRole(LockfileRole& into, const LockfileRole& r) {
  return addCount(into.projects, r.projects, into.projects) && addCount(into.eligible, r.eligible, into.eligible) &&
         addCount(into.covered, r.covered, into.covered) && addCount(into.missing, r.missing, into.missing) &&
         addCount(into.not_applicable, r.not_applicable, into.not_applicable) &&
         addCount(into.unsupported, r.unsupported, into.unsupported) && addCount(into.unknown, r.unknown, into.unknown);
}

// The values match the fields of LockfileRole by position, so their order must follow that struct.
// The empty role name lets the result compare equal to a sum that began as a default LockfileRole.
LockfileRole rowCounts(const LockfileEcosystem& e) {
  return {"",
          e.projects.count,
          e.eligible.count,
          e.covered.count,
          e.missing.count,
          e.not_applicable.count,
          e.unsupported.count,
          e.unknown.count};
}

// The parts of a row that can be summed over ecosystems and compared with the overall row. Causes
// are left out because each row keeps only its most frequent ones, so the cut lists do not add up.
struct Totals {
  LockfileRole counts;
  std::map<std::string, LockfileRole> roles;
  std::map<std::string, int64_t> reasons;
  int64_t checks[4] = {0, 0, 0, 0};
  std::map<std::string, int64_t> check_reasons;

  bool operator==(const Totals& o) const {
    return counts == o.counts && roles == o.roles && reasons == o.reasons &&
           std::equal(std::begin(checks), std::end(checks), std::begin(o.checks)) && check_reasons == o.check_reasons;
  }

  base::Error add(const LockfileEcosystem& e) {
    if (!addRole(counts, rowCounts(e))) return base::NewError("lockfile totals overflow");
    for (const LockfileRole& r : e.by_role) {
      LockfileRole& into = roles[r.role];
      if (!addRole(into, r)) return base::NewError("lockfile role totals overflow");
    }
    for (const OutcomeReason& o : e.outcome_reasons) {
      int64_t& into = reasons[o.state + '\0' + o.reason];
      if (!addCount(into, o.count, into)) return base::NewError("lockfile reason totals overflow");
    }
    // Rows of the older version have no checks and leave these sums at zero, which still compares
    // equal as long as the overall row has none either.
    if (e.checks) {
      const int64_t parts[4] = {e.checks->match, e.checks->different, e.checks->indeterminate,
                                e.checks->not_applicable};
      for (int i = 0; i < 4; ++i) {
        if (!addCount(checks[i], parts[i], checks[i])) return base::NewError("lockfile check totals overflow");
      }
      if (e.checks->indeterminate_reasons) {
        for (const ReasonCount& rc : *e.checks->indeterminate_reasons) {
          int64_t& into = check_reasons[rc.reason];
          if (!addCount(into, rc.count, into)) return base::NewError("lockfile check reason totals overflow");
        }
      }
    }
    return base::Error();
  }
};

// Checks a list in which one project may give several reasons. The sum may therefore exceed the
// total but not fall below it: for total 2, counts 2 and 1 pass, while a lone count of 1 fails.
// For total 0 the list must be present but empty, since no count can be both at least 1 and at
// most 0.
base::Error validateReasonCounts(const std::optional<std::vector<ReasonCount>>& list, int64_t total) {
  if (!list) return base::NewError("reasons are absent");
  int64_t sum = 0;
  for (size_t i = 0; i < list->size(); ++i) {
    const ReasonCount& rc = (*list)[i];
    if (!isReasonCode(rc.reason) || rc.count < 1 || rc.count > total || (i > 0 && rc.reason <= (*list)[i - 1].reason)) {
      return base::NewError("reasons are invalid or unsorted");
    }
    if (!addCount(sum, rc.count, sum)) return base::NewError("reason totals overflow");
  }
  if (sum < total) return base::NewError("some counted projects have no reason");
  return base::Error();
}

// Checks one row against itself; comparisons between rows are left to validateLockfileRows. The
// flag newer says whether the row must carry the check statuses and presence or must be free of
// them.
base::Error validateLockfileRow(bool newer, const LockfileEcosystem& e) {
  int64_t partition = 0;
  if (!sumOf({e.covered.count, e.missing.count, e.not_applicable.count, e.unsupported.count, e.unknown.count},
             partition) ||
      partition != e.projects.count) {
    return base::NewError("lockfile states do not partition project totals");
  }
  int64_t open = 0;
  // Only an upper limit here, since this function also serves ecosystems outside the association
  // scope. For npm and NuGet rows the caller demands equality.
  if (!sumOf({e.covered.count, e.missing.count, e.unknown.count}, open) || open < e.eligible.count) {
    return base::NewError("lockfile eligibility exceeds covered + missing + unknown");
  }
  LockfileRole roles;
  for (size_t i = 0; i < e.by_role.size(); ++i) {
    const LockfileRole& r = e.by_role[i];
    // Roles must strictly increase, which also rules out duplicates, and a role without projects
    // may not be listed.
    if (!isProjectRole(r.role) || r.projects < 1 || (i > 0 && r.role <= e.by_role[i - 1].role)) {
      return base::NewError("lockfile role groups are invalid or unsorted");
    }
    int64_t states = 0;
    int64_t role_open = 0;
    if (!sumOf({r.covered, r.missing, r.not_applicable, r.unsupported, r.unknown}, states) || states != r.projects ||
        r.eligible < 0 || !sumOf({r.covered, r.missing, r.unknown}, role_open) || r.eligible > role_open) {
      return base::NewError("lockfile role states do not partition role projects");
    }
    if (!addRole(roles, r)) return base::NewError("lockfile role totals overflow");
  }
  if (!(roles == rowCounts(e))) return base::NewError("lockfile role groups do not reconcile with row metrics");
  std::map<std::string, int64_t> by_state;
  for (size_t i = 0; i < e.outcome_reasons.size(); ++i) {
    const OutcomeReason& o = e.outcome_reasons[i];
    const bool state_ok =
        o.state == "missing" || o.state == "not_applicable" || o.state == "unsupported" || o.state == "unknown";
    // The key is built as in Tally::add, so saved reasons are compared in the order in which the
    // map produced them. The state covered is refused because it has no reason.
    if (!state_ok || !isReasonCode(o.reason) || o.count < 1 ||
        (i > 0 &&
         o.state + '\0' + o.reason <= e.outcome_reasons[i - 1].state + '\0' + e.outcome_reasons[i - 1].reason)) {
      return base::NewError("lockfile outcome reasons are invalid or unsorted");
    }
    int64_t& into = by_state[o.state];
    if (!addCount(into, o.count, into)) return base::NewError("lockfile outcome reason totals overflow");
  }
  auto state_sum = [&by_state](const char* s) {
    auto it = by_state.find(s);
    return it == by_state.end() ? 0 : it->second;
  };
  // These must match exactly, unlike the check and presence reasons, because a project has a
  // single outcome reason. A state with projects but no listed reason sums to 0 and fails here.
  if (state_sum("missing") != e.missing.count || state_sum("not_applicable") != e.not_applicable.count ||
      state_sum("unsupported") != e.unsupported.count || state_sum("unknown") != e.unknown.count) {
    return base::NewError("lockfile outcome reasons do not reconcile with row states");
  }
  if (!newer) {
    if (e.checks || e.nuget_presence || !e.causes.empty() || e.omitted_causes != 0) {
      return base::NewError("legacy lockfile row contains newer evidence");
    }
    return base::Error();
  }
  if (!e.checks) return base::NewError("lockfile row lacks check statuses");
  int64_t checked = 0;
  if (!sumOf({e.checks->match, e.checks->different, e.checks->indeterminate, e.checks->not_applicable}, checked) ||
      checked != e.covered.count) {
    return base::NewError("lockfile check statuses do not partition covered projects");
  }
  if (base::Error err = validateReasonCounts(e.checks->indeterminate_reasons, e.checks->indeterminate)) {
    return base::Wrap(err, "lockfile check reasons");
  }
  if (e.nuget_presence) {
    if (e.ecosystem != "nuget" && e.ecosystem != "all") {
      return base::NewError("NuGet presence appears outside the nuget and all rows");
    }
    const LockfilePresence& p = *e.nuget_presence;
    int64_t present = 0;
    // The overall row also counts projects of other ecosystems, so presence may be smaller there.
    // With 5 projects of which 2 are NuGet, the three counts sum to 2 in both rows, and only the
    // nuget row must match its project count.
    if (!sumOf({p.observed, p.not_observed, p.unknown}, present) || present > e.projects.count ||
        (e.ecosystem == "nuget" && present != e.projects.count)) {
      return base::NewError("NuGet presence does not partition NuGet projects");
    }
    if (base::Error err = validateReasonCounts(p.unknown_reasons, p.unknown)) {
      return base::Wrap(err, "NuGet presence reasons");
    }
  } else if (e.ecosystem == "nuget") {
    return base::NewError("nuget row lacks NuGet presence");
  }
  // Causes may be reported as omitted only when the kept list is full, because row cuts the list
  // only when it exceeds the bound.
  if (e.causes.size() > kLockfileCauses || e.omitted_causes < 0 ||
      (e.omitted_causes > 0 && e.causes.size() != kLockfileCauses)) {
    return base::NewError("lockfile causes exceed their bound");
  }
  std::set<std::pair<std::string, std::string>> seen;
  for (size_t i = 0; i < e.causes.size(); ++i) {
    const LockfileCause& c = e.causes[i];
    // The set is needed besides the order test: the same reason and path with counts 5 and 3 would
    // be in valid order and still be a duplicate.
    if (!isReasonCode(c.reason) || !validSelectedPath(c.path) || c.count < 1 || c.count > e.projects.count ||
        !seen.insert({c.reason, c.path}).second || (i > 0 && !causeBefore(e.causes[i - 1], c))) {
      return base::NewError("lockfile causes are invalid, duplicated, or unsorted");
    }
  }
  return base::Error();
}

}  // namespace

LockfileRows lockfileMetrics(const std::vector<declarations::Project>& counted, const lockfiles::Report* lockfiles,
                             const Coverage& projects) {
  // The fallback tells apart why a project has no context: there was no lockfile report, its
  // section was skipped, or it ran without listing the project.
  std::string fallback = "no-lockfile-context";
  if (lockfiles == nullptr) {
    fallback = "lockfiles-not-run";
  } else if (profile::Is(lockfiles->Status, profile::Status::kSkipped)) {
    fallback = "lockfiles-skipped";
  }
  ContextMap contexts;
  if (lockfiles != nullptr) {
    // If two contexts share an ecosystem and project, try_emplace keeps the first. The map holds
    // pointers into the report, which stays alive for the whole call.
    for (const lockfiles::Context& c : lockfiles->Contexts)
      contexts.try_emplace(contextKey(c.Ecosystem, c.ProjectID), &c);
  }
  std::map<std::string, Tally> by_ecosystem;
  Tally overall;
  for (const declarations::Project& p : counted) {
    // The manifest classification of the project ID decides the ecosystem, and the declared kind
    // is used only when that yields kOtherEcosystem. The context lookups depend on this name
    // matching the Ecosystem of the report.
    std::string ecosystem = classifyManifest(p.ID).ecosystem;
    if (ecosystem == kOtherEcosystem) ecosystem = p.Kind;
    const Outcome o = lockfileOutcome(ecosystem, p.ID, contexts, fallback);
    // Being npm or NuGet is not enough: such a project with outcome not_applicable or unsupported
    // is left out of the eligible count.
    const bool eligible =
        associated(ecosystem) && (o.state == "covered" || o.state == "missing" || o.state == "unknown");
    const std::string role = roleOf(p.ID);
    Tally& tally = by_ecosystem[ecosystem];
    tally.add(role, o, eligible);
    overall.add(role, o, eligible);
    if (associated(ecosystem)) {
      auto it = contexts.find(contextKey(ecosystem, p.ID));
      const lockfiles::Context* c = it == contexts.end() ? nullptr : it->second;
      tally.addDetail(c, ecosystem, o.state, fallback);
      overall.addDetail(c, ecosystem, o.state, fallback);
    }
  }
  LockfileRows out;
  // The map yields the rows in ascending name order. With no counted projects there are no
  // ecosystem rows, but the overall row is still produced with zero counts.
  for (const auto& [ecosystem, tally] : by_ecosystem) out.rows.push_back(tally.row(ecosystem, projects));
  out.overall = overall.row("all", projects);
  return out;
}

// Clears the same four fields that validateLockfileRow forbids in a row of the older version, so
// the two must change together. Role groups and outcome reasons stay.
void legacyLockfileRows(LockfileRows& rows) {
  auto strip = [](LockfileEcosystem& e) {
    e.checks.reset();
    e.nuget_presence.reset();
    e.causes.clear();
    e.omitted_causes = 0;
  };
  for (LockfileEcosystem& e : rows.rows) strip(e);
  strip(rows.overall);
}

// Checks each ecosystem row alone while summing it, then compares the sums with the overall row
// and with the report's own project metrics. The first failure ends the check. The report version
// decides which form the rows must have.
base::Error validateLockfileRows(const Report& r) {
  if (r.lockfiles.size() > kLockfileRows) return base::NewError("lockfile ecosystem rows exceed schema limit");
  const bool newer = r.version == kVersionStructured;
  Totals running;
  int64_t unsupported = 0;
  for (size_t i = 0; i < r.lockfiles.size(); ++i) {
    const LockfileEcosystem& e = r.lockfiles[i];
    // The name "all" is reserved for the overall row. Strictly ascending names also exclude two
    // rows for one ecosystem.
    if (e.ecosystem.empty() || e.ecosystem == "all" || (i > 0 && e.ecosystem <= r.lockfiles[i - 1].ecosystem)) {
      return base::NewError("lockfile ecosystem rows are invalid or unsorted");
    }
    const std::string name = "lockfile row " + Q(e.ecosystem);
    if (base::Error err = validateLockfileRow(newer, e)) return base::Wrap(err, name);
    if (associated(e.ecosystem)) {
      int64_t open = 0;
      if (!sumOf({e.covered.count, e.missing.count, e.unknown.count}, open) || open != e.eligible.count) {
        return base::NewError(name + ": eligible is not covered + missing + unknown");
      }
    } else {
      if (e.eligible.count != 0 || e.projects.count != e.unsupported.count) {
        return base::NewError(name + ": an ecosystem outside association scope must be wholly unsupported");
      }
      // Sums only ecosystems outside the association scope. With 3 projects there and 1
      // unsupported npm project, the overall row shows 4 unsupported, while
      // unsupported_ecosystem_projects must be 3.
      if (!addCount(unsupported, e.projects.count, unsupported)) {
        return base::NewError("unsupported ecosystem project totals overflow");
      }
    }
    TOVRIK_RETURN_IF_ERROR(running.add(e));
  }
  const LockfileEcosystem& all = r.lockfiles_overall;
  if (all.ecosystem != "all") return base::NewError("overall lockfile row is not named all");
  if (base::Error err = validateLockfileRow(newer, all)) return base::Wrap(err, "overall lockfile row");
  Totals overall;
  TOVRIK_RETURN_IF_ERROR(overall.add(all));
  if (!(overall == running)) return base::NewError("overall lockfile totals do not reconcile with ecosystem rows");
  const LockfilePresence* nuget = nullptr;
  for (const LockfileEcosystem& e : r.lockfiles) {
    if (e.ecosystem == "nuget" && e.nuget_presence) nuget = &*e.nuget_presence;
  }
  // Only NuGet projects contribute presence, so the overall row must repeat the nuget row exactly,
  // including its reasons, or have none when there is no nuget row.
  if (all.nuget_presence.has_value() != (nuget != nullptr) || (nuget != nullptr && !(*nuget == *all.nuget_presence))) {
    return base::NewError("overall NuGet presence does not match the nuget row");
  }
  if (all.projects.count != r.projects.count) {
    return base::NewError("lockfile overall projects do not match assessment projects");
  }
  if (r.unsupported_ecosystem_projects.count != unsupported) {
    return base::NewError("unsupported ecosystem metric does not reconcile with ecosystem rows");
  }
  return base::Error();
}

}  // namespace tovrik::assessment::internal

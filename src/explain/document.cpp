// The field rules both builders apply, the observation id and the document's JSON form.
#include <limits>

#include "base/hash.h"
#include "base/path.h"
#include "base/utf8.h"
#include "explain/explain.h"
#include "explain/internal.h"
#include "json/writer.h"

namespace tovrik::explain {

// Checks the text and paths that go into an explanation, trims and orders its lists, derives its
// status and hashes its identity. Paths and optional text share one byte limit and the UTF-8 rule,
// and the fact and step checks build on them. The language builder validates facts before
// keptFacts sorts them, and adds its own markers after the received omissions are bounded, since
// the status is read from the final list. Cleaning leaves forms such as "/a" and "../a" as they
// are, so the path rule refuses those separately.
bool validPath(std::string_view p) {
  if (p.empty() || p.size() > kStringBytes || !base::utf8::Valid(p)) return false;
  for (char c : p) {
    if (c == '\\' || c == '\0' || c == '\r' || c == '\n') return false;
  }
  if (p == "." || p == ".." || p.substr(0, 1) == "/" || p.substr(0, 3) == "../") return false;
  return base::path::Clean(p) == p;
}

bool validOptionalText(std::string_view s) {
  if (s.size() > kStringBytes || !base::utf8::Valid(s)) return false;
  for (char c : s) {
    if (c == '\0' || c == '\r') return false;
  }
  return true;
}

base::Error validateFact(const Fact& f) {
  if (f.kind.empty() || f.state.empty() || !validOptionalText(f.kind) || !validOptionalText(f.state) ||
      !validOptionalText(f.target) || !validOptionalText(f.condition) || !validOptionalText(f.detail)) {
    return base::NewError("project explanation fact is invalid");
  }
  // Project and evidence must be paths when present, while target gets only the text rule, so a
  // target may hold a line feed or a form such as "a/../b".
  if (!f.project.empty() && !validPath(f.project)) return base::NewError("project explanation fact project is invalid");
  if (!f.evidence.empty() && !validPath(f.evidence)) {
    return base::NewError("project explanation fact evidence is invalid");
  }
  return base::Error();
}

int compareFact(const Fact& a, const Fact& b) {
  // Target is compared before state, unlike the declaration order. Both arrays must list the
  // members in the same order, because one index walks them. Zero means all seven members are
  // equal.
  const std::string* const left[] = {&a.kind, &a.project, &a.target, &a.state, &a.evidence, &a.condition, &a.detail};
  const std::string* const right[] = {&b.kind, &b.project, &b.target, &b.state, &b.evidence, &b.condition, &b.detail};
  for (size_t i = 0; i < std::size(left); ++i) {
    const int c = left[i]->compare(*right[i]);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  return 0;
}

std::string observationID(const Report& r) {
  // The record's own key names and order: the id must not change when the document's layout does.
  json::Writer w(json::Style::kCompact);
  {
    // Only source, query and scope are read from the report, so they must be set before the call.
    // The two versions are literals and do not follow the report's own version members.
    json::ObjectWriter o(w);
    o.Field("Schema", "1.0.0").Field("ProviderVersion", "1.0.0");
    o.Field("Source", r.source).Field("Query", r.query).Field("Scope", r.scope);
  }
  auto text = w.Text();
  return base::Hex(base::Sha256Sum(text.ok() ? *text : std::string()));
}

namespace internal {

DocumentStatus statusOf(const Decision& d, const std::vector<Omission>& omissions) {
  return !omissions.empty() || d.status == DecisionStatus::kUnavailable ? DocumentStatus::kPartial
                                                                        : DocumentStatus::kComplete;
}

std::vector<Omission> boundReceivedOmissions(const std::vector<Omission>& received) {
  // Exactly 16 entries pass unchanged. With 20, the first 15 stay and the marker counts the other
  // 5, so the result still has 16 entries.
  if (received.size() <= static_cast<size_t>(kMaxOmissions)) return received;
  std::vector<Omission> kept(received.begin(), received.begin() + (kMaxOmissions - 1));
  kept.push_back({"omission_limit", static_cast<int64_t>(received.size()) - (kMaxOmissions - 1)});
  return kept;
}

void recordMarker(std::vector<Omission>& omissions, std::string_view reason, int64_t count) {
  for (Omission& o : omissions) {
    if (o.reason == reason) {
      // Counts saturate: a received count near the maximum must not wrap into a negative one.
      o.count =
          o.count > std::numeric_limits<int64_t>::max() - count ? std::numeric_limits<int64_t>::max() : o.count + count;
      return;
    }
  }
  omissions.push_back({std::string(reason), count});
}

bool validOmissions(const std::vector<Omission>& omissions) {
  for (const Omission& o : omissions) {
    if (o.reason.empty() || !validOptionalText(o.reason) || o.count < 1) return false;
  }
  return true;
}

std::vector<Fact> keptFacts(const std::vector<Fact>& received) {
  // The cut comes before the sort, so the order of arrival decides which facts survive, not their
  // sort order.
  std::vector<Fact> facts = firstN(received, kMaxFacts);
  std::stable_sort(facts.begin(), facts.end(), [](const Fact& a, const Fact& b) { return compareFact(a, b) < 0; });
  // Removing repeats compares neighbours only and so relies on the sort above; equal facts are
  // adjacent because the comparison covers every member that equality does.
  facts.erase(std::unique(facts.begin(), facts.end()), facts.end());
  return facts;
}

bool validStep(const Step& s) {
  return !s.rule.empty() && !s.provider.empty() && !s.outcome.empty() && validOptionalText(s.rule) &&
         validOptionalText(s.provider) && validOptionalText(s.outcome) && validOptionalText(s.evidence);
}

base::Error checkSourceIdentity(const Source& s, Evidence evidence) {
  // Accepts lower-case digits only, and an empty string passes, so the callers below test the
  // length as well.
  auto hex = [](std::string_view v) {
    for (char c : v) {
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
  };
  if (s.mode != "git" && s.mode != "directory" && s.mode != "unknown") {
    return base::NewError("explanation source must be git, directory, or retained unknown");
  }
  if (s.mode == "git" && !((s.tree.size() == 40 || s.tree.size() == 64) && hex(s.tree))) {
    return base::NewError("git explanation requires a selected tree");
  }
  if (s.mode != "git" && !s.tree.empty()) return base::NewError("only git explanations may identify a selected tree");
  // This comes before the digest's own checks, so an unknown source with fresh evidence gets this
  // message even when its digest is well formed.
  if (s.mode == "unknown" && (evidence != Evidence::kRetained || s.report_sha256.empty())) {
    return base::NewError("unknown source is allowed only for SHA-bound retained evidence");
  }
  if (!s.report_sha256.empty() && !(s.report_sha256.size() == 64 && hex(s.report_sha256))) {
    return base::NewError("retained report SHA-256 is invalid");
  }
  if (!s.report_sha256.empty() && evidence != Evidence::kRetained) {
    return base::NewError("fresh explanation must not claim retained report bytes");
  }
  return base::Error();
}

}  // namespace internal

// List presence is compared too: a decoded document that lacked a list differs from one that held
// it empty.
bool operator==(const Report& a, const Report& b) {
  return a.schema_version == b.schema_version && a.provider == b.provider && a.provider_version == b.provider_version &&
         a.observation_id == b.observation_id && a.status == b.status && a.source == b.source && a.query == b.query &&
         a.scope == b.scope && a.extent == b.extent && a.limits == b.limits && a.overrides == b.overrides &&
         a.facts == b.facts && a.steps == b.steps && a.decision == b.decision && a.omissions == b.omissions &&
         a.lists_present == b.lists_present;
}

// The qualifier is needed: an unqualified call here would find this one-argument member instead.
void Report::WriteJson(json::Writer& w) const { json::WriteJson(w, *this); }

}  // namespace tovrik::explain

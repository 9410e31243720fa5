// The focus section: its JSON form, limits, scope id, status, work budget, final order, output bound and the
// two read operations of a result.
#include <algorithm>
#include <tuple>

#include "base/hash.h"
#include "focus/internal.h"
#include "json/writer.h"
#include "profile/section.h"

namespace tovrik::focus {

void Report::WriteJson(json::Writer& w) const { json::WriteJson(w, *this); }

namespace internal {

// A zero field takes its default, which is also its maximum, so a caller can only lower a limit.
// An OutputBytes of 4096 is accepted while 4095 is refused, and one field out of range refuses the
// whole set.
base::Result<Limits> normalizeLimits(const Limits& in) {
  struct Field {
    int64_t value;
    int64_t fallback;
    int64_t min;
  };
  const Field fields[] = {
      {in.InventoryPaths, kDefaultInventoryPaths, 1},
      {in.ProjectRecords, kDefaultProjectRecords, 1},
      {in.Relations, kDefaultRelations, 1},
      {in.Work, kDefaultWork, 1},
      {in.OutputBytes, kDefaultOutputBytes, kMinOutputBytes},
  };
  int64_t out[5];
  for (size_t i = 0; i < 5; ++i) {
    const int64_t v = fields[i].value == 0 ? fields[i].fallback : fields[i].value;
    if (v < fields[i].min || v > fields[i].fallback) {
      return base::NewError("focus limits are outside supported bounds");
    }
    out[i] = v;
  }
  // The values return by position, so the rows above must stay in the member order of Limits.
  return Limits{out[0], out[1], out[2], out[3], out[4]};
}

// Builds the text that scopeID hashes. Member names, their order and the version string are all
// part of the identity: changing one changes every scope id, and ValidFocusIdentity would then
// refuse reports saved earlier. Scope.ID is left out because it is the result.
std::string scopeIdentityText(std::string_view source, std::string_view tree, const Scope& scope) {
  json::Writer w(json::Style::kCompact);
  {
    json::ObjectWriter o(w);
    o.Field("Version", "1.0.0").Field("Source", source).Field("Tree", tree).Field("Rule", scope.Rule);
    o.Field("Role", scope.Role).Field("Primary", scope.PrimaryProject).Field("AffectedBy", scope.AffectedBy);
    o.Field("Related", scope.RelatedProjects);
  }
  auto text = w.Text();
  return text.ok() ? *text : std::string();
}

void partial(Report& r) { r.Status = profile::Spell(profile::Status::kPartial); }

// May be called repeatedly: the entry is added once and its count stays 1.
void markWorkLimit(Report& r) {
  partial(r);
  for (const Omission& o : r.Omissions) {
    if (o.Reason == "work-limit") return;
  }
  r.Omissions.push_back({"work-limit", 1});
}

// Has three outcomes: an error for a done context, false for a used-up budget, true after charging
// one unit. Cancellation is tested first and charges nothing. With a limit of 2, successive calls
// give true, true, false, and Work stays at 2.
base::Result<bool> spend(const base::Context& ctx, Coverage& coverage, int64_t limit) {
  if (ctx.Done()) return ctx.Err();
  if (coverage.Work >= limit) return false;
  ++coverage.Work;
  return true;
}

// Compares the project first, so the context entries of one project stand together.
bool compareContext(const Context& a, const Context& b) {
  return std::tie(a.ProjectID, a.Path, a.Kind, a.Evidence) < std::tie(b.ProjectID, b.Path, b.Kind, b.Evidence);
}

std::string compactJSON(const Relation& r) {
  json::Writer w(json::Style::kCompact);
  WriteJson(w, r);
  auto text = w.Text();
  return text.ok() ? *text : std::string();
}

// Puts the lists into a repeatable order. The entries of Related keep the order they came in; only
// their files are sorted. boundOutput cuts from the tail, so sorting before it decides which
// entries survive.
void sortReport(Report& r) {
  auto byPath = [](const PopulationFile& a, const PopulationFile& b) { return a.Path < b.Path; };
  std::sort(r.Primary.begin(), r.Primary.end(), byPath);
  for (RelatedPopulation& rel : r.Related) std::sort(rel.Files.begin(), rel.Files.end(), byPath);
  std::sort(r.Context.begin(), r.Context.end(), compareContext);
  // Relations sort by their whole compact text: each text is made once.
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(r.Relations.size());
  for (size_t i = 0; i < r.Relations.size(); ++i) keys.emplace_back(compactJSON(r.Relations[i]), i);
  // The index in each pair settles equal texts, so identical relations keep their input order.
  std::sort(keys.begin(), keys.end());
  std::vector<Relation> sorted;
  sorted.reserve(r.Relations.size());
  for (const auto& [key, i] : keys) sorted.push_back(std::move(r.Relations[i]));
  r.Relations = std::move(sorted);
  std::sort(r.Boundaries.begin(), r.Boundaries.end(), [](const Boundary& a, const Boundary& b) {
    return std::tie(a.Path, a.Reason) < std::tie(b.Path, b.Reason);
  });
  std::sort(r.Omissions.begin(), r.Omissions.end(),
            [](const Omission& a, const Omission& b) { return a.Reason < b.Reason; });
}

namespace {

// Measures through the same WriteJson that produces the section, so the size follows any change to
// the form.
size_t compactSize(const Report& r) {
  json::Writer w = json::Writer::Counter(json::Style::kCompact);
  r.WriteJson(w);
  return w.size();
}

// The list to trim: its name, the related entry it belongs to (files of a related entry) and its length.
struct outputCollection {
  std::string name;
  size_t related = 0;
  size_t length = 0;
};

// Picks by number of entries, not bytes. The strict comparison keeps the earlier candidate on a
// tie, so the order of the calls below is a priority: 10 boundaries win over 10 context entries.
// Returns nothing when every list is empty.
std::optional<outputCollection> largestOutputCollection(const Report& r) {
  std::optional<outputCollection> best;
  auto consider = [&best](std::string name, size_t related, size_t length) {
    if (!best || length > best->length) best = outputCollection{std::move(name), related, length};
  };
  if (!r.Boundaries.empty()) consider("boundaries", 0, r.Boundaries.size());
  consider("context", 0, r.Context.size());
  consider("relations", 0, r.Relations.size());
  consider("primary", 0, r.Primary.size());
  if (r.AffectedProjects) consider("affected_projects", 0, r.AffectedProjects->Projects.size());
  for (size_t i = 0; i < r.Related.size(); ++i) consider("related", i, r.Related[i].Files.size());
  if (!best || best->length == 0) return std::nullopt;
  return best;
}

template <typename T>
void dropLast(std::vector<T>& list, size_t n) {
  list.resize(list.size() - n);
}

}  // namespace

// Trims the report until its compact JSON fits. Each pass removes at least one entry, so the loop
// ends with a fitting text or with empty lists and an error. Limits must be normalised first, as
// the cast turns a negative bound into a huge one.
base::Error boundOutput(const base::Context& ctx, Report& r) {
  const size_t limit = static_cast<size_t>(r.Limits.OutputBytes);
  for (;;) {
    if (ctx.Done()) return ctx.Err();
    if (compactSize(r) <= limit) return base::Error();
    partial(r);
    const std::optional<outputCollection> pick = largestOutputCollection(r);
    if (!pick) return base::NewError("focus report envelope exceeds output limit");
    // Integer halving with a floor of one: 10 entries lose 5, 3 lose 1, and a single entry is
    // dropped, where plain halving would remove 0 and loop forever.
    const size_t n = std::max<size_t>(1, pick->length / 2);
    if (pick->name == "boundaries") {
      dropLast(r.Boundaries, n);
    } else if (pick->name == "context") {
      dropLast(r.Context, n);
    } else if (pick->name == "relations") {
      dropLast(r.Relations, n);
    } else if (pick->name == "primary") {
      dropLast(r.Primary, n);
    } else if (pick->name == "affected_projects") {
      dropLast(r.AffectedProjects->Projects, n);
      // The query carries its own count and status, which must follow its shortened list.
      r.AffectedProjects->Omitted += static_cast<int64_t>(n);
      r.AffectedProjects->Status = profile::Spell(profile::Status::kPartial);
    } else {
      // Only files go. The related entry stays, since ValidFocusIdentity expects one for each
      // project the scope names.
      dropLast(r.Related[pick->related].Files, n);
    }
    r.Coverage.OmittedOutputRecords += static_cast<int64_t>(n);
  }
}

}  // namespace internal

std::string scopeID(std::string_view source, std::string_view tree, const Scope& scope) {
  return base::Hex(base::Sha256Sum(internal::scopeIdentityText(source, tree, scope)));
}

namespace {

// Trimmed output records do not count here, because the query reads projectsByContext and not the
// report's lists.
bool queryEvidenceIncomplete(const Report& r) {
  if (r.Coverage.OmittedProjects > 0 || r.Coverage.OmittedRecords > 0 || r.Coverage.OmittedRelations > 0) {
    return true;
  }
  for (const Omission& o : r.Omissions) {
    if (o.Reason == "work-limit" || o.Reason == "incomplete-inventory" || o.Reason == "project-record-limit" ||
        o.Reason == "incomplete-declarations") {
      return true;
    }
  }
  return false;
}

}  // namespace

// A limit of 0 means 1024. An unknown path gives an empty list, not an error. With 5 projects and
// a limit of 3, the first 3 are returned, Omitted is 2 and the status is partial.
base::Result<ImpactQuery> Result::AffectedProjects(const base::Context& ctx, std::string_view path,
                                                   int64_t limit) const {
  if (ctx.Done()) return ctx.Err();
  if (limit == 0) limit = 1024;
  if (limit < 0 || limit > 65536) return base::NewError("focus query limit is outside supported bounds");
  ImpactQuery q;
  q.Path = std::string(path);
  auto it = projectsByContext.find(path);
  if (it != projectsByContext.end()) {
    const size_t n = std::min(static_cast<size_t>(limit), it->second.size());
    q.Projects.assign(it->second.begin(), it->second.begin() + static_cast<std::ptrdiff_t>(n));
    q.Omitted = static_cast<int64_t>(it->second.size() - n);
  }
  if (q.Omitted > 0 || (Report && queryEvidenceIncomplete(*Report))) {
    q.Status = profile::Spell(profile::Status::kPartial);
    // How many projects the incomplete evidence hides is not known, so 1 stands in and a partial
    // answer never reports zero omitted.
    if (q.Omitted == 0) q.Omitted = 1;
  }
  return q;
}

std::vector<std::string> Result::PrimaryPathList() const {
  return std::vector<std::string>(PrimaryPaths.begin(), PrimaryPaths.end());
}

}  // namespace tovrik::focus

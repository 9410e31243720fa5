// ValidateReport: the internal consistency of an environments section (identity, status, source, limits,
// coverage arithmetic, every record's texts and vocabulary, cross-references, toolchain identities and the
// encoded size), for the reports the analysis returns and for saved ones. The first failure is returned.
#include <set>

#include "environments/environments.h"
#include "environments/internal.h"
#include "json/writer.h"
#include "profile/section.h"

namespace tovrik::environments {
namespace {

using internal::BoundedText;
using internal::RequiredText;

// Wraps a fixed text as a plain error. Callers tell these failures apart by message alone, unlike
// kErrOutputLimit, which is a sentinel.
base::Error invalid(std::string_view message) { return base::NewError(std::string(message)); }

// Exact, case-sensitive match against a fixed vocabulary. An empty string fails unless the list
// names it, so a field left unset is refused too.
bool oneOf(std::string_view s, std::initializer_list<std::string_view> options) {
  for (std::string_view o : options) {
    if (s == o) return true;
  }
  return false;
}
// Both ends are inclusive, so a limit equal to its maximum passes and a lower bound of 1 refuses
// zero and negative values.
bool within(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }
// Accepts exactly 40 lower-case hexadecimal digits, the way git prints a SHA-1 object id.
// Upper-case digits are refused, so one tree has one spelling.
bool hexTree(std::string_view t) {
  if (t.size() != 40) return false;
  for (char c : t) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}
// The text after the last slash: "web/.nvmrc" gives ".nvmrc", and a path without a slash comes
// back whole. The result is a view into the argument and must not outlive it.
std::string_view lastElement(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

const base::Error kErrOutputLimit = base::NewSentinel("environment report exceeds output byte limit");

// The order of checks matters. Limits are checked before the coverage counters they bound, and
// selections and requirements fill `known` before boundaries are looked up in it. The encoded size
// comes last, so a malformed report gets its specific message and not the size error.
base::Error ValidateReport(const Report* report) {
  if (report == nullptr) return invalid("environment report is required");
  const Report& r = *report;
  // Version and semantics text are accepted only as a pair. A report that mixes the current
  // version with the legacy text, or the reverse, sets neither flag and fails below.
  const bool current = r.provider_version == kProviderVersion && r.semantics_reference == kSemanticsReference;
  const bool legacy =
      r.provider_version == kLegacyProviderVersion && r.semantics_reference == kLegacySemanticsReference;
  if (r.provider != kProvider || (!current && !legacy)) return invalid("environment report identity is invalid");
  if (!oneOf(r.status, {"complete", "partial", "skipped"})) return invalid("environment report status is invalid");
  // The middle test is true in both bad cases: a git source with an empty tree, and a directory
  // source with a tree. BoundedText covers legacy trees, which skip the hexadecimal check that
  // follows.
  if (!oneOf(r.source, {"git", "directory"}) || r.tree.empty() == (r.source == "git") || !BoundedText(r.tree)) {
    return invalid("environment source identity is invalid");
  }
  if (current && r.source == "git" && !hexTree(r.tree)) return invalid("environment source tree is invalid");
  const Limits& l = r.limits;
  // Each limit must be at least 1 and no more than the built-in maximum. A report may therefore
  // state tighter limits than the constants but never looser ones, and the coverage checks below
  // can rely on them.
  if (!within(l.inventory_paths, 1, kMaxInventoryPaths) || !within(l.global_json_bytes, 1, kMaxGlobalJSONBytes) ||
      !within(l.input_bytes, 1, kMaxInputBytes) || !within(l.requirements, 1, kMaxRequirements) ||
      !within(l.contexts, 1, kMaxContexts) || !within(l.output_bytes, 1, kMaxOutputBytes)) {
    return invalid("environment limits are invalid");
  }
  // The toolchain members belong to the current form only. A legacy report must leave all three
  // limits at zero and carry no declarations, which is why zero is invalid here and required in
  // the other branch.
  if (current) {
    if (!within(l.toolchain_files, 1, kMaxToolchainFiles) ||
        !within(l.toolchain_file_bytes, 1, kMaxToolchainFileBytes) ||
        !within(l.toolchain_input_bytes, 1, kMaxToolchainInputBytes)) {
      return invalid("environment toolchain limits are invalid");
    }
  } else if (l.toolchain_files != 0 || l.toolchain_file_bytes != 0 || l.toolchain_input_bytes != 0 ||
             !r.toolchain_declarations.empty()) {
    return invalid("legacy environment report contains newer toolchain fields");
  }
  const Coverage& c = r.coverage;
  // The context and requirement counters must equal the list sizes, so checking the counters
  // against the limits bounds the lists as well. Omitted items are counted separately and need
  // only be non-negative.
  if (!within(c.inventory_paths, 0, l.inventory_paths) || c.project_records < 0 ||
      !within(c.parsed_project_records, 0, c.project_records) ||
      c.contexts != static_cast<int64_t>(r.selections.size()) || c.contexts > l.contexts ||
      c.global_json_candidates < 0 || !within(c.global_json_read, 0, c.global_json_candidates) ||
      !within(c.input_bytes, 0, l.input_bytes) || c.requirements != static_cast<int64_t>(r.requirements.size()) ||
      c.requirements > l.requirements || c.omitted_files < 0 || c.omitted_requirements < 0) {
    return invalid("environment coverage is inconsistent");
  }
  const int64_t declarations = static_cast<int64_t>(r.toolchain_declarations.size());
  if (current) {
    // Candidates split exactly into read and omitted files, while declarations lie between read
    // and candidates. With 5 candidates, 3 read and 2 omitted, 3 to 5 declarations pass; 2 or 6
    // fail.
    if (!within(c.toolchain_candidates, 0, c.inventory_paths) || !within(c.toolchain_read, 0, c.toolchain_candidates) ||
        !within(c.toolchain_bytes, 0, l.toolchain_input_bytes) || c.toolchain_declarations != declarations ||
        c.toolchain_declarations > c.toolchain_candidates || c.toolchain_declarations > l.toolchain_files ||
        c.toolchain_declarations < c.toolchain_read || c.omitted_toolchain_files < 0 ||
        c.toolchain_candidates != c.toolchain_read + c.omitted_toolchain_files) {
      return invalid("environment toolchain coverage is inconsistent");
    }
  } else if (c.toolchain_candidates != 0 || c.toolchain_read != 0 || c.toolchain_bytes != 0 ||
             c.toolchain_declarations != 0 || c.omitted_toolchain_files != 0) {
    return invalid("legacy environment report contains newer toolchain coverage");
  }

  // Context ids that a boundary may refer to, from selections and requirements. The views point
  // into the report's own strings, which stay unchanged during the call.
  std::set<std::string_view> known;
  for (const Selection& s : r.selections) {
    // At this point `known` holds only ids of earlier selections, so the lookup refuses a repeated
    // selection context and nothing else.
    if (!RequiredText(s.context_id) || known.count(s.context_id) != 0 || !RequiredText(s.project_id) ||
        !RequiredText(s.start_directory) || !RequiredText(s.start_basis) || !RequiredText(s.applicability) ||
        !BoundedText(s.global_json) || !BoundedText(s.sdk_version) || !BoundedText(s.roll_forward) ||
        !oneOf(s.state, {"declared", "unresolved", "unconstrained"})) {
      return invalid("environment selection is invalid");
    }
    // allow_prerelease counts as policy once it has a value, even false. A global_json path alone
    // does not count.
    const bool policy = !s.sdk_version.empty() || !s.roll_forward.empty() || s.allow_prerelease.has_value();
    if (s.state == "unconstrained" && policy) {
      return invalid("unconstrained environment selection contains a policy");
    }
    // An "unresolved" selection passes both policy tests, with or without a policy.
    if (s.state == "declared" && !policy) return invalid("declared environment selection lacks a policy");
    known.insert(s.context_id);
  }
  for (const Requirement& q : r.requirements) {
    if (!RequiredText(q.project_id) || !RequiredText(q.context_id) || !RequiredText(q.dimension) ||
        !RequiredText(q.kind) || !RequiredText(q.state) || !RequiredText(q.evidence) ||
        !RequiredText(q.applicability) || !BoundedText(q.value) || !BoundedText(q.condition)) {
      return invalid("environment requirement is invalid");
    }
    // No duplicate check here: several requirements may share a context, also with a selection,
    // and inserting an id twice changes nothing.
    known.insert(q.context_id);
  }
  std::set<std::string_view> seen;
  for (const ToolchainDeclaration& d : r.toolchain_declarations) {
    if (!RequiredText(d.source_path) || !internal::ValidToolchainPath(d.source_path) || !RequiredText(d.tool) ||
        !RequiredText(d.kind) || (d.scope_directory != "." && !internal::ValidToolchainPath(d.scope_directory)) ||
        d.applicability != kToolchainApplicability || !oneOf(d.state, {"declared", "unresolved", "unsupported"}) ||
        d.values.size() > 16 || seen.count(d.source_path) != 0) {
      return invalid("environment toolchain declaration is invalid");
    }
    // Tool, kind and scope are derived again from the path and must agree with the stored ones:
    // "web/.nvmrc" has to say node, nvmrc and scope "web". Only python may list more than one
    // value.
    const std::optional<internal::ToolchainKind> kind = internal::ToolchainFileKind(lastElement(d.source_path));
    if (!kind || kind->tool != d.tool || kind->kind != d.kind ||
        d.scope_directory != internal::DirectoryOf(d.source_path) || (d.values.size() > 1 && d.tool != "python")) {
      return invalid("environment toolchain declaration identity is inconsistent");
    }
    seen.insert(d.source_path);
    // True in both bad cases: declared without values, and unresolved or unsupported with values.
    if ((d.state == "declared") == d.values.empty()) {
      return invalid("environment toolchain declaration values do not match its state");
    }
    for (const std::string& v : d.values) {
      if (!RequiredText(v) || !internal::SafeToolchainSelector(v)) {
        return invalid("environment toolchain declaration value is invalid");
      }
    }
  }
  // Legacy reports stay exempt from the stricter rules for complete ones, since they have no
  // toolchain evidence to judge.
  const bool complete = current && profile::Is(r.status, profile::Status::kComplete);
  if (complete) {
    bool all_declared = true;
    for (const ToolchainDeclaration& d : r.toolchain_declarations) all_declared = all_declared && d.state == "declared";
    if (!all_declared || c.omitted_toolchain_files != 0 || c.toolchain_read != c.toolchain_candidates ||
        c.toolchain_read != c.toolchain_declarations) {
      return invalid("complete environment report contains unresolved or omitted toolchain evidence");
    }
  }
  for (const Boundary& b : r.boundaries) {
    // Path, project, context and detail may be empty, but a context that is given must come from a
    // selection or requirement above.
    if (!BoundedText(b.path) || !BoundedText(b.project_id) || !BoundedText(b.context_id) || !BoundedText(b.detail) ||
        !RequiredText(b.reason) || (!b.context_id.empty() && known.count(b.context_id) == 0)) {
      return invalid("environment boundary is invalid");
    }
  }
  for (const Diagnostic& d : r.diagnostics) {
    if (!RequiredText(d.Path) || !RequiredText(d.Code) || !RequiredText(d.Message)) {
      return invalid("environment diagnostic is invalid");
    }
    // The file name alone decides, whatever the directory: a diagnostic about a toolchain file
    // contradicts a complete status.
    if (complete && internal::ToolchainFileKind(lastElement(d.Path))) {
      return invalid("complete environment report contains toolchain diagnostics");
    }
  }
  for (const Conflict& x : r.conflicts) {
    // Values and evidence are parallel lists of 1 to 16 entries, where the evidence at an index
    // belongs to the value at that index.
    if (!RequiredText(x.context_id) || !RequiredText(x.dimension) || !RequiredText(x.explanation) || x.values.empty() ||
        x.values.size() > 16 || x.evidence.size() != x.values.size()) {
      return invalid("environment conflict is invalid");
    }
    for (const std::vector<std::string>* list : {&x.values, &x.evidence}) {
      for (const std::string& t : *list) {
        if (!RequiredText(t)) return invalid("environment conflict text is invalid");
      }
    }
  }
  // Measures the compact encoding through the report's own WriteJson, so the count follows the
  // real output. A size equal to output_bytes passes; one byte more fails.
  json::Writer counter = json::Writer::Counter(json::Style::kCompact);
  r.WriteJson(counter);
  if (counter.error() || static_cast<int64_t>(counter.size()) > l.output_bytes) return kErrOutputLimit;
  return base::Error();
}

}  // namespace tovrik::environments

// The environment dimension of each declared requirement kind, and the search for Python version constraints
// whose supported clauses admit no version at all in one project context.
#include <algorithm>
#include <map>

#include "base/strings.h"
#include "base/unicode.h"
#include "environments/internal.h"
#include "profile/section.h"

namespace tovrik::environments::internal {
namespace {

// The one kind whose values are read as version ranges; "npm-engine" shares its dimension but is
// never examined for conflicts here.
constexpr std::string_view kPythonKind = "python-requires-python";
constexpr int64_t kMaxComponent = 2147483647;

// Keeps `candidate` as the lower (or upper) end when it is tighter: a greater (smaller) version, or the same
// version excluded.
void tighten(std::optional<PythonBound>& held, const PythonBound& candidate, bool lower) {
  if (!held) {
    held = candidate;
    return;
  }
  const int c = CompareVersions(candidate.version, held->version);
  if ((lower ? c > 0 : c < 0) || (c == 0 && !candidate.inclusive)) held = candidate;
}

// Builds the boundary text for a constraint that ParsePythonRange could not support.
std::string unsupportedDetail(const Requirement& r) {
  // The value and the evidence are cut (on character boundaries) so that the sentence stays within the text
  // bound, whatever the repository declares.
  constexpr std::string_view kHead = "Constraint ";
  constexpr std::string_view kAt = " at ";
  constexpr std::string_view kTail = " is outside the supported comma-separated numeric Python comparison subset.";
  const size_t budget = kTextBytes - (kHead.size() + kAt.size() + kTail.size());
  // Reserves room for the evidence, but at most half the budget. With 8192 bytes in total the
  // fixed words take 90 and leave 8102: evidence of 100 bytes lets the value use 8002, while very
  // long evidence still leaves it 4051. The next line gives the evidence whatever the value did
  // not use.
  const std::string_view value = CutText(r.value, budget - std::min(r.evidence.size(), budget / 2));
  const std::string_view evidence = CutText(r.evidence, budget - value.size());
  return std::string(kHead) + std::string(value) + std::string(kAt) + std::string(evidence) + std::string(kTail);
}

}  // namespace

// An unknown kind gives an empty view. The returned views point at string literals, so they stay
// valid for the whole run.
std::string_view DimensionOf(std::string_view kind) {
  static const std::map<std::string_view, std::string_view> kDimensions = {
      {"dotnet-sdk", "project-sdk-reference"},
      {"npm-engine", "runtime-constraint"},
      {"python-requires-python", "runtime-constraint"},
      {"java-release", "language-mode"},
      {"cargo-edition", "language-mode"},
      {"cargo-workspace-edition", "language-mode"},
      {"language-version", "language-mode"},
      {"maven-wrapper", "toolchain-selection"},
      {"gradle-wrapper", "toolchain-selection"},
      {"java-toolchain", "toolchain-selection"},
      {"package-manager", "toolchain-selection"},
      {"target-framework", "target-framework"},
      {"target-framework-version", "target-framework"},
      {"cargo-rust-version", "language-minimum"},
      {"cargo-workspace-rust-version", "language-minimum"},
      {"go-language-minimum", "language-minimum"},
      {"runtime-identifier", "platform-target"},
      {"go-toolchain-suggestion", "advisory-toolchain"},
  };
  auto it = kDimensions.find(kind);
  return it == kDimensions.end() ? std::string_view() : it->second;
}

// Accepts 1 to 16 dot-separated decimal parts within 128 bytes: "3.10" becomes {3, 10}, while
// "3.*" and "3..1" give nullopt.
std::optional<NumericVersion> ParseNumericVersion(std::string_view text) {
  if (text.empty() || text.size() > 128) return std::nullopt;
  NumericVersion v;
  for (std::string_view part : base::Split(text, ".")) {
    if (v.parts.size() == 16 || part.empty()) return std::nullopt;
    int64_t n = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
      // Checked after each digit, so n is at most 2147483647 before the next multiplication and
      // cannot overflow int64_t.
      if (n > kMaxComponent) return std::nullopt;
    }
    v.parts.push_back(n);
  }
  return v;
}

int CompareVersions(const NumericVersion& a, const NumericVersion& b) {
  const size_t n = std::max(a.parts.size(), b.parts.size());
  for (size_t i = 0; i < n; ++i) {
    const int64_t x = i < a.parts.size() ? a.parts[i] : 0;
    const int64_t y = i < b.parts.size() ? b.parts[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// Intersects all clauses into one lower and one upper end. A single clause outside the subset
// discards the whole range, so a caller never sees ends computed from only some of the clauses.
PythonRange ParsePythonRange(std::string_view value) {
  PythonRange r;
  for (std::string_view raw : base::Split(value, ",")) {
    std::string_view clause = base::unicode::TrimSpace(raw);
    std::string_view op;
    // The two-character operators come first: if ">" were tried before ">=", the clause ">=3.8"
    // would leave "=3.8", which is no version.
    for (std::string_view candidate : {">=", "<=", "==", ">", "<"}) {
      if (base::HasPrefix(clause, candidate)) {
        op = candidate;
        break;
      }
    }
    if (op.empty()) return PythonRange();
    std::optional<NumericVersion> v = ParseNumericVersion(base::unicode::TrimSpace(clause.substr(op.size())));
    if (!v) return PythonRange();
    PythonBound b;
    b.version = std::move(*v);
    b.inclusive = op != ">" && op != "<";
    if (op == ">" || op == ">=") {
      tighten(r.lower, b, true);
    } else if (op == "<" || op == "<=") {
      tighten(r.upper, b, false);
    } else {
      // An "==" clause bounds both ends. On a tie the held end stays, so ">3.8,==3.8" keeps its
      // exclusive lower end and is later found empty; "==3.8,==3.9" ends with lower 3.9 and upper
      // 3.8.
      if (!r.lower || CompareVersions(b.version, r.lower->version) > 0) r.lower = b;
      if (!r.upper || CompareVersions(b.version, r.upper->version) < 0) r.upper = b;
    }
  }
  r.supported = true;
  return r;
}

// The first pass groups supported constraints by context and marks the others unresolved; the
// second intersects each group and records a conflict when nothing remains. Requirements with a
// condition, or in a state other than "declared", are passed over unchanged.
void DetectPythonConflicts(Report& report) {
  // Holds pointers into report.requirements, so that vector must not grow or be reordered until
  // the second pass ends. Being an ordered map, it also yields conflicts sorted by context id.
  std::map<std::string, std::vector<const Requirement*>> contexts;
  for (Requirement& r : report.requirements) {
    if (r.kind != kPythonKind || r.state != "declared" || !r.condition.empty()) continue;
    if (ParsePythonRange(r.value).supported) {
      contexts[r.context_id].push_back(&r);
      continue;
    }
    r.state = "unresolved";
    report.status = profile::Spell(profile::Status::kPartial);
    report.boundaries.push_back({"", r.project_id, r.context_id, "unsupported-constraint", unsupportedDetail(r)});
  }
  for (const auto& [context, list] : contexts) {
    std::optional<PythonBound> lower, upper;
    for (const Requirement* r : list) {
      PythonRange range = ParsePythonRange(r->value);
      if (range.lower) {
        // ParsePythonRange leaves these two fields empty; they are filled in before tightening so
        // that the winning end still names the requirement it came from.
        range.lower->value = r->value;
        range.lower->evidence = r->evidence;
        tighten(lower, *range.lower, true);
      }
      if (range.upper) {
        range.upper->value = r->value;
        range.upper->evidence = r->evidence;
        tighten(upper, *range.upper, false);
      }
    }
    // With one side open, some version always remains.
    if (!lower || !upper) continue;
    const int c = CompareVersions(lower->version, upper->version);
    // Equal ends admit exactly one version, and only if both include it: ">=3.10" with "<3.10" is
    // a conflict, ">=3.10" with "<=3.10" is not.
    if (c < 0 || (c == 0 && lower->inclusive && upper->inclusive)) continue;
    Conflict conflict;
    conflict.context_id = context;
    conflict.dimension = "runtime-version";
    conflict.explanation = "Supported Python version clauses have an empty intersection in this project context.";
    conflict.values.push_back(lower->value);
    conflict.evidence.push_back(lower->evidence);
    // One requirement can contradict itself, as ">=3.9,<3.8" does; both ends then carry the same
    // value and evidence, which are listed once.
    if (upper->value != lower->value || upper->evidence != lower->evidence) {
      conflict.values.push_back(upper->value);
      conflict.evidence.push_back(upper->evidence);
    }
    report.conflicts.push_back(std::move(conflict));
  }
}

}  // namespace tovrik::environments::internal

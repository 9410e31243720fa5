/*
 * Pins down which scan options `CheckOptions` accepts, which message it refuses the others with,
 * and what it writes into the copy it returns. In the two large tables each row fills a fresh
 * `Options`, and `ExpectChecks` compares the outcome with the exact text. The first failing check
 * decides the message, so rows that break several rules at once also fix the order of the checks.
 * Small fakes stand in for the detector, the structural worker client and the payloads, so no scan
 * runs here. The later tests cover implied sections, defaults, the caller's untouched record, the
 * handshake, cancellation and target paths.
 */
#include "scanner/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "base/context.h"

namespace tovrik::scanner {
namespace {

// Finds nothing and reports no error. The option checks compare a detector pointer with null and
// never call `Detect`, so its presence in the list is all that matters here.
class NullDetector : public profile::Detector {
 public:
  base::Error Detect(const base::Context&, const profile::File&, std::vector<profile::Finding>&) override {
    return base::Error();
  }
  std::string Name() const override { return "null"; }
};

// Answers the handshake with a preset error and counts how often it is asked. `CheckCapabilities`
// is the one method `CheckOptions` calls; the others return fixed empty values, and `Analyze`
// yields an outcome without the record that the interface promises. A test that runs a real
// analysis needs a fuller fake.
class FakeStructure : public StructureClient {
 public:
  // A default `base::Error` means success, so `FakeStructure()` passes the handshake and
  // `FakeStructure(base::NewError("no handshake"))` fails it with that message.
  explicit FakeStructure(base::Error err = base::Error()) : err_(std::move(err)) {}
  base::Error CheckCapabilities(const base::Context&) override {
    // Counted before the result is returned, so a failed handshake counts as well.
    ++calls;
    return err_;
  }
  bool Supports(std::string_view) const override { return false; }
  int64_t MaxFileBytes() const override { return 1; }
  bool FunctionMetricsEnabled() const override { return false; }
  bool HotspotsEnabled() const override { return false; }
  std::shared_ptr<const structure::FileRecord> Skipped(const std::string&, const std::string&, int64_t,
                                                       std::string_view) const override {
    return nullptr;
  }
  Outcome Analyze(const base::Context&, const std::string&, const std::string&, std::string_view) override {
    return {};
  }
  std::string_view RecoverableReason(const base::Error&) const override { return {}; }
  int calls = 0;

 private:
  base::Error err_;
};

// The checks only look at whether a request is present: a non-null handle to an opaque object stands in for one.
template <typename T>
std::shared_ptr<const T> Present() {
  // One marker per instantiation of the template; its address is used, never its value.
  static int marker = 0;
  // The aliasing constructor pairs an empty owner with the marker's address: the pointer tests as
  // set, yet it owns nothing and deletes nothing. It must never be dereferenced, because what lies
  // behind it is an `int` and not a `T`.
  return std::shared_ptr<const T>(std::shared_ptr<int>(), reinterpret_cast<const T*>(&marker));
}
std::shared_ptr<const focus::Request> AFocus() { return Present<focus::Request>(); }
std::shared_ptr<const rules::Program> ARules() { return Present<rules::Program>(); }
std::shared_ptr<profile::Detector> ADetector() { return std::make_shared<NullDetector>(); }

// The inputs beside the selected sections, one setter each.
using Setter = std::function<void(Options&)>;
void WithFocus(Options& o) { o.Focus = AFocus(); }
void WithRules(Options& o) { o.Rules = ARules(); }
void WithMetrics(Options& o) { o.Metrics = MetricsOptions{}; }
void WithDetector(Options& o) { o.Detectors = {ADetector()}; }
// This client's handshake succeeds, so a refusal in a row that uses this setter comes from the
// mode checks and not from the client.
void WithStructure(Options& o) { o.Structure = std::make_shared<FakeStructure>(); }
// A path that `validTargetPath` accepts, so rows with this setter reach the mode refusals instead
// of stopping at the path message.
void WithExplanation(Options& o) { o.ExplainPath = "a.go"; }
// Unlike the other setters, this one sets an input that `Requested` does not report. It takes
// effect through the implications, after the targeted checks have run.
void WithNpmLocks(Options& o) { o.NPMWorkspaceLocks = true; }

// Builds a record from defaults, then applies the setters in list order. None of the setters above
// touches `Exclusive` or `Sections`, so both stay as the row gives them.
Options Selecting(Only only, profile::SectionBits sections, const std::vector<Setter>& extra) {
  Options o;
  o.Exclusive = only;
  o.Sections = sections;
  for (const Setter& set : extra) set(o);
  return o;
}

// The checks pass (`error` empty) or refuse with exactly `error`.
void ExpectChecks(const Options& o, const char* error, const std::string& label) {
  // A fresh context is not done, so the context check at the end of `CheckOptions` lets a good
  // record through. The processor count of 8 affects the automatic worker count and no message.
  auto got = CheckOptions(base::Context(), o, 8);
  if (*error == '\0') {
    // The streamed text is evaluated only when the expectation fails, so `error()` is not asked of
    // a successful result.
    EXPECT_TRUE(got.ok()) << label << ": " << got.error().message();
  } else {
    // A fatal assertion returns from this helper alone, which must therefore return void. The
    // calling loop goes on with its next case.
    ASSERT_FALSE(got.ok()) << label;
    EXPECT_EQ(got.error().message(), error) << label;
  }
}

// One row of the ordered table: `set` changes a default record, and `name` labels the failure
// output.
struct CheckCase {
  const char* name;
  std::function<void(Options&)> set;
  const char* error;  // "" when the options pass
};

// Rows follow the order of the checks in `CheckOptions`. When a check is added or moved, the rows
// that break two rules show whether the message a caller sees has changed.
TEST(OptionsTest, ChecksInOrder) {
  // The lambdas below capture nothing; they can still use this local because it is a constant
  // expression read by value.
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  const std::vector<CheckCase> cases = {
      {"empty", [](Options&) {}, ""},
      // Targeted checks, on the flags as given.
      {"environments with focus",
       [](Options& o) {
         // Focus does not allow environments either, so the focus check would refuse this record
         // too. The check on environments and lockfiles runs first, and its message wins.
         o.Sections.Add(SectionId::kEnvironments);
         o.Focus = AFocus();
       },
       "environments and lockfiles cannot run in another targeted or module-only scan"},
      {"lockfiles with explain",
       [](Options& o) {
         o.Sections.Add(SectionId::kLockfiles);
         o.ExplainPath = "a";
       },
       "environments and lockfiles cannot run in another targeted or module-only scan"},
      {"focus with discovery",
       [](Options& o) {
         o.Focus = AFocus();
         o.Sections.Add(SectionId::kDiscovery);
       },
       "focus runs only its declaration prepass and explicitly requested metrics"},
      {"focus with a detector",
       [](Options& o) {
         // A detector is not a report section. `Requested` gives it a bit past the section bits,
         // so the same mask test that refuses an extra section refuses it here.
         o.Focus = AFocus();
         o.Detectors = {ADetector()};
       },
       "focus runs only its declaration prepass and explicitly requested metrics"},
      {"focus with assessment passes the targeted checks",
       [](Options& o) {
         // Assessment is allowed beside focus as given. The implications then add discovery,
         // declarations and lockfiles, but the targeted checks are not run again, so lockfiles
         // that arrive this way are not refused as a caller's own would be.
         o.Focus = AFocus();
         o.Sections.Add(SectionId::kAssessment);
       },
       ""},
      {"focus with metrics",
       [](Options& o) {
         o.Focus = AFocus();
         o.Metrics = MetricsOptions{};
       },
       ""},
      {"availability-only without availability", [](Options& o) { o.Exclusive = Only::kAvailability; },
       "availability-only requires availability and cannot run other profilers"},
      {"availability-only with metrics",
       [](Options& o) {
         // The section the mode needs is present, so the refusal comes from metrics:
         // availability-only allows nothing but assessment beside it.
         o.Sections.Add(SectionId::kAvailability);
         o.Exclusive = Only::kAvailability;
         o.Metrics = MetricsOptions{};
       },
       "availability-only requires availability and cannot run other profilers"},
      {"availability-only alone",
       [](Options& o) {
         o.Sections.Add(SectionId::kAvailability);
         o.Exclusive = Only::kAvailability;
       },
       ""},
      {"availability with formats-only",
       [](Options& o) {
         // Refused in the as-given stage. Formats-only has its own checks in the later stage, but
         // the availability row is visited now, and its section is one that formats-only does not
         // allow.
         o.Sections.Add(SectionId::kAvailability);
         o.Sections.Add(SectionId::kFormats);
         o.Exclusive = Only::kFormats;
       },
       "availability cannot run in another module-only scan"},
      {"explain with projects",
       [](Options& o) {
         // The path itself is valid. The check for other profilers comes before the path check and
         // allows assessment alone.
         o.ExplainPath = "a.go";
         o.Sections.Add(SectionId::kProjects);
       },
       "a targeted language explanation cannot run other profilers"},
      {"explain of a dot", [](Options& o) { o.ExplainPath = "."; },
       "explanation path must be a clean root-relative file path"},
      // Exclusive forms, after the implications.
      {"formats-only with discovery",
       [](Options& o) {
         o.Sections.Add(SectionId::kFormats);
         o.Sections.Add(SectionId::kDiscovery);
         o.Exclusive = Only::kFormats;
       },
       "formats-only requires formats and cannot run other profilers"},
      {"formats-only without formats", [](Options& o) { o.Exclusive = Only::kFormats; },
       "formats-only requires formats and cannot run other profilers"},
      {"formats with declarations-only",
       [](Options& o) {
         // The formats row stands before the declarations row in the mode table, so its "cannot
         // run in" message comes before declarations-only can refuse with its own.
         o.Sections.Add(SectionId::kFormats);
         o.Sections.Add(SectionId::kDeclarations);
         o.Exclusive = Only::kDeclarations;
       },
       "formats cannot run in another module-only scan"},
      {"declarations-only with a detector",
       [](Options& o) {
         o.Sections.Add(SectionId::kDeclarations);
         o.Exclusive = Only::kDeclarations;
         o.Detectors = {ADetector()};
       },
       "declarations-only requires declarations and cannot run other profilers"},
      {"assessment with discovery-only",
       [](Options& o) {
         // Assessment adds discovery, declarations and lockfiles. Discovery-only now has its
         // section, but the declarations row comes earlier in the table and refuses the implied
         // declarations. Lockfiles were not given by the caller, so the targeted check on them
         // stays silent.
         o.Sections.Add(SectionId::kAssessment);
         o.Exclusive = Only::kDiscovery;
       },
       "declarations cannot run in a metadata-only or other module-only scan"},
      {"environments with registries-only",
       [](Options& o) {
         // Environments are refused on the flags as given. Were they let through, they would imply
         // declarations, and the message would come from the declarations row instead.
         o.Sections.Add(SectionId::kEnvironments);
         o.Sections.Add(SectionId::kRegistries);
         o.Exclusive = Only::kRegistries;
       },
       "environments and lockfiles cannot run in another targeted or module-only scan"},
      {"discovery-only with registries",
       [](Options& o) {
         // Formats and declarations are absent, so the walk reaches the discovery row. There the
         // refusals that name a single section come before the general message.
         o.Sections.Add(SectionId::kDiscovery);
         o.Sections.Add(SectionId::kRegistries);
         o.Exclusive = Only::kDiscovery;
       },
       "discovery-only cannot run registries"},
      {"rules-only with registries",
       [](Options& o) {
         o.Rules = ARules();
         o.Sections.Add(SectionId::kRegistries);
         o.Exclusive = Only::kRules;
       },
       "rules-only cannot run registries"},
      {"registries-only with projects",
       [](Options& o) {
         o.Sections.Add(SectionId::kRegistries);
         o.Sections.Add(SectionId::kProjects);
         o.Exclusive = Only::kRegistries;
       },
       "registries-only requires registries and cannot run rules, discovery-only, detectors, projects, metrics, or "
       "structure"},
      {"registries-only with discovery",
       [](Options& o) {
         // Discovery is in the set that registries-only allows, so nothing is left over once the
         // allowed bits are masked out.
         o.Sections.Add(SectionId::kRegistries);
         o.Sections.Add(SectionId::kDiscovery);
         o.Exclusive = Only::kRegistries;
       },
       ""},
      {"registries-only with formats",
       [](Options& o) {
         o.Sections.Add(SectionId::kRegistries);
         o.Sections.Add(SectionId::kFormats);
         o.Exclusive = Only::kRegistries;
       },
       "formats cannot run in another module-only scan"},
      {"discovery-only with rules",
       [](Options& o) {
         // The rules bit comes from the payload being present; no `Sections` bit is needed for the
         // refusal.
         o.Sections.Add(SectionId::kDiscovery);
         o.Exclusive = Only::kDiscovery;
         o.Rules = ARules();
       },
       "discovery-only cannot run rules"},
      {"discovery-only with metrics",
       [](Options& o) {
         // Metrics have no named refusal in discovery-only, so the mode's general message is used.
         o.Sections.Add(SectionId::kDiscovery);
         o.Exclusive = Only::kDiscovery;
         o.Metrics = MetricsOptions{};
       },
       "discovery-only requires discovery and cannot run detectors, projects, metrics, or structure"},
      {"discovery-only without discovery", [](Options& o) { o.Exclusive = Only::kDiscovery; },
       "discovery-only requires discovery and cannot run detectors, projects, metrics, or structure"},
      {"rules-only without rules", [](Options& o) { o.Exclusive = Only::kRules; },
       "rules-only requires rules and cannot run detectors, projects, metrics, structure, or discovery-only"},
      // Structure handshake, then metrics.
      {"structure handshake fails",
       [](Options& o) {
         // The metrics scope below is wrong as well. The handshake runs before the metrics are
         // normalised, so its error is the one returned.
         o.Structure = std::make_shared<FakeStructure>(base::NewError("no handshake"));
         o.Metrics = MetricsOptions{"Source", 0, false};
       },
       "no handshake"},
      {"metrics scope",
       [](Options& o) {
         // The scope is compared with case: "Source" is refused although "source" is a valid
         // value.
         o.Metrics = MetricsOptions{"Source", 0, false};
       },
       "metrics scope must be source or text"},
      {"metrics limit too big",
       [](Options& o) {
         // One above the limit of 268435456; the row "metrics limit at the top" takes the limit
         // itself and passes.
         o.Metrics = MetricsOptions{"", 268435457, false};
       },
       "metrics max file bytes must be between 1 and 268435456"},
      {"metrics limit negative",
       [](Options& o) {
         // Negative is refused, while zero stands for the default: `CallersRecordIsUnchanged`
         // expects 0 to become 16777216.
         o.Metrics = MetricsOptions{"text", -1, false};
       },
       "metrics max file bytes must be between 1 and 268435456"},
      {"metrics limit at the top",
       [](Options& o) {
         o.Metrics = MetricsOptions{"", 268435456, false};
       },
       ""},
      // Limits.
      {"negative workers before a bad tree size",
       [](Options& o) {
         // Workers, file size and tree size share one condition and one message, so either
         // negative value alone would give the same text.
         o.Workers = -1;
         o.MaxTreeSize = -5;
       },
       "workers, max file bytes, and max tree size must not be negative"},
      {"negative max file bytes", [](Options& o) { o.MaxFileBytes = -1; },
       "workers, max file bytes, and max tree size must not be negative"},
      {"1024 workers", [](Options& o) { o.Workers = 1024; }, ""},
      {"1025 workers", [](Options& o) { o.Workers = 1025; }, "workers must not exceed 1024"},
      {"capital source", [](Options& o) { o.Source = "Git"; }, "unknown source \"Git\""},
      {"revision and tree",
       [](Options& o) {
         // This revision also breaks the rule against a colon, but the check that revision and
         // tree exclude each other comes first. The next row drops the tree and gets the colon
         // message.
         o.Revision = "HEAD:src";
         o.Tree = "abc";
       },
       "revision and tree are mutually exclusive"},
      {"rev:path", [](Options& o) { o.Revision = "HEAD:src"; },
       "revision must select a commit, not a rev:path expression"},
      {"HEAD~2", [](Options& o) { o.Revision = "HEAD~2"; }, ""},
      {"directory with tree",
       [](Options& o) {
         o.Source = "directory";
         o.Tree = "abc";
       },
       "revision and tree require Git source"},
      {"auto with revision", [](Options& o) { o.Revision = "main"; }, ""},
      {"largest file limit", [](Options& o) { o.MaxFileBytes = kMax; }, "max file bytes must be less than MaxInt64"},
      {"one below the largest", [](Options& o) { o.MaxFileBytes = kMax - 1; }, ""},
      {"absent detector",
       [](Options& o) {
         // The null comes second, so the check has to look past a valid first entry.
         o.Detectors = {ADetector(), nullptr};
       },
       "detectors must not be nil"},
  };
  for (const CheckCase& c : cases) {
    // A new record per row keeps one row's settings from leaking into the next.
    Options o;
    c.set(o);
    ExpectChecks(o, c.error, c.name);
  }
}

// Per exclusive mode what it runs with and what it refuses, and which refusal wins when several apply.
TEST(OptionsTest, ExclusiveModes) {
  using S = SectionId;
  // The texts are written out in full rather than built from section keys, so a changed key or
  // refusal text in the registry or mode table fails here. This constant is a message; the set of
  // the same name in the scanner code is separate.
  constexpr const char* kBuiltOnDeclarations =
      "environments and lockfiles cannot run in another targeted or module-only scan";
  constexpr const char* kFocus = "focus runs only its declaration prepass and explicitly requested metrics";
  constexpr const char* kExplanation = "a targeted language explanation cannot run other profilers";
  constexpr const char* kAvailabilityOnly = "availability-only requires availability and cannot run other profilers";
  // The "Elsewhere" messages belong to the section that intrudes, the "Only" messages to the mode
  // being run. Which of the two appears depends on whose row comes first in the mode table.
  constexpr const char* kAvailabilityElsewhere = "availability cannot run in another module-only scan";
  constexpr const char* kFormatsOnly = "formats-only requires formats and cannot run other profilers";
  constexpr const char* kFormatsElsewhere = "formats cannot run in another module-only scan";
  constexpr const char* kDeclarationsOnly = "declarations-only requires declarations and cannot run other profilers";
  constexpr const char* kDeclarationsElsewhere = "declarations cannot run in a metadata-only or other module-only scan";
  constexpr const char* kDiscoveryOnly =
      "discovery-only requires discovery and cannot run detectors, projects, metrics, or structure";
  constexpr const char* kRulesOnly =
      "rules-only requires rules and cannot run detectors, projects, metrics, structure, or discovery-only";
  constexpr const char* kRegistriesOnly =
      "registries-only requires registries and cannot run rules, discovery-only, detectors, projects, metrics, or "
      "structure";
  const Setter focus = WithFocus, rules = WithRules, metrics = WithMetrics, detector = WithDetector;
  const Setter structure = WithStructure, explain = WithExplanation, npm = WithNpmLocks;
  // `sections` holds what the caller selects before any implication, `extra` the inputs beside it,
  // and `error` the one refusal expected to win.
  struct ModeCase {
    Only only;
    profile::SectionBits sections;
    std::vector<Setter> extra;
    const char* error;  // "" when the options pass
  };
  // Two stages explain the less obvious rows. Availability-only with assessment passes because its
  // checks are over before assessment adds its sections. An explanation counts in the as-given
  // stage and is masked out of the implied one: availability-only refuses it directly, while
  // formats-only with nothing but an explanation is refused for lacking formats. Workspace locks
  // imply lockfiles and then declarations, so they satisfy declarations-only with no section
  // selected, yet make formats-only refuse with its own message.
  const ModeCase cases[] = {
      // Availability-only, on the flags as given.
      {Only::kAvailability, {S::kAvailability, S::kAssessment}, {npm}, ""},
      {Only::kAvailability, {S::kAvailability}, {structure}, kAvailabilityOnly},
      {Only::kAvailability, {S::kAvailability}, {detector}, kAvailabilityOnly},
      {Only::kAvailability, {S::kAvailability}, {rules}, kAvailabilityOnly},
      {Only::kAvailability, {S::kAvailability}, {explain}, kAvailabilityOnly},
      {Only::kAvailability, {S::kAvailability, S::kDeclarations}, {}, kAvailabilityOnly},
      {Only::kAvailability, {S::kAvailability, S::kLockfiles}, {}, kBuiltOnDeclarations},
      {Only::kAvailability, {}, {focus}, kFocus},
      // Formats-only.
      {Only::kFormats, {S::kFormats}, {}, ""},
      {Only::kFormats, {S::kFormats, S::kDeclarations}, {}, kFormatsOnly},
      {Only::kFormats, {S::kFormats, S::kAssessment}, {}, kFormatsOnly},
      {Only::kFormats, {S::kFormats}, {npm}, kFormatsOnly},
      {Only::kFormats, {S::kFormats, S::kRegistries}, {}, kFormatsOnly},
      {Only::kFormats, {S::kFormats}, {rules}, kFormatsOnly},
      {Only::kFormats, {S::kFormats, S::kEnvironments}, {}, kBuiltOnDeclarations},
      {Only::kFormats, {S::kAvailability}, {}, kAvailabilityElsewhere},
      {Only::kFormats, {}, {explain}, kFormatsOnly},
      // Declarations-only and the sections built on the declarations.
      {Only::kDeclarations, {S::kDeclarations}, {}, ""},
      {Only::kDeclarations, {S::kEnvironments}, {}, ""},
      {Only::kDeclarations, {S::kLockfiles, S::kEnvironments}, {npm}, ""},
      {Only::kDeclarations, {}, {npm}, ""},
      {Only::kDeclarations, {S::kDeclarations, S::kDiscovery}, {}, kDeclarationsOnly},
      {Only::kDeclarations, {S::kAssessment}, {}, kDeclarationsOnly},
      {Only::kDeclarations, {S::kDeclarations, S::kRegistries}, {}, kDeclarationsOnly},
      {Only::kDeclarations, {S::kDeclarations}, {rules}, kDeclarationsOnly},
      {Only::kDeclarations, {S::kDeclarations}, {structure}, kDeclarationsOnly},
      {Only::kDeclarations, {S::kDeclarations, S::kProjects}, {metrics}, kDeclarationsOnly},
      {Only::kDeclarations, {S::kDeclarations, S::kAvailability}, {}, kAvailabilityElsewhere},
      {Only::kDeclarations, {S::kFormats, S::kDiscovery}, {}, kFormatsElsewhere},
      {Only::kDeclarations, {S::kDeclarations}, {focus}, kFocus},
      {Only::kDeclarations, {S::kEnvironments}, {explain}, kBuiltOnDeclarations},
      // Discovery-only: formats, then declarations, then registries, then rules, then the rest.
      {Only::kDiscovery, {S::kDiscovery}, {}, ""},
      {Only::kDiscovery, {S::kDiscovery, S::kFormats, S::kRegistries}, {}, kFormatsElsewhere},
      {Only::kDiscovery, {S::kDiscovery, S::kRegistries}, {npm}, kDeclarationsElsewhere},
      {Only::kDiscovery, {S::kDiscovery, S::kRegistries}, {rules}, "discovery-only cannot run registries"},
      {Only::kDiscovery, {S::kDiscovery, S::kProjects}, {rules}, "discovery-only cannot run rules"},
      {Only::kDiscovery, {S::kDiscovery}, {structure}, kDiscoveryOnly},
      {Only::kDiscovery, {S::kDiscovery}, {detector}, kDiscoveryOnly},
      {Only::kDiscovery, {S::kAssessment}, {explain}, kDeclarationsElsewhere},
      {Only::kDiscovery, {}, {explain}, kDiscoveryOnly},
      // Rules-only runs with the metadata census.
      {Only::kRules, {}, {rules}, ""},
      {Only::kRules, {S::kDiscovery}, {rules}, ""},
      {Only::kRules, {S::kFormats, S::kRegistries}, {rules}, kFormatsElsewhere},
      {Only::kRules, {S::kDeclarations, S::kRegistries}, {rules}, kDeclarationsElsewhere},
      {Only::kRules, {S::kProjects}, {rules}, kRulesOnly},
      {Only::kRules, {}, {rules, metrics}, kRulesOnly},
      {Only::kRules, {S::kDiscovery}, {}, kRulesOnly},
      {Only::kRules, {S::kAvailability}, {rules}, kAvailabilityElsewhere},
      // Registries-only runs with the metadata census too.
      {Only::kRegistries, {S::kRegistries}, {}, ""},
      {Only::kRegistries, {S::kRegistries}, {rules}, kRegistriesOnly},
      {Only::kRegistries, {S::kRegistries}, {metrics}, kRegistriesOnly},
      {Only::kRegistries, {S::kRegistries}, {structure}, kRegistriesOnly},
      {Only::kRegistries, {S::kRegistries, S::kDeclarations}, {}, kDeclarationsElsewhere},
      {Only::kRegistries, {S::kDiscovery}, {}, kRegistriesOnly},
      // A full scan and the targeted forms.
      {Only::kNone,
       {S::kAssessment, S::kAvailability, S::kFormats, S::kRegistries, S::kProjects, S::kLockfiles},
       {rules, metrics, detector, structure, npm},
       ""},
      {Only::kNone, {S::kAssessment, S::kDeclarations}, {focus, metrics, npm}, ""},
      {Only::kNone, {S::kLockfiles, S::kDiscovery}, {focus}, kBuiltOnDeclarations},
      {Only::kNone, {S::kAssessment}, {explain, npm}, ""},
      {Only::kNone, {S::kDeclarations}, {explain}, kExplanation},
      {Only::kNone, {}, {explain, focus}, kFocus},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const ModeCase& c = cases[i];
    // The label is the row's index from zero, so inserting a row renumbers the ones after it in
    // the failure output.
    ExpectChecks(Selecting(c.only, c.sections, c.extra), c.error, "case " + std::to_string(i));
  }
}

// The checked record carries the implied sections and the sections of its payloads; it passes the checks again
// unchanged.
TEST(OptionsTest, SelectionRoundTrip) {
  using S = SectionId;
  // `given` is the caller's selection and `checked` the exact set expected afterwards, so an extra
  // section fails the row as much as a missing one.
  struct RoundTrip {
    Only only;
    profile::SectionBits given;
    std::vector<Setter> extra;
    profile::SectionBits checked;
  };
  // The implications run once, in table order. With workspace locks alone, the second adds
  // lockfiles and the third then sees lockfiles and adds declarations; in the reverse order
  // declarations would be missing. A new row must also pass a second check: focus with assessment
  // would not, since it gains lockfiles, which are refused beside focus when given.
  const RoundTrip cases[] = {
      {Only::kNone, {}, {}, {}},
      {Only::kNone, {S::kAssessment}, {}, {S::kAssessment, S::kDiscovery, S::kDeclarations, S::kLockfiles}},
      {Only::kNone, {S::kEnvironments}, {}, {S::kEnvironments, S::kDeclarations}},
      {Only::kNone, {}, {WithNpmLocks}, {S::kLockfiles, S::kDeclarations}},
      {Only::kNone, {S::kProjects}, {WithRules, WithStructure}, {S::kProjects, S::kRules, S::kStructure}},
      {Only::kNone, {}, {WithFocus}, {S::kFocus, S::kDeclarations}},
      // A caller's bit of a payload section follows the payload; a section the scan does not build is dropped.
      {Only::kNone, {S::kFocus, S::kRules, S::kStructure, S::kGraph, S::kExplanation}, {}, {}},
      {Only::kDeclarations, {S::kLockfiles}, {WithNpmLocks}, {S::kLockfiles, S::kDeclarations}},
      {Only::kFormats, {S::kFormats}, {}, {S::kFormats}},
      {Only::kAvailability, {S::kAvailability}, {}, {S::kAvailability}},
      {Only::kRules, {S::kDiscovery}, {WithRules}, {S::kDiscovery, S::kRules}},
      {Only::kRegistries, {S::kRegistries, S::kDiscovery}, {}, {S::kRegistries, S::kDiscovery}},
  };
  const base::Context ctx;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const RoundTrip& c = cases[i];
    const Options o = Selecting(c.only, c.given, c.extra);
    auto once = CheckOptions(ctx, o, 2);
    // Here the assertion sits in the test body, so a failure ends the whole test. It also guards
    // the dereferences of `once` below.
    ASSERT_TRUE(once.ok()) << "case " << i << ": " << once.error().message();
    EXPECT_EQ(once->Sections, c.checked) << "case " << i;
    // `CheckOptions` takes its record by value, so the implied bits must not appear in the
    // original.
    EXPECT_EQ(o.Sections, c.given) << "case " << i;
    // The implied sections now arrive as given flags and face the targeted checks, while payload
    // bits are dropped and derived again from the payloads.
    auto twice = CheckOptions(ctx, *once, 2);
    ASSERT_TRUE(twice.ok()) << "case " << i << ": " << twice.error().message();
    EXPECT_EQ(twice->Sections, c.checked) << "case " << i;
  }
}

TEST(OptionsTest, DefaultsAndImplications) {
  const base::Context ctx;
  // With 40 processors the automatic count is min(max(40, 1), 16) = 16, the cap.
  auto got = CheckOptions(ctx, Options{}, 40);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->Source, "auto");
  EXPECT_EQ(got->ErrorPolicy, profile::ErrorPolicy::kFail);
  EXPECT_EQ(got->MaxTreeSize, 100000);
  EXPECT_EQ(got->Workers, 16);
  // Zero stays zero here because it means no limit; for workers and tree size zero is replaced by
  // a default.
  EXPECT_EQ(got->MaxFileBytes, 0);
  // Three processors are below the cap, so the count is used as it is.
  EXPECT_EQ(CheckOptions(ctx, Options{}, 3)->Workers, 3);

  Options assess;
  assess.Sections.Add(SectionId::kAssessment);
  auto a = CheckOptions(ctx, assess, 2);
  ASSERT_TRUE(a.ok());
  EXPECT_TRUE(a->Sections.Has(SectionId::kDiscovery) && a->Sections.Has(SectionId::kDeclarations) &&
              a->Sections.Has(SectionId::kLockfiles));
  Options npm;
  // Neither section is selected by the caller; both must come from this flag through two chained
  // implications.
  npm.NPMWorkspaceLocks = true;
  auto n = CheckOptions(ctx, npm, 2);
  EXPECT_TRUE(n->Sections.Has(SectionId::kLockfiles) && n->Sections.Has(SectionId::kDeclarations));
}

TEST(OptionsTest, CallersRecordIsUnchanged) {
  Options o;
  // An empty scope and a zero limit are the values that normalisation replaces, so a write to the
  // caller's record would show.
  o.Metrics = MetricsOptions{"", 0, true};
  o.Sections.Add(SectionId::kAssessment);
  auto got = CheckOptions(base::Context(), o, 4);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->Metrics->Scope, "source");
  EXPECT_EQ(got->Metrics->MaxFileBytes, 16777216);
  EXPECT_EQ(o.Metrics->Scope, "");
  EXPECT_EQ(o.Metrics->MaxFileBytes, 0);
  EXPECT_FALSE(o.Sections.Has(SectionId::kDiscovery));
  // The copy gets four workers from the processor count passed in, while the caller's zero must
  // survive.
  EXPECT_EQ(o.Workers, 0);
}

TEST(OptionsTest, StructureHandshakeRunsOnce) {
  auto client = std::make_shared<FakeStructure>();
  Options o;
  // The record shares the client, and copying the options copies the pointer alone, so the count
  // can be read here after the call.
  o.Structure = client;
  ASSERT_TRUE(CheckOptions(base::Context(), o, 4).ok());
  EXPECT_EQ(client->calls, 1);
}

TEST(OptionsTest, DoneContextRefuses) {
  base::Context ctx = base::Context::WithCancel(base::Context());
  // The context is consulted after the option checks. Default options pass them all, which leaves
  // the cancellation as the error returned; an invalid option would be reported in its place.
  ctx.Cancel();
  auto got = CheckOptions(ctx, Options{}, 4);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().message(), "context canceled");
}

TEST(OptionsTest, TargetPaths) {
  // A leading dot is fine when it is part of a name, as in ".x/y"; a component that is just "." or
  // ".." is refused below.
  for (const char* ok : {"src/main.go", "a/b", "a", ".x/y"}) EXPECT_TRUE(validTargetPath(ok)) << ok;
  for (const char* bad : {"", ".", "/etc/passwd", "../x", "a//b", "a/./b", "a/", "..", "a\\b", "a\nb", "./a"}) {
    EXPECT_FALSE(validTargetPath(bad)) << bad;
  }
  // The explicit length keeps the NUL and the "b" in the string. Without it the text would end at
  // "a", which is a valid path.
  std::string nul("a\0b", 3);
  EXPECT_FALSE(validTargetPath(nul));
}

// Asks the real platform. `CheckOptions` raises a lower value to 1 anyway, so this covers the
// function's own result.
TEST(OptionsTest, ProcessorLimitIsPositive) { EXPECT_GE(ProcessorLimit(), 1); }

}  // namespace
}  // namespace tovrik::scanner

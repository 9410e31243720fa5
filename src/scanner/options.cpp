#include "scanner/options.h"

#include <algorithm>
#include <limits>

#include "base/context.h"
#include "base/path.h"
#include "base/queue.h"
#include "base/quote.h"
#include "base/strings.h"
#include "platform/system.h"

namespace tovrik::scanner {
namespace {

using profile::Bit;
using profile::SectionSet;
using S = profile::SectionId;

base::Error Fail(std::string_view text) { return base::NewError(std::string(text)); }

// The messages name sections by their report keys, as the registry spells them.
std::string Key(S id) { return std::string(profile::Row(id).key); }

// What the checks read of a record: the sections it selects (those of the payloads by their presence, the
// explanation by its path) and, past the section bits, the inputs a mode may refuse that are not sections.
constexpr SectionSet kMetrics = SectionSet{1} << profile::kSectionCount;
constexpr SectionSet kDetectors = kMetrics << 1;
constexpr SectionSet kNpmLocks = kDetectors << 1;  // read by an implication only
static_assert(profile::kSectionCount + 3 <= sizeof(SectionSet) * 8);

constexpr SectionSet kBuiltOnDeclarations = Bit(S::kEnvironments) | Bit(S::kLockfiles);

SectionSet Requested(const Options& o) {
  SectionSet r = o.Sections.Bits() & ScanSections() & ~kPayloadSections;
  if (o.Focus) r |= Bit(S::kFocus);
  if (o.Rules) r |= Bit(S::kRules);
  if (o.Structure) r |= Bit(S::kStructure);
  if (!o.ExplainPath.empty()) r |= Bit(S::kExplanation);
  if (o.Metrics) r |= kMetrics;
  if (!o.Detectors.empty()) r |= kDetectors;
  return r;
}

// The sections the caller's selection implies, applied in this order.
struct Implication {
  SectionSet when;  // any of these
  SectionSet adds;
};
constexpr Implication kImplications[] = {
    {Bit(S::kAssessment), Bit(S::kDiscovery) | Bit(S::kDeclarations) | Bit(S::kLockfiles)},
    {kNpmLocks, Bit(S::kLockfiles)},
    {Bit(S::kFocus) | kBuiltOnDeclarations, Bit(S::kDeclarations)},
};

// When a mode's checks run: on the flags as given, with the targeted checks, or after the implications.
enum class Stage { kAsGiven, kImplied };

// One exclusive mode: the section it builds (a run without it is refused), what may run beside it (anything
// else is refused), and how a run of its section in another exclusive mode that does not allow it is refused
// (empty: by that mode's own message). Both messages begin with the key of the section it builds:
// "<key>-only requires <key> and cannot run <refusal>" and "<key> cannot run in <elsewhere>".
struct ExclusiveMode {
  Only only;
  Stage stage;
  S builds;
  SectionSet allows;
  std::string_view refusal;
  std::string_view elsewhere;
};

// The modes in the order their checks run: a mode's own checks come at its row of its stage, after the
// `elsewhere` refusals of the rows before it; nothing after them refuses it. Availability-only reads the flags
// as given, so the assessment passes it (its implications come later and are not read again).
const ExclusiveMode kExclusiveModes[] = {
    {Only::kAvailability, Stage::kAsGiven, S::kAvailability, Bit(S::kAssessment), "other profilers",
     "another module-only scan"},
    {Only::kFormats, Stage::kImplied, S::kFormats, 0, "other profilers", "another module-only scan"},
    {Only::kDeclarations, Stage::kImplied, S::kDeclarations, kBuiltOnDeclarations, "other profilers",
     "a metadata-only or other module-only scan"},
    {Only::kDiscovery, Stage::kImplied, S::kDiscovery, 0, "detectors, projects, metrics, or structure", ""},
    {Only::kRules, Stage::kImplied, S::kRules, Bit(S::kDiscovery),
     "detectors, projects, metrics, structure, or discovery-only", ""},
    {Only::kRegistries, Stage::kImplied, S::kRegistries, Bit(S::kDiscovery),
     "rules, discovery-only, detectors, projects, metrics, or structure", ""},
};

base::Error Refuse(const ExclusiveMode& mode) {
  const std::string key = Key(mode.builds);
  return Fail(key + "-only requires " + key + " and cannot run " + std::string(mode.refusal));
}

base::Error RefuseElsewhere(const ExclusiveMode& mode) {
  return Fail(Key(mode.builds) + " cannot run in " + std::string(mode.elsewhere));
}

// The refusals a mode names on their own, before its own message, in this order: "<key>-only cannot run
// <refused key>".
struct Refusal {
  Only only;
  S refused;
};
const Refusal kNamedRefusals[] = {
    {Only::kDiscovery, S::kRegistries},
    {Only::kDiscovery, S::kRules},
    {Only::kRules, S::kRegistries},
};

// The row of `only`; nullptr for a scan that is not exclusive.
const ExclusiveMode* ModeOf(Only only) {
  for (const ExclusiveMode& mode : kExclusiveModes) {
    if (mode.only == only) return &mode;
  }
  return nullptr;
}

// What `only` refuses of `requested`: nothing in a scan that is not exclusive.
SectionSet Disallowed(Only only, SectionSet requested) {
  const ExclusiveMode* mode = ModeOf(only);
  return mode == nullptr ? 0 : requested & ~(Bit(mode->builds) | mode->allows);
}

base::Error CheckOwn(const ExclusiveMode& mode, SectionSet requested) {
  for (const Refusal& r : kNamedRefusals) {
    if (r.only == mode.only && (requested & Bit(r.refused)) != 0) {
      return Fail(Key(mode.builds) + "-only cannot run " + Key(r.refused));
    }
  }
  if ((requested & Bit(mode.builds)) == 0 || Disallowed(mode.only, requested) != 0) return Refuse(mode);
  return base::Error();
}

// The exclusive-mode checks of one stage.
base::Error CheckExclusive(Only only, Stage stage, SectionSet requested) {
  const ExclusiveMode* mode = ModeOf(only);
  if (mode == nullptr || mode->stage < stage) return base::Error();
  for (const ExclusiveMode& row : kExclusiveModes) {
    if (row.stage != stage) continue;
    if (&row == mode) return CheckOwn(*mode, requested);
    if (!row.elsewhere.empty() && (Disallowed(only, requested) & Bit(row.builds)) != 0) return RefuseElsewhere(row);
  }
  return base::Error();
}

// What focus and a language explanation may run with besides themselves.
constexpr SectionSet kFocusAllows = Bit(S::kAssessment) | Bit(S::kDeclarations) | kMetrics;
constexpr SectionSet kExplanationAllows = Bit(S::kAssessment);

}  // namespace

SectionSet ScanSections() {
  static const SectionSet bits = [] {
    SectionSet out = 0;
    for (const profile::SectionRow& row : profile::SectionRows()) {
      if (row.phase != profile::ScanPhase::kNone) out |= Bit(row.id);
    }
    return out;
  }();
  return bits;
}

bool validTargetPath(std::string_view p) {
  static constexpr base::path::RelativeRule kTargetPath{.controls =
                                                            base::path::RelativeRule::Controls::kNulAndLineBreaks};
  return base::path::IsRootRelative(p, kTargetPath);
}

base::Error validateTargetedOptions(const Options& o) {
  const SectionSet r = Requested(o);
  const bool focus = (r & Bit(S::kFocus)) != 0;
  const bool explain = (r & Bit(S::kExplanation)) != 0;
  if ((r & kBuiltOnDeclarations) != 0 &&
      (focus || explain || (Disallowed(o.Exclusive, r) & kBuiltOnDeclarations) != 0)) {
    return Fail(Key(S::kEnvironments) + " and " + Key(S::kLockfiles) +
                " cannot run in another targeted or module-only scan");
  }
  if (focus && (o.Exclusive != Only::kNone || (r & ~(Bit(S::kFocus) | kFocusAllows)) != 0)) {
    return Fail("focus runs only its declaration prepass and explicitly requested metrics");
  }
  TOVRIK_RETURN_IF_ERROR(CheckExclusive(o.Exclusive, Stage::kAsGiven, r));
  if (explain && (r & ~(Bit(S::kExplanation) | kExplanationAllows)) != 0) {
    return Fail("a targeted language explanation cannot run other profilers");
  }
  if (explain && !validTargetPath(o.ExplainPath)) {
    return Fail("explanation path must be a clean root-relative file path");
  }
  return base::Error();
}

int ProcessorLimit() { return platform::ProcessorLimit(); }

base::Result<Options> CheckOptions(const base::Context& ctx, Options o, int processors) {
  TOVRIK_RETURN_IF_ERROR(validateTargetedOptions(o));
  o.languageTrace.reset();

  // The explanation was checked with the flags as given: the implied checks read the sections and inputs only.
  SectionSet r = (Requested(o) & ~Bit(S::kExplanation)) | (o.NPMWorkspaceLocks ? kNpmLocks : 0);
  for (const Implication& i : kImplications) {
    if ((r & i.when) != 0) r |= i.adds;
  }
  r &= ~kNpmLocks;
  TOVRIK_RETURN_IF_ERROR(CheckExclusive(o.Exclusive, Stage::kImplied, r));
  o.Sections = profile::SectionBits::Of(r & ScanSections());

  const bool structure = o.Structure != nullptr;
  const bool metrics = o.Metrics.has_value();
  o.structureGate.reset();
  if (structure) {
    TOVRIK_RETURN_IF_ERROR(o.Structure->CheckCapabilities(ctx));
    o.structureGate = std::make_shared<base::BoundedQueue<char>>(1);
  }

  if (metrics) {
    auto normalised = codemetrics::normalizeMetricsOptions(*o.Metrics);
    if (!normalised.ok()) return normalised.error();
    o.Metrics = *normalised;
  }

  if (o.Workers < 0 || o.MaxFileBytes < 0 || o.MaxTreeSize < 0) {
    return Fail("workers, max file bytes, and max tree size must not be negative");
  }
  if (o.Workers > kMaxWorkers) return Fail("workers must not exceed 1024");
  if (o.Workers == 0) o.Workers = std::min(std::max(processors, 1), kAutoWorkerCap);
  if (o.MaxTreeSize == 0) o.MaxTreeSize = kDefaultMaxTreeSize;
  if (o.Source.empty()) o.Source = std::string(kSourceAuto);
  if (o.Source != kSourceAuto && o.Source != kSourceGit && o.Source != kSourceDirectory) {
    return base::NewError("unknown source " + base::Quote(o.Source));
  }
  if (!o.Revision.empty() && !o.Tree.empty()) return Fail("revision and tree are mutually exclusive");
  if (base::ContainsByte(o.Revision, ':')) return Fail("revision must select a commit, not a rev:path expression");
  if (o.Source == kSourceDirectory && (!o.Revision.empty() || !o.Tree.empty())) {
    return Fail("revision and tree require Git source");
  }
  if (o.MaxFileBytes == std::numeric_limits<int64_t>::max()) return Fail("max file bytes must be less than MaxInt64");
  for (const auto& d : o.Detectors) {
    if (d == nullptr) return Fail("detectors must not be nil");
  }
  if (ctx.Done()) return ctx.Err();
  return o;
}

}  // namespace tovrik::scanner

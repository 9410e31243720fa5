/*
 * Turns the settings flags of one run into effective values, plus a report that names the origin
 * of every row. A State travels through the resolution: PresetDefaults fills it, ApplyOverride and
 * then the named flags replace a value together with its origin, and ResolveMapSettings checks the
 * result before it renders the rows. The Row enum ties the parts together, as it indexes the texts
 * of Rows(), the origins in State and the cases of RowValue. The fixed bounds take a separate
 * path: FixedBounds() merges them once with the limits of the section catalog, and they serve both
 * the report and the refusal of attempts to override them.
 */
#include "maprun/settings.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "base/quote.h"
#include "base/strings.h"
#include "deployables/aspire.h"
#include "deployables/aspire_alias.h"
#include "deployables/csharp_lexer.h"
#include "deployables/procfile.h"
#include "intentmap/detector.h"
#include "intentmap/source_lexer.h"
#include "profile/limit_row.h"
#include "providerjoin/providerjoin.h"
#include "scanner/analyze.h"
#include "scanner/git_snapshot_source.h"
#include "scanner/options.h"
#include "scanner/source.h"
#include "sections/catalog.h"
#include "structure/checks.h"
#include "structure/section.h"

namespace tovrik::maprun {
namespace {

// The presets by their place in kPresets.
enum Preset : size_t { kBalanced = 0, kLowMemory = 1, kThorough = 2 };

// Serves both as the factor of the MiB suffix and as the smallest nonzero size that
// ParseMemoryLimit accepts.
constexpr int64_t kMiB = 1048576;
// This is 2 GiB, one more than a signed 32-bit integer can hold, hence the 64-bit type. The error
// text in ApplyOverride spells the same limit out in words and has to change with it.
constexpr int64_t kGitCacheMax = 2147483648;
// The ranges of the settings this table alone bounds; the others take their bounds from the component.
constexpr int kMaxCPULimit = 1024;
// Used in three places that must agree: the reported maximum, the check of a --set value and the
// final check after the named flags.
constexpr int kMaxInventoryFiles = 10000000;
constexpr int kMaxRecordLimit = 10000000;

// The rows of the settings table, in report order.
enum Row : size_t {
  // The order here must match the initializers in Rows(), because the report loop pairs text,
  // value and origin by this index. A new setting needs an enumerator, a Rows() entry in the same
  // place, a RowValue case and, if callers may change it, a branch and a name in the error text of
  // ApplyOverride.
  kWorkers,
  kGitCache,
  kInventoryFiles,
  kFileBytes,
  kRuntimeCPU,
  kRuntimeMemory,
  kDigest,
  kDigestFormat,
  kDigestBytes,
  kSummarizeTrees,
  kPrefixBytes,
  kRecordLimit,
  kIntentObservations,
  // Must stay last: it gives the size of the arrays indexed by Row and the end of the report loop.
  kRowCount,
};

// The fixed part of a report row. The minimum and maximum are only printed; the checks in
// ApplyOverride and ResolveMapSettings state their bounds themselves, so a changed range has to be
// changed there too.
struct RowText {
  std::string_view name;
  std::string_view unit;
  std::string_view category;
  std::optional<int64_t> minimum;  // none: left out of the report
  std::optional<int64_t> maximum;
  std::string description;
};

constexpr std::string_view kPerformance = "performance-only";
constexpr std::string_view kCoverage = "coverage-affecting";

// Some descriptions are joined from constants at run time, so the table is a function-local
// static, built on the first call and shared afterwards.
const std::array<RowText, kRowCount>& Rows() {
  static const std::array<RowText, kRowCount> rows = {{
      {"workers", "workers", kPerformance, 0, scanner::kMaxWorkers,
       "Concurrent file workers; 0 selects the smaller of the processor count and " +
           std::to_string(scanner::kAutoWorkerCap) + "."},
      {"git.object_cache_bytes", "bytes", kPerformance, kMiB, kGitCacheMax,
       "Retained decoded Git object cache; lower values may save memory and cost extra object reads."},
      {"inventory.files", "entries", kCoverage, 1, kMaxInventoryFiles,
       "Maximum selected-source entries inventoried before coverage becomes partial."},
      {"content.file_bytes", "bytes", kCoverage, 0, std::nullopt,
       "Larger files are skipped with explicit partial coverage; 0 disables this optional limit."},
      {"runtime.cpu", "logical CPUs", kPerformance, 0, kMaxCPULimit,
       "Cooperative setting of the runtime's processor count, scoped to this command; 0 inherits the process "
       "setting."},
      {"runtime.memory_bytes", "bytes", kPerformance, 0, std::numeric_limits<int64_t>::max(),
       "Cooperative target for runtime-managed memory, scoped to this command; 0 inherits the process setting; "
       "nonzero values must be at least " +
           std::to_string(kMiB) + "."},
      {"source.digest", "mode", kCoverage, std::nullopt, std::nullopt,
       "Directory content identity: \"git\" computes the Git-compatible tree id with ignore rules and line-ending "
       "normalisation, \"raw\" hashes every entry byte for byte, \"off\" skips it and leaves source binding "
       "unknown; Git sources always use their selected tree."},
      {"source.digest_format", "object format", kCoverage, std::nullopt, std::nullopt,
       "Git object format of the directory tree id: sha1 or sha256."},
      {"source.digest_bytes", "bytes", kCoverage, 0, std::nullopt,
       "Maximum content bytes hashed for the directory tree id; above it the digest is omitted and source binding "
       "stays unknown; 0 disables the limit."},
      {"content.summarize_trees", "flag", kCoverage, std::nullopt, std::nullopt,
       "Environment and build-output trees (node_modules, virtual environments, Rust target/, .gradle and the "
       "like) are recognised and summarised instead of walked; on by default in directory mode; off counts their "
       "contents in the language inventory."},
      {"classification.prefix_bytes", "bytes", "conformance-locked", scanner::kClassificationWindow,
       scanner::kClassificationWindow,
       "Fixed classifier input window; changing it can change language results and invalidates the current "
       "Linguist conformance claim."},
      {"attachment.record_limit", "records", kCoverage, 1, kMaxRecordLimit,
       "Maximum combined records (artifacts, relationships, endpoints and their code paths, results) per attached "
       "report before coverage degrades to partial with reason \"attachment_record_limit_reached\"; such reports "
       "still enter the coverage ledger and do not make map exit non-zero."},
      {"content.intent_observations", "observations", kCoverage, 0, intentmap::kMaxObservationsSetting,
       "Maximum retained interface and capability observations from static intent analysis; 0 uses the built-in "
       "default (" +
           std::to_string(intentmap::kDefaultMaxObservations) +
           "); raise for large repositories where many entry points are expected, lower to reduce memory "
           "pressure."},
  }};
  return rows;
}

// The array size is written out: one string more fails to compile, while one fewer leaves an empty
// note at the end of the report. The 512 KiB cap and the factor 4 repeat numbers from
// PresetDefaults and must follow them.
constexpr std::array<std::string_view, 8> kNotes = {
    "balanced is the default preset; it suits most repositories and serves as the reference for "
    "answer-stability guarantees",
    "low-memory reduces workers, Git object cache, per-file content reads (512 KiB cap), and retained intent "
    "observations; these coverage-affecting limits may omit interface and capability evidence, with omissions "
    "reported",
    "low-memory is a measured relative preference, not an RSS guarantee or hard memory ceiling",
    "thorough raises the inventory file limit and retains 4x more intent observations; it may produce more "
    "interface answers than balanced on large monorepos",
    "the runtime's memory-limit environment setting is a cooperative runtime limit inherited from the process "
    "environment, not a hard process or native-worker limit",
    "--cpu-limit and --memory-limit are scoped cooperative runtime controls, not hard CPU, RSS, subprocess, or "
    "operating-system ceilings",
    "source.digest reads every in-scope directory file once more to compute its Git-compatible tree ID; set it to "
    "off for metadata-only runs",
    "content.summarize_trees only applies to directory-mode maps; Git-mode maps always scan committed content",
};

using FixedBound = profile::LimitRow;

// The fixed bounds of the table that belong to no section, with their places among the sections' own (from their
// folders, through the catalog; sections/catalog.h): the Git bounds first, the later ones last.
constexpr FixedBound kGitBounds[] = {
    {"git.object_lanes", scanner::kMaxGitLanes, "lanes",
     "Concurrent Git object-storage lanes, fixed to bound aggregate reader overhead."},
    {"git.retained_readers_single_lane", scanner::gitLaneSettings::kSingleLaneReaders, "readers",
     "Retained pack readers with one storage lane; delta resolution may open more transient readers."},
    {"git.retained_readers_per_concurrent_lane", scanner::gitLaneSettings::kConcurrentLaneReaders, "readers",
     "Retained pack readers per lane when lanes run concurrently, transient delta readers excluded."},
};
// Kept apart from the Git bounds so that FixedBounds can give it its own place and let section
// rows fall between the two.
constexpr FixedBound kManifestBounds[] = {
    {"manifests.file_bytes", scanner::kManifestLimit, "bytes",
     "Complete manifest read for project declarations; larger inputs are reported as omitted."},
};
constexpr FixedBound kLaterBounds[] = {
    {"structure.report_functions", structure::kFunctionReportLimit, "functions",
     "Retained functions across a requested structural report; map does not enable the structural worker."},
    {"structure.file_functions", structure::kFunctionEntryLimit, "functions",
     "Retained function records per file in requested structural analysis."},
    {"intent.import_tokens_per_file", intentmap::kMaxSourceTokens, "tokens",
     "Retained lexical tokens per Java, Kotlin, C#, Visual Basic, JavaScript or TypeScript import candidate; "
     "reaching it makes import coverage partial."},
    {"deployables.procfile_line_bytes", deployables::internal::kProcfileMaxLineBytes, "bytes",
     "Bytes per root Procfile declaration line; longer lines are omitted with a diagnostic."},
    {"deployables.procfile_process_lines", deployables::internal::kProcfileMaxProcessLines, "lines",
     "Nonblank process declaration lines inspected in a root Procfile."},
    {"deployables.procfile_inventory_paths", deployables::internal::ProcfileTargetInventory::kMaxPaths, "paths",
     "Retained Python and JavaScript paths for Procfile target binding; reaching it disables binding."},
    {"deployables.procfile_inventory_bytes", deployables::internal::ProcfileTargetInventory::kMaxBytes, "bytes",
     "Retained path bytes for Procfile target binding; a Procfile that needs an incomplete inventory is reported "
     "as qualified."},
    {"deployables.aspire_tokens_per_file", deployables::internal::kCsTokenLimit, "tokens",
     "Lexical tokens per Aspire AppHost candidate; reaching it omits that declaration with a diagnostic."},
    {"deployables.aspire_interpolation_depth", deployables::internal::kCsInterpolationDepthLimit, "levels",
     "Nested C# string interpolation depth in an Aspire AppHost candidate."},
    {"deployables.aspire_source_references", deployables::internal::kAspireProjectCallLimit, "references",
     "Direct AddProject source observations per Aspire AppHost file; reaching it omits the candidate with a "
     "diagnostic."},
    {"deployables.aspire_alias_source_files", deployables::internal::kAspireAliasFiles, "files",
     "Helper C# files and same-root C# project declarations in each AppHost alias context; the host's own "
     "Program.cs has its own budget."},
    {"deployables.aspire_alias_source_file_bytes", deployables::internal::kAspireAliasFileBytes, "bytes",
     "Complete size of one file in an AppHost alias context; larger files qualify that AppHost as incomplete."},
    {"deployables.aspire_alias_source_input_bytes", deployables::internal::kAspireAliasDirectoryBytes, "bytes",
     "Alias-context budget per AppHost source subtree, apart from the deployable declaration input budget."},
};

// Merges the three local tables with the limits of the catalog's sections into one list in report
// order. The work is done once, on the first call, and later callers get the same vector.
const std::vector<FixedBound>& FixedBounds() {
  static const std::vector<FixedBound>* const rows = [] {
    struct Placed {
      std::span<const FixedBound> rows;
      int place;
    };
    // Place 0 puts the Git rows ahead of sections with a higher place, and the largest int puts
    // the later rows behind sections with a lower one.
    std::vector<Placed> placed = {{kGitBounds, 0},
                                  {kManifestBounds, sections::kManifestLimitsPlace},
                                  {kLaterBounds, std::numeric_limits<int>::max()}};
    // Sections without limits add nothing, so they need no meaningful place.
    for (const sections::SectionFunctions& row : sections::Catalog()) {
      if (!row.limits.empty()) placed.push_back({row.limits, row.limits_place});
    }
    // Stability matters for equal places: the tables listed above come before sections, and
    // sections keep their catalog order. An unstable sort could change the report order between
    // builds.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.place < b.place; });
    // Allocated and never freed, so the list stays valid for code that still runs while static
    // objects are destroyed at exit.
    auto* out = new std::vector<FixedBound>();
    for (const Placed& p : placed) out->insert(out->end(), p.rows.begin(), p.rows.end());
    return out;
  }();
  return *rows;
}

const base::Error& SizeSyntaxError() {
  static const base::Error err =
      base::NewError("requires zero or a positive integer in bytes or with a KiB, MiB, or GiB suffix");
  return err;
}

// The values being resolved, with the word of `source.digest` and each row's origin.
struct State {
  ResolvedMapSettings s;
  // Kept beside the resolved settings because those hold only the derived DigestScope, while the
  // report must print the chosen word.
  std::string digestMode = "git";
  // Indexed by Row. Whoever changes a value must also set its origin here, or the report names the
  // wrong source.
  std::array<std::string, kRowCount> origin;
};

// Builds the starting state of a preset, values first and origins second. The two halves must
// agree: a value that differs from balanced for a preset needs its row in that preset's origin
// list below.
State PresetDefaults(Preset p) {
  State st;
  ResolvedMapSettings& s = st.s;
  s.Workers = p == kLowMemory ? 2 : 0;
  // The low-memory cache is 8 MiB, which lies inside the 1 MiB to 2 GiB range that an override
  // must keep.
  s.GitCacheBytes = p == kLowMemory ? 8388608 : scanner::kDefaultGitObjectCacheBytes;
  s.MaxFiles = p == kThorough ? 250000 : scanner::kDefaultMaxTreeSize;
  // The low-memory cap is 512 KiB; the other presets use 0, which means no limit.
  s.MaxFileBytes = p == kLowMemory ? 524288 : 0;
  s.CPULimit = 0;
  s.MemoryLimit = 0;
  s.DigestFormat = "sha1";
  // This is 16 GiB (16 * 1073741824).
  s.DigestBytes = 17179869184;
  s.SummarizeTrees = true;
  s.AttachmentRecordLimit = providerjoin::kDefaultRecordLimit;
  // Half the detector's default for low-memory, four times it for thorough, as the notes say.
  constexpr int kIntentDefault = intentmap::kDefaultMaxObservations;
  // With the detector's default of 4096, low-memory gets 2048 and thorough 16384. Balanced keeps
  // 0, which leaves the choice to the detector, so its report shows 0 and not 4096.
  s.IntentObservations = p == kLowMemory ? kIntentDefault / 2 : p == kThorough ? kIntentDefault * 4 : 0;
  // Every row starts as "default"; the lines after this replace only the exceptions, so the fill
  // has to come first.
  st.origin.fill("default");
  // The runtime rows start at 0, which leaves the process's own setting in force, so "default"
  // would be misleading.
  st.origin[kRuntimeCPU] = "inherited";
  st.origin[kRuntimeMemory] = "inherited";
  st.origin[kPrefixBytes] = "fixed:linguist-parity";
  const std::string by_preset = "preset:" + std::string(kPresets[p]);
  if (p == kThorough) {
    for (Row r : {kInventoryFiles, kIntentObservations}) st.origin[r] = by_preset;
  } else if (p == kLowMemory) {
    for (Row r : {kWorkers, kGitCache, kFileBytes, kIntentObservations}) st.origin[r] = by_preset;
  }
  return st;
}

// Lets ApplyOverride tell a known but locked bound from a misspelt name. The linear search is
// enough, as it runs only after all the settable names have failed to match.
bool IsFixedBound(std::string_view name) {
  for (const FixedBound& b : FixedBounds()) {
    if (b.name == name) return true;
  }
  return false;
}

// Applies one NAME=VALUE text to the state. Value and origin change only once the text has been
// accepted, so a refused override leaves the state as it was, and a later override of the same
// name replaces both.
base::Error ApplyOverride(State& st, std::string_view raw, const ResolveInput& in) {
  // Splits at the first equals sign, so any further one belongs to the value: "workers=2=3" gives
  // the value "2=3", which the integer check then refuses.
  const size_t eq = raw.find('=');
  // Without an equals sign both parts stay empty and end in the same error as "=4" or "workers=".
  // Space around either part is dropped, so "workers = 4" is accepted.
  std::string_view name = eq == std::string_view::npos ? "" : base::TrimSpaceASCII(raw.substr(0, eq));
  std::string_view value = eq == std::string_view::npos ? "" : base::TrimSpaceASCII(raw.substr(eq + 1));
  if (name.empty() || value.empty()) {
    return base::NewError("--set requires NAME=VALUE; see: " + in.displayName + " map settings --json");
  }
  const std::string n(name);
  ResolvedMapSettings& s = st.s;
  // Parses, checks the range, stores and records the origin in one step. The macro returns from
  // the lambda on failure, before the target is touched.
  auto integer = [&](int min, int max, int* target, Row row) -> base::Error {
    TOVRIK_ASSIGN_OR_RETURN(int v, ParseMapSettingInt(name, value, min, max));
    *target = v;
    st.origin[row] = "--set";
    return base::Error();
  };
  // Accepts only an exact, case-sensitive match and returns an empty error for it. It stores
  // nothing; the caller does that after the check.
  auto choice = [&](std::string_view words, const std::vector<std::string>& allowed) -> base::Error {
    for (const std::string& a : allowed) {
      if (a == value) return base::Error();
    }
    return in.enumError("--set " + n, words, value, allowed);
  };
  // Left unset here because each branch that reaches the end of the function assigns it. The
  // integer settings return early, as their lambda has already recorded the origin.
  Row row;
  if (name == "workers") return integer(0, scanner::kMaxWorkers, &s.Workers, kWorkers);
  if (name == "runtime.cpu") return integer(0, kMaxCPULimit, &s.CPULimit, kRuntimeCPU);
  if (name == "inventory.files") return integer(1, kMaxInventoryFiles, &s.MaxFiles, kInventoryFiles);
  if (name == "attachment.record_limit") return integer(1, kMaxRecordLimit, &s.AttachmentRecordLimit, kRecordLimit);
  if (name == "content.intent_observations") {
    return integer(0, intentmap::kMaxObservationsSetting, &s.IntentObservations, kIntentObservations);
  }
  if (name == "content.file_bytes") {
    int64_t v = 0;
    // Parsed as a plain integer with no size suffix: "524288" is accepted and "512KiB" is refused,
    // unlike in the size settings below.
    if (!base::ParseInt64(value, &v) || v < 0) {
      return base::NewError("--set " + n + " requires an integer of zero or greater");
    }
    s.MaxFileBytes = v;
    row = kFileBytes;
  } else if (name == "source.digest_bytes") {
    auto v = ParseMemoryLimit(value);
    // The wrapped cause adds the reason, for instance that 4KiB is nonzero but below 1 MiB.
    if (!v.ok()) return base::Wrap(v.error(), "--set " + n + " requires 0 (no limit) or a byte size");
    s.DigestBytes = *v;
    row = kDigestBytes;
  } else if (name == "runtime.memory_bytes") {
    auto v = ParseMemoryLimit(value);
    if (!v.ok()) return base::Wrap(v.error(), "--set " + n);
    s.MemoryLimit = *v;
    row = kRuntimeMemory;
  } else if (name == "git.object_cache_bytes") {
    auto v = ParseMemoryLimit(value);
    // ParseMemoryLimit lets 0 through and already refuses 1 to 1048575, so this adds the refusal
    // of 0 and the upper limit. The parser's own message is dropped in favour of one that states
    // the whole range.
    if (!v.ok() || *v == 0 || *v > kGitCacheMax) return base::NewError("--set " + n + " requires 1MiB to 2GiB");
    s.GitCacheBytes = *v;
    row = kGitCache;
  } else if (name == "source.digest") {
    // Must run before the assignment, since ResolveMapSettings treats any word other than "git"
    // and "raw" as off.
    TOVRIK_RETURN_IF_ERROR(choice("git, raw, or off", {"git", "raw", "off"}));
    st.digestMode = std::string(value);
    row = kDigest;
  } else if (name == "source.digest_format") {
    TOVRIK_RETURN_IF_ERROR(choice("sha1 or sha256", {"sha1", "sha256"}));
    s.DigestFormat = std::string(value);
    row = kDigestFormat;
  } else if (name == "content.summarize_trees") {
    TOVRIK_RETURN_IF_ERROR(choice("on or off", {"on", "off"}));
    s.SummarizeTrees = value == "on";
    row = kSummarizeTrees;
  } else if (IsFixedBound(name)) {
    return base::NewError("map setting " + base::Quote(base::DiagnosticValue(name)) +
                          " is a fixed bound and cannot be overridden");
  } else {
    // The list of names is written by hand and has to grow with the branches above.
    return base::NewError("unknown map setting " + base::Quote(base::DiagnosticValue(name)) +
                          "; supported settings: workers, inventory.files, content.file_bytes, "
                          "git.object_cache_bytes, runtime.cpu, runtime.memory_bytes, source.digest, "
                          "source.digest_format, source.digest_bytes, content.summarize_trees, "
                          "attachment.record_limit, content.intent_observations");
  }
  st.origin[row] = "--set";
  return base::Error();
}

// Gives the current value of a row as report text. It reads the state after all overrides, so the
// report shows what the run will use.
std::string RowValue(const State& st, Row row) {
  const ResolvedMapSettings& s = st.s;
  switch (row) {
    case kWorkers: return std::to_string(s.Workers);
    case kGitCache: return std::to_string(s.GitCacheBytes);
    case kInventoryFiles: return std::to_string(s.MaxFiles);
    case kFileBytes: return std::to_string(s.MaxFileBytes);
    case kRuntimeCPU: return std::to_string(s.CPULimit);
    case kRuntimeMemory: return std::to_string(s.MemoryLimit);
    case kDigest: return st.digestMode;
    case kDigestFormat: return s.DigestFormat;
    case kDigestBytes: return std::to_string(s.DigestBytes);
    case kSummarizeTrees: return s.SummarizeTrees ? "on" : "off";
    // This row is locked and has no field in the resolved settings, so its text comes straight
    // from the constant.
    case kPrefixBytes: return std::to_string(scanner::kClassificationWindow);
    case kRecordLimit: return std::to_string(s.AttachmentRecordLimit);
    case kIntentObservations: return std::to_string(s.IntentObservations);
    // Listed in place of a default case, so a compiler that warns about unhandled enumerators can
    // point out a new row without a case.
    case kRowCount: break;
  }
  return "";
}

}  // namespace

std::vector<std::string> PresetNames() { return {std::begin(kPresets), std::end(kPresets)}; }

base::Result<int64_t> ParseByteSize(std::string_view text) {
  std::string_view rest = base::TrimSpaceASCII(text);
  int64_t multiplier = 1;
  // The bare "B" must come last because the other suffixes end in it too. Tried first, it would
  // cut "2GiB" to "2Gi", which is not a number.
  static constexpr std::array<std::pair<std::string_view, int64_t>, 4> kSuffixes = {
      {{"GiB", 1073741824}, {"MiB", kMiB}, {"KiB", 1024}, {"B", 1}}};
  for (const auto& [suffix, factor] : kSuffixes) {
    if (rest.ends_with(suffix)) {
      // Trimmed again because a space may stand between number and unit: "2 MiB" becomes "2" with
      // factor 1048576, and the result is 2097152.
      rest = base::TrimSpaceASCII(rest.substr(0, rest.size() - suffix.size()));
      multiplier = factor;
      break;
    }
  }
  int64_t n = 0;
  // Divides the maximum instead of multiplying first, because signed overflow is undefined. With
  // GiB the largest accepted number is 8589934591; one more is refused.
  if (!base::ParseInt64(rest, &n) || n < 0 || n > std::numeric_limits<int64_t>::max() / multiplier) {
    return SizeSyntaxError();
  }
  return n * multiplier;
}

base::Result<int64_t> ParseMemoryLimit(std::string_view text) {
  TOVRIK_ASSIGN_OR_RETURN(int64_t v, ParseByteSize(text));
  // Zero passes because callers give it a meaning of their own, such as inheriting or no limit.
  // "512KiB" is 524288 and is refused, while "1MiB" is the smallest nonzero size.
  if (v > 0 && v < kMiB) return base::NewError("requires zero or at least 1MiB (1048576 bytes)");
  return v;
}

base::Result<int> ParseMapSettingInt(std::string_view name, std::string_view text, int min, int max) {
  int64_t v = 0;
  // The comparison is done in 64 bits, so a number too large for int is refused here and not cut
  // down to one that seems in range. That also makes the cast below lossless.
  if (!base::ParseInt64(text, &v) || v < min || v > max) {
    return base::NewError("--set " + std::string(name) + " requires an integer between " + std::to_string(min) +
                          " and " + std::to_string(max));
  }
  return static_cast<int>(v);
}

std::vector<MapEffectiveSetting> FixedMapSettings() {
  std::vector<MapEffectiveSetting> rows;
  rows.reserve(FixedBounds().size());
  for (const FixedBound& b : FixedBounds()) {
    const std::string v = std::to_string(b.value);
    // A bound cannot vary, so the same text fills the value, the minimum and the maximum.
    rows.push_back(
        {std::string(b.name), v, std::string(b.unit), "fixed-safety-bound", "fixed", std::string(b.description), v, v});
  }
  return rows;
}

// Works in a fixed order: preset, --set overrides, named flags, range checks, digest scope,
// report. The report comes last because it copies the final values and origins. The first failure
// ends the resolution, so no partly resolved settings are returned.
base::Result<ResolvedMapSettings> ResolveMapSettings(const ResolveInput& in) {
  const std::string& preset_name = in.flags.preset;
  // One past the last index stands for "not found" and is tested after the loop.
  size_t preset = std::size(kPresets);
  for (size_t i = 0; i < std::size(kPresets); ++i) {
    if (kPresets[i] == preset_name) preset = i;
  }
  if (preset == std::size(kPresets)) {
    const std::vector<std::string> names = PresetNames();
    return in.enumError("--preset", base::Join(names, ", "), preset_name, names);
  }
  // The cast relies on the Preset enumerators having the same order as kPresets.
  State st = PresetDefaults(static_cast<Preset>(preset));
  // Stops at the first refused override, even if a later one for the same name would have been
  // valid.
  for (const std::string& o : in.flags.overrides) TOVRIK_RETURN_IF_ERROR(ApplyOverride(st, o, in));

  ResolvedMapSettings& s = st.s;
  const NamedFlagValues& named = in.named;
  // Writes the value and its origin only when the flag was given, so an absent flag keeps what the
  // preset or --set left. It checks no range; that happens below.
  auto take = [&st](const auto& given, auto& field, Row row, const char* flag) {
    if (!given) return;
    field = *given;
    st.origin[row] = flag;
  };
  take(named.workers, s.Workers, kWorkers, "--workers");
  take(named.treeSize, s.MaxFiles, kInventoryFiles, "--tree-size");
  // Both flags write the same field and this one comes second: with --tree-size 100 and
  // --budget-files 200 the limit is 200, reported as coming from --budget-files.
  take(named.budgetFiles, s.MaxFiles, kInventoryFiles, "--budget-files");
  take(named.maxFileBytes, s.MaxFileBytes, kFileBytes, "--max-file-bytes");
  take(named.cpuLimit, s.CPULimit, kRuntimeCPU, "--cpu-limit");
  // Handled apart from the others because this flag arrives as unparsed text and can fail here.
  if (named.memoryLimit) {
    auto v = ParseMemoryLimit(*named.memoryLimit);
    if (!v.ok()) return base::Wrap(v.error(), "--memory-limit");
    s.MemoryLimit = *v;
    st.origin[kRuntimeMemory] = "--memory-limit";
  }

  // The named flags were stored unchecked, so the ranges are enforced here. Only the final value
  // counts: --tree-size 0 fails on its own but passes when --budget-files 5 has replaced it.
  if (s.Workers < 0 || s.Workers > scanner::kMaxWorkers) {
    return base::NewError("workers must be between 0 and " + std::to_string(scanner::kMaxWorkers));
  }
  if (s.MaxFiles < 1 || s.MaxFiles > kMaxInventoryFiles) {
    return base::NewError("inventory file limit must be between 1 and " + std::to_string(kMaxInventoryFiles));
  }
  if (s.MaxFileBytes < 0) return base::NewError("content file byte limit must be zero or greater");
  if (s.CPULimit < 0 || s.CPULimit > kMaxCPULimit) {
    return base::NewError("CPU limit must be between 0 and " + std::to_string(kMaxCPULimit));
  }

  // Translates the mode word into the scope that the run uses. The last branch is "off", where an
  // empty scope means no digest.
  if (st.digestMode == "git") {
    s.DigestScope = "gitignore_filtered+git_normalized";
  } else if (st.digestMode == "raw") {
    s.DigestScope = "all_entries+raw";
  } else {
    s.DigestScope.clear();
  }

  // Refers to the report inside the settings, so moving them at the end takes the filled report
  // along.
  MapSettingsReport& report = s.Report;
  report.preset = preset_name;
  for (size_t r = 0; r < kRowCount; ++r) {
    const RowText& t = Rows()[r];
    // An absent bound becomes an empty string, which is how the report marks it; a real bound of 0
    // is printed as "0".
    auto bound = [](const std::optional<int64_t>& b) { return b ? std::to_string(*b) : std::string(); };
    report.settings.push_back({std::string(t.name), RowValue(st, static_cast<Row>(r)), std::string(t.unit),
                               std::string(t.category), st.origin[r], t.description, bound(t.minimum),
                               bound(t.maximum)});
  }
  // The rows are a fresh copy made for this loop, so moving out of them leaves the shared table
  // untouched.
  for (MapEffectiveSetting& b : FixedMapSettings()) report.settings.push_back(std::move(b));
  report.notes.assign(kNotes.begin(), kNotes.end());
  // The name refers to a member of the local state, so without the explicit move the settings and
  // the whole report would be copied.
  return std::move(s);
}

}  // namespace tovrik::maprun

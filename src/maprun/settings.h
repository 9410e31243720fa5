// The settings of one map run: thirteen named settings (twelve a caller may change, one reported but locked)
// and thirty fixed bounds that are only reported.
//
// Resolution: a preset gives the starting values; `--set NAME=VALUE` overrides them in command-line order (a
// later value of the same name wins); the named flags (`--workers`, `--tree-size`, `--budget-files`,
// `--max-file-bytes`, `--cpu-limit`, `--memory-limit`) override last; then the ranges are checked. Every row of
// the settings report says where its value came from. Nothing here reads a file or an environment variable,
// and nothing here passes the fixed bounds on: each is enforced by the component that owns it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tovrik::maprun {

// The preset names in their fixed order (the --preset choices); the first is the default.
inline constexpr std::string_view kPresets[] = {"balanced", "low-memory", "thorough"};

// The values of the settings flags of `map` and `map settings`.
struct MapSettingsFlags {
  std::string preset = std::string(kPresets[0]);
  std::vector<std::string> overrides;  // the `--set` values in command-line order
  int cpuLimit = 0;
  std::string memoryLimit = "0";  // a size; parsed only when the flag was given
};

// The preset names in their fixed order: balanced, low-memory, thorough.
std::vector<std::string> PresetNames();

// The named flags that override the settings, each present only when it was given on the command line.
struct NamedFlagValues {
  std::optional<int> workers;              // --workers
  std::optional<int> treeSize;             // --tree-size
  std::optional<int> budgetFiles;          // --budget-files
  std::optional<int64_t> maxFileBytes;     // --max-file-bytes
  std::optional<int> cpuLimit;             // --cpu-limit
  std::optional<std::string> memoryLimit;  // --memory-limit, unparsed
};

// The error of a refused choice among fixed words (flag text, the choices in words, the given value, the
// allowed names); the command line supplies it, with its "did you mean" suggestion.
using EnumErrorFunc = std::function<base::Error(std::string_view flag, std::string_view words, std::string_view value,
                                                const std::vector<std::string>& allowed)>;

// One row of the settings report.
struct MapEffectiveSetting {
  std::string name;
  std::string value;  // decimal text of a number, or the chosen word
  std::string unit;
  std::string category;  // performance-only, coverage-affecting, conformance-locked, fixed-safety-bound
  std::string origin;    // default, inherited, preset:<name>, --set, --<flag>, fixed, fixed:linguist-parity
  std::string description;
  std::string minimum;  // empty: none (left out of the JSON)
  std::string maximum;
};

struct MapSettingsReport {
  std::string schema_version = "1.0.0";
  std::string kind = "map_settings";
  std::string preset;
  std::vector<MapEffectiveSetting> settings;  // the thirteen settings, then the thirty fixed bounds
  std::vector<std::string> notes;
};

// The effective settings of one map run.
struct ResolvedMapSettings {
  int Workers = 0;                // workers; 0 lets the scan engine choose
  int MaxFiles = 0;               // inventory.files: scan tree-size limit and the digest's entry limit
  int64_t MaxFileBytes = 0;       // content.file_bytes; 0 means none
  int64_t GitCacheBytes = 0;      // git.object_cache_bytes
  std::string DigestScope;        // "gitignore_filtered+git_normalized", "all_entries+raw", or "" (no digest)
  std::string DigestFormat;       // "sha1" or "sha256"
  int64_t DigestBytes = 0;        // source.digest_bytes; 0 means no limit
  int CPULimit = 0;               // runtime.cpu; 0 inherits
  int64_t MemoryLimit = 0;        // runtime.memory_bytes; 0 inherits
  bool SummarizeTrees = true;     // content.summarize_trees
  int AttachmentRecordLimit = 0;  // attachment.record_limit
  int IntentObservations = 0;     // content.intent_observations; 0 means the detector's 4096
  MapSettingsReport Report;
};

struct ResolveInput {
  std::string displayName = "tovrik";  // the program name shown in the NAME=VALUE hint
  MapSettingsFlags flags;
  NamedFlagValues named;
  EnumErrorFunc enumError;  // required
};

// The effective settings, or the first failure of the resolution.
base::Result<ResolvedMapSettings> ResolveMapSettings(const ResolveInput& in);

// A size: a base-10 integer of zero or more with an optional "GiB", "MiB", "KiB" or "B" suffix (exact case),
// white space allowed around the number and the suffix, the product within the signed 64-bit range. Fails with
// "requires zero or a positive integer in bytes or with a KiB, MiB, or GiB suffix".
base::Result<int64_t> ParseByteSize(std::string_view text);

// ParseByteSize, refusing 1 to 1048575 with "requires zero or at least 1MiB (1048576 bytes)".
base::Result<int64_t> ParseMemoryLimit(std::string_view text);

// The decimal integer in `text` (an optional sign, then digits) when it lies in [min, max]; else "--set <name>
// requires an integer between <min> and <max>".
base::Result<int> ParseMapSettingInt(std::string_view name, std::string_view text, int min, int max);

// The thirty fixed-bound rows in report order, made anew on each call.
std::vector<MapEffectiveSetting> FixedMapSettings();

// The report as compact JSON with its final newline.
std::string MapSettingsJSON(const MapSettingsReport& report);
// The report as text: a heading, one aligned line per row, one "Note: " line per note.
std::string MapSettingsText(const MapSettingsReport& report);

}  // namespace tovrik::maprun

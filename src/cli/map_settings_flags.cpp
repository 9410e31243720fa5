/*
 * Declares the settings flags on a command and later turns the parsed values into one input for
 * the map settings resolver. Flags must be added before parsing and resolved after it. The
 * resolver receives the preset and --set values together with the named flags that were actually
 * given, which lets it tell an explicit value from a default.
 */
#include "cli/map_settings_flags.h"

#include "command/choice.h"
#include "command/suggest.h"

namespace tovrik::cli {
namespace {

// --preset: the map road's presets; the map road refuses any other word when it resolves the settings.
const command::Choices& PresetChoices() {
  // Built on first use and deliberately left allocated, so references to it stay valid until the
  // process ends.
  static const auto* choices =
      new command::Choices("preset", maprun::PresetNames(), {.wording = command::Wording::kCommas});
  return *choices;
}

}  // namespace

void AddMapSettingsFlags(command::Command& cmd, maprun::MapSettingsFlags& flags, const std::string& display_name) {
  auto& f = cmd.Flags();
  // The default is the first entry of the preset list, so reordering that list changes the
  // default.
  f.Choice(&flags.preset, PresetChoices(), "", PresetChoices().choices().front(),
           "Resource preset: balanced, low-memory, or thorough");
  f.StringArray(&flags.overrides, "set", "", {},
                "Override a map setting as NAME=VALUE (repeatable; see: " + display_name + " map settings --json)");
  f.Int(&flags.cpuLimit, "cpu-limit", "", 0,
        "Cooperative runtime scheduler limit in logical CPUs (0 inherits the process setting)");
  f.String(&flags.memoryLimit, "memory-limit", "", "0",
           "Cooperative runtime memory limit in bytes or with a KiB, MiB, or GiB suffix (0 inherits the process "
           "setting)");
}

base::Result<maprun::ResolvedMapSettings> ResolveMapSettings(const command::Command& cmd, const Options& options,
                                                             int budget_files, const maprun::MapSettingsFlags& flags) {
  maprun::ResolveInput in;
  in.displayName = options.displayName.empty() ? "tovrik" : options.displayName;
  in.flags = flags;
  in.enumError = command::EnumValueError;
  maprun::NamedFlagValues& named = in.named;
  // Asks whether the flag was given, not whether its value differs from the default: after --set
  // workers=8, an explicit --workers 0 still yields 0.
  if (cmd.Changed("workers")) named.workers = options.workers;
  if (cmd.Changed("tree-size")) named.treeSize = options.maxTreeSize;
  if (cmd.Changed("budget-files")) named.budgetFiles = budget_files;
  if (cmd.Changed("max-file-bytes")) named.maxFileBytes = options.maxFileBytes;
  if (cmd.Changed("cpu-limit")) named.cpuLimit = flags.cpuLimit;
  if (cmd.Changed("memory-limit")) named.memoryLimit = flags.memoryLimit;
  return maprun::ResolveMapSettings(in);
}

}  // namespace tovrik::cli

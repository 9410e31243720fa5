// Configuration-file observations: what `.env`, properties, YAML and JSON configuration files and a Prisma
// schema's datasource say the application reaches (capabilities) and which keys set its listening ports or
// addresses (configuration entry points). Values are only classified, never recorded, except a Rails adapter
// name and a Prisma provider, both from closed vocabularies.
//
// Limits: keys of the line and YAML readers are 1 to 256 bytes; the JSON walker reads objects down to 32 levels
// below the top (deeper ones set the depth flag) and decodes at most 64 levels (a deeper document gives nothing
// and sets the flag); key paths copied into observations keep at most 8,192 bytes and one file's copies share a
// budget (config_files_text.h), either recorded as "text_limit".
//
// Thread-safety: pure functions; the patterns compile once on first use and are shared read-only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "intentmap/observation.h"
#include "intentmap/observer.h"

namespace tovrik::intentmap {

inline constexpr std::size_t kConfigKeyBytes = 256;
inline constexpr int kConfigWalkDepth = 32;
inline constexpr std::size_t kConfigDecodeDepth = 64;
inline constexpr std::size_t kSafeConfigValueBytes = 128;

bool ConfigCandidate(std::string_view path);

ReadResult ParseConfig(std::string_view path, std::string_view content);
ReadResult ParseYAMLConfig(std::string_view path, std::string_view content);
// The result's `Omission` is "config_depth_limit" when the depth limit was met.
ReadResult ParseJSONConfigBounded(std::string_view path, std::string_view content);
std::vector<Observation> ParsePrismaSchema(std::string_view path, std::string_view content);

// The classifiers; an empty view means none.
std::string_view ConfigCapability(std::string_view key);
bool ConfigEntryKey(std::string_view key);
std::string_view ConnectionStringCapability(std::string_view value);
bool AmqpURI(std::string_view value);
std::string_view RailsAdapterCapability(std::string_view value);
bool SafeConfigValue(std::string_view value);

namespace internal {
// One entry of the line reader: a line whose key is usable, with its value unquoted and cut at " #".
struct ConfigLine {
  int64_t line;
  std::string_view key, value;
};
std::vector<ConfigLine> ConfigLines(std::string_view content);
}  // namespace internal

// The observers of the detector's table.
const Observer& PrismaSchemaReader();
const Observer& ConfigFileReader();

}  // namespace tovrik::intentmap

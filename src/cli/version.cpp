/*
 * Chooses the version text from two macros set at compile time, while the rule itself takes plain
 * arguments and can be called with any pair.
 */
#include "cli/version.h"

#ifndef TOVRIK_VERSION_TEXT
#define TOVRIK_VERSION_TEXT "1.5.0"
#endif

namespace tovrik::cli {
namespace {

constexpr std::string_view kDefaultVersion = "1.5.0";

}  // namespace

std::string ModuleVersion(std::string_view recorded) {
  if (recorded.empty() || recorded[0] != 'v') return "";
  size_t hyphens = 0;
  for (char c : recorded) {
    if (c == '-') ++hyphens;
    if (c == '+') return "";
  }
  // "v1.5.0-rc.1" has one hyphen and gives "1.5.0-rc.1"; "v1.5.0-a-b" has two and gives "".
  if (hyphens > 1) return "";
  return std::string(recorded.substr(1));
}

std::string EffectiveVersion(std::string_view built_in, std::optional<std::string_view> recorded) {
  // A build that sets exactly "1.5.0" counts as not replaced.
  if (built_in != kDefaultVersion) return std::string(built_in);
  if (recorded.has_value()) {
    std::string v = ModuleVersion(*recorded);
    if (!v.empty()) return v;
  }
  return std::string(kDefaultVersion);
}

std::string EffectiveVersion() {
#ifdef TOVRIK_MODULE_VERSION
  return EffectiveVersion(TOVRIK_VERSION_TEXT, std::string_view(TOVRIK_MODULE_VERSION));
#else
  return EffectiveVersion(TOVRIK_VERSION_TEXT, std::nullopt);
#endif
}

}  // namespace tovrik::cli

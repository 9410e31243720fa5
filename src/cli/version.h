// The program's version text: the built-in one, or the release version the build recorded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovrik::cli {

// ModuleVersion: the recorded release version without its "v", or "" unless it begins with "v", holds at
// most one "-" and no "+".
std::string ModuleVersion(std::string_view recorded);

// EffectiveVersion: the built-in text when a build replaced it (anything but "1.5.0"); else the module version
// when the build recorded one that `ModuleVersion` accepts; else "1.5.0".
std::string EffectiveVersion(std::string_view built_in, std::optional<std::string_view> recorded);
// The same, for this build.
std::string EffectiveVersion();

}  // namespace tovrik::cli

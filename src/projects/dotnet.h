// The .NET readers behind ParseDotnet: the MSBuild walker (project files, .slnx, Directory.*, packages.config,
// nuget.config) with its .NET Aspire reference metadata, and the solution, solution filter and global.json
// readers.
#pragma once

#include <string>
#include <string_view>

#include "projects/dotnet_xml.h"
#include "projects/records.h"

namespace tovrik::projects {

Document parseDotnetSolution(std::string_view path, std::string_view content);
Document parseDotnetSolutionFilter(std::string_view path, std::string_view content);
Document parseDotnetGlobal(std::string_view path, std::string_view content);
// True when the bytes are exactly one JSON value in which no object repeats a key (nesting capped at 64).
bool uniqueJSONKeys(std::string_view content);

std::string dotnetSemanticName(std::string_view parent, std::string_view name);
std::string aspireResourceValue(std::string_view value, std::string_view condition);
bool hasAspireReferenceDefaults(const dotnetNode& node, std::string_view parent);

inline constexpr size_t kDotnetMaxContent = 8388608;

}  // namespace tovrik::projects

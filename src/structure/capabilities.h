// The built-in table of the languages structural analysis covers: for each, the grammar identity the worker must
// report and the observation names and metric groups its reply must hold exactly. Built once; every function
// hands out copies, so callers may change what they got.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "json/record.h"

namespace tovrik::structure {

struct Capability {
  std::string language;
  std::string grammar;
  std::vector<std::string> observations;
  std::vector<std::string> metric_groups;
};

void Fields(json::RecordOf<Capability> auto& r) {
  using T = Capability;
  r.Req("language", &T::language).Req("grammar", &T::grammar).Req("observations", &T::observations);
  r.Req("metric_groups", &T::metric_groups);
}

// Every row, sorted by language name in byte order.
std::vector<Capability> Capabilities();
// Whether the table has a row for exactly this name (letter case included).
bool Supports(std::string_view language);
// The row of a language, or nullptr; the table lives for the whole program.
const Capability* FindCapability(std::string_view language);
// The metric groups reported per function space.
std::vector<std::string> FunctionMetricGroups();
const std::vector<std::string>& FunctionMetricGroupsRef();

}  // namespace tovrik::structure

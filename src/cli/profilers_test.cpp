#include "cli/profilers.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tovrik::cli {
namespace {

// The invariants the road relies on: unique names, languages first (the root command's profiler), a help line
// with every selector, and a writer or a report section for every profiler.
TEST(ProfilerTable, Invariants) {
  std::set<std::string_view> names;
  for (const Profiler& p : Profilers()) {
    EXPECT_TRUE(names.insert(p.name).second) << p.name;
    // A selector flag has a help line and sets a field, or the bit of the profiler's own section.
    if (p.selector != nullptr) {
      EXPECT_FALSE(p.selector_help.empty()) << p.name;
    } else if (!p.selector_help.empty()) {
      EXPECT_TRUE(p.id.has_value()) << p.name;
    }
    EXPECT_TRUE(p.text != nullptr || p.id.has_value()) << p.name;
    EXPECT_EQ(FindProfiler(p.name), &p) << p.name;
  }
  EXPECT_EQ(LanguagesProfiler().name, "languages");
  EXPECT_EQ(FindProfiler("other"), nullptr);
}

TEST(ProfilerTable, SelectedSections) {
  Options none, metrics, graph;
  metrics.metrics = true;
  graph.selected.Add(profile::SectionId::kGraph);
  const Profiler& all = *FindProfiler("all");
  EXPECT_EQ(SelectedSections(all, none), section::kDetectors);
  EXPECT_EQ(SelectedSections(all, metrics), section::kDetectors | section::kMetrics);
  EXPECT_EQ(SelectedSections(all, graph), section::kDetectors | section::kGraph | section::kProjects);
  // A selector flag only counts on the command that declares the selectors.
  EXPECT_EQ(SelectedSections(*FindProfiler("projects"), graph), section::kProjects);
  EXPECT_EQ(SelectedSections(*FindProfiler("focus"), metrics), section::kFocus | section::kMetrics);
}

}  // namespace
}  // namespace tovrik::cli

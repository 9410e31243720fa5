/*
 * Checks tree recognition and summaries against real directories in a temporary folder. One test
 * builds rival and near-miss layouts and compares each answer as a single string; the other counts
 * a small tree, first without reaching the entry cap and then with a cap that cuts it short.
 */
#include "scanner/env_tree.h"

#include <gtest/gtest.h>

#include "scanner/scan_test_util.h"

namespace tovrik::scanner {
namespace {

using testing::TempDir;

// Leaves out Path, which the table's failure message already names.
std::string Describe(const std::optional<EnvTreeMatch>& m) {
  if (!m) return "none";
  return m->Kind + " " + m->Ecosystem + " " + m->Marker + " " + m->Basis;
}

TEST(EnvTreeTest, Recognition) {
  TempDir d;
  // Satisfies two rules at once; the name rule must win, giving npm and not python_venv.
  d.Write("node_modules/pyvenv.cfg", "");
  d.Write("venv/pyvenv.cfg", "home = /usr\n");
  d.Write("cache/CACHEDIR.TAG", "Signature: 8a477f597d28d172789f06886806bc55\n# made by a tool\n");
  d.Write("othertag/CACHEDIR.TAG", "Signature: something else\n");
  d.Write("emptytag/CACHEDIR.TAG", "");
  // A directory with the tag's name must not count as a tag.
  d.Mkdir("dirtag/CACHEDIR.TAG");
  d.Write("kts/settings.gradle.kts", "");
  d.Mkdir("kts/build");
  // Two build files side by side show that the earlier one in the rule's list becomes the marker.
  d.Write("both/build.gradle", "");
  d.Write("both/settings.gradle", "");
  d.Mkdir("both/build");
  d.Mkdir("both/.gradle");
  d.Mkdir("plain/build");
  d.Mkdir("ios/Pods");
  d.Write("ios2/Podfile", "");
  d.Mkdir("ios2/Pods");
  d.Write("upper/build.gradle", "");
  // Differs from ".gradle" only in case, so the build file beside it must not matter.
  d.Mkdir("upper/.Gradle");
  d.Mkdir("a/__pycache__");
  d.Mkdir(".tox");
  auto fs = *platform::NewOSFileSystem(d.path());
  const std::pair<const char*, const char*> cases[] = {
      {"node_modules", "dependency_tree npm node_modules filename_hint"},
      {"venv", "dependency_tree python_venv venv/pyvenv.cfg rule_inferred"},
      {"cache", "cache cachedir_tagged cache/CACHEDIR.TAG rule_inferred"},
      {"othertag", "none"},
      {"emptytag", "none"},
      {"dirtag", "none"},
      {"kts/build", "build_output gradle_build kts/settings.gradle.kts rule_inferred"},
      {"both/build", "build_output gradle_build both/build.gradle rule_inferred"},
      {"both/.gradle", "build_output gradle both/build.gradle rule_inferred"},
      {"plain/build", "none"},
      {"ios/Pods", "none"},
      {"ios2/Pods", "dependency_tree cocoapods ios2/Podfile rule_inferred"},
      {"upper/.Gradle", "none"},
      {"a/__pycache__", "cache python_cache a/__pycache__ filename_hint"},
      {".tox", "cache tox .tox filename_hint"},
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(Describe(CheckEnvTree(*fs, path)), want) << path;
}

TEST(EnvTreeTest, SummaryCountsAndCap) {
  TempDir d;
  d.Write("node_modules/a/x.js", "12345");
  d.Write("node_modules/a/y.js", "123");
  d.Write("node_modules/b.js", "1");
  // The target "b.js" has four characters, which is the size Lstat gives for the link.
  d.Symlink("b.js", "node_modules/link");
  auto fs = *platform::NewOSFileSystem(d.path());
  auto match = *CheckEnvTree(*fs, "node_modules");
  // A cap of 0 selects the default of 1,000,000.
  EnvTreeSummary all = SummarizeEnvTree(*fs, 0, match);
  EXPECT_EQ(all.Entries, 5);            // a, a/x.js, a/y.js, b.js, link
  EXPECT_EQ(all.Bytes, 5 + 3 + 1 + 4);  // the link adds its own size
  EXPECT_TRUE(all.Bounded);
  EXPECT_FALSE(all.LowerBound);
  EXPECT_EQ(all.Reason, "");

  EnvTreeSummary capped = SummarizeEnvTree(*fs, 3, match);
  EXPECT_EQ(capped.Entries, 4);
  EXPECT_FALSE(capped.Bounded);
  EXPECT_TRUE(capped.LowerBound);
  EXPECT_EQ(capped.Reason, "entry_cap_reached");
}

}  // namespace
}  // namespace tovrik::scanner

// The Cargo reader and resolver inside a whole declarations collection: dispatch by name, resolution after every
// manifest is read, and the report's ordering of what they recorded.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/context.h"
#include "declarations/collector.h"
#include "json/writer.h"

namespace tovrik::declarations {
namespace {

// The reader holds its own copy of the content and honours the byte limit: it returns at most n
// bytes but reports the full length, so a caller can tell that a read was cut short.
Candidate candidate(const std::string& path, const std::string& content) {
  Candidate c;
  c.Path = path;
  c.Size = static_cast<int64_t>(content.size());
  c.Read = [content](const base::Context&, int64_t n) -> base::Result<scanner::ReadResult> {
    return scanner::ReadResult{content.substr(0, static_cast<size_t>(n)), static_cast<int64_t>(content.size())};
  };
  return c;
}

TEST(CargoCollection, WorkspaceResolvedInsideTheReport) {
  Collector c("directory", "", 0);
  Candidate ws =
      candidate("Cargo.toml", "[workspace]\nmembers = ['crates/*']\n[workspace.package]\nversion = '3.1.0'\n");
  // The version is inherited, so this manifest alone cannot supply it; the value has to come from
  // the workspace table in the root manifest.
  Candidate app = candidate("crates/app/Cargo.toml",
                            "[package]\nname = 'app'\nversion.workspace = true\n[[bin]]\nname = 'app'\n"
                            "path = 'src/main.rs'\n");
  c.Add("Cargo.toml", &ws);
  c.Add("crates/app/Cargo.toml", &app);
  // Added without a candidate, so there is no content to read; the path is the one the bin target
  // names.
  c.Add("crates/app/src/main.rs", nullptr);
  auto section = c.Finish(base::Context::Background());
  ASSERT_TRUE(section.ok()) << section.error().message();
  const Report& r = *c.report();
  EXPECT_EQ(r.Status, "complete");
  ASSERT_EQ(r.Projects.size(), 2u);
  json::Writer w(json::Style::kCompact);
  r.WriteJson(w);
  const std::string text = w.Text().value();
  EXPECT_THAT(
      text,
      ::testing::HasSubstr(
          R"({"id":"Cargo.toml","root":".","kind":"cargo-workspace","requirements":[{"kind":"cargo-default-selection","value":"workspace-members","state":"declared","evidence":"Cargo.toml"},)"));
  // The value keeps the glob as written, while the target is the manifest it matched.
  EXPECT_THAT(
      text,
      ::testing::HasSubstr(
          R"({"target_status":"present","kind":"cargo-workspace-member","value":"crates/*","target":"crates/app/Cargo.toml","state":"declared","evidence":"Cargo.toml"})"));
  // Version 3.1.0 appears only in the root manifest, so finding it here shows that inheritance ran
  // before the report was written.
  EXPECT_THAT(
      text, ::testing::HasSubstr(
                R"({"id":"crates/app/Cargo.toml","root":"crates/app","kind":"cargo","name":"app","version":"3.1.0",)"));
  // The manifest says "src/main.rs"; the report gives it relative to the collection root, under
  // crates/app.
  EXPECT_THAT(
      text,
      ::testing::HasSubstr(
          R"("interfaces":[{"kind":"cargo-bin","name":"app","target":"crates/app/src/main.rs","state":"declared","evidence":"crates/app/Cargo.toml"}])"));
}

}  // namespace
}  // namespace tovrik::declarations

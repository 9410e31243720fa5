/*
 * Pins the JSON text of a report and the schema version that follows from its contents. Two tests
 * compare whole documents, one from MarshalReport in indented form and one from WriteJson with a
 * compact writer, so a moved key, a newly written empty field or a changed space fails them. A
 * table of cases then gives SchemaVersionFor reports with different parts set. FakeSection takes
 * the place of real sections, which keeps the expected texts free of any section's own content.
 */
#include "profile/report.h"

#include <gtest/gtest.h>

#include "json/writer.h"

namespace tovrik::profile {
namespace {

// A section with a fixed one-field body and a schema minor chosen by the test. The default of 0 is
// below the `written` minor of every section row, so the row alone decides the version unless a
// test passes a higher number.
class FakeSection : public Section {
 public:
  explicit FakeSection(int minor = 0) : minor_(minor) {}
  void WriteJson(json::Writer& w) const override {
    // No call closes the object: the closing brace is written when `o` goes out of scope.
    json::ObjectWriter o(w);
    o.Field("status", "complete");
  }
  int SchemaMinor() const override { return minor_; }

 private:
  int minor_;
};

TEST(ReportTest, EmptyReportDocument) {
  auto text = MarshalReport(newReport("/tmp/x"));
  // ASSERT, not EXPECT: it leaves the test on failure, so `*text` is not read from a result that
  // holds an error.
  ASSERT_TRUE(text.ok()) << text.error().message();
  EXPECT_EQ(*text,
            "{\n"
            "  \"schema_version\": \"1.0.0\",\n"
            "  \"root\": \"/tmp/x\",\n"
            "  \"summary\": {\n"
            "    \"scanned_files\": 0,\n"
            "    \"analyzed_files\": 0,\n"
            "    \"skipped_files\": 0,\n"
            "    \"language_bytes\": 0\n"
            "  },\n"
            "  \"languages\": [],\n"
            "  \"ecosystems\": [],\n"
            "  \"frameworks\": [],\n"
            "  \"layouts\": [],\n"
            "  \"warnings\": []\n"
            "}\n");
}

TEST(ReportTest, RowsAndSectionsInKeyOrder) {
  Report r = newReport("/r");
  // The numbers agree with the rows below: 30 + 10 = 40 language bytes, of which Go's 30 make 75
  // percent and C's 10 make 25.
  r.summary = {3, 2, 1, 40};
  // Go's empty file list leaves out the "files" key, while C's list is written. The last text of
  // both rows does not reach the document.
  r.languages.push_back({"Go", 30, 75, 1, {}, "a.go"});
  r.languages.push_back({"C", 10, 25, 1, {"b.c"}, "b.c"});
  r.layouts.push_back({"layout", "monorepo", ".", {"a/x", "b/y"}, "layout"});
  r.warnings.push_back({"l", "non_regular_file", "symlink or special file skipped"});
  r.summarized_trees.push_back(
      {"node_modules", "dependency_tree", "npm", "node_modules", "filename_hint", 2, 10, true, false, ""});
  // Set in the opposite order to the expected text, where assessment comes first: the order comes
  // from the section table, not from the assignments.
  r.discovery = std::make_shared<FakeSection>();
  r.assessment = std::make_shared<FakeSection>();
  r.metrics = codemetrics::newMetricsReport({"source", 16777216, true}, std::nullopt);
  // The empty optional drops its key, so the entry is written with "reason" alone.
  r.metrics->skipped.push_back({"tree_size_limit", std::nullopt});
  json::Writer w(json::Style::kCompact);
  // The version is not worked out here: SchemaVersionFor gives 1.10.0 for a report with an
  // assessment, yet the text keeps the 1.0.0 of a new report.
  WriteJson(w, r);
  auto text = w.Text();
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text,
            "{\"assessment\":{\"status\":\"complete\"},\"discovery\":{\"status\":\"complete\"},"
            "\"summarized_trees\":[{\"path\":\"node_modules\",\"kind\":\"dependency_tree\",\"ecosystem\":\"npm\","
            "\"marker\":\"node_modules\",\"basis\":\"filename_hint\",\"entries\":2,\"bytes\":10,\"bounded\":true}],"
            "\"schema_version\":\"1.0.0\",\"root\":\"/r\",\"summary\":{\"scanned_files\":3,\"analyzed_files\":2,"
            "\"skipped_files\":1,\"language_bytes\":40},\"languages\":[{\"name\":\"Go\",\"bytes\":30,"
            "\"percentage\":75,\"file_count\":1},{\"name\":\"C\",\"bytes\":10,\"percentage\":25,\"file_count\":1,"
            "\"files\":[\"b.c\"]}],\"ecosystems\":[],\"frameworks\":[],\"layouts\":[{\"kind\":\"layout\","
            "\"name\":\"monorepo\",\"root\":\".\",\"evidence\":[\"a/x\",\"b/y\"],\"detector\":\"layout\"}],"
            "\"warnings\":[{\"path\":\"l\",\"code\":\"non_regular_file\",\"message\":\"symlink or special file "
            "skipped\"}],\"metrics\":{\"engine\":\"ucx\",\"engine_version\":\"4.1.0\",\"status\":\"complete\","
            "\"scope\":\"source\",\"max_file_bytes\":16777216,\"source\":\"directory\",\"totals\":{\"files\":0,"
            "\"bytes\":0,\"lines\":0,\"code\":0,\"comment\":0,\"blank\":0,\"complexity\":0},\"languages\":[],"
            "\"directories\":[],\"skipped\":[{\"reason\":\"tree_size_limit\"}],\"files\":[]}}");
}

// The highest minor among the parts wins: metrics (1) with formats (5) gives 1.5.0, and a
// structure section asking for 3 lifts its row's 2 to 1.3.0. A request for 9 comes out as 1.10.0,
// not 1.9.0.
TEST(ReportTest, SchemaVersionSteps) {
  struct Case {
    const char* name;
    void (*set)(Report&);
    const char* want;
  };
  const Case cases[] = {
      {"none", [](Report&) {}, "1.0.0"},
      {"metrics", [](Report& r) { r.metrics = codemetrics::MetricsReport{}; }, "1.1.0"},
      {"projects", [](Report& r) { r.projects = std::make_shared<FakeSection>(); }, "1.2.0"},
      {"structure", [](Report& r) { r.structure = std::make_shared<FakeSection>(); }, "1.2.0"},
      {"structure functions", [](Report& r) { r.structure = std::make_shared<FakeSection>(3); }, "1.3.0"},
      {"structure hotspots", [](Report& r) { r.structure = std::make_shared<FakeSection>(5); }, "1.5.0"},
      {"discovery", [](Report& r) { r.discovery = std::make_shared<FakeSection>(); }, "1.3.0"},
      {"declarations", [](Report& r) { r.declarations = std::make_shared<FakeSection>(); }, "1.4.0"},
      {"formats", [](Report& r) { r.formats = std::make_shared<FakeSection>(); }, "1.5.0"},
      {"availability", [](Report& r) { r.availability = std::make_shared<FakeSection>(); }, "1.6.0"},
      {"environments", [](Report& r) { r.environments = std::make_shared<FakeSection>(); }, "1.7.0"},
      {"lockfiles", [](Report& r) { r.lockfiles = std::make_shared<FakeSection>(); }, "1.8.0"},
      {"assessment", [](Report& r) { r.assessment = std::make_shared<FakeSection>(); }, "1.10.0"},
      {"metrics and formats",
       [](Report& r) {
         r.metrics = codemetrics::MetricsReport{};
         r.formats = std::make_shared<FakeSection>();
       },
       "1.5.0"},
      {"a section asking for 9", [](Report& r) { r.rules = std::make_shared<FakeSection>(9); }, "1.10.0"},
  };
  for (const Case& c : cases) {
    // A new report for each case, so no section carries over into the next version.
    Report r = newReport("/");
    c.set(r);
    EXPECT_EQ(SchemaVersionFor(r), c.want) << c.name;
  }
}

TEST(ReportTest, SectionAsFindsItsType) {
  SectionPtr s = std::make_shared<FakeSection>();
  EXPECT_NE(SectionAs<FakeSection>(s), nullptr);
  EXPECT_EQ(SectionAs<FakeSection>(SectionPtr()), nullptr);
}

}  // namespace
}  // namespace tovrik::profile

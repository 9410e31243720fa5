#include <gtest/gtest.h>

#include <functional>

#include "explain/explain.h"
#include "json/value.h"
#include "json/writer.h"

namespace tovrik::explain {
namespace {

Report Language() {
  LanguageTrace t;
  t.Source = {"git", std::string(40, 'e'), "selected_git_tree", ""};
  t.Path = "lib/x.rb";
  t.Scope = {"languages", "vexalang/Linguist 9.7.0", "fresh", "selected-source-metadata-walk",
             "target-file-bounded-prefix"};
  t.Extent = {30, 30, 30, true};
  t.ClassificationLimit = 131072;
  t.Overrides = {{"linguist-language", "Ruby", ".gitattributes", 2, "retained"},
                 {"linguist-vendored", "false", "", 0, "unavailable"}};
  t.Facts = {{"focus-boundary", "boundary", "app/app.csproj", "lib/x.rb", "lib/x.rb", "", "ineligible"}};
  t.Steps = {{"language-detection", "vexalang default strategies", "Ruby", "Extension"},
             {"detectable", "Linguist language type", "true", ""}};
  t.Decision = {"included", "included", "Crystal", "Ruby", "Extension"};
  t.Omissions = {{"unsupported_gitattributes", 1}};
  auto r = LanguageReport(t);
  EXPECT_TRUE(r.ok()) << r.error().message();
  return *r;
}

Report Project() {
  ProjectTrace t;
  t.Source = {"unknown", "", "unknown_source_in_saved_report", std::string(64, 'f')};
  t.Path = "web/package.json";
  t.Scope = {"project-evidence", "retained module facts", "retained", "retained-report-only", "manifest-facts-only"};
  t.Facts = {{"project", "reported-candidate", "web/package.json", "", "web/package.json", "", "npm"}};
  t.Steps = {{"retained-project-facts", "tovrik retained module reports", "reported", "1 bounded facts"}};
  t.Decision = {"reported", "retained_project_evidence", "", "", ""};
  auto r = ProjectReport(t);
  EXPECT_TRUE(r.ok()) << r.error().message();
  return *r;
}

std::string Json(const Report& r) {
  json::Writer w(json::Style::kIndent);
  r.WriteJson(w);
  return *w.Document();
}

Report Reread(const std::string& text) {
  auto v = json::Decode(text);
  EXPECT_TRUE(v.ok());
  auto r = Decode(*v);
  EXPECT_TRUE(r.ok()) << r.error().message();
  return r.ok() ? *r : Report();
}

TEST(ValidateReport, BuiltDocumentsPassAfterTheirJsonRoundTrip) {
  for (const Report& r : {Language(), Project()}) {
    EXPECT_TRUE(ValidateReport(&r).ok());
    const Report again = Reread(Json(r));
    EXPECT_TRUE(again == r);
    EXPECT_TRUE(ValidateReport(&again).ok()) << ValidateReport(&again).message();
    EXPECT_EQ(Json(again), Json(r));
  }
}

TEST(ValidateReport, RefusesWhatItsBuilderWouldNotMake) {
  using Edit = std::function<void(Report&)>;
  const std::pair<Edit, std::string> cases[] = {
      {[](Report& r) {
         r.facts.push_back({"a-first", "s", "", "", "", "", ""});
       },
       "explanation report is not in canonical bounded form"},
      {[](Report& r) { r.facts.push_back(r.facts.back()); }, "explanation report is not in canonical bounded form"},
      {[](Report& r) { r.status = "complete"; }, "explanation report is not in canonical bounded form"},
      {[](Report& r) {
         r.omissions.clear();
         for (int i = 0; i < 17; ++i) r.omissions.push_back({"r" + std::to_string(i), 1});
       },
       "explanation report is not in canonical bounded form"},
      {[](Report& r) { r.observation_id = std::string(64, '0'); },
       "explanation report is not in canonical bounded form"},
      {[](Report& r) { r.limits.steps = 33; }, "explanation report is not in canonical bounded form"},
      {[](Report& r) { r.provider_version = "1.0.1"; }, "explanation report is not in canonical bounded form"},
      {[](Report& r) { r.lists_present = false; }, "explanation report is not in canonical bounded form"},
      {[](Report& r) { r.query.kind = "module"; }, "explanation query kind is invalid"},
      {[](Report& r) { r.overrides[0].line = 0; }, "retained override provenance requires a source and line"},
      {[](Report& r) { r.source.tree = "E" + r.source.tree.substr(1); }, "git explanation requires a selected tree"},
  };
  for (const auto& [edit, message] : cases) {
    Report r = Language();
    edit(r);
    EXPECT_EQ(ValidateReport(&r).message(), message);
  }
  EXPECT_EQ(ValidateReport(nullptr).message(), "explanation report is required");
  // A project document must keep its extent, overrides and classification limit empty.
  Report p = Project();
  p.extent.file_bytes = 1;
  EXPECT_EQ(ValidateReport(&p).message(), "explanation report is not in canonical bounded form");
  p = Project();
  p.limits.classification_bytes = 131072;
  EXPECT_EQ(ValidateReport(&p).message(), "explanation report is not in canonical bounded form");
}

TEST(Decode, NullOrAbsentListsAndUndeclaredMembers) {
  const std::string text = Json(Language());
  auto v = json::Decode(text);
  ASSERT_TRUE(v.ok());
  json::Value nulled = *v;
  nulled.Set("facts", json::Value::Null());
  auto r = Decode(nulled);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(ValidateReport(&*r).message(), "explanation report is not in canonical bounded form");
  json::Value dropped = *v;
  auto& members = dropped.members();
  members.erase(std::remove_if(members.begin(), members.end(), [](const auto& m) { return m.name == "steps"; }),
                members.end());
  r = Decode(dropped);
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r->lists_present);

  json::Value extra = *v;
  extra.Find("decision")->Set("confidence", json::Value::String("high"));
  r = Decode(extra);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "invalid explanation document: unknown member decision.confidence");
  json::Value retyped = *v;
  retyped.Find("extent")->Set("read_bytes", json::Value::String("30"));
  r = Decode(retyped);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "invalid explanation document: member extent.read_bytes has the wrong type");
  r = Decode(json::Value::Array());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "invalid explanation document: the document must be an object");
}

TEST(Text, RendersLanguageAndProjectDocuments) {
  const Report lang = Language();
  EXPECT_EQ(*Text(&lang),
            "lib/x.rb: included (included)\n"
            "language: Ruby (detected Crystal) via Extension\n"
            "source: git tree eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee (selected_git_tree)\n"
            "extent: 30/30 bytes read; 30 classified; complete=true\n"
            "override: linguist-language=Ruby at .gitattributes:2\n"
            "override: linguist-vendored=false (provenance unavailable)\n"
            "fact: focus-boundary boundary project=app/app.csproj target=lib/x.rb evidence=lib/x.rb "
            "detail=ineligible\n"
            "1. language-detection [vexalang default strategies]: Ruby \u2014 Extension\n"
            "2. detectable [Linguist language type]: true\n"
            "omitted: unsupported_gitattributes (1)\n");
  const Report project = Project();
  EXPECT_EQ(*Text(&project),
            "web/package.json: reported (retained_project_evidence)\n"
            "source: unknown (unknown_source_in_saved_report)\n"
            "extent: not retained for project facts\n"
            "fact: project reported-candidate project=web/package.json evidence=web/package.json detail=npm\n"
            "1. retained-project-facts [tovrik retained module reports]: reported \u2014 1 bounded facts\n");
  // The same language detected and reported prints no detected part.
  LanguageTrace t;
  t.Source = {"directory", "", "live_directory", ""};
  t.Path = "a.go";
  t.Scope = {"languages", "e", "fresh", "i", "c"};
  t.Steps = {{"r", "p", "Go", ""}};
  t.Decision = {"included", "included", "Go", "Go", ""};
  auto r = LanguageReport(t);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(Text(&*r)->substr(0, 39), "a.go: included (included)\nlanguage: Go\n");

  Report broken = lang;
  broken.status = "complete";
  auto text = Text(&broken);
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error().message(), "unsupported explanation report");
}

TEST(Printable, QuotesAnyTextWithANonGraphicCharacter) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain text", "plain text"},
      {"caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"},
      {"no\xc2\xa0"
       "break",
       "no\xc2\xa0"
       "break"},  // U+00A0 is a space separator: graphic
      {"", ""},
      {"a\tb", "\"a\\tb\""},
      {"esc\x1b[31m", "\"esc\\x1b[31m\""},
      {"say \"hi\"\n", "\"say \\\"hi\\\"\\n\""},
      {"back\\slash\a", "\"back\\\\slash\\a\""},
      {"del\x7f", "\"del\\x7f\""},
      {"bad\xff", "\"bad\\xff\""},
      {"c1\xc2\x85", "\"c1\\u0085\""},
      {"zw\xe2\x80\x8b", "\"zw\\u200b\""},
      {"ls\xe2\x80\xa8", "\"ls\\u2028\""},
      {"pu\xf3\xb0\x80\x80", "\"pu\\U000f0000\""},
      {"\v\f\b\r", "\"\\v\\f\\b\\r\""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(printable(in), want) << in;

  // Text passes every value through it.
  LanguageTrace t;
  t.Source = {"directory", "", "live_directory", ""};
  t.Path = "odd\tname.py";
  t.Scope = {"languages", "e", "fresh", "i", "c"};
  t.Decision = {"unavailable", "not_in_selected_inventory", "", "", ""};
  auto r = LanguageReport(t);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(Text(&*r)->substr(0, 56), "\"odd\\tname.py\": unavailable (not_in_selected_inventory)\n");
}

}  // namespace
}  // namespace tovrik::explain

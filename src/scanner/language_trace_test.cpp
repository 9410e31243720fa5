#include "scanner/language_trace.h"

#include <gtest/gtest.h>

#include "base/context.h"

namespace tovrik::scanner {
namespace {

std::vector<std::string> Names(const std::vector<Override>& rows) {
  std::vector<std::string> out;
  for (const Override& o : rows) out.push_back(o.Attribute + "=" + o.Value + "@" + o.Source + ":" +
                                              std::to_string(o.Line) + "/" + o.Provenance);
  return out;
}

TEST(LanguageTraceTest, OverrideRows) {
  struct Case {
    std::string name;
    overrides attrs;
    std::vector<tracedOverride> rows;
    std::vector<std::string> want;
  };
  overrides lang;
  lang.languageSet = true;
  lang.language = "Ruby";
  overrides unknown;
  unknown.languageSet = true;
  overrides all;
  all.languageSet = true;
  all.language = "C";
  all.lfsTracked = true;
  all.vendored = true;
  all.generated = false;
  all.detectable = true;
  all.documentation = false;
  overrides lfs;
  lfs.lfsTracked = true;
  const tracedOverride filter_row{"filter", "lfs", ".gitattributes", 3, "retained"};
  const Case cases[] = {
      {"nothing", overrides{}, {}, {}},
      {"language without a row", lang, {}, {"linguist-language=Ruby@:0/unavailable"}},
      {"unknown language", unknown, {}, {"linguist-language=unknown@:0/unavailable"}},
      {"every attribute, sorted", all, {},
       {"filter=lfs@:0/unavailable", "linguist-detectable=true@:0/unavailable",
        "linguist-documentation=false@:0/unavailable", "linguist-generated=false@:0/unavailable",
        "linguist-language=C@:0/unavailable", "linguist-vendored=true@:0/unavailable"}},
      {"existing filter row kept alone", lfs, {filter_row}, {"filter=lfs@.gitattributes:3/retained"}},
      {"traced rows kept as given", lang,
       {{"linguist-vendored", "unset", "a/.gitattributes", 2, "retained"},
        {"linguist-language", "Ruby", ".gitattributes", 1, "retained"}},
       {"linguist-language=Ruby@.gitattributes:1/retained", "linguist-vendored=unset@a/.gitattributes:2/retained"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(languageOverrides(c.attrs, c.rows)), c.want) << c.name;
}

TEST(LanguageTraceTest, CompareByAttribute) {
  auto row = [](const char* attribute, const char* value) {
    Override o;
    o.Attribute = attribute;
    o.Value = value;
    return o;
  };
  EXPECT_EQ(compareTraceOverride(row("a", "z"), row("b", "a")), -1);
  EXPECT_EQ(compareTraceOverride(row("b", "z"), row("b", "a")), 0);
  EXPECT_EQ(compareTraceOverride(row("c", ""), row("b", "")), 1);
}

TEST(LanguageTraceTest, PreparesTheTraceAndRunsTheAnalysis) {
  job j;
  j.path = "src/a.rb";
  j.size = 42;
  j.attrs.vendored = false;
  auto trace = std::make_shared<LanguageTrace>();
  trace->Scope.Engine = "custom engine";
  trace->Steps.push_back({"old", "x", "y", ""});
  trace->Decision.Status = "included";
  trace->Extent.ReadBytes = 9;
  bool ran = false;
  Analysis a = analyzeFileWithLanguageTrace(
      base::Context::Background(), trace, j,
      [&](const base::Context&, std::shared_ptr<LanguageTrace> t, job got) {
        ran = true;
        EXPECT_EQ(t.get(), trace.get());
        EXPECT_EQ(got.path, "src/a.rb");
        Analysis out;
        out.res.path = got.path;
        return out;
      });
  EXPECT_TRUE(ran);
  EXPECT_FALSE(a.err);
  EXPECT_EQ(a.res.path, "src/a.rb");
  EXPECT_EQ(trace->Path, "src/a.rb");
  EXPECT_EQ(trace->Scope.Module, "languages");
  EXPECT_EQ(trace->Scope.Engine, "custom engine");
  EXPECT_EQ(trace->Scope.Evidence, "fresh");
  EXPECT_EQ(trace->Scope.Inventory, "selected-source-metadata-walk");
  EXPECT_EQ(trace->Scope.Content, "target-file-bounded-prefix");
  EXPECT_EQ(trace->ClassificationLimit, 131072);
  EXPECT_EQ(trace->Extent.FileBytes, 42);
  EXPECT_EQ(trace->Extent.ReadBytes, 0);
  EXPECT_FALSE(trace->Extent.ContentComplete);
  EXPECT_TRUE(trace->Steps.empty());
  EXPECT_EQ(trace->Decision.Status, "");
  EXPECT_EQ(Names(trace->Overrides), std::vector<std::string>{"linguist-vendored=false@:0/unavailable"});

  auto fresh = std::make_shared<LanguageTrace>();
  ASSERT_FALSE(prepareLanguageTrace(fresh.get(), j));
  EXPECT_EQ(fresh->Scope.Engine, "vexalang/Linguist 9.7.0");
}

TEST(LanguageTraceTest, RefusedTraces) {
  job j;
  j.path = "a.c";
  auto never = [](const base::Context&, std::shared_ptr<LanguageTrace>, job) -> Analysis {
    ADD_FAILURE() << "analysis ran";
    return {};
  };
  Analysis missing = analyzeFileWithLanguageTrace(base::Context::Background(), nullptr, j, never);
  ASSERT_TRUE(missing.err);
  EXPECT_EQ(missing.err.message(), "language trace is required");
  EXPECT_EQ(missing.res.path, "");
  auto other = std::make_shared<LanguageTrace>();
  other->Path = "b.c";
  Analysis mismatch = analyzeFileWithLanguageTrace(base::Context::Background(), other, j, never);
  ASSERT_TRUE(mismatch.err);
  EXPECT_EQ(mismatch.err.message(), "language trace path does not match selected job");
}

}  // namespace
}  // namespace tovrik::scanner

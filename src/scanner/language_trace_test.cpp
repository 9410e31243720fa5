/*
 * Tests how a language trace is prepared, filled by a real analysis and refused. The row tests
 * compare whole lists as text through Names, and the analysis tests hand in jobs whose read
 * functions are lambdas, so no file is touched. The preparation test runs in order on one trace:
 * it is dirtied, prepared, then passed to the analysis, which prepares it again for the same path.
 */
#include "scanner/language_trace.h"

#include <gtest/gtest.h>

#include "base/context.h"
#include "vexalang/strategies.h"

namespace tovrik::scanner {
namespace {

// Writes each row as attribute=value@source:line/provenance, so one comparison covers all five
// fields and a failure prints readably. A row without a known source shows as "@:0", as in
// "filter=lfs@:0/unavailable".
std::vector<std::string> Names(const std::vector<Override>& rows) {
  std::vector<std::string> out;
  for (const Override& o : rows)
    out.push_back(o.Attribute + "=" + o.Value + "@" + o.Source + ":" + std::to_string(o.Line) + "/" + o.Provenance);
  return out;
}

// Each case gives the resolved attributes and the traced rows separately, because the result
// depends on which attributes the rows already name.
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
  // Set, but with an empty language: the row must then say "unknown" instead of showing an empty
  // value.
  overrides unknown;
  unknown.languageSet = true;
  overrides all;
  all.languageSet = true;
  all.language = "C";
  all.lfsTracked = true;
  // True and false alternate, so a row that ignored the value, or a false taken for absent, would
  // show up.
  all.vendored = true;
  all.generated = false;
  all.detectable = true;
  all.documentation = false;
  overrides lfs;
  lfs.lfsTracked = true;
  const tracedOverride filter_row{"filter", "lfs", ".gitattributes", 3, "retained"};
  // The cases also pin the order. The filter row is appended last yet must come first, as "filter"
  // sorts before the "linguist-" names; in the last case the vendored row is given first and must
  // end up second.
  const Case cases[] = {
      {"nothing", overrides{}, {}, {}},
      {"language without a row", lang, {}, {"linguist-language=Ruby@:0/unavailable"}},
      {"unknown language", unknown, {}, {"linguist-language=unknown@:0/unavailable"}},
      {"every attribute, sorted",
       all,
       {},
       {"filter=lfs@:0/unavailable", "linguist-detectable=true@:0/unavailable",
        "linguist-documentation=false@:0/unavailable", "linguist-generated=false@:0/unavailable",
        "linguist-language=C@:0/unavailable", "linguist-vendored=true@:0/unavailable"}},
      {"existing filter row kept alone", lfs, {filter_row}, {"filter=lfs@.gitattributes:3/retained"}},
      {"traced rows kept as given",
       lang,
       {{"linguist-vendored", "unset", "a/.gitattributes", 2, "retained"},
        {"linguist-language", "Ruby", ".gitattributes", 1, "retained"}},
       {"linguist-language=Ruby@.gitattributes:1/retained", "linguist-vendored=unset@a/.gitattributes:2/retained"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(languageOverrides(c.attrs, c.rows)), c.want) << c.name;
}

TEST(LanguageTraceTest, CompareByAttribute) {
  // The values run against the names on purpose: "z" belongs to the smaller name "a", so a
  // comparison that looked at values would fail. Equal names with different values must give 0.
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
  // The engine text is a caller's choice that must survive preparation; the step, status and read
  // count set below stand for an earlier run and must be gone afterwards.
  trace->Scope.Engine = "custom engine";
  trace->Steps.push_back({"old", "x", "y", ""});
  trace->Decision.Status = "included";
  trace->Extent.ReadBytes = 9;
  ASSERT_FALSE(prepareLanguageTrace(trace.get(), j));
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
  // The job has no traced rows, so its false vendored flag alone yields a row, and the attributes
  // left absent yield none.
  EXPECT_EQ(Names(trace->Overrides), std::vector<std::string>{"linguist-vendored=false@:0/unavailable"});

  // With no engine preset, the same job gets the default text.
  auto fresh = std::make_shared<LanguageTrace>();
  ASSERT_FALSE(prepareLanguageTrace(fresh.get(), j));
  EXPECT_EQ(fresh->Scope.Engine, "vexalang/Linguist 9.7.0");

  // The traced analysis runs the fan-out with the trace attached: the steps are the analysis's own, the
  // caller's options stay without a trace.
  vexalang::Initialize();
  // Seven bytes with the newline. The job's size is changed from 42 to match, so that a full read
  // can count as complete.
  const std::string content = "puts 1\n";
  j.size = static_cast<int64_t>(content.size());
  // Holds its own copy of the content, so copies of the job can be read independently. substr
  // stops at the end of the content, so asking for more than 7 bytes returns all 7.
  j.read = [content](int64_t n) -> base::Result<ReadResult> {
    return ReadResult{content.substr(0, static_cast<size_t>(n)), static_cast<int64_t>(content.size())};
  };
  Options options;
  AnalysisEnv env{nullptr, &options, &DefaultSectionReaders()};
  // Passes the trace prepared above: its path is already "src/a.rb", which equals the job's, so
  // the path check lets it through a second time.
  Analysis a = analyzeFileWithLanguageTrace(base::Context::Background(), env, trace, j);
  EXPECT_FALSE(a.err);
  EXPECT_EQ(a.res.path, "src/a.rb");
  EXPECT_EQ(a.res.language, "Ruby");
  EXPECT_EQ(options.languageTrace, nullptr);
  ASSERT_FALSE(trace->Steps.empty());
  EXPECT_EQ(trace->Steps.front().Rule, "selected-file");
  EXPECT_EQ(trace->Steps.back().Rule, "detectable");
  // The trace's only row is an unavailable one, so the provider look-up has no source to name and
  // falls back.
  EXPECT_EQ(trace->Steps[1].Provider, ".gitattributes (source unavailable)");
  // Preparation emptied the status, so this "included" was set by the analysis and is not the
  // value preset at the start.
  EXPECT_EQ(trace->Decision.Status, "included");
  EXPECT_EQ(trace->Extent.ReadBytes, 7);
  EXPECT_TRUE(trace->Extent.ContentComplete);
}

TEST(LanguageTraceTest, RefusedTraces) {
  job j;
  j.path = "a.c";
  // Counts reads across both refused calls; it must still be 0 at the end, which shows that a
  // failed check returns before the job's content is asked for.
  int reads = 0;
  j.read = [&reads](int64_t) -> base::Result<ReadResult> {
    ++reads;
    return ReadResult{};
  };
  Options options;
  AnalysisEnv env{nullptr, &options, &DefaultSectionReaders()};
  Analysis missing = analyzeFileWithLanguageTrace(base::Context::Background(), env, nullptr, j);
  ASSERT_TRUE(missing.err);
  EXPECT_EQ(missing.err.message(), "language trace is required");
  // A refused call returns an empty result, so even the job's own path "a.c" is absent.
  EXPECT_EQ(missing.res.path, "");
  auto other = std::make_shared<LanguageTrace>();
  other->Path = "b.c";
  Analysis mismatch = analyzeFileWithLanguageTrace(base::Context::Background(), env, other, j);
  ASSERT_TRUE(mismatch.err);
  EXPECT_EQ(mismatch.err.message(), "language trace path does not match selected job");
  EXPECT_EQ(reads, 0);
}

TEST(LanguageTraceTest, OverrideProviderAndStepHelpers) {
  LanguageTrace t;
  // Two retained rows share one attribute, so the first, from "a/.gitattributes", must win. The
  // filter row exists but is not retained, so it gives the same fallback as linguist-vendored,
  // which has no row.
  t.Overrides = {{"filter", "lfs", "", 0, "unavailable"},
                 {"linguist-language", "C", "a/.gitattributes", 2, "retained"},
                 {"linguist-language", "Go", "b/.gitattributes", 5, "retained"}};
  EXPECT_EQ(languageTraceOverrideProvider(t, "linguist-language"), "a/.gitattributes");
  EXPECT_EQ(languageTraceOverrideProvider(t, "filter"), ".gitattributes (source unavailable)");
  EXPECT_EQ(languageTraceOverrideProvider(t, "linguist-vendored"), ".gitattributes (source unavailable)");

  // All five fields are filled first, so the check below can tell cleared fields from ones that
  // were never set. Joining the three remaining strings tests in one comparison that each is
  // empty.
  t.Decision = {"included", "included", "C", "C", "Extension"};
  setLanguageTraceDecision(&t, "excluded", "binary");
  EXPECT_EQ(t.Decision.Status, "excluded");
  EXPECT_EQ(t.Decision.Reason, "binary");
  EXPECT_EQ(t.Decision.DetectedLanguage + t.Decision.ReportedLanguage + t.Decision.Strategy, "");
  addLanguageTraceStep(&t, "r", "p", "o", "");
  ASSERT_EQ(t.Steps.size(), 1u);
  EXPECT_EQ(t.Steps[0].Rule, "r");
  // Without a trace both do nothing.
  addLanguageTraceStep(nullptr, "r", "p", "o", "e");
  setLanguageTraceDecision(nullptr, "s", "r");
}

}  // namespace
}  // namespace tovrik::scanner

/*
 * Tests the explanation document after it is built: validation, JSON decoding, the word tables
 * behind its enumerators, and the text rendering. Language() and Project() build one valid
 * document of each kind, and most tests change a copy of one and check the exact result. A change
 * can be made on the Report itself, to reach ValidateReport and Text, or on the JSON tree, to
 * reach Decode and the saved report loader. Decode judges the shape, meaning member names, types
 * and vocabulary words, while ValidateReport judges whether the builder would have produced the
 * same document.
 */
#include <gtest/gtest.h>

#include <functional>

#include "explain/explain.h"
#include "json/record.h"
#include "json/value.h"
#include "json/writer.h"
#include "profile/report.h"
#include "savedreport/savedreport.h"
#include "schemas/test_enum_words.h"

namespace tovrik::explain {
namespace {

// A language document that uses most of what the renderer can print: a detected language that
// differs from the reported one, a fact, two steps, an omission, and overrides with and without a
// known position.
Report Language() {
  LanguageTrace t;
  t.Source = {"git", std::string(40, 'e'), "selected_git_tree", ""};
  t.Path = "lib/x.rb";
  t.Scope = {Module::kLanguages, "vexalang/Linguist 9.7.0", Evidence::kFresh, "selected-source-metadata-walk",
             "target-file-bounded-prefix"};
  t.Extent = {30, 30, 30, true};
  t.ClassificationLimit = 131072;
  // The two provenances carry different data: a retained override names its file and line, while
  // an unavailable one leaves the source empty and the line at 0.
  t.Overrides = {{"linguist-language", "Ruby", ".gitattributes", 2, Provenance::kRetained},
                 {"linguist-vendored", "false", "", 0, Provenance::kUnavailable}};
  // The members run kind, state, project, target, evidence, condition, detail. Condition is empty
  // here, so Text leaves it out.
  t.Facts = {{"focus-boundary", "boundary", "app/app.csproj", "lib/x.rb", "lib/x.rb", "", "ineligible"}};
  t.Steps = {{"language-detection", "vexalang default strategies", "Ruby", "Extension"},
             {"detectable", "Linguist language type", "true", ""}};
  // After the reason come the detected language, the reported language and the strategy: Crystal
  // was detected, Ruby is reported.
  t.Decision = {DecisionStatus::kIncluded, "included", "Crystal", "Ruby", "Extension"};
  t.Omissions = {{"unsupported_gitattributes", 1}};
  auto r = LanguageReport(t);
  EXPECT_TRUE(r.ok()) << r.error().message();
  return *r;
}

// The project counterpart, built from retained facts. It sets no extent, overrides or
// classification limit, and its decision names no language, so Text prints no language line.
Report Project() {
  ProjectTrace t;
  t.Source = {"unknown", "", "unknown_source_in_saved_report", std::string(64, 'f')};
  t.Path = "web/package.json";
  t.Scope = {Module::kProjectEvidence, "retained module facts", Evidence::kRetained, "retained-report-only",
             "manifest-facts-only"};
  t.Facts = {{"project", "reported-candidate", "web/package.json", "", "web/package.json", "", "npm"}};
  t.Steps = {{"retained-project-facts", "tovrik retained module reports", "reported", "1 bounded facts"}};
  t.Decision = {DecisionStatus::kReported, "retained_project_evidence", "", "", ""};
  auto r = ProjectReport(t);
  EXPECT_TRUE(r.ok()) << r.error().message();
  return *r;
}

std::string Json(const Report& r) {
  json::Writer w(json::Style::kIndent);
  r.WriteJson(w);
  return *w.Document();
}

// Parses the text into a JSON tree and reads a Report from it. The expectations do not stop the
// test, so a failed read returns an empty Report instead of dereferencing a missing one.
Report Reread(const std::string& text) {
  auto v = json::Decode(text);
  EXPECT_TRUE(v.ok());
  auto r = Decode(*v);
  EXPECT_TRUE(r.ok()) << r.error().message();
  return r.ok() ? *r : Report();
}

// Writing and reading must lose nothing: the reread document equals the first, still validates,
// and writes the same JSON again. Validation compares whole documents, so a member lost on the way
// would make a good saved report fail.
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
      {[](Report& r) { r.status = DocumentStatus::kComplete; }, "explanation report is not in canonical bounded form"},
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
      {[](Report& r) { r.overrides[0].line = 0; }, "retained override provenance requires a source and line"},
      {[](Report& r) { r.source.tree = "E" + r.source.tree.substr(1); }, "git explanation requires a selected tree"},
  };
  for (const auto& [edit, message] : cases) {
    // Starts from a new document each time, so a message can come only from the edit under test.
    Report r = Language();
    edit(r);
    EXPECT_EQ(ValidateReport(&r).message(), message);
  }
  EXPECT_EQ(ValidateReport(nullptr).message(), "explanation report is required");
  // A project document must keep its extent, overrides and classification limit empty.
  Report p = Project();
  p.extent.file_bytes = 1;
  EXPECT_EQ(ValidateReport(&p).message(), "explanation report is not in canonical bounded form");
  // Rebuilt so that the classification limit is the only difference; the extent edit above would
  // already cause the same message.
  p = Project();
  p.limits.classification_bytes = 131072;
  EXPECT_EQ(ValidateReport(&p).message(), "explanation report is not in canonical bounded form");
}

// Shows where Decode stops and ValidateReport takes over: a null or absent list is still read,
// while an undeclared member or a wrong type is refused with the dotted path of that member.
TEST(Decode, NullOrAbsentListsAndUndeclaredMembers) {
  const std::string text = Json(Language());
  auto v = json::Decode(text);
  ASSERT_TRUE(v.ok());
  json::Value nulled = *v;
  // Null passes Decode, but the document is then refused as not canonical.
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
  // The absence is remembered in lists_present rather than passed off as an empty list, and
  // ValidateReport refuses a document where that flag is false.
  EXPECT_FALSE(r->lists_present);

  json::Value extra = *v;
  extra.Find("decision")->Set("confidence", json::Value::String("high"));
  r = Decode(extra);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "invalid explanation document: unknown member decision.confidence");
  json::Value retyped = *v;
  // A number written as a string is not converted, even when its digits are the right ones.
  retyped.Find("extent")->Set("read_bytes", json::Value::String("30"));
  r = Decode(retyped);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "invalid explanation document: member extent.read_bytes has the wrong type");
  r = Decode(json::Value::Array());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "invalid explanation document: the document must be an object");
}

// A vocabulary member reads only as one of its own words, and must be present: no enumerator stands for a word
// left out.
TEST(Decode, VocabularyMembersAreTheirWordsAndPresent) {
  const json::Value doc = *json::Decode(Json(Language()));
  // Returns an edit that sets one member. An empty object name means the document itself, and
  // "overrides" means the first entry of that list, which is why the messages say overrides[0].
  // The closure copies its arguments; the string views stay valid because they point at literals.
  auto set = [](std::string_view object, std::string_view member, json::Value value) {
    return [=](json::Value& v) {
      json::Value* o = object.empty() ? &v : object == "overrides" ? &v.Find("overrides")->items()[0] : v.Find(object);
      o->Set(std::string(member), value);
    };
  };
  // The same addressing as set, but it removes the member, which must be reported as missing and
  // not as having the wrong type.
  auto drop = [](std::string_view object, std::string_view member) {
    return [=](json::Value& v) {
      json::Value* o = object.empty() ? &v : object == "overrides" ? &v.Find("overrides")->items()[0] : v.Find(object);
      auto& m = o->members();
      m.erase(std::remove_if(m.begin(), m.end(), [&](const auto& x) { return x.name == member; }), m.end());
    };
  };
  // The wrong words include near misses: "Included" differs only in letter case, and "project" is
  // a query kind and not a module. The integer 0 shows that an enumerator's number is not accepted
  // in place of its word.
  const std::pair<std::function<void(json::Value&)>, std::string> cases[] = {
      {set("query", "kind", json::Value::String("module")), "member query.kind has the wrong type"},
      {set("scope", "module", json::Value::String("project")), "member scope.module has the wrong type"},
      {set("scope", "evidence", json::Value::String("cached")), "member scope.evidence has the wrong type"},
      {set("decision", "status", json::Value::String("Included")), "member decision.status has the wrong type"},
      {set("overrides", "provenance", json::Value::String("guessed")),
       "member overrides[0].provenance has the wrong type"},
      {set("", "status", json::Value::Int(0)), "member status has the wrong type"},
      {drop("", "status"), "member status is missing"},
      {drop("query", "kind"), "member query.kind is missing"},
      {drop("scope", "module"), "member scope.module is missing"},
      {drop("scope", "evidence"), "member scope.evidence is missing"},
      {drop("decision", "status"), "member decision.status is missing"},
      {drop("overrides", "provenance"), "member overrides[0].provenance is missing"},
  };
  for (const auto& [edit, message] : cases) {
    json::Value v = doc;
    edit(v);
    auto r = Decode(v);
    EXPECT_EQ(r.ok() ? "ok" : r.error().message(), "invalid explanation document: " + message);
  }
}

// The i-th enumerator of E, or its last when E has fewer.
template <typename E>
E Nth(size_t i) {
  // E{} serves only to pick the word table by type. The index is capped at the last entry, so with
  // a table of two words i = 3 gives min(3, 1) = 1. The cast relies on enumerators being numbered
  // from 0 in table order.
  return static_cast<E>(std::min(i, WordsOf(E{}).size() - 1));
}

// Each word table is the explanation schema's enumeration of its member, word for word and in order, and every
// enumerator is written as its word and read back by the record reader the saved report uses.
TEST(Vocabulary, WordsAreTheSchemasAndReadBack) {
  using schemas::testing::Words;
  auto schema_words = [](const std::vector<std::string_view>& path) {
    return schemas::testing::EnumWords("explanation", path);
  };
  // Each table is paired with the path of its enumeration in the schema. Order counts as well as
  // content, so adding or moving a word means changing both sides alike.
  const std::pair<std::span<const std::string_view>, std::vector<std::string_view>> tables[] = {
      {kDocumentStatuses, {"properties", "status", "enum"}},
      {kQueryKinds, {"properties", "query", "properties", "kind", "enum"}},
      {kEvidences, {"properties", "scope", "properties", "evidence", "enum"}},
      {kProvenances, {"$defs", "override", "properties", "provenance", "enum"}},
      {kDecisionStatuses, {"$defs", "decision", "properties", "status", "enum"}},
  };
  // The element before the final "enum" is the member's name, so a failure says which vocabulary
  // is out of step.
  for (const auto& [table, path] : tables) EXPECT_EQ(Words(table), schema_words(path)) << path[path.size() - 2];
  // The schema leaves the module open text; its words are the two the builders write.
  EXPECT_TRUE(schema_words({"properties", "scope", "properties", "module", "enum"}).empty());

  // Document i holds the i-th word of each vocabulary, the last word where a vocabulary has fewer.
  for (size_t i = 0; i < std::size(kDecisionStatuses); ++i) {
    // The loop is as long as the decision vocabulary, so it reaches every word of the others only
    // while none of them has more. The mixed documents need not be ones a builder would make, so
    // they are only written and read, not validated.
    Report r = Language();
    r.status = Nth<DocumentStatus>(i);
    r.query.kind = Nth<QueryKind>(i);
    r.scope.module = Nth<Module>(i);
    r.scope.evidence = Nth<Evidence>(i);
    r.overrides[0].provenance = Nth<Provenance>(i);
    r.decision.status = Nth<DecisionStatus>(i);
    const json::Value doc = *json::Decode(Json(r));
    // Fetches the word actually written to the JSON, with the same addressing as the edits in the
    // Decode test.
    auto word = [&doc](std::string_view object, std::string_view member) {
      const json::Value* o = object.empty()          ? &doc
                             : object == "overrides" ? &doc.Find("overrides")->items()[0]
                                                     : doc.Find(object);
      return o->Find(member)->string_value();
    };
    EXPECT_EQ(word("", "status"), Spell(r.status));
    EXPECT_EQ(word("query", "kind"), Spell(r.query.kind));
    EXPECT_EQ(word("scope", "module"), Spell(r.scope.module));
    EXPECT_EQ(word("scope", "evidence"), Spell(r.scope.evidence));
    EXPECT_EQ(word("overrides", "provenance"), Spell(r.overrides[0].provenance));
    // Compared with the table directly, since i is always within this one; the others may have
    // been capped by Nth.
    EXPECT_EQ(word("decision", "status"), kDecisionStatuses[i]);
    json::ReadIn in;
    Report back;
    // Uses json::Read and not Decode, because that is the path a saved report takes.
    ASSERT_TRUE(json::Read(in, doc, &back)) << i;
    EXPECT_TRUE(back == r) << i;
  }
  // A word of a neighbouring vocabulary, or in another letter case, names nothing.
  EXPECT_FALSE(base::ParseWord<QueryKind>("languages").has_value());
  EXPECT_FALSE(base::ParseWord<Module>("project").has_value());
  EXPECT_FALSE(base::ParseWord<Evidence>("unavailable").has_value());
  EXPECT_FALSE(base::ParseWord<Provenance>("fresh").has_value());
  EXPECT_FALSE(base::ParseWord<DecisionStatus>("complete").has_value());
  EXPECT_FALSE(base::ParseWord<DocumentStatus>("Partial").has_value());
}

// A saved report whose explanation holds a word outside a vocabulary is refused as invalid, the module word (open
// text to the schema) included; its own words load.
TEST(Vocabulary, SavedReportsWithAnUnknownWordAreInvalid) {
  profile::Report report = profile::newReport("/repo");
  report.schema_version = "1.6.0";
  report.explanation = std::make_shared<Report>(Language());
  auto text = profile::MarshalReport(report);
  ASSERT_TRUE(text.ok());
  const json::Value saved = *json::Decode(*text);
  // The untouched report must load first, so that the refusals below are due to the changed word.
  ASSERT_TRUE(savedreport::LoadBytes(*text).ok()) << savedreport::LoadBytes(*text).error().message();
  const std::pair<std::vector<std::string_view>, std::string_view> words[] = {
      {{"status"}, "finished"},          {{"query", "kind"}, "module"},        {{"scope", "module"}, "language"},
      {{"scope", "evidence"}, "cached"}, {{"decision", "status"}, "vendored"},
  };
  for (const auto& [path, word] : words) {
    json::Value v = saved;
    json::Value* o = v.Find("explanation");
    // Walks to the object that holds the last name in the path. For scope and module it takes one
    // step, into scope; for status alone it takes none and edits the explanation itself.
    for (size_t i = 0; i + 1 < path.size(); ++i) o = o->Find(path[i]);
    o->Set(std::string(path.back()), json::Value::String(std::string(word)));
    auto loaded = savedreport::LoadBytes(json::Marshal(v) + "\n");
    ASSERT_FALSE(loaded.ok()) << word;
    // Checks the kind of error as well as the failure, since a load could also fail for some other
    // reason.
    EXPECT_TRUE(base::Is(loaded.error(), savedreport::kErrInvalid)) << word << ": " << loaded.error().message();
  }
}

TEST(Text, RendersLanguageAndProjectDocuments) {
  const Report lang = Language();
  // Covers the optional parts of a language document: the detected language in brackets, an
  // override with and without its position, a fact that skips its empty condition, and a step with
  // no evidence, which ends without a dash.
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
  // A project document prints a fixed extent line in place of byte counts. Its source has no tree,
  // so the tree part is left out, and the source's fourth member is not printed at all.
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
  t.Scope = {Module::kLanguages, "e", Evidence::kFresh, "i", "c"};
  t.Steps = {{"r", "p", "Go", ""}};
  t.Decision = {DecisionStatus::kIncluded, "included", "Go", "Go", ""};
  auto r = LanguageReport(t);
  ASSERT_TRUE(r.ok());
  // The first line is 26 characters and the second 13, which makes 39. The newline straight after
  // Go shows that neither a detected part nor a strategy was added, the strategy being empty here.
  EXPECT_EQ(Text(&*r)->substr(0, 39), "a.go: included (included)\nlanguage: Go\n");

  Report broken = lang;
  // One changed status is enough for Text to refuse the document, and it answers with its general
  // message instead of the one from ValidateReport.
  broken.status = DocumentStatus::kComplete;
  auto text = Text(&broken);
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error().message(), "unsupported explanation report");
}

TEST(Printable, QuotesAnyTextWithANonGraphicCharacter) {
  // Graphic text is returned as it is, accented and Japanese letters and the no-break space
  // included. Control characters, invalid bytes, the zero width space, the line separator and a
  // private use character each cause quoting. The no-break literal is split in two because the b
  // of break is a hex digit and would be taken into the escape before it.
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
  t.Scope = {Module::kLanguages, "e", Evidence::kFresh, "i", "c"};
  // An unavailable decision is accepted without steps or an extent, which keeps this document down
  // to what the first line needs.
  t.Decision = {DecisionStatus::kUnavailable, "not_in_selected_inventory", "", "", ""};
  auto r = LanguageReport(t);
  ASSERT_TRUE(r.ok());
  // The path has a tab, so it is printed in quotes with \t, 14 characters in all. With the status
  // and reason the first line comes to 56, newline included.
  EXPECT_EQ(Text(&*r)->substr(0, 56), "\"odd\\tname.py\": unavailable (not_in_selected_inventory)\n");
}

}  // namespace
}  // namespace tovrik::explain

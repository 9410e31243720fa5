/*
 * Tests the built-in descriptor and the rules of Validate. The first tests check the content,
 * order and JSON form of what Tovrik returns, that calls share nothing, and that the written
 * document passes the "capabilities" schema. The last one runs a table of mutations, each applied
 * to a fresh valid descriptor, and compares the error with the expected sentinel. Expected module
 * totals are derived from the section rows, while the documented ids, questions and languages are
 * spelled out, so a new section need not break the tests but a changed documented value does.
 */
#include "capabilities/capabilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "json/value.h"
#include "json/writer.h"
#include "profile/documented.h"
#include "profile/sections.h"
#include "schemas/schemas.h"

namespace tovrik::capabilities {
namespace {

// A failed write is recorded as a test failure and yields empty text, so the calling test goes on
// without reading a missing value.
std::string Json(const Descriptor& d) {
  json::Writer w;
  w.Write(d);
  auto text = w.Text();
  EXPECT_TRUE(text.ok());
  return text.ok() ? *text : "";
}

// One module per section row with a capability, and the line counter's.
size_t ModuleCount() {
  // The 1 stands for the single fixed record in capabilities.cpp; a second record there needs a 2
  // here. New section rows are counted by the loop.
  size_t n = 1;
  for (const profile::SectionRow& row : profile::SectionRows()) n += row.capability != nullptr ? 1 : 0;
  return n;
}

TEST(Registry, BuildsTheModulesInIdOrder) {
  Descriptor d = Tovrik(kProviderVersion);
  EXPECT_TRUE(Validate(d).ok());
  EXPECT_TRUE(Validate(&d).ok());
  std::vector<std::string> ids, questions;
  for (const Module& m : d.modules) {
    ids.push_back(m.id);
    questions.push_back(m.question);
    EXPECT_EQ(m.command.argv_prefix, (std::vector<std::string>{"tovrik", "analyze", m.id, "--json"}));
    // Tovrik fills in languages for the structure section alone; an empty list tells readers that
    // the module is language-independent.
    if (m.id != "structure") {
      EXPECT_TRUE(m.supported_languages.empty()) << m.id;
    }
  }
  // The documented modules keep their place among those of sections added later.
  EXPECT_EQ(ids.size(), ModuleCount());
  // is_sorted accepts equal neighbours; it is the Validate call above that rules out a repeated
  // id.
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  const std::vector<std::string_view> documented = {"assessment",   "availability", "declarations", "discovery",
                                                    "environments", "focus",        "formats",      "lockfiles",
                                                    "metrics",      "structure"};
  // Listed in the order of their modules' ids, not alphabetically: the first belongs to
  // "assessment", the last to "structure".
  const std::vector<std::string_view> documented_questions = {
      "repository-measurements", "source-availability",   "project-declarations",
      "content-inventory",       "environments",          "project-scope",
      "content-formats",         "lockfile-declarations", "code-metrics",
      "source-structure"};
  EXPECT_EQ(profile::testing::Documented(ids, documented),
            std::vector<std::string>(documented.begin(), documented.end()));
  EXPECT_EQ(profile::testing::Documented(questions, documented_questions),
            std::vector<std::string>(documented_questions.begin(), documented_questions.end()));
  const Module* structure = FindModule(d, "structure");
  // Stops the test here on a null pointer, which the lines below would dereference.
  ASSERT_NE(structure, nullptr);
  // Compares order as well as content. Tovrik keeps the order structure::Capabilities() gives, and
  // the expected one is by bytes: "C#" before "C++", "PHP" before "Perl", "TSX" before "Tcl".
  EXPECT_EQ(structure->supported_languages,
            (std::vector<std::string>{"C",          "C#",     "C++",   "Elixir",      "Go",  "Groovy",    "Java",
                                      "JavaScript", "Kotlin", "Lua",   "Objective-C", "PHP", "Perl",      "Python",
                                      "Ruby",       "Rust",   "Shell", "TSX",         "Tcl", "TypeScript"}));
  EXPECT_EQ(structure->required_inputs, (std::vector<std::string>{"source", "structural-worker"}));
  EXPECT_TRUE(structure->cost.external_process);
  EXPECT_EQ(structure->provider_version, "worker-reported");
  EXPECT_EQ(FindModule(d, "focus")->prerequisites, std::vector<std::string>{"declarations"});
  EXPECT_EQ(FindModule(d, "availability")->provider_version, "1.0.0");
  // Built from the row's number, here 9, put between "1." and ".0".
  EXPECT_EQ(FindModule(d, "assessment")->aggregate_schema_since, "1.9.0");
  EXPECT_EQ(FindModule(d, "nope"), nullptr);
}

TEST(Registry, WritesKeysInOrderAndEmptyListsAsArrays) {
  const std::string text = Json(Tovrik(kProviderVersion));
  // Pins the key order from the start of the document into the first module, and with it that
  // "assessment" sorts first. A new module with a lower id would need this text changed.
  EXPECT_TRUE(text.starts_with(
      R"({"schema_version":"1.0.0","kind":"tovrik-planner-capabilities","provider":"tovrik",)"
      R"("provider_version":"1.5.0","scope":"planner-supported-modules","modules":[{"id":"assessment",)"
      R"("question":"repository-measurements","command":{"argv_prefix":["tovrik","analyze","assessment","--json"]},)"
      R"("prerequisites":[],"required_inputs":["source"],)"))
      << text;
  EXPECT_NE(text.find(R"("cost":{"inspection":"metadata","external_process":false},"supported_languages":[]})"),
            std::string::npos);
  // Searches the whole text, so it catches a null in place of a list in any module, but a phrase
  // that merely contains the word would fail too.
  EXPECT_EQ(text.find("null"), std::string::npos);
}

// Changes the first descriptor at three depths, then checks that a later one shows none of it.
TEST(Registry, EachCallIsIndependent) {
  Descriptor first = Tovrik(kProviderVersion);
  first.modules[0].expected_evidence.push_back("changed");
  // The last module is "structure", the one with languages to lose; it has to be cleared before
  // pop_back removes it.
  first.modules.back().supported_languages.clear();
  first.modules.pop_back();
  Descriptor second = Tovrik(kProviderVersion);
  EXPECT_EQ(Json(second), Json(Tovrik(kProviderVersion)));
  EXPECT_EQ(second.modules.size(), ModuleCount());
  // A push that leaked into the shared records would make this 6.
  EXPECT_EQ(FindModule(second, "assessment")->expected_evidence.size(), 5u);
  EXPECT_EQ(FindModule(second, "structure")->supported_languages.size(), 20u);
}

// Goes through the written text and back, so the schema sees what a reader of the JSON would see,
// not the structs.
TEST(Registry, ValidatesAgainstItsSchema) {
  auto v = schemas::BuiltinValidator("capabilities");
  // The validator is used through v-> below, so a failed load must end the test here.
  ASSERT_TRUE(v.ok()) << v.error().message();
  auto doc = json::Decode(Json(Tovrik(kProviderVersion)));
  ASSERT_TRUE(doc.ok());
  EXPECT_TRUE(v->Validate(*doc).ok()) << v->Validate(*doc).message();
}

// One way to alter a valid descriptor and the answer expected. The text in what is printed on
// failure and is the only thing that tells the cases of the loop apart.
struct Mutation {
  const char* what;
  std::function<void(Descriptor&)> change;
  const base::Error* want;  // nullptr: still valid
};

// Builds a small module that passes every check as long as the id does. The question is derived
// from the id, so different ids never share one. The id is moved only after the question and
// argv_prefix have used it.
Module ModuleNamed(std::string id) {
  Module m;
  m.question = "question-" + id;
  m.command.argv_prefix = {"tovrik", "analyze", id, "--json"};
  m.id = std::move(id);
  m.aggregate_schema_since = "1.0.0";
  m.provider_version = "1.0.0";
  m.cost.inspection = "metadata";
  return m;
}

TEST(Registry, ValidateNamesTheFirstFailingCheck) {
  // Cases that replace modules[0] must keep its id below that of modules[1], or the order check
  // fails in place of the one meant. The repeated-language case needs "structure" to be last, as
  // its list already holds "Go". The last two cases show what Validate leaves unchecked.
  const std::vector<Mutation> cases = {
      {"provider_version of 256 bytes", [](Descriptor& d) { d.provider_version = std::string(256, 'v'); }, nullptr},
      {"provider_version of 257 bytes", [](Descriptor& d) { d.provider_version = std::string(257, 'v'); },
       &kErrIdentity},
      {"empty provider_version", [](Descriptor& d) { d.provider_version.clear(); }, &kErrIdentity},
      {"kind off by one character", [](Descriptor& d) { d.kind = "tovrik-planner-capabilitiez"; }, &kErrIdentity},
      {"schema_version", [](Descriptor& d) { d.schema_version = "1.0.1"; }, &kErrIdentity},
      {"provider", [](Descriptor& d) { d.provider = "tovk"; }, &kErrIdentity},
      {"scope", [](Descriptor& d) { d.scope = "all"; }, &kErrIdentity},
      {"identity before count", [](Descriptor& d) { d.kind.clear(), d.modules.clear(); }, &kErrIdentity},
      {"no modules", [](Descriptor& d) { d.modules.clear(); }, &kErrModuleCount},
      {"65 modules",
       [](Descriptor& d) {
         d.modules.clear();
         // These modules are valid and in order, so the count alone is at fault.
         for (int i = 0; i < 65; i++) d.modules.push_back(ModuleNamed("m" + std::to_string(100 + i)));
       },
       &kErrModuleCount},
      {"64 modules of 64 evidence phrases of 256 bytes",
       [](Descriptor& d) {
         d.modules.clear();
         for (int i = 0; i < 64; i++) {
           // Starting at 100 gives each number three digits, so byte order matches numeric order
           // from "m100" to "m163". Counting from 0 would put "m10" before "m9" and fail the order
           // check.
           Module m = ModuleNamed("m" + std::to_string(100 + i));
           // Three digits and 253 letters make 256 bytes, the longest text allowed, and the digits
           // keep the phrases distinct. With 64 modules of 64 phrases, the module, list and text
           // limits are all met at once.
           for (int j = 0; j < 64; j++) m.expected_evidence.push_back(std::to_string(100 + j) + std::string(253, 'e'));
           d.modules.push_back(m);
         }
       },
       nullptr},
      {"65 evidence phrases",
       [](Descriptor& d) {
         // The phrases differ from one another, so the length of the list is what fails, not a
         // repeat.
         for (int j = 0; j < 65; j++) d.modules[0].expected_evidence.push_back("e" + std::to_string(j));
       },
       &kErrModule},
      {"out of id order", [](Descriptor& d) { std::swap(d.modules[0], d.modules[1]); }, &kErrModule},
      {"same id twice", [](Descriptor& d) { d.modules.insert(d.modules.begin() + 1, d.modules[0]); }, &kErrModule},
      {"upper-case id", [](Descriptor& d) { d.modules[0] = ModuleNamed("Assessment"); }, &kErrModule},
      {"id of 65 characters", [](Descriptor& d) { d.modules[0] = ModuleNamed("a" + std::string(64, 'b')); },
       &kErrModule},
      {"id of 64 characters", [](Descriptor& d) { d.modules[0] = ModuleNamed("a" + std::string(63, 'b')); }, nullptr},
      {"shared question", [](Descriptor& d) { d.modules[1].question = d.modules[0].question; }, &kErrModule},
      {"empty question", [](Descriptor& d) { d.modules[1].question.clear(); }, &kErrModule},
      {"argv_prefix of another module", [](Descriptor& d) { d.modules[0].command.argv_prefix[2] = d.modules[1].id; },
       &kErrModule},
      {"argv_prefix of five entries", [](Descriptor& d) { d.modules[0].command.argv_prefix.push_back("-x"); },
       &kErrModule},
      {"aggregate_schema_since 1.9", [](Descriptor& d) { d.modules[0].aggregate_schema_since = "1.9"; }, &kErrModule},
      {"empty module provider_version", [](Descriptor& d) { d.modules[0].provider_version.clear(); }, &kErrModule},
      {"empty evidence phrase", [](Descriptor& d) { d.modules[0].expected_evidence.push_back(""); }, &kErrModule},
      {"repeated evidence phrase",
       [](Descriptor& d) { d.modules[0].expected_evidence.push_back(d.modules[0].expected_evidence[0]); }, &kErrModule},
      {"repeated language", [](Descriptor& d) { d.modules.back().supported_languages.push_back("Go"); }, &kErrModule},
      {"inspection content", [](Descriptor& d) { d.modules[0].cost.inspection = "content"; }, &kErrModule},
      {"prerequisite naming no module", [](Descriptor& d) { d.modules[0].prerequisites = {"elsewhere"}; }, nullptr},
      {"free module provider_version", [](Descriptor& d) { d.modules[0].provider_version = "latest"; }, nullptr},
  };
  for (const Mutation& c : cases) {
    // Built anew for each case, so no change carries over to the next.
    Descriptor d = Tovrik(kProviderVersion);
    c.change(d);
    base::Error err = Validate(d);
    if (c.want == nullptr) {
      EXPECT_TRUE(err.ok()) << c.what << ": " << err.message();
    } else {
      EXPECT_TRUE(base::Is(err, *c.want)) << c.what << ": " << err.message();
      // The match above identifies the sentinel; this also requires its exact wording, so added
      // context such as a module name would fail.
      EXPECT_EQ(err.message(), c.want->message()) << c.what;
    }
  }
  // The cast names the pointer overload, which must answer before it dereferences anything.
  EXPECT_TRUE(base::Is(Validate(static_cast<const Descriptor*>(nullptr)), kErrIdentity));
}

}  // namespace
}  // namespace tovrik::capabilities

/*
 * Tests the report comparison at three levels: the helpers for canonical values and fair shares,
 * the engine on hand-made module tables, and Compare on whole snapshots. Small builders supply the
 * input: SmallReport and Load go through marshalling and the saved-report loader, while Record and
 * ManyChanges skip reports and feed compareTables directly. The output bound is checked against
 * ReferenceFit, a slow version that serialises the document again after each step. The last tests
 * tie the status words to the published schema and the module listing to the rows it is derived
 * from.
 */
#include "reportdiff/reportdiff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "base/vocabulary.h"
#include "json/value.h"
#include "json/writer.h"
#include "profile/documented.h"
#include "profile/report.h"
#include "profile/sections.h"
#include "reportdiff/internal.h"
#include "reportdiff/modules.h"
#include "schemas/schemas.h"
#include "schemas/test_enum_words.h"
#include "sections/catalog.h"

namespace tovrik::reportdiff {
namespace {

// Text that does not decode records a failure and yields a default value, so the calling test goes
// on instead of ending here.
json::Value J(const std::string& text) {
  auto v = json::Decode(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? *v : json::Value();
}

// Takes the report through its saved form, so Compare receives a snapshot made by the loader, with
// the hash and the validated flag that the tests below rely on.
savedreport::Snapshot Load(const profile::Report& r) {
  auto text = profile::MarshalReport(r);
  EXPECT_TRUE(text.ok());
  auto snap = savedreport::LoadBytes(*text);
  EXPECT_TRUE(snap.ok()) << snap.error().message();
  return snap.ok() ? *snap : savedreport::Snapshot();
}

// The figures agree with each other: 200 and 100 bytes make the summary's 300, and 2 and 1 files
// make its 3. A test that edits a copy keeps such sums in step, as
// NamesChangedAddedAndRemovedEntities does.
profile::Report SmallReport() {
  profile::Report r = profile::newReport("/src/repo");
  r.summary = {3, 3, 0, 300};
  r.languages.push_back({"Go", 200, 200.0 * 100 / 300, 2, {}, "a.go"});
  r.languages.push_back({"Python", 100, 100.0 * 100 / 300, 1, {}, "b.py"});
  r.ecosystems.push_back({"ecosystem", "go", "svc", {"svc/go.mod"}, "manifests"});
  return r;
}

// The pointer leads into r's module vector, so it holds only while r lives and that vector is not
// resized. A name that is not listed gives nullptr.
const Module* Find(const Report& r, std::string_view name) {
  for (const Module& m : r.modules) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

// Checks the document against the built-in comparison schema, and documentBytes against the real
// text to the byte. The ASSERT lines leave only this helper when they fail; the calling test
// continues.
void ExpectValid(const Report& r) {
  auto text = ToJSON(r);
  ASSERT_TRUE(text.ok());
  auto validator = schemas::BuiltinValidator("comparison");
  ASSERT_TRUE(validator.ok()) << validator.error().message();
  base::Error err = validator->Validate(J(*text));
  EXPECT_FALSE(err) << err.message();
  EXPECT_EQ(documentBytes(r), static_cast<int64_t>(text->size()));
}

TEST(CanonicalValue, SortsKeysAndElementsAndKeepsNumberText) {
  struct Case {
    std::string in;
    std::string want;
  };
  // Elements are ordered by the bytes of their canonical text, not by value or type. Thus 1, 1.0
  // and 1e0 stay three distinct texts, with '.' (0x2e) before 'e' (0x65), and strings come first
  // because a quote (0x22) sorts before the letters of false and true and before a brace.
  const std::vector<Case> cases = {
      {R"({"b":1,"a":{"d":[3,1,2],"c":null}})", R"({"a":{"c":null,"d":[1,2,3]},"b":1})"},
      {R"([{"x":2},{"x":1},"b","a",true,false])", R"(["a","b",false,true,{"x":1},{"x":2}])"},
      {R"([1.0, 1, 1e0])", R"([1,1.0,1e0])"},
      {R"(["<&>", "\u2028", "é"])", "[\"\\u003c\\u0026\\u003e\",\"\\u2028\",\"\xc3\xa9\"]"},
      {R"({"\u00e9":1,"z":2})", "{\"z\":2,\"\xc3\xa9\":1}"},  // bytewise: 'z' (0x7a) before 0xc3
      {R"([[2,1],[1]])", R"([[1,2],[1]])"},                   // inner arrays sorted first, then compared as text
  };
  for (const Case& c : cases) EXPECT_EQ(canonical(J(c.in)), c.want) << c.in;

  Value v = value(J(R"({"b":[2,1],"a":"x"})"));
  // The hash is taken over the canonical text, not the input: the members were given as b, a and
  // the array as 2, 1, yet the digest is that of the sorted form, which is 19 bytes long.
  EXPECT_EQ(v.sha256, base::Hex(base::Sha256Sum(R"({"a":"x","b":[1,2]})")));
  EXPECT_EQ(v.bytes, 19);
  ASSERT_TRUE(v.data);
  EXPECT_FALSE(v.omitted);

  // The data bound: canonical texts of 2048 bytes keep their data, 2049 bytes do not.
  for (const auto& [length, kept] : {std::pair{2048, true}, std::pair{2049, false}}) {
    // The canonical text includes the two quotes, so a string of length - 2 characters lands
    // exactly on the bound: 2046 characters give 2048 bytes.
    Value big = value(json::Value::String(std::string(length - 2, 'x')));
    EXPECT_EQ(big.bytes, length);
    EXPECT_EQ(big.data.has_value(), kept) << length;
    EXPECT_EQ(big.omitted, !kept) << length;
  }
}

TEST(FairShares, FillsMaxMinInOrder) {
  struct Case {
    int64_t total;
    std::vector<int64_t> demands;
    std::vector<int64_t> want;
  };
  // Small demands are met whole and free their surplus for the others. For a total of 7 and
  // demands 1, 10, 10 the first takes 1 and the remaining 6 split into 3 and 3; for 4096 and 5000,
  // 0, 10 the large demand gets 4096 - 10 = 4086.
  const std::vector<Case> cases = {
      {4096, {5000, 0, 10}, {4086, 0, 10}},
      {10, {5, 5, 5}, {4, 3, 3}},  // equal demands split evenly, the remainder
                                   // one by one to the first
      {4096, {100, 200}, {100, 200}},
      {3, {0, 0}, {0, 0}},
      {7, {1, 10, 10}, {1, 3, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(fairShares(c.total, c.demands), c.want) << c.total;
}

TEST(Compare, IdenticalReportsAreCompleteWithoutChanges) {
  // One snapshot serves as both sides, so any change reported would come from the comparison
  // itself.
  const savedreport::Snapshot s = Load(SmallReport());
  auto r = Compare(base::Context(), s, s);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->status, DocumentStatus::kComplete);
  // The fifteen modules that every comparison lists, although this report has only five of them.
  ASSERT_EQ(r->modules.size(), 15u);
  for (const Module& m : r->modules) {
    EXPECT_TRUE(m.changes.empty()) << m.name;
    // Frameworks and layouts hold no finding in SmallReport but still count as present: an empty
    // base member is an observation of nothing, unlike metrics or a section the report does not
    // carry.
    const bool present = m.name == "languages" || m.name == "summary" || m.name == "ecosystems" ||
                         m.name == "frameworks" || m.name == "layouts";
    EXPECT_EQ(m.status, present ? ModuleStatus::kUnchanged : ModuleStatus::kUnavailable) << m.name;
    if (!present) {
      EXPECT_EQ(m.reasons, (std::vector<std::string>{"module_not_present_in_both_reports"})) << m.name;
    }
  }
  EXPECT_EQ(Find(*r, "languages")->counts.unchanged, 2);
  EXPECT_EQ(r->base.report_sha256, s.sha256);
  EXPECT_EQ(r->head.role, "head");
  EXPECT_EQ(r->base.declared_root, "/src/repo");
  ExpectValid(*r);

  savedreport::Snapshot unvalidated = s;
  // Only the flag differs from the snapshot accepted above, so the refusal comes from the flag and
  // not from the content.
  unvalidated.validated = false;
  auto refused = Compare(base::Context(), unvalidated, s);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "invalid tovrik profile JSON");
}

// A cancelled context ends the comparison with its own error, unwrapped, instead of a document.
TEST(Compare, CancelledContextIsTheOutcome) {
  const savedreport::Snapshot s = Load(SmallReport());
  // Cancelled before Compare is called, so the outcome does not depend on timing.
  base::Context ctx = base::Context::WithCancel(base::Context::Background());
  ctx.Cancel();
  auto r = Compare(ctx, s, s);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "context canceled");
  EXPECT_TRUE(base::Is(r.error(), base::kErrCanceled));
}

TEST(Compare, NamesChangedAddedAndRemovedEntities) {
  profile::Report head = SmallReport();
  // The summary moves together with the languages: 200 + 200 bytes make 400 and 2 + 2 files make
  // 4, which turns each share into 50 percent.
  head.summary.language_bytes = 400;
  head.summary.scanned_files = head.summary.analyzed_files = 4;
  head.languages[0] = {"Go", 200, 50, 2, {}, "a.go"};
  // Rust takes Python's position in the list, but languages are matched by name, so the result is
  // one removal and one addition rather than a changed entry.
  head.languages[1] = {"Rust", 200, 50, 2, {}, "c.rs"};
  head.ecosystems.clear();
  auto r = Compare(base::Context(), Load(SmallReport()), Load(head));
  ASSERT_TRUE(r.ok()) << r.error().message();
  const Module* languages = Find(*r, "languages");
  ASSERT_EQ(languages->changes.size(), 3u);
  EXPECT_EQ(languages->status, ModuleStatus::kChanged);
  EXPECT_EQ(languages->compatibility, Compatibility::kObservedOnly);
  // Identity order; Go changed in its percentage and its denominator only.
  EXPECT_EQ(languages->changes[0].id, "Go");
  EXPECT_EQ(languages->changes[0].status, ChangeStatus::kChanged);
  std::vector<std::string> fields;
  // Go keeps its 200 bytes, 2 files and example path. Only its share, from about 66.67 to 50, and
  // the denominator, from 300 to 400, differ, and the fields come out in name order.
  for (const FieldChange& f : languages->changes[0].fields) fields.push_back(f.field);
  EXPECT_EQ(fields, (std::vector<std::string>{"denominator_language_bytes", "percentage"}));
  EXPECT_EQ(languages->changes[1].id, "Python");
  EXPECT_EQ(languages->changes[1].status, ChangeStatus::kRemoved);
  EXPECT_EQ(languages->changes[2].status, ChangeStatus::kAdded);
  EXPECT_EQ(languages->changes[0].basis, "observed_report_difference; source-change attribution is unproven");
  const Module* ecosystems = Find(*r, "ecosystems");
  // Finding modules are never complete: a finding missing from the head is not proven removed.
  ASSERT_EQ(ecosystems->changes.size(), 1u);
  // Each part of a finding's identity follows its own length: ecosystem has 9 characters, go 2,
  // svc 3 and manifests 9. The lengths mark where a part ends, so no separator is needed between
  // the parts.
  EXPECT_EQ(ecosystems->changes[0].id, "9:ecosystem2:go3:svc9:manifests");
  EXPECT_EQ(ecosystems->changes[0].status, ChangeStatus::kUnavailable);
  EXPECT_EQ(ecosystems->changes[0].reason, "absence_from_head_is_not_proven");
  EXPECT_EQ(ecosystems->changes[0].base_evidence, (std::vector<std::string>{"svc/go.mod"}));
  // An absence that proves nothing is the only difference here, so the module is unavailable
  // rather than changed.
  EXPECT_EQ(ecosystems->status, ModuleStatus::kUnavailable);
  EXPECT_EQ(ecosystems->counts.unavailable, 1);
  ExpectValid(*r);
}

// Two module tables holding one module each, for the engine's rules.
ModuleData Record(bool complete = true) {
  // `present` has to be set by hand: a default ModuleData stands for a module the report does not
  // have, as the "absent from the head" case below uses it.
  ModuleData d;
  d.present = true;
  d.status = "complete";
  d.complete = complete;
  return d;
}

TEST(CompareModule, CompatibilityRules) {
  struct Case {
    std::string name;
    ModuleData base;
    ModuleData head;
    ModuleStatus status;
    Compatibility compatibility;
    std::vector<std::string> reasons;
  };
  // A policy difference makes the records incomparable, whereas a metadata difference, tested at
  // the end, leaves them comparable.
  ModuleData policy = Record();
  policy.policy["provider"] = json::Value::String("b");
  ModuleData other_policy = Record();
  other_policy.policy["provider"] = json::Value::String("h");
  ModuleData duplicate = Record();
  duplicate.duplicate = true;
  ModuleData skipped = Record();
  skipped.status = "skipped";
  // This record is used on both sides, which shows that the flag alone rules out a comparison even
  // when nothing differs. Its own reason is carried into the module's reasons once, not once per
  // side.
  ModuleData unsupported = Record();
  unsupported.unsupported = true;
  unsupported.status = "partial";
  unsupported.reasons = {"detailed_comparison_not_supported_for_this_module"};
  // The entity exists in the base only. The two removal cases differ just in whether the head is
  // complete: a complete head proves the removal, an incomplete one leaves it unavailable with a
  // reason.
  ModuleData with_entity = Record();
  with_entity.Add("gone", J(R"({"a":1})"), {});
  const std::vector<Case> cases = {
      {"policy differs",
       policy,
       other_policy,
       ModuleStatus::kIncomparable,
       Compatibility::kIncomparable,
       {"provider_scope_or_policy_changed"}},
      {"duplicate identity",
       duplicate,
       Record(),
       ModuleStatus::kIncomparable,
       Compatibility::kIncomparable,
       {"duplicate_or_invalid_matching_identity"}},
      {"unsupported",
       unsupported,
       unsupported,
       ModuleStatus::kIncomparable,
       Compatibility::kIncomparable,
       {"detailed_comparison_not_supported_for_this_module"}},
      {"skipped", skipped, Record(), ModuleStatus::kUnavailable, Compatibility::kUnavailable, {"module_was_skipped"}},
      {"absent from the head",
       Record(),
       ModuleData(),
       ModuleStatus::kUnavailable,
       Compatibility::kUnavailable,
       {"module_not_present_in_both_reports"}},
      {"removal with incomplete head",
       with_entity,
       Record(false),
       ModuleStatus::kUnavailable,
       Compatibility::kObservedOnly,
       {"incomplete_coverage_limits_absence_claims"}},
      {"removal with complete head", with_entity, Record(), ModuleStatus::kChanged, Compatibility::kCompatible, {}},
  };
  for (const Case& c : cases) {
    // The record sits under "rules" because every comparison lists that module, so Find reaches it
    // even when one side is absent.
    ModuleTable b{{"rules", c.base}};
    ModuleTable h{{"rules", c.head}};
    Report r = compareTables(b, h);
    const Module* m = Find(r, "rules");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->status, c.status) << c.name;
    EXPECT_EQ(m->compatibility, c.compatibility) << c.name;
    EXPECT_EQ(m->reasons, c.reasons) << c.name;
  }
  // A status difference is metadata, and so are metadata differences.
  ModuleData partial = Record();
  partial.status = "partial";
  partial.metadata["tree"] = json::Value::String("t");
  // The base has no tree, so that field change carries a head value only. Entries are ordered by
  // their full field name, which puts coverage_or_source.tree before status, and neither one turns
  // the module's status into changed.
  Report r = compareTables({{"rules", Record()}}, {{"rules", partial}});
  const Module* m = Find(r, "rules");
  ASSERT_EQ(m->metadata.size(), 2u);
  EXPECT_EQ(m->metadata[0].field, "coverage_or_source.tree");
  EXPECT_FALSE(m->metadata[0].base);
  EXPECT_EQ(m->metadata[1].field, "status");
  EXPECT_EQ(m->status, ModuleStatus::kUnchanged);
}

TEST(CompareModule, FieldsAndEvidence) {
  ModuleData b = Record();
  ModuleData h = Record();
  // Reordered list elements are no difference; number text is.
  b.Add("list", J(R"({"v":[1,2,3]})"), {});
  h.Add("list", J(R"({"v":[3,1,2]})"), {});
  // The two values are equal as numbers but not as text, and the literal text decides, so this
  // entity counts as changed.
  b.Add("raw", J(R"({"v":1})"), {});
  h.Add("raw", J(R"({"v":1.0})"), {});
  std::vector<std::string> paths;
  // Twenty paths, p100 to p119, of which the first two are then replaced by names of 1025 bytes,
  // one more than kEvidencePathBytes allows.
  for (int i = 0; i < 20; ++i) paths.push_back("p" + std::to_string(100 + i));
  paths[0] = std::string(1025, 'a');
  paths[1] = std::string(1025, 'b');
  b.Add("many", J(R"({"v":1})"), paths);
  Report r = compareTables({{"rules", b}}, {{"rules", h}});
  const Module* m = Find(r, "rules");
  // Only many and raw remain as changes, in identity order; list matches once its elements are
  // sorted and is merely counted as unchanged.
  ASSERT_EQ(m->changes.size(), 2u);
  EXPECT_EQ(m->counts.unchanged, 1);
  EXPECT_EQ(m->changes[0].id, "many");
  EXPECT_EQ(m->changes[0].status, ChangeStatus::kRemoved);
  EXPECT_EQ(m->changes[0].base_evidence.size(), 16u);
  EXPECT_EQ(m->changes[0].base_evidence[0], "p102");
  // Two paths are too long and two of the 18 others exceed the 16 kept, so 4 are counted as
  // omitted. The first one kept is therefore p102.
  EXPECT_EQ(m->changes[0].base_evidence_omitted, 4);
  EXPECT_EQ(m->changes[1].id, "raw");
  ASSERT_EQ(m->changes[1].fields.size(), 1u);
  EXPECT_EQ(m->changes[1].fields[0].base->data->number_text(), "1");
  EXPECT_EQ(m->changes[1].fields[0].head->data->number_text(), "1.0");
}

// n identities of the rules module whose one field differs between base and head.
std::pair<ModuleTable, ModuleTable> ManyChanges(int n, size_t field_bytes = 1) {
  ModuleData b = Record();
  ModuleData h = Record();
  for (int i = 0; i < n; ++i) {
    char id[16];
    // Zero padding makes the byte order of the ids equal to their numeric order, so a test can
    // name the last id kept. The buffer has to hold the text and its terminator, here 7 + 1 bytes
    // for up to five digits.
    std::snprintf(id, sizeof id, "id%05d", i);
    json::Value vb = json::Value::Object();
    // Base and head values have the same length and differ in content, so field_bytes sets the
    // size of a change without affecting whether there is one.
    vb.Set("v", json::Value::String(std::string(field_bytes, 'b')));
    json::Value vh = json::Value::Object();
    vh.Set("v", json::Value::String(std::string(field_bytes, 'h')));
    b.Add(id, vb, {});
    h.Add(id, vh, {});
  }
  return {ModuleTable{{"rules", b}}, ModuleTable{{"rules", h}}};
}

TEST(Budgets, ChangeLimitKeeps4096) {
  auto [b, h] = ManyChanges(5000);
  Report r = compareTables(b, h);
  EXPECT_EQ(r.status, DocumentStatus::kPartial);
  const Module* m = Find(r, "rules");
  EXPECT_EQ(m->changes.size(), 4096u);
  // The counts cover everything found, not just what was kept: 5000 changed, of which 5000 - 4096
  // = 904 are left out.
  EXPECT_EQ(m->counts.changed, 5000);
  EXPECT_EQ(m->counts.omitted_changes, 904);
  EXPECT_EQ(m->reasons, (std::vector<std::string>{"comparison_change_limit"}));
  // The ids start at 0, so the 4096th is id04095: what is kept is the front of the identity order.
  EXPECT_EQ(m->changes.back().id, "id04095");
}

TEST(Budgets, SecondPassSharesFairly) {
  // Demands of 5000 and 100 changes: the first pass gives the first module everything and starves the later one;
  // the fair pass meets the small demand whole and gives the rest to the large one.
  auto [b, h] = ManyChanges(5000);
  auto [b2, h2] = ManyChanges(100);
  // The large records have to be copied to languages before rules is overwritten with the small
  // ones. Languages is also listed before rules, which is what lets it use up the limit in the
  // first pass.
  b["languages"] = b["rules"];
  h["languages"] = h["rules"];
  b["rules"] = b2["rules"];
  h["rules"] = h2["rules"];
  Report r = compareTables(b, h);
  EXPECT_EQ(r.status, DocumentStatus::kPartial);
  EXPECT_EQ(Find(r, "rules")->changes.size(), 100u);
  EXPECT_EQ(Find(r, "rules")->counts.omitted_changes, 0);
  // Rules takes its 100 whole and languages gets the remaining 4096 - 100 = 3996, so 5000 - 3996 =
  // 1004 are left out.
  EXPECT_EQ(Find(r, "languages")->changes.size(), 3996u);
  EXPECT_EQ(Find(r, "languages")->counts.omitted_changes, 1004);
}

// The output bound as the plain rule states it: serialise, drop data, serialise, halve, serialise again.
void ReferenceFit(Report& r, int64_t limit) {
  // Measures the real text each time, so this version depends on none of the lengths stored in the
  // changes.
  auto size = [&] { return static_cast<int64_t>(ToJSON(r)->size()); };
  if (size() <= limit) return;
  // Values lose their data in every module before any change is dropped. This step alone does not
  // make the document partial, because each change is still listed.
  for (Module& m : r.modules) {
    for (Change& c : m.changes) {
      for (FieldChange& f : c.fields) {
        for (std::optional<Value>* v : {&f.base, &f.head}) {
          if (*v && (*v)->data) {
            (*v)->data.reset();
            (*v)->omitted = true;
          }
        }
      }
    }
  }
  // The size is taken again after each cut, since a cut also alters the document elsewhere: the
  // omitted count may gain a digit and the first cut of a module adds a reason.
  while (size() > limit) {
    Module* largest = nullptr;
    for (Module& m : r.modules) {
      // The strict comparison leaves a tie with the module listed first. The choice has to match
      // fitOutput's, or the two documents would differ.
      if (!m.changes.empty() && (!largest || m.changes.size() > largest->changes.size())) largest = &m;
    }
    // With no change left to drop the loop could not end, so this stops the helper. The limits
    // used with it lie above the floor to leave room for the added reasons and counts.
    ASSERT_NE(largest, nullptr);
    // Half, rounded down, but at least one: 3 changes lose 1, and a single change loses itself,
    // since 1 / 2 is 0 and would drop nothing.
    const size_t drop = std::max<size_t>(largest->changes.size() / 2, 1);
    // Cuts from the end, so the changes that stay are the first in identity order.
    largest->changes.resize(largest->changes.size() - drop);
    largest->counts.omitted_changes += static_cast<int64_t>(drop);
    // A module can be cut several times but states the reason once.
    if (std::find(largest->reasons.begin(), largest->reasons.end(), "comparison_output_limit") ==
        largest->reasons.end()) {
      largest->reasons.push_back("comparison_output_limit");
    }
    r.status = DocumentStatus::kPartial;
  }
}

// The document's length with every change's values stripped of their data, and with no change at all.
std::pair<int64_t, int64_t> StrippedAndFloor(const Report& r) {
  // Starts from the full length and takes off what each change saves by losing its data, without
  // serialising a stripped copy.
  int64_t stripped = documentBytes(r);
  Report empty = r;
  for (Module& m : empty.modules) {
    for (const Change& c : m.changes) stripped -= c.encoded_bytes - c.stripped_bytes;
    // Clears the copy only, after the lengths of its changes were read; r stays as it was. The
    // floor keeps the original counts and reasons, so a document really cut down to nothing would
    // be somewhat longer.
    m.changes.clear();
  }
  return {stripped, documentBytes(empty)};
}

TEST(OutputLimit, KnownLengthsGiveTheSameResultAsReserialising) {
  // (changes, field bytes, where the limit lies between the empty document (0) and the stripped one (100))
  for (const auto& [n, field_bytes, percent] :
       {std::tuple{300, size_t{100}, 30}, std::tuple{300, size_t{2000}, 90}, std::tuple{300, size_t{2000}, 250},
        std::tuple{7, size_t{10}, 50}, std::tuple{1, size_t{10}, 99}}) {
    // Two modules of unequal size make the choice of the largest matter: with n = 300 the other
    // one has 300 / 3 + 1 = 101 changes, and with n = 1 both have one, which is a tie.
    auto [b, h] = ManyChanges(n, field_bytes);
    auto [b2, h2] = ManyChanges(n / 3 + 1, field_bytes / 2);
    b["metrics"] = b2["rules"];
    h["metrics"] = h2["rules"];
    Report fast = compareTables(b, h);
    for (const Module& m : fast.modules) {
      for (const Change& c : m.changes) {
        // The stripped length is what the change measures once its values lost their data.
        Change stripped = c;
        for (FieldChange& f : stripped.fields) {
          for (std::optional<Value>* v : {&f.base, &f.head}) {
            // An absent side has no value to strip, hence the check; the comma joins both updates
            // under the one condition.
            if (*v) (*v)->data.reset(), (*v)->omitted = true;
          }
        }
        // Refreshes the lengths stored in the copy, so its encoded_bytes now counts the values
        // without data.
        measure(stripped);
        ASSERT_EQ(stripped.encoded_bytes, c.stripped_bytes);
      }
    }
    const auto [stripped, floor] = StrippedAndFloor(fast);
    // At 0 percent the limit equals the floor and at 100 the stripped length. At 250 it lies above
    // the stripped length, so dropping data is enough and no change is lost; below 100, changes
    // have to go as well.
    const int64_t limit = floor + (stripped - floor) * percent / 100;
    // Copied before fitOutput works on `fast` in place, so both versions start from the same
    // document.
    Report slow = fast;
    base::Error err = fitOutput(fast, limit);
    ASSERT_FALSE(err) << err.message();
    ReferenceFit(slow, limit);
    // Comparing the whole texts covers the changes kept, the omitted counts, the reasons and the
    // status at once.
    EXPECT_EQ(*ToJSON(fast), *ToJSON(slow)) << n << " " << field_bytes << " " << percent;
    EXPECT_LE(static_cast<int64_t>(ToJSON(fast)->size()), limit);
    // The computed length must still be right after the cuts, not only for a freshly built
    // document.
    EXPECT_EQ(documentBytes(fast), static_cast<int64_t>(ToJSON(fast)->size()));
  }
  // Trimming a module with 3 kept changes removes one; with 1 kept change, that one.
  for (const auto& [n, left] : {std::pair{3, 2u}, std::pair{1, 0u}}) {
    auto [b, h] = ManyChanges(n, 10);
    Report r = compareTables(b, h);
    // One byte less than the document needs without data, so dropping the data falls just short
    // and a single cut follows.
    const int64_t stripped = StrippedAndFloor(r).first;
    ASSERT_FALSE(fitOutput(r, stripped - 1));
    EXPECT_EQ(Find(r, "rules")->changes.size(), left) << n;
    EXPECT_EQ(Find(r, "rules")->counts.omitted_changes, n - static_cast<int>(left));
    EXPECT_EQ(Find(r, "rules")->reasons, (std::vector<std::string>{"comparison_output_limit"}));
    EXPECT_EQ(r.status, DocumentStatus::kPartial);
  }
  auto [b, h] = ManyChanges(3, 10);
  Report r = compareTables(b, h);
  // 100 bytes cannot hold even a document without changes, so cutting ends in the limits error
  // instead of a result.
  EXPECT_EQ(fitOutput(r, 100).message(), "saved report exceeds comparison limits");
}

TEST(Compare, EnvironmentProviderChangeMakesBothObservedOnly) {
  ModuleData b = Record();
  ModuleData h = Record();
  // The version is placed in metadata, not in policy, so the records stay comparable; a differing
  // policy would have made the module incomparable.
  b.metadata["provider_version"] = json::Value::String("1.0.0");
  h.metadata["provider_version"] = json::Value::String("2.0.0");
  b.Add("gone", J(R"({"a":1})"), {});
  Report r = compareTables({{"environments", b}}, {{"environments", h}});
  const Module* m = Find(r, "environments");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->compatibility, Compatibility::kObservedOnly);
  EXPECT_EQ(m->reasons, (std::vector<std::string>{
                            "environment_provider_scope_changed; absence across provider versions is not established",
                            "incomplete_coverage_limits_absence_claims"}));
  // Both records are complete, so elsewhere this absence would be a removal, as in
  // CompatibilityRules. The differing provider version is what makes it unavailable here.
  EXPECT_EQ(m->changes.at(0).status, ChangeStatus::kUnavailable);
  // The first sentence comes from a module's own row, the second is the fallback for a name that
  // has no row.
  EXPECT_EQ(comparisonScope("environments"),
            "Environment comparison is unsupported in this comparison schema version.");
  EXPECT_EQ(comparisonScope("nothing"), "Detailed comparison is not supported for this module.");
}

// Each status vocabulary is word for word, in order, the published schema's enumeration of its member, and every
// enumerator written into a document reads back as itself from that member.
TEST(Vocabulary, StatusWordsAreTheSchemasAndReadBack) {
  using schemas::testing::Words;
  auto schema_words = [](std::initializer_list<std::string_view> path) {
    return schemas::testing::EnumWords("comparison", path);
  };
  // Compares whole lists, so a word that is missing, added or out of order fails, on either side.
  EXPECT_EQ(Words(kDocumentStatuses), schema_words({"properties", "status", "enum"}));
  EXPECT_EQ(Words(kModuleStatuses), schema_words({"$defs", "module", "properties", "status", "enum"}));
  EXPECT_EQ(Words(kCompatibilities), schema_words({"$defs", "module", "properties", "compatibility", "enum"}));
  EXPECT_EQ(Words(kChangeStatuses), schema_words({"$defs", "change", "properties", "status", "enum"}));

  // Module i holds the i-th word of each module and change vocabulary (the four have four words each).
  static_assert(std::size(kModuleStatuses) == std::size(kCompatibilities) &&
                std::size(kModuleStatuses) == std::size(kChangeStatuses));
  for (const DocumentStatus status : {DocumentStatus::kComplete, DocumentStatus::kPartial}) {
    Report r;
    r.status = status;
    // One index picks the enumerator of all three vocabularies, which the equal table sizes
    // asserted above make possible. Four modules therefore cover every word.
    for (size_t i = 0; i < std::size(kModuleStatuses); ++i) {
      Module m;
      m.name = "m" + std::to_string(i);
      // The cast relies on the enumerators being numbered from 0 in the order of their word table.
      m.status = static_cast<ModuleStatus>(i);
      m.compatibility = static_cast<Compatibility>(i);
      Change c;
      c.id = "c";
      c.status = static_cast<ChangeStatus>(i);
      m.changes.push_back(c);
      r.modules.push_back(m);
    }
    auto text = ToJSON(r);
    ASSERT_TRUE(text.ok());
    const json::Value doc = J(*text);
    // Gives an empty string for a member that is missing or not a string, so a malformed document
    // fails an expectation instead of following a null pointer.
    auto word = [](const json::Value& object, std::string_view member) {
      const json::Value* v = object.Find(member);
      return v != nullptr && v->is_string() ? v->string_value() : std::string();
    };
    EXPECT_EQ(base::ParseWord<DocumentStatus>(word(doc, "status")), status) << *text;
    const json::Value* modules = doc.Find("modules");
    ASSERT_TRUE(modules != nullptr && modules->is_array());
    // Guards the indexing below: modules are matched by position, so the document must hold as
    // many as the report.
    ASSERT_EQ(modules->items().size(), r.modules.size());
    for (size_t i = 0; i < r.modules.size(); ++i) {
      const json::Value& m = modules->items()[i];
      SCOPED_TRACE(word(m, "name"));
      EXPECT_EQ(base::ParseWord<ModuleStatus>(word(m, "status")), r.modules[i].status);
      EXPECT_EQ(base::ParseWord<Compatibility>(word(m, "compatibility")), r.modules[i].compatibility);
      const json::Value* changes = m.Find("changes");
      ASSERT_TRUE(changes != nullptr && changes->is_array() && changes->items().size() == 1);
      // Parses the written word back to its enumerator, so a word spelled for the wrong enumerator
      // fails even if the schema allows it.
      EXPECT_EQ(base::ParseWord<ChangeStatus>(word(changes->items()[0], "status")), r.modules[i].changes[0].status);
    }
  }
  // A word of a neighbouring vocabulary, or in another letter case, names nothing.
  EXPECT_FALSE(base::ParseWord<ModuleStatus>("observed_only").has_value());
  EXPECT_FALSE(base::ParseWord<Compatibility>("changed").has_value());
  EXPECT_FALSE(base::ParseWord<ChangeStatus>("unchanged").has_value());
  EXPECT_FALSE(base::ParseWord<DocumentStatus>("Complete").has_value());
}

// The module lists come from the base rows and the registry's sections: every section has modules named after
// it, every module one place in the listing, and the listing is the documented one.
TEST(ModuleLists, DerivedFromTheBaseAndSectionRows) {
  // Gathers the rows straight from their sources, without ModuleSources or Listing, so that the
  // listing is checked against something built independently.
  std::vector<const ModuleRow*> rows;
  for (const ModuleRow& m : BaseModules().modules) rows.push_back(&m);
  for (const ModuleRow& m : MetricsModules().modules) rows.push_back(&m);
  std::vector<int> places = {0, sections::kCompareMetricsPlace};
  for (const profile::SectionRow& section : profile::SectionRows()) {
    SCOPED_TRACE(std::string(section.key));
    const ModuleSource& source = SectionModules(section.id);
    // A section without a source of its own falls back to an empty one in SectionModules and fails
    // here, so adding a section to the registry also calls for comparison modules.
    ASSERT_FALSE(source.modules.empty());
    for (const ModuleRow& m : source.modules) {
      // A section's module is the section's key, or a name behind it; hotspots are the structure section's.
      const bool named = m.name == section.key || m.name.starts_with(std::string(section.key) + "_") ||
                         (section.id == profile::SectionId::kStructure && m.name == "hotspots");
      EXPECT_TRUE(named) << m.name;
      rows.push_back(&m);
    }
    places.push_back(sections::Functions(section.id).compare_place);
  }
  // No two sources share a place, and every section's comes after the base members' first modules.
  std::sort(places.begin(), places.end());
  // The sort above brings equal places together, so comparing neighbours finds any duplicate.
  // Distinct places leave the order of the sources independent of the order in the registry.
  EXPECT_EQ(std::adjacent_find(places.begin(), places.end()), places.end());
  EXPECT_EQ(std::count(places.begin(), places.end(), 0), 1);
  // Every row is listed once.
  std::vector<const ModuleRow*> listing = Listing();
  // Both lists are sorted by address, so equality means the same row objects, each the same number
  // of times: a row left out or listed twice fails.
  std::sort(rows.begin(), rows.end());
  std::sort(listing.begin(), listing.end());
  EXPECT_EQ(listing, rows);

  // The documented listing: a section added later lists its modules among these, which keep their order.
  const std::vector<std::string_view> expected = {"languages",
                                                  "summary",
                                                  "ecosystems",
                                                  "frameworks",
                                                  "layouts",
                                                  "projects",
                                                  "declarations",
                                                  "discovery",
                                                  "registries",
                                                  "package_evidence",
                                                  "metrics",
                                                  "metrics_files",
                                                  "rules",
                                                  "graph",
                                                  "structure",
                                                  "formats",
                                                  "hotspots",
                                                  "focus_primary",
                                                  "focus_related",
                                                  "focus_context",
                                                  "focus_relations",
                                                  "focus_affected_projects",
                                                  "focused_metrics_primary",
                                                  "focused_metrics_related",
                                                  "availability_lfs",
                                                  "availability_gitlinks",
                                                  "availability_submodules",
                                                  "availability_sparse",
                                                  "availability_references",
                                                  "availability_diagnostics",
                                                  "explanation",
                                                  "environments",
                                                  "lockfiles",
                                                  "assessment"};
  EXPECT_EQ(profile::testing::Documented(ComparisonModules(), expected), expected);
  // Every comparison lists the first fifteen, and every module it lists always, before the others; the others
  // only when either report has them.
  const ModuleTable none;
  // Two empty tables have no present record, so what remains is exactly the always-listed part.
  const std::vector<std::string_view> order = moduleOrder(none, none);
  EXPECT_EQ(profile::testing::Documented(order, expected),
            std::vector<std::string_view>(expected.begin(), expected.begin() + 15));
  for (size_t i = 0; i < Listing().size(); ++i) {
    // Ties the flag to the position: the rows with `always` set must be the first order.size()
    // entries of the listing, with none among the later ones.
    EXPECT_EQ(Listing()[i]->always, i < order.size()) << Listing()[i]->name;
  }
  ModuleTable with_hotspots;
  // Indexing creates the record, and setting `present` on the head alone is enough to list it. No
  // other optional module is present, so hotspots comes last.
  with_hotspots["hotspots"].present = true;
  EXPECT_EQ(moduleOrder(none, with_hotspots).back(), "hotspots");
}

}  // namespace
}  // namespace tovrik::reportdiff

// The profile schema's version gates: every report the writer can assemble gets exactly the version the gates
// admit, whatever sections it holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "json/value.h"
#include "json/writer.h"
#include "profile/report.h"
#include "profile/sections.h"
#include "schemas/schemas.h"

namespace tovrik::schemas {
namespace {

const std::vector<std::string> kVersions = {"1.0.0", "1.1.0", "1.2.0", "1.3.0", "1.4.0", "1.5.0",
                                            "1.6.0", "1.7.0", "1.8.0", "1.9.0", "1.10.0"};

json::Value Decoded(std::string_view text) {
  auto v = json::Decode(text);
  EXPECT_TRUE(v.ok()) << v.error().message();
  return v.ok() ? *v : json::Value();
}

// A section that writes a fixed value and asks for a fixed minor version.
class FixedSection final : public profile::Section {
 public:
  FixedSection(json::Value v, int minor) : value_(std::move(v)), minor_(minor) {}
  void WriteJson(json::Writer& w) const override { w.WriteValue(value_); }
  int SchemaMinor() const override { return minor_; }

 private:
  json::Value value_;
  int minor_;
};

// The profile schema with every optional section's own schema replaced by "an object": what is left are the
// top-level records and the version gates, which read only the members the fixed sections below carry.
const Validator& GateValidator() {
  static const Validator v = [] {
    json::Value schema = Decoded(internal::StoredText("profile"));
    std::set<std::string> kept = {"summarized_trees"};
    for (const json::Value& r : schema.Find("required")->items()) kept.insert(r.string_value());
    for (json::Value::Member& m : schema.Find("properties")->members()) {
      if (kept.count(m.name) == 0) m.value = json::Value::Object({{"type", json::Value::String("object")}});
    }
    // Nothing refers to the structure definition any more; its reference to the hotspots schema goes with it.
    schema.Find("$defs")->Find("structure")->Find("properties")->Set("hotspots", json::Value::Bool(true));
    auto compiled = Validator::Compile(schema);
    EXPECT_TRUE(compiled.ok()) << compiled.error().message();
    return *compiled;
  }();
  return v;
}

// The value a fixed section writes for a slot: the members the gates read, with the writer's own values.
json::Value SlotValue(std::string_view key) {
  if (key == "assessment") return Decoded(R"({"version": "1.1.0"})");
  if (key == "focus") return Decoded(R"({"status": "complete", "scope": {"role": "project"}})");
  if (key == "focused_metrics") return Decoded(R"({"scope_id": "x", "related": []})");
  return json::Value::Object();
}

// What the gates require of the sections themselves, apart from the version: the sections a section depends on,
// and the focus section's exclusions.
bool Admissible(const profile::Report& r) {
  auto has = [&](std::string_view key) {
    for (const profile::SectionRow& s : profile::SectionRows()) {
      if (s.key == key) return r.*(s.slot) != nullptr;
    }
    ADD_FAILURE() << key;
    return false;
  };
  if (has("assessment") && !(has("discovery") && has("declarations") && has("lockfiles"))) return false;
  if ((has("lockfiles") || has("environments")) && !has("declarations")) return false;
  if (has("focused_metrics") && !has("focus")) return false;
  if (has("focus") && (r.metrics.has_value() || has("structure"))) return false;
  if ((has("graph") || has("package_evidence")) && !has("projects")) return false;
  return true;
}

// Structure: absent, plain, with function metrics, with hotspots, with both (the hotspots decide the step).
const struct {
  const char* name;
  const char* json;
  int minor;
} kStructures[] = {{"NoStructure", nullptr, 0},
                   {"PlainStructure", "{}", 0},
                   {"StructureWithFunctions", R"({"functions": {}})", 3},
                   {"StructureWithHotspots", R"({"hotspots": {}})", 5},
                   {"StructureWithHotspotsAndFunctions", R"({"hotspots": {}, "functions": {}})", 5}};

// One part of the enumeration: a structure variant, with or without metrics. The parts are independent, so each
// is a case of its own; together they are every combination of sections.
class EveryCombination : public ::testing::TestWithParam<std::tuple<size_t, bool>> {};

TEST_P(EveryCombination, SchemaVersionForGivesTheOneVersionTheGatesAdmit) {
  const auto [si, metrics] = GetParam();
  const auto& st = kStructures[si];
  const auto slots = profile::SectionRows();
  std::vector<size_t> others;  // every slot but structure, whose content has variants of its own
  size_t structure = 0;
  for (size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].key == "structure") {
      structure = i;
    } else {
      others.push_back(i);
    }
  }
  ASSERT_EQ(slots[structure].key, "structure");
  // Every document below is the writer's: the report's text is decoded for a sample of the combinations and
  // compared with the value assembled from the same sections, which the rest use, to keep the run short. The
  // sections only write and never change, so one of each serves every combination.
  auto base_text = profile::MarshalReport(profile::newReport("."));
  ASSERT_TRUE(base_text.ok());
  json::Value base = Decoded(*base_text);
  std::vector<std::string> names;
  std::vector<json::Value> values;
  std::vector<std::shared_ptr<profile::Section>> sections;
  for (size_t k : others) {
    names.emplace_back(slots[k].key);
    values.push_back(SlotValue(slots[k].key));
    sections.push_back(std::make_shared<FixedSection>(values.back(), 0));
  }
  profile::Report r = profile::newReport(".");
  if (st.json != nullptr) {
    r.structure = std::make_shared<FixedSection>(Decoded(st.json), st.minor);
    base.Set("structure", Decoded(st.json));
  }
  if (metrics) {
    r.metrics = profile::MetricsReport{};
    base.Set("metrics", json::Value::Object());
  }
  const size_t fixed = base.size();
  size_t admitted = 0, refused = 0, other_versions = 0;
  json::Value doc = base;
  doc.members().reserve(fixed + others.size() + 1);
  for (uint32_t mask = 0; mask < (1u << others.size()); ++mask) {
    doc.members().resize(fixed);
    for (size_t k = 0; k < others.size(); ++k) {
      const bool present = mask & (1u << k);
      r.*(slots[others[k]].slot) = present ? sections[k] : nullptr;
      if (present) doc.members().push_back({names[k], values[k]});
    }
    r.schema_version = profile::SchemaVersionFor(r);
    doc.Set("schema_version", json::Value::String(r.schema_version));
    if (mask % 61 == 0) {
      auto text = profile::MarshalReport(r);
      ASSERT_TRUE(text.ok());
      const json::Value written = Decoded(*text);
      ASSERT_EQ(GateValidator().Validate(written).ok(), GateValidator().Validate(doc).ok()) << *text;
    }
    const bool admissible = Admissible(r);
    base::Error verdict = GateValidator().Validate(doc);
    ASSERT_EQ(verdict.ok(), admissible) << r.schema_version << ": " << verdict.message();
    (admissible ? admitted : refused) += 1;
    // The gates admit no other version for the same sections; a sample of the combinations reaches every
    // version, since each differs from the writer's in some gate.
    if (!admissible || mask % 7 != 0) continue;
    for (const std::string& v : kVersions) {
      if (v == r.schema_version) continue;
      doc.Set("schema_version", json::Value::String(v));
      EXPECT_FALSE(GateValidator().Validate(doc).ok()) << v << " admitted beside " << r.schema_version;
      ++other_versions;
    }
  }
  std::printf("profile gates, %s%s: %zu admissible reports at their version, %zu refused, %zu other versions refused\n",
              st.name, metrics ? " with metrics" : "", admitted, refused, other_versions);
}

INSTANTIATE_TEST_SUITE_P(ProfileGates, EveryCombination,
                         ::testing::Combine(::testing::Range<size_t>(0, std::size(kStructures)), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, bool>>& info) {
                           return std::string(kStructures[std::get<0>(info.param)].name) +
                                  (std::get<1>(info.param) ? "WithMetrics" : "WithoutMetrics");
                         });

// The gates' cases one by one, on the gate validator: which version each set of sections takes.
TEST(ProfileGates, CasesOfTheGatingRules) {
  const struct {
    const char* members;  // JSON members added to a report of the eight required members
    const char* version;
    bool valid;
  } cases[] = {
      {"", "1.0.0", true},
      {"", "1.1.0", false},
      {R"("metrics": {})", "1.1.0", true},
      {R"("metrics": {}, "focus": {"status": "complete", "scope": {"role": "project"}})", "1.6.0", false},
      {R"("structure": {})", "1.2.0", true},
      {R"("structure": {"functions": {}})", "1.2.0", false},
      {R"("structure": {"functions": {}})", "1.3.0", true},
      {R"("projects": {})", "1.3.0", false},
      {R"("rules": {})", "1.3.0", true},
      {R"("graph": {})", "1.3.0", false},
      {R"("graph": {}, "projects": {})", "1.3.0", true},
      {R"("declarations": {})", "1.4.0", true},
      {R"("declarations": {})", "1.5.0", false},
      {R"("structure": {"hotspots": {}})", "1.5.0", true},
      {R"("structure": {"hotspots": {}})", "1.4.0", false},
      {R"("explanation": {})", "1.6.0", true},
      {R"("focused_metrics": {})", "1.6.0", false},
      {R"("focus": {"status": "complete", "scope": {"role": "affected-by"}}, "focused_metrics": {})", "1.6.0", false},
      {R"("focus": {"status": "complete", "scope": {"role": "project"}}, "focused_metrics": {})", "1.6.0", true},
      {R"("focus": {"status": "complete", "scope": {"role": "project"}},
          "focused_metrics": {"primary": {"skipped": [{"reason": "focus_scope_partial"}]}})",
       "1.6.0", false},
      {R"("focus": {"status": "partial", "scope": {"role": "project"}},
          "focused_metrics": {"related": [{"metrics": {"skipped": [{"reason": "focus_scope_partial"}]}}]})",
       "1.6.0", true},
      {R"("focus": {"status": "complete", "scope": {"role": "project"}},
          "focused_metrics": {"related": [{"metrics": {"skipped": [{"reason": "focus_scope_partial"}]}}]})",
       "1.6.0", false},
      {R"("environments": {})", "1.7.0", false},
      {R"("environments": {}, "declarations": {})", "1.7.0", true},
      {R"("lockfiles": {}, "declarations": {})", "1.8.0", true},
      {R"("lockfiles": {}, "declarations": {})", "1.7.0", false},
      {R"("assessment": {"version": "1.0.0"}, "lockfiles": {}, "declarations": {}, "discovery": {})", "1.9.0", true},
      {R"("assessment": {"version": "1.1.0"}, "lockfiles": {}, "declarations": {}, "discovery": {})", "1.9.0", false},
      {R"("assessment": {"version": "1.1.0"}, "lockfiles": {}, "declarations": {}, "discovery": {})", "1.10.0", true},
      {R"("assessment": {"version": "1.0.0"}, "lockfiles": {}, "declarations": {}, "discovery": {})", "1.10.0", false},
      {R"("assessment": {"version": "1.1.0"}, "lockfiles": {}, "declarations": {}, "discovery": {})", "1.8.0", false},
      {R"("assessment": {"version": "1.1.0"}, "lockfiles": {}, "declarations": {})", "1.10.0", false},
      {R"("lockfiles": {}, "declarations": {})", "1.10.0", false},
      {"", "1.11.0", false},
  };
  const std::string base = R"("root": ".", "summary": {"scanned_files": 0, "analyzed_files": 0, "skipped_files": 0,
      "language_bytes": 0}, "languages": [], "ecosystems": [], "frameworks": [], "layouts": [], "warnings": [])";
  for (const auto& c : cases) {
    const std::string text =
        std::string("{\"schema_version\": \"") + c.version + "\", " + base + (*c.members ? ", " : "") + c.members + "}";
    EXPECT_EQ(GateValidator().Validate(Decoded(text)).ok(), c.valid) << text;
  }
}

TEST(ValidateProfile, TopLevelRecordsAndGates) {
  const std::string base = R"("root": ".", "summary": {"scanned_files": 1, "analyzed_files": 1, "skipped_files": 0,
      "language_bytes": 5}, "languages": [{"name": "C", "bytes": 5, "percentage": 100, "file_count": 1}],
      "ecosystems": [], "frameworks": [], "layouts": [], "warnings": [])";
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {R"({"schema_version": "1.0.0", %s})", true},
      {R"({"schema_version": "1.0.0", %s, "extra": 1})", false},
      {R"({"schema_version": "1.3.0", %s})", false},
      {R"({"schema_version": "1.10.0", %s})", false},
      {R"({"schema_version": "1.0.0", "root": "", "summary": {"scanned_files": 0, "analyzed_files": 0,
           "skipped_files": 0, "language_bytes": 0}, "languages": [], "ecosystems": [], "frameworks": [],
           "layouts": [], "warnings": []})",
       false},
      {R"({"schema_version": "1.0.0", "root": ".", "summary": {"scanned_files": 0, "analyzed_files": 0,
           "skipped_files": 0, "language_bytes": 0}, "languages": [], "ecosystems": [{"kind": "framework",
           "name": "x", "root": ".", "evidence": ["a"], "detector": "d"}], "frameworks": [], "layouts": [],
           "warnings": []})",
       false},
      {R"({"schema_version": "1.0.0", "root": ".", "summary": {"scanned_files": 0, "analyzed_files": 0,
           "skipped_files": 0, "language_bytes": 0}, "languages": [{"name": "C", "bytes": 5,
           "percentage": 100.5, "file_count": 1}], "ecosystems": [], "frameworks": [], "layouts": [],
           "warnings": []})",
       false},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    if (size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, base);
    base::Error err = ValidateProfile(Decoded(text));
    EXPECT_EQ(err.ok(), c.valid) << text << "\n" << err.message();
  }
  // A report the writer assembles with no optional section.
  auto text = profile::MarshalReport(profile::newReport("."));
  ASSERT_TRUE(text.ok());
  EXPECT_TRUE(ValidateProfile(Decoded(*text)).ok());
}

}  // namespace
}  // namespace tovrik::schemas

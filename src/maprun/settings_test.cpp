/*
 * Checks how map settings are resolved from a preset, then name=value overrides, then named flags,
 * each layer winning over the one before, and how the outcome is reported. The resolution tests
 * build a request with Input, pass it to ResolveMapSettings and compare the typed fields, the
 * report's rows as Rows gathers them, or the whole error message. Other tests hold the byte-size
 * parsers to their limits, the table of fixed bounds to the constants and section catalog it
 * repeats, and the two renderings to exact text. The tests share no changing state, so their order
 * does not matter.
 */
#include "maprun/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "maprun/snapshot.h"
#include "profile/sections.h"
#include "scanner/source.h"
#include "sections/catalog.h"

namespace tovrik::maprun {
namespace {

// Stands in for the caller's wording of a refused choice. It uses only the flag and the list of
// words, which gives "--preset must be balanced, low-memory, thorough" for a bad preset and lets
// the refusal test compare the whole message.
base::Error PlainEnumError(std::string_view flag, std::string_view words, std::string_view,
                           const std::vector<std::string>&) {
  return base::NewError(std::string(flag) + " must be " + std::string(words));
}

// Sets the error maker every time, because a refused preset is worded through it. Named flags and
// the display name keep their defaults until a test sets them.
ResolveInput Input(std::string preset, std::vector<std::string> sets = {}) {
  ResolveInput in;
  in.flags.preset = std::move(preset);
  in.flags.overrides = std::move(sets);
  in.enumError = PlainEnumError;
  return in;
}

// name -> (value, origin) of every row of the report.
std::map<std::string, std::pair<std::string, std::string>> Rows(const ResolvedMapSettings& s) {
  std::map<std::string, std::pair<std::string, std::string>> rows;
  // Looking up a name that has no row gives a pair of empty strings, so a missing row shows up in
  // the tests as a mismatch and not as a crash.
  for (const MapEffectiveSetting& r : s.Report.settings) rows[r.name] = {r.value, r.origin};
  return rows;
}

TEST(ResolveMapSettings, PresetDefaultsAndOrigins) {
  struct Want {
    std::string preset;
    std::map<std::string, std::pair<std::string, std::string>> rows;
  };
  // Only the rows listed are compared. A preset puts its name on the values it changes and leaves
  // the others as "default": thorough raises inventory.files to 250000 with origin
  // "preset:thorough", while its workers stay "0" from "default". The byte values are plain
  // numbers without a suffix, so 96 MiB reads 100663296 and 16 GiB reads 17179869184.
  const Want cases[] = {
      {"balanced",
       {{"workers", {"0", "default"}},
        {"git.object_cache_bytes", {"100663296", "default"}},
        {"inventory.files", {"100000", "default"}},
        {"content.file_bytes", {"0", "default"}},
        {"runtime.cpu", {"0", "inherited"}},
        {"runtime.memory_bytes", {"0", "inherited"}},
        {"source.digest", {"git", "default"}},
        {"source.digest_format", {"sha1", "default"}},
        {"source.digest_bytes", {"17179869184", "default"}},
        {"content.summarize_trees", {"on", "default"}},
        {"classification.prefix_bytes", {"131072", "fixed:linguist-parity"}},
        {"attachment.record_limit", {"100000", "default"}},
        {"content.intent_observations", {"0", "default"}}}},
      {"low-memory",
       {{"workers", {"2", "preset:low-memory"}},
        {"git.object_cache_bytes", {"8388608", "preset:low-memory"}},
        {"inventory.files", {"100000", "default"}},
        {"content.file_bytes", {"524288", "preset:low-memory"}},
        {"content.intent_observations", {"2048", "preset:low-memory"}}}},
      {"thorough",
       {{"workers", {"0", "default"}},
        {"git.object_cache_bytes", {"100663296", "default"}},
        {"inventory.files", {"250000", "preset:thorough"}},
        {"content.file_bytes", {"0", "default"}},
        {"content.intent_observations", {"16384", "preset:thorough"}}}},
  };
  for (const Want& c : cases) {
    auto s = ResolveMapSettings(Input(c.preset));
    ASSERT_TRUE(s.ok()) << s.error().message();
    EXPECT_EQ(s->Report.preset, c.preset);
    // The 43 rows are the 30 fixed bounds and the 13 rows that the balanced case above spells out.
    // A new setting or bound changes this number whatever the preset.
    ASSERT_EQ(s->Report.settings.size(), 43u);
    EXPECT_EQ(s->Report.notes.size(), 8u);
    auto rows = Rows(*s);
    for (const auto& [name, want] : c.rows) EXPECT_EQ(rows[name], want) << c.preset << " " << name;
  }
  // The typed fields are checked apart from the rows because they can hold another form of the
  // same choice: the row of source.digest says "git", while DigestScope holds
  // "gitignore_filtered+git_normalized".
  auto b = ResolveMapSettings(Input("balanced"));
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(b->Workers, 0);
  EXPECT_EQ(b->MaxFiles, 100000);
  EXPECT_EQ(b->GitCacheBytes, 100663296);
  EXPECT_EQ(b->DigestScope, "gitignore_filtered+git_normalized");
  EXPECT_EQ(b->DigestFormat, "sha1");
  EXPECT_EQ(b->DigestBytes, 17179869184);
  EXPECT_TRUE(b->SummarizeTrees);
  EXPECT_EQ(b->AttachmentRecordLimit, 100000);
}

TEST(ResolveMapSettings, OverridesInOrderThenNamedFlags) {
  // Two values of one name: the later wins. White space around name, "=" and value is dropped.
  auto s = ResolveMapSettings(
      Input("low-memory", {"workers=8", " workers = 3 ", "source.digest=raw", "content.summarize_trees=off",
                           "source.digest_format=sha256", "git.object_cache_bytes = 1 MiB", "source.digest_bytes=0"}));
  ASSERT_TRUE(s.ok()) << s.error().message();
  EXPECT_EQ(s->Workers, 3);
  // The short choice "raw" turns into the long scope text here too.
  EXPECT_EQ(s->DigestScope, "all_entries+raw");
  EXPECT_FALSE(s->SummarizeTrees);
  EXPECT_EQ(s->DigestFormat, "sha256");
  // "1 MiB", with a space before the suffix, gives 1048576 and replaces the 8388608 of the
  // low-memory preset.
  EXPECT_EQ(s->GitCacheBytes, 1048576);
  EXPECT_EQ(s->DigestBytes, 0);
  auto rows = Rows(*s);
  EXPECT_EQ(rows["workers"], std::make_pair(std::string("3"), std::string("--set")));
  EXPECT_EQ(rows["content.summarize_trees"], std::make_pair(std::string("off"), std::string("--set")));
  // Untouched preset values keep the preset's origin.
  EXPECT_EQ(rows["content.file_bytes"], std::make_pair(std::string("524288"), std::string("preset:low-memory")));

  // Five settings get both an override and a named flag, with different values, so each result
  // tells which layer won. Workers, for example, is 8 by override and 2 by flag, and must end as 2
  // with origin "--workers".
  ResolveInput in = Input("balanced", {"workers=8", "inventory.files=5", "runtime.cpu=3", "content.file_bytes=7",
                                       "runtime.memory_bytes=2MiB"});
  in.named.workers = 2;
  // Two flags feed inventory.files besides the override of 5, so the value must go from 5 to 40 to
  // 50, and the origin must name the last of them.
  in.named.treeSize = 40;
  in.named.budgetFiles = 50;  // after --tree-size: the budget wins
  in.named.maxFileBytes = 9;
  in.named.cpuLimit = 4;
  // The flag's text takes the same white space as an override does. 2 GiB is 2147483648, one more
  // than a signed 32-bit integer holds, so this also needs a 64-bit field.
  in.named.memoryLimit = " 2 GiB ";
  auto n = ResolveMapSettings(in);
  ASSERT_TRUE(n.ok()) << n.error().message();
  EXPECT_EQ(n->Workers, 2);
  EXPECT_EQ(n->MaxFiles, 50);
  EXPECT_EQ(n->MaxFileBytes, 9);
  EXPECT_EQ(n->CPULimit, 4);
  EXPECT_EQ(n->MemoryLimit, 2147483648);
  rows = Rows(*n);
  EXPECT_EQ(rows["workers"].second, "--workers");
  EXPECT_EQ(rows["inventory.files"].second, "--budget-files");
  EXPECT_EQ(rows["content.file_bytes"].second, "--max-file-bytes");
  EXPECT_EQ(rows["runtime.cpu"].second, "--cpu-limit");
  EXPECT_EQ(rows["runtime.memory_bytes"], std::make_pair(std::string("2147483648"), std::string("--memory-limit")));

  // Switching the digest off empties the scope, but the row still says "off", so the report never
  // shows a blank value for it.
  auto off = ResolveMapSettings(Input("balanced", {"source.digest=off"}));
  ASSERT_TRUE(off.ok());
  EXPECT_EQ(off->DigestScope, "");
  EXPECT_EQ(Rows(*off)["source.digest"].first, "off");
}

TEST(ResolveMapSettings, Refusals) {
  // The message lists the 12 settings that can be overridden, in this order. A new one has to be
  // added here as well.
  const std::string unknown_tail =
      "; supported settings: workers, inventory.files, content.file_bytes, git.object_cache_bytes, runtime.cpu, "
      "runtime.memory_bytes, source.digest, source.digest_format, source.digest_bytes, content.summarize_trees, "
      "attachment.record_limit, content.intent_observations";
  struct Case {
    std::string preset;
    std::vector<std::string> sets;
    std::string want;
  };
  // Messages are compared whole, and the numbers sit just outside the inclusive ranges, such as -1
  // and 1025 for 0 to 1024. Names and choices are case-sensitive, so "Workers" and "SHA1" are
  // refused. A bound such as formats.files has a message of its own, while
  // classification.prefix_bytes counts as unknown although the report has a row for it. The
  // control byte in a bad name is not echoed raw: it appears as two backslashes and "x1b".
  // content.file_bytes takes a bare integer only, so "1KiB" fails there.
  const Case cases[] = {
      {"Thorough", {}, "--preset must be balanced, low-memory, thorough"},
      {"balanced", {"workers"}, "--set requires NAME=VALUE; see: tovk map settings --json"},
      {"balanced", {"workers= "}, "--set requires NAME=VALUE; see: tovk map settings --json"},
      {"balanced", {" =3"}, "--set requires NAME=VALUE; see: tovk map settings --json"},
      {"balanced", {"Workers=3"}, "unknown map setting \"Workers\"" + unknown_tail},
      {"balanced",
       {"classification.prefix_bytes=131072"},
       "unknown map setting \"classification.prefix_bytes\"" + unknown_tail},
      {"balanced", {"bad\x1bname=1"}, "unknown map setting \"bad\\\\x1bname\"" + unknown_tail},
      {"balanced", {"formats.files=1"}, "map setting \"formats.files\" is a fixed bound and cannot be overridden"},
      {"balanced", {"workers=-1"}, "--set workers requires an integer between 0 and 1024"},
      {"balanced", {"workers=1025"}, "--set workers requires an integer between 0 and 1024"},
      {"balanced", {"workers=two"}, "--set workers requires an integer between 0 and 1024"},
      {"balanced", {"runtime.cpu=1025"}, "--set runtime.cpu requires an integer between 0 and 1024"},
      {"balanced", {"inventory.files=0"}, "--set inventory.files requires an integer between 1 and 10000000"},
      {"balanced", {"inventory.files=10000001"}, "--set inventory.files requires an integer between 1 and 10000000"},
      {"balanced",
       {"attachment.record_limit=0"},
       "--set attachment.record_limit requires an integer between 1 and 10000000"},
      {"balanced",
       {"content.intent_observations=1000001"},
       "--set content.intent_observations requires an integer between 0 and 1000000"},
      {"balanced", {"content.file_bytes=1KiB"}, "--set content.file_bytes requires an integer of zero or greater"},
      {"balanced", {"content.file_bytes=-1"}, "--set content.file_bytes requires an integer of zero or greater"},
      {"balanced", {"git.object_cache_bytes=0"}, "--set git.object_cache_bytes requires 1MiB to 2GiB"},
      {"balanced", {"git.object_cache_bytes=512KiB"}, "--set git.object_cache_bytes requires 1MiB to 2GiB"},
      {"balanced", {"git.object_cache_bytes=3GiB"}, "--set git.object_cache_bytes requires 1MiB to 2GiB"},
      {"balanced", {"git.object_cache_bytes=lots"}, "--set git.object_cache_bytes requires 1MiB to 2GiB"},
      {"balanced",
       {"runtime.memory_bytes=512KiB"},
       "--set runtime.memory_bytes: requires zero or at least 1MiB (1048576 bytes)"},
      {"balanced",
       {"runtime.memory_bytes=1mib"},
       "--set runtime.memory_bytes: requires zero or a positive integer in bytes or with a KiB, MiB, or GiB suffix"},
      // A hashing budget is a memory size like the others: 1 to 1048575 bytes is refused.
      {"balanced",
       {"source.digest_bytes=5"},
       "--set source.digest_bytes requires 0 (no limit) or a byte size: requires zero or at least 1MiB (1048576 "
       "bytes)"},
      {"balanced",
       {"source.digest_bytes=1023KiB"},
       "--set source.digest_bytes requires 0 (no limit) or a byte size: requires zero or at least 1MiB (1048576 "
       "bytes)"},
      {"balanced",
       {"source.digest_bytes=-5"},
       "--set source.digest_bytes requires 0 (no limit) or a byte size: requires zero or a positive integer in "
       "bytes or with a KiB, MiB, or GiB suffix"},
      {"balanced", {"source.digest=full"}, "--set source.digest must be git, raw, or off"},
      {"balanced", {"source.digest_format=SHA1"}, "--set source.digest_format must be sha1 or sha256"},
      {"balanced", {"content.summarize_trees=true"}, "--set content.summarize_trees must be on or off"},
      // The first failure ends the resolution.
      {"balanced", {"workers=9999", "formats.files=1"}, "--set workers requires an integer between 0 and 1024"},
  };
  for (const Case& c : cases) {
    ResolveInput in = Input(c.preset, c.sets);
    // This is the command name that the NAME=VALUE hint prints, as in "see: tovk map settings
    // --json".
    in.displayName = "tovk";
    auto s = ResolveMapSettings(in);
    // The case of the bad preset has no overrides, so the first one is read only when it exists.
    ASSERT_FALSE(s.ok()) << c.preset << " " << (c.sets.empty() ? "" : c.sets[0]);
    EXPECT_EQ(s.error().message(), c.want);
  }
}

TEST(ResolveMapSettings, NamedFlagRangeChecks) {
  struct Case {
    NamedFlagValues named;
    std::string want;
  };
  // Each case sets one flag and leaves the others as they are by default, so the error can come
  // from that flag alone. An explicit 0 is not the same as an absent flag: treeSize = 0 is
  // refused, while the cases that leave it alone are not refused for it.
  std::vector<Case> cases(6);
  cases[0].named.workers = 1025;
  cases[0].want = "workers must be between 0 and 1024";
  cases[1].named.treeSize = 0;
  cases[1].want = "inventory file limit must be between 1 and 10000000";
  // Both file-count flags are held to one range and one message, which names the limit and not the
  // flag. This case goes past the upper end, and the one before it below the lower end.
  cases[2].named.budgetFiles = 10000001;
  cases[2].want = "inventory file limit must be between 1 and 10000000";
  cases[3].named.maxFileBytes = -1;
  cases[3].want = "content file byte limit must be zero or greater";
  cases[4].named.cpuLimit = -1;
  cases[4].want = "CPU limit must be between 0 and 1024";
  // The memory flag is text, so it goes through the byte-size rules, and its error begins with the
  // flag's own name.
  cases[5].named.memoryLimit = "512KiB";
  cases[5].want = "--memory-limit: requires zero or at least 1MiB (1048576 bytes)";
  for (const Case& c : cases) {
    ResolveInput in = Input("balanced");
    in.named = c.named;
    auto s = ResolveMapSettings(in);
    ASSERT_FALSE(s.ok()) << c.want;
    EXPECT_EQ(s.error().message(), c.want);
  }
}

TEST(ParseByteSize, SizeSyntax) {
  // The two parsers share one syntax. ParseMemoryLimit adds a floor: zero passes, but a size from
  // 1 to 1048575 bytes is refused with the second message.
  const std::string syntax = "requires zero or a positive integer in bytes or with a KiB, MiB, or GiB suffix";
  const std::string floor = "requires zero or at least 1MiB (1048576 bytes)";
  struct Case {
    std::string text;
    int64_t size;             // ParseByteSize, -1 when it fails
    std::string limit_error;  // ParseMemoryLimit's error; "" when it gives `size`
  };
  // The large values lie at the edge of a signed 64-bit integer. 8589934591 GiB is 2^63 - 2^30 and
  // still fits, while one GiB more is 2^63 and must be refused, not wrapped; the same edge is
  // tried in plain bytes. 1023 KiB is 1047552, just 1024 bytes short of the floor. A leading "+"
  // and a "B" suffix are accepted, but lower-case suffixes, "GB", fractions, a bare suffix and
  // empty text are not.
  const Case cases[] = {
      {"0", 0, ""},
      {" 2 GiB ", 2147483648, ""},
      {"1MiB", 1048576, ""},
      {"1048576B", 1048576, ""},
      {"+3MiB", 3145728, ""},
      {"1", 1, floor},
      {"1023 KiB", 1047552, floor},
      {"1048575", 1048575, floor},
      {"8589934591GiB", 9223372035781033984, ""},
      {"8589934592GiB", -1, syntax},
      {"9223372036854775807", 9223372036854775807, ""},
      {"9223372036854775808", -1, syntax},
      {"1mib", -1, syntax},
      {"1 GB", -1, syntax},
      {"-1", -1, syntax},
      {"", -1, syntax},
      {"GiB", -1, syntax},
      {"1.5MiB", -1, syntax},
  };
  for (const Case& c : cases) {
    auto v = ParseByteSize(c.text);
    // A negative size marks text that is no size at all. Such text must fail in ParseMemoryLimit
    // too, with the same syntax message, so those rows carry it as their limit error.
    if (c.size < 0) {
      ASSERT_FALSE(v.ok()) << c.text;
      EXPECT_EQ(v.error().message(), syntax);
    } else {
      ASSERT_TRUE(v.ok()) << c.text;
      EXPECT_EQ(*v, c.size) << c.text;
    }
    auto m = ParseMemoryLimit(c.text);
    if (c.limit_error.empty()) {
      ASSERT_TRUE(m.ok()) << c.text;
      EXPECT_EQ(*m, c.size);
    } else {
      ASSERT_FALSE(m.ok()) << c.text;
      EXPECT_EQ(m.error().message(), c.limit_error) << c.text;
    }
  }
}

TEST(FixedMapSettings, ThirtyBoundsEachValueItsOwnRange) {
  auto rows = FixedMapSettings();
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_EQ(rows.front().name, "git.object_lanes");
  EXPECT_EQ(rows.back().name, "deployables.aspire_alias_source_input_bytes");
  // A fixed bound reports its value as both minimum and maximum, which shows a reader of the
  // report that it has no room to move.
  for (const MapEffectiveSetting& r : rows) {
    EXPECT_EQ(r.category, "fixed-safety-bound") << r.name;
    EXPECT_EQ(r.origin, "fixed") << r.name;
    EXPECT_EQ(r.minimum, r.value) << r.name;
    EXPECT_EQ(r.maximum, r.value) << r.name;
    EXPECT_FALSE(r.description.empty()) << r.name;
  }
  // Each call makes its own rows.
  rows[0].value = "changed";
  EXPECT_EQ(FixedMapSettings()[0].value, std::to_string(scanner::kMaxGitLanes));
}

// A fixed bound a section's folder states is listed exactly once, with its value, under its section's key; and
// no name is listed twice in the whole table.
TEST(FixedMapSettings, EverySectionBoundListedOnce) {
  const std::vector<MapEffectiveSetting> rows = FixedMapSettings();
  size_t section_bounds = 0;
  // The walk goes from the catalog to the table, so a bound that a section states but the table
  // lacks is counted 0 times and fails.
  for (const sections::SectionFunctions& f : sections::Catalog()) {
    for (const profile::LimitRow& b : f.limits) {
      ++section_bounds;
      // The dot belongs to the prefix: without it, a key that merely begins with another section's
      // key would pass.
      EXPECT_TRUE(std::string_view(b.name).starts_with(std::string(profile::Row(f.id).key) + ".")) << b.name;
      auto named = [&](const MapEffectiveSetting& r) { return r.name == b.name; };
      EXPECT_EQ(std::count_if(rows.begin(), rows.end(), named), 1) << b.name;
      auto it = std::find_if(rows.begin(), rows.end(), named);
      // The count check above does not stop the test when it fails, so a missing row has to be
      // caught before the iterator is read.
      if (it != rows.end()) {
        EXPECT_EQ(it->value, std::to_string(b.value)) << b.name;
      }
    }
  }
  // The loop would pass without checking anything if the sections stated no limits. The fixed
  // total catches that, and has to be changed along with the bounds.
  EXPECT_EQ(section_bounds, 13u);  // the format census 6, registries 1, environment analysis 6
  std::set<std::string> names;
  // insert() returns false in `second` for a name already in the set, so a repeated name fails on
  // its second row.
  for (const MapEffectiveSetting& r : rows) EXPECT_TRUE(names.insert(r.name).second) << r.name;
  const ResolvedMapSettings s = *ResolveMapSettings(Input("balanced"));
  for (const MapEffectiveSetting& r : s.Report.settings) {
    // The comparison is with the exact word "fixed", so classification.prefix_bytes, whose origin
    // is "fixed:linguist-parity", is among the names that must not appear in the table of bounds.
    if (r.origin != "fixed") {
      EXPECT_EQ(names.count(r.name), 0u) << r.name;
    }
  }
}

// The groups of fixed bounds keep their documented order: the sections' bounds at their catalog places, among the
// bounds of the other parts of the map, no two groups at one place.
TEST(FixedMapSettings, GroupsInPlaceOrder) {
  std::vector<std::string> groups;
  for (const MapEffectiveSetting& r : FixedMapSettings()) {
    const std::string group = r.name.substr(0, r.name.find('.'));
    // Only the last group is compared, so a group split by another one is listed twice: rows of
    // git, formats and git again would give three entries and fail against the list below.
    if (groups.empty() || groups.back() != group) groups.push_back(group);
  }
  EXPECT_EQ(groups, (std::vector<std::string>{"git", "formats", "manifests", "registries", "environments", "structure",
                                              "intent", "deployables"}));
  // The manifest bounds have a place but come from no section's catalog entry, so their place is
  // put in by hand before the sections' places are gathered.
  std::vector<int> places = {sections::kManifestLimitsPlace};
  for (const sections::SectionFunctions& f : sections::Catalog()) {
    // A place above zero and a list of limits must come together. A section with limits but no
    // place, or with a place but no limits, fails here.
    EXPECT_EQ(f.limits_place > 0, !f.limits.empty()) << profile::Row(f.id).key;
    if (!f.limits.empty()) places.push_back(f.limits_place);
  }
  // adjacent_find sees only neighbours, so the places are sorted first to bring equal ones
  // together.
  std::sort(places.begin(), places.end());
  EXPECT_EQ(std::adjacent_find(places.begin(), places.end()), places.end());
}

// A map scans the sections its registry rows name, whatever the settings.
TEST(MapScanOptions, SelectsTheRegistrysMapSections) {
  using S = profile::SectionId;
  const ResolvedMapSettings s = *ResolveMapSettings(Input("balanced"));
  // The sets are compared whole, so a section switched on in the registry by mistake fails just as
  // one left out does.
  EXPECT_EQ(MapScanOptions(MapOptions{}, s).Sections,
            (profile::SectionBits{S::kEnvironments, S::kAvailability, S::kDiscovery, S::kFormats, S::kRegistries,
                                  S::kDeclarations}));
}

// The reported lane bound is the most lanes the scan opens, whatever the worker count asked for.
TEST(FixedMapSettings, GitLanesAreTheScansOwn) {
  // The samples run from 0 to the largest worker count. The highest lane count among them must
  // equal the first row's value, so a bound that the scan never reaches fails as well as one it
  // goes past.
  int most = 0;
  for (int workers : {0, 1, 3, 16, 17, scanner::kMaxWorkers})
    most = std::max(most, scanner::gitObjectLaneCount(workers));
  EXPECT_EQ(FixedMapSettings()[0].value, std::to_string(most));
}

TEST(MapSettingsReport, JsonAndText) {
  auto s = ResolveMapSettings(Input("balanced"));
  ASSERT_TRUE(s.ok());
  const std::string json = MapSettingsJSON(s->Report);
  // rfind with a start of 0 can match only at the very beginning, so this checks the opening of
  // the document, including the order of the keys, and leaves the rest open.
  EXPECT_EQ(json.rfind("{\"schema_version\":\"1.0.0\",\"kind\":\"map_settings\",\"preset\":\"balanced\","
                       "\"settings\":[{\"name\":\"workers\",\"value\":\"0\",\"unit\":\"workers\","
                       "\"category\":\"performance-only\",\"origin\":\"default\",\"description\":",
                       0),
            0u);
  EXPECT_EQ(json.back(), '\n');
  // A row without bounds leaves both keys out.
  EXPECT_NE(json.find("\"origin\":\"default\",\"description\":\"Git object format of the directory tree id: sha1 or "
                      "sha256.\"}"),
            std::string::npos);
  const std::string text = MapSettingsText(s->Report);
  // The inner find stops at the first line break and the outer one at the second, so the substring
  // is the title and the first row, each with its line break.
  EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1),
            "Map settings (balanced preset)\n"
            "workers              0          performance-only   default\n");
  // The name is longer than its column, so just one space follows it, while the value after it is
  // still padded to 10.
  EXPECT_NE(text.find("\ngit.retained_readers_single_lane 8          fixed-safety-bound fixed\n"), std::string::npos);
  EXPECT_NE(text.find("\nNote: balanced is the default preset;"), std::string::npos);
}

}  // namespace
}  // namespace tovrik::maprun

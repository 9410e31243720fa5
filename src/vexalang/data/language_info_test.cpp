/*
 * Checks the built language records three ways: totals and rules over the whole table, chosen
 * records field by field, and agreement with the separately built identification tables. The
 * fixture builds the tables once for its suite, and its tests read the shared table without
 * changing it. The expected numbers are exact, so a change to the language data has to be matched
 * here.
 */
#include "vexalang/data/language_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "vexalang/data/ident_tables.h"
#include "vexalang/data/knowledge_base.h"

namespace tovrik::vexalang::data {
namespace {

class LanguageInfoTest : public testing::Test {
 protected:
  // Runs once before the first test of this suite; the plain TypeForString test does not go
  // through it.
  static void SetUpTestSuite() { Initialize(); }
  // A linear, case-sensitive scan, since the table is keyed by id and not by name. The pointer
  // refers into the table itself, so it stays valid after the call; null means no record has that
  // name.
  static const LanguageInfo* ByName(std::string_view name) {
    for (const auto& [id, info] : LanguageRecordsByID()) {
      if (info.Name == name) return &info;
    }
    return nullptr;
  }
};

// Different case, a blank before or after, an empty word and an unlisted word must each fall back
// to kTypeUnknown.
TEST(TypeForStringTest, ExactWordsOnly) {
  const std::pair<const char*, Type> cases[] = {
      {"data", kTypeData},       {"programming", kTypeProgramming},
      {"markup", kTypeMarkup},   {"prose", kTypeProse},
      {"text", kTypeUnknown},    {"", kTypeUnknown},
      {"Data", kTypeUnknown},    {"prose ", kTypeUnknown},
      {" markup", kTypeUnknown},
  };
  for (const auto& [word, want] : cases) EXPECT_EQ(TypeForString(word), want) << word;
}

TEST_F(LanguageInfoTest, PublishedCountsAndInvariants) {
  const LanguageRecordTable& table = LanguageRecordsByID();
  ASSERT_EQ(table.size(), 833u);
  std::map<Type, int> types;
  std::set<std::string_view> names;
  int grouped = 0, wraps = 0, with_aliases = 0, aliases = 0, with_ext = 0, exts = 0, with_interp = 0, interps = 0,
      with_files = 0, files = 0;
  size_t longest_ext = 0;
  for (const auto& [id, info] : table) {
    EXPECT_EQ(id, info.LanguageID);
    // The map guarantees unique ids only; the set catches two ids that share a name.
    EXPECT_TRUE(names.insert(info.Name).second) << info.Name;
    ++types[info.Type];
    if (info.Name == "F*" || info.Name == "Pro*C") {
      EXPECT_FALSE(info.FSName.empty());
    } else {
      EXPECT_EQ(info.FSName, "") << info.Name;
      // Ties FSName to the star: a name may contain "*" only if it is one of the two that carry an
      // FSName.
      EXPECT_EQ(info.Name.find('*'), std::string_view::npos);
    }
    grouped += !info.Group.empty();
    wraps += info.Wrap;
    with_aliases += !info.Aliases.empty();
    aliases += static_cast<int>(info.Aliases.size());
    with_ext += !info.Extensions.empty();
    exts += static_cast<int>(info.Extensions.size());
    longest_ext = std::max(longest_ext, info.Extensions.size());
    with_interp += !info.Interpreters.empty();
    interps += static_cast<int>(info.Interpreters.size());
    with_files += !info.Filenames.empty();
    files += static_cast<int>(info.Filenames.size());
    EXPECT_FALSE(info.TMScope.empty());
    EXPECT_FALSE(info.AceMode.empty());
    // The two fields come as a pair, both set or both empty.
    EXPECT_EQ(info.MimeType.empty(), info.CodeMirrorMode.empty()) << info.Name;
    if (!info.Group.empty()) {
      // A group must itself be the name of a record, though it may be the record's own name, as
      // with "Cairo".
      EXPECT_NE(ByName(info.Group), nullptr) << info.Group;
    }
    for (std::string_view e : info.Extensions) EXPECT_EQ(e[0], '.') << info.Name;
  }
  // Compares the whole map, so a single record left at kTypeUnknown would add a fifth key and
  // fail. The four counts add up to the table size: 184 + 560 + 71 + 18 = 833.
  EXPECT_EQ(types,
            (std::map<Type, int>{{kTypeData, 184}, {kTypeProgramming, 560}, {kTypeMarkup, 71}, {kTypeProse, 18}}));
  EXPECT_EQ(grouped, 85);
  EXPECT_EQ(wraps, 30);
  EXPECT_EQ(with_aliases, 256);
  EXPECT_EQ(aliases, 433);
  EXPECT_EQ(with_ext, 786);
  EXPECT_EQ(exts, 1746);
  // The longest list belongs to XML, which is checked by name below.
  EXPECT_EQ(longest_ext, 112u);
  EXPECT_EQ(with_interp, 88);
  EXPECT_EQ(interps, 176);
  EXPECT_EQ(with_files, 108);
  EXPECT_EQ(files, 423);
  EXPECT_EQ(ByName("XML")->Extensions.size(), 112u);
  EXPECT_EQ(ByName("Shell")->Filenames.size(), 41u);
}

TEST_F(LanguageInfoTest, RecordsTheDataGivesInFull) {
  const LanguageInfo* fstar = ByName("F*");
  ASSERT_NE(fstar, nullptr);
  EXPECT_EQ(fstar->FSName, "Fstar");
  EXPECT_EQ(fstar->LanguageID, 336943375);
  EXPECT_EQ(fstar->Aliases, std::vector<std::string_view>{"fstar"});
  // Vector comparison also fixes the order, which is the order of the entries in the constant
  // data.
  EXPECT_EQ(fstar->Extensions, (std::vector<std::string_view>{".fst", ".fsti"}));
  const LanguageInfo* proc = ByName("Pro*C");
  ASSERT_NE(proc, nullptr);
  EXPECT_EQ(proc->FSName, "ProC");
  EXPECT_EQ(proc->LanguageID, 991047534);
  EXPECT_EQ(proc->MimeType, "text/x-csrc");
  const LanguageInfo& c = LanguageRecordsByID().at(41);
  EXPECT_EQ(c.Name, "C");
  EXPECT_EQ(c.Type, kTypeProgramming);
  EXPECT_EQ(c.Color, "#555555");
  EXPECT_EQ(c.Extensions, (std::vector<std::string_view>{".c", ".cats", ".h", ".h.in", ".idc"}));
  EXPECT_EQ(c.Interpreters, std::vector<std::string_view>{"tcc"});
  EXPECT_EQ(c.CodeMirrorMode, "clike");
  EXPECT_EQ(LanguageRecordsByID().at(0).Name, "1C Enterprise");
  EXPECT_EQ(LanguageRecordsByID().at(22).Name, "AsciiDoc");
  EXPECT_TRUE(LanguageRecordsByID().at(22).Wrap);
  EXPECT_EQ(LanguageRecordsByID().at(14).Filenames, std::vector<std::string_view>{"APKBUILD"});
  EXPECT_EQ(LanguageRecordsByID().at(113).Extensions, (std::vector<std::string_view>{".for", ".eam.fs"}));
  EXPECT_EQ(ByName("Python")->FSName, "");
  EXPECT_EQ(ByName("Python")->Interpreters,
            (std::vector<std::string_view>{"python", "python2", "python3", "py", "pypy", "pypy3", "uv"}));
  EXPECT_EQ(ByName("Cairo")->Group, "Cairo");
  EXPECT_EQ(ByName("Cairo Zero")->Group, "Cairo");
  // Ids have gaps, so a valid id cannot be found by counting up; count is used because at would
  // throw.
  for (std::int64_t missing : {21, 178, 312}) EXPECT_EQ(LanguageRecordsByID().count(missing), 0u);
  // Lookup by name does not fold case: "F*" exists and "f*" does not.
  EXPECT_EQ(ByName("f*"), nullptr);
  const std::vector<std::string_view> capitals = ByName("Altium Designer")->Extensions;
  // Records keep the capitals of an extension as the data spells them.
  EXPECT_NE(std::find(capitals.begin(), capitals.end(), ".PcbDoc"), capitals.end());
  // The one alias whose key is the name's own key.
  const std::vector<std::string_view>& ssh = ByName("SSH Config")->Aliases;
  EXPECT_NE(std::find(ssh.begin(), ssh.end(), "ssh_config"), ssh.end());
}

TEST_F(LanguageInfoTest, AgreesWithTheIdentificationTables) {
  const auto names = LanguageNames();
  ASSERT_EQ(names.size(), 833u);
  const auto ids = LanguageIDValues();
  const auto types = LanguageTypeValues();
  // The three lists run in parallel: index k means the same language in names, ids and types.
  for (size_t k = 0; k < names.size(); ++k) {
    auto it = LanguageRecordsByID().find(ids[k]);
    // Must stop the test on failure, as the lines below dereference the iterator.
    ASSERT_NE(it, LanguageRecordsByID().end()) << names[k];
    EXPECT_EQ(it->second.Name, names[k]);
    EXPECT_EQ(static_cast<int>(it->second.Type), static_cast<int>(types[k])) << names[k];
    EXPECT_EQ(LanguageGroup(names[k]), it->second.Group) << names[k];
    EXPECT_EQ(LanguageID(names[k]), it->second.LanguageID);
    for (std::string_view e : it->second.Extensions) {
      std::string lower(e);
      // The extension table is asked in lower case while records keep their spelling, so ".PcbDoc"
      // is looked up as ".pcbdoc". Only ASCII letters are folded.
      for (char& ch : lower) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
      const LanguageList row = ExtensionLanguages(lower);
      // One extension may belong to several languages, so the row need only contain this one.
      EXPECT_NE(std::find(row.begin(), row.end(), names[k]), row.end()) << e << " " << names[k];
    }
    for (std::string_view f : it->second.Filenames) {
      // File names are looked up exactly as spelled, without folding.
      const LanguageList row = FilenameLanguages(f);
      EXPECT_NE(std::find(row.begin(), row.end(), names[k]), row.end()) << f;
    }
    for (std::string_view i : it->second.Interpreters) {
      const LanguageList row = InterpreterLanguages(i);
      EXPECT_NE(std::find(row.begin(), row.end(), names[k]), row.end()) << i;
    }
  }
}

TEST_F(LanguageInfoTest, LookupHandsOutCopies) {
  // The lookup returns a const reference; declaring a value here is what makes the copy. Clearing
  // its list must leave the five extensions of the stored record alone.
  LanguageInfo copy = LanguageRecordsByID().at(41);
  copy.Name = "changed";
  copy.Extensions.clear();
  EXPECT_EQ(LanguageRecordsByID().at(41).Name, "C");
  EXPECT_EQ(LanguageRecordsByID().at(41).Extensions.size(), 5u);
}

}  // namespace
}  // namespace tovrik::vexalang::data

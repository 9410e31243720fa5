/*
 * Checks the identification tables in two ways: by walking the constant arrays behind them, and by
 * looking up hand-picked keys. The walks test order, layout and totals, and confirm that each
 * lookup agrees with its array. Extensions, file names and interpreters share one row checker,
 * which also relies on the id table to confirm that each name is a language. Suite set-up builds
 * the tables once before the first test, and the tests then only read them. The totals are exact,
 * so adding or removing a table entry means updating the numbers here too.
 */
#include "vexalang/data/ident_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "vexalang/data/ident_data.h"

namespace tovrik::vexalang::data {
namespace {

using internal::KeyedRow;

// Runs in suite set-up and again in `BuildersRunOnce`, so each builder called here has to tolerate
// a repeat call.
void BuildAll() {
  BuildAliasTable();
  BuildExtensionAndFilenameTables();
  BuildGeneratedContentDetectors();
  BuildGroupIdInterpreterTables();
  BuildLanguageTypes();
}

class IdentTables : public ::testing::Test {
 protected:
  // GoogleTest calls this once for the whole suite, not once per test. The tables live as long as
  // the process, so there is no matching tear-down.
  static void SetUpTestSuite() { BuildAll(); }
};

// Spans have no `==`, so the names are copied into strings that `EXPECT_EQ` can compare and print.
// A missing key gives an empty vector, which equals a case written with `{}`.
std::vector<std::string> Strings(LanguageList list) { return {list.begin(), list.end()}; }

// The key form of a name or alias: the text before the first ",", spaces as "_", ASCII lower case (every
// name and alias of the data is ASCII).
std::string AliasKeyOf(std::string_view text) {
  // Without a comma `find` returns `npos`, and `substr` then takes the whole text. "Common Lisp"
  // ends up as "common_lisp".
  std::string key(text.substr(0, text.find(',')));
  for (char& c : key) {
    if (c == ' ') c = '_';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

bool HasUpper(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Shape of one key-to-languages table, checked against its own arrays and its lookup.
struct RowTableStats {
  std::size_t rows = 0;
  std::size_t pairs = 0;
  // Maps a row's length to the number of rows of that length, so {2, 127} means 127 keys with two
  // languages each.
  std::map<std::size_t, std::size_t> rows_by_size;
  std::set<std::string_view> names;
};

// Uses only `EXPECT` checks, so one bad row does not hide the rest. The totals go back to the
// caller because each table has its own expected numbers.
RowTableStats CheckRowTable(std::span<const KeyedRow> rows, std::span<const std::string_view> names,
                            LanguageList (*lookup)(std::string_view)) {
  RowTableStats stats;
  std::size_t next = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const KeyedRow& row = rows[i];
    // Adds the key to any failure message raised in this pass of the loop.
    SCOPED_TRACE(std::string(row.key));
    if (i > 0) {
      // Strictly ascending keys also rule out duplicates, which the map builder would otherwise
      // drop without a word when asserts are off.
      EXPECT_LT(rows[i - 1].key, row.key) << "keys not strictly ascending";
    }
    // `next` is where this row has to begin. If the first row has first 0 and count 2, the second
    // must start at 2; a gap or an overlap fails here.
    EXPECT_EQ(row.first, next) << "rows not laid out back to back";
    next = std::size_t{row.first} + row.count;
    LanguageList row_names = names.subspan(row.first, row.count);
    EXPECT_FALSE(row_names.empty());
    EXPECT_TRUE(std::is_sorted(row_names.begin(), row_names.end()));
    // `is_sorted` accepts equal neighbours, so this second check is needed. In a sorted row equal
    // names are adjacent, and the two checks together mean strictly ascending.
    EXPECT_EQ(std::adjacent_find(row_names.begin(), row_names.end()), row_names.end()) << "name twice";
    for (std::string_view name : row_names) {
      EXPECT_TRUE(LanguageID(name).has_value()) << name << " is not a language";
      stats.names.insert(name);
    }
    // The lookup hands out the table's own row, not a copy.
    LanguageList found = lookup(row.key);
    // Compares addresses rather than text: equal pointer and length show that the lookup returned
    // this very slice of the array.
    EXPECT_EQ(found.data(), row_names.data());
    EXPECT_EQ(found.size(), row_names.size());
    ++stats.rows;
    stats.pairs += row.count;
    ++stats.rows_by_size[row.count];
  }
  // With the back-to-back check above, this shows that the rows cover the name array completely.
  EXPECT_EQ(next, names.size()) << "unused names at the end";
  return stats;
}

TEST_F(IdentTables, ExtensionTableCountsAndKeyShape) {
  RowTableStats stats = CheckRowTable(internal::ExtensionRows(), internal::ExtensionRowNames(), ExtensionLanguages);
  EXPECT_EQ(stats.rows, 1486u);
  EXPECT_EQ(stats.pairs, 1746u);
  // Out of 833 languages, 786 appear in some extension row, so 47 have no extension at all.
  EXPECT_EQ(stats.names.size(), 786u);
  // The three figures must agree. The row counts here add up to 1486, and length times count gives
  // 1313 + 254 + 78 + 44 + 20 + 18 + 7 + 12 = 1746 pairs.
  std::map<std::size_t, std::size_t> by_size = {{1, 1313}, {2, 127}, {3, 26}, {4, 11}, {5, 4}, {6, 3}, {7, 1}, {12, 1}};
  EXPECT_EQ(stats.rows_by_size, by_size);

  std::size_t two_part = 0;
  for (const KeyedRow& row : internal::ExtensionRows()) {
    std::string_view key = row.key;
    SCOPED_TRACE(std::string(key));
    // An `ASSERT`, because the checks below index the key and take the text after its first byte.
    ASSERT_GE(key.size(), 2u);
    EXPECT_LE(key.size(), 21u);
    EXPECT_EQ(key[0], '.');
    // Upper case is not in the allowed set, so a caller that skips lower-casing gets no row for
    // such an extension.
    for (char c : key.substr(1)) {
      EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '_' || c == '.')
          << "byte " << static_cast<int>(static_cast<unsigned char>(c));
    }
    // Searching from index 1 skips the leading dot: ".html.eex" counts as two-part, ".js" does
    // not.
    if (key.find('.', 1) != std::string_view::npos) ++two_part;
  }
  EXPECT_EQ(two_part, 42u);
}

TEST_F(IdentTables, FilenameAndInterpreterTableCounts) {
  RowTableStats files = CheckRowTable(internal::FilenameRows(), internal::FilenameRowNames(), FilenameLanguages);
  EXPECT_EQ(files.rows, 419u);
  EXPECT_EQ(files.pairs, 423u);
  // 415 rows of one name and 4 of two give 419 rows and 415 + 8 = 423 pairs.
  EXPECT_EQ(files.rows_by_size, (std::map<std::size_t, std::size_t>{{1, 415}, {2, 4}}));
  std::size_t dotted = 0;
  for (const KeyedRow& row : internal::FilenameRows()) {
    // Keys are bare file names, so a path with its directory still attached cannot match.
    EXPECT_EQ(row.key.find_first_of("/\\ "), std::string_view::npos) << row.key;
    if (row.key.front() == '.') ++dotted;
  }
  EXPECT_EQ(dotted, 141u);
  // Keys that differ only in letter case are separate rows; these are all such families.
  std::map<std::string, std::vector<std::string>> by_folded;
  for (const KeyedRow& row : internal::FilenameRows()) {
    std::string folded(row.key);
    for (char& c : folded) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // Rows arrive in ascending byte order and upper case sorts before lower, so each family lists
    // ".JUSTFILE" before ".Justfile" before ".justfile".
    by_folded[folded].emplace_back(row.key);
  }
  std::vector<std::vector<std::string>> families;
  for (auto& [folded, keys] : by_folded) {
    // The map is ordered by folded key, which fixes the order of the families in the expected
    // list.
    if (keys.size() > 1) families.push_back(keys);
  }
  EXPECT_EQ(families, (std::vector<std::vector<std::string>>{
                          {".JUSTFILE", ".Justfile", ".justfile"},
                          {"Buildfile", "buildfile"},
                          {"DIR_COLORS", "dir_colors"},
                          {"HOSTS", "hosts"},
                          {"JUSTFILE", "Justfile", "justfile"},
                          {"Lexer.x", "lexer.x"},
                          {"Makefile", "makefile"},
                          {"XCompose", "xcompose"},
                      }));

  RowTableStats interpreters =
      CheckRowTable(internal::InterpreterRows(), internal::InterpreterRowNames(), InterpreterLanguages);
  EXPECT_EQ(interpreters.rows, 168u);
  EXPECT_EQ(interpreters.pairs, 176u);
  // 160 + 8 = 168 rows, and 160 + 16 = 176 pairs.
  EXPECT_EQ(interpreters.rows_by_size, (std::map<std::size_t, std::size_t>{{1, 160}, {2, 8}}));
  std::vector<std::string> capitalised;
  for (const KeyedRow& row : internal::InterpreterRows()) {
    // No key contains a dot, so a versioned command such as "python3.11" has no row of its own.
    EXPECT_EQ(row.key.find_first_of("/. "), std::string_view::npos) << row.key;
    if (HasUpper(row.key)) capitalised.emplace_back(row.key);
  }
  EXPECT_EQ(capitalised, (std::vector<std::string>{"M2", "MathKernel", "Mathematica", "MathematicaScript", "RouterOS",
                                                   "Rscript", "WolframKernel", "WolframNB"}));
}

TEST_F(IdentTables, AliasTableCountsAndInvariants) {
  auto keys = internal::AliasKeys();
  auto names = internal::AliasNames();
  ASSERT_EQ(keys.size(), 1265u);
  // The loops index both arrays with one counter, so a length mismatch has to stop the test here.
  ASSERT_EQ(names.size(), keys.size());
  std::string_view longest;
  std::set<std::string_view> values;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(std::string(keys[i]));
    if (i > 0) {
      EXPECT_LT(keys[i - 1], keys[i]);
    }
    EXPECT_FALSE(keys[i].empty());
    // The key form must leave a key unchanged. A key with a capital, a space or a comma could not
    // be reached by a caller that normalises first.
    EXPECT_EQ(AliasKeyOf(keys[i]), keys[i]) << "a key must be its own key form";
    EXPECT_EQ(keys[i].find(' '), std::string_view::npos);
    EXPECT_TRUE(LanguageID(names[i]).has_value()) << names[i];
    EXPECT_EQ(LanguageByAliasKey(keys[i]), names[i]);
    // The strict comparison keeps the first key when several share the greatest length.
    if (keys[i].size() > longest.size()) longest = keys[i];
    values.insert(names[i]);
  }
  EXPECT_EQ(longest, "microsoft_developer_studio_project");
  EXPECT_EQ(values.size(), 833u) << "every language is the value of at least one key";
  // Every name leads back to itself, so a canonical name in any letter case resolves to itself.
  for (std::string_view name : LanguageNames()) EXPECT_EQ(LanguageByAliasKey(AliasKeyOf(name)), name) << name;
  // 432 keys beyond the names' own, held by 256 languages.
  std::set<std::string> name_keys;
  for (std::string_view name : LanguageNames()) name_keys.insert(AliasKeyOf(name));
  std::set<std::string_view> with_aliases;
  std::size_t extra = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Separates true aliases from keys that are just a name in key form. The 1265 keys less these
    // 432 leave 833, one for each language, so no two names share a key form.
    if (name_keys.count(std::string(keys[i])) == 0) {
      ++extra;
      with_aliases.insert(names[i]);
    }
  }
  EXPECT_EQ(extra, 432u);
  EXPECT_EQ(with_aliases.size(), 256u);
}

TEST_F(IdentTables, IdAndTypeTablesCountsAndRanges) {
  auto names = LanguageNames();
  auto ids = LanguageIDValues();
  auto types = LanguageTypeValues();
  // The three arrays are parallel and indexed together below, so their sizes must match before the
  // loop starts.
  ASSERT_EQ(names.size(), 833u);
  ASSERT_EQ(ids.size(), 833u);
  ASSERT_EQ(types.size(), 833u);
  EXPECT_EQ(names.front(), "1C Enterprise");
  EXPECT_EQ(names.back(), "xBase");
  std::set<std::int64_t> distinct;
  std::set<std::int64_t> small;
  std::size_t large = 0;
  // Keyed by `int` so that a failure prints type codes as numbers rather than as characters.
  std::map<int, std::size_t> by_type;
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(std::string(names[i]));
    if (i > 0) {
      EXPECT_LT(names[i - 1], names[i]);
    }
    EXPECT_EQ(LanguageID(names[i]), ids[i]);
    EXPECT_EQ(LanguageType(names[i]), types[i]);
    distinct.insert(ids[i]);
    // Ids fall into two bands, with nothing allowed between 431 and 327071. The low band is
    // collected in a set so that its gaps can be checked afterwards.
    if (ids[i] <= 431) {
      small.insert(ids[i]);
    } else {
      EXPECT_GE(ids[i], 327071);
      EXPECT_LE(ids[i], 1067292664);
      ++large;
    }
    ++by_type[types[i]];
  }
  // As many distinct ids as languages means that no two languages share an id.
  EXPECT_EQ(distinct.size(), 833u);
  EXPECT_EQ(small.size(), 429u);
  EXPECT_EQ(large, 404u);
  // The range 0 to 431 has 432 values; without these three, 429 remain. Together with the 404
  // large ids that makes 833.
  for (std::int64_t unused : {21, 178, 312}) EXPECT_EQ(small.count(unused), 0u) << unused;
  EXPECT_EQ(*distinct.rbegin(), 1067292664);
  // 184 + 560 + 71 + 18 = 833, so every language has one of the four codes and none has 0.
  EXPECT_EQ(by_type, (std::map<int, std::size_t>{{1, 184}, {2, 560}, {3, 71}, {4, 18}}));
}

TEST_F(IdentTables, GroupTableInvariants) {
  auto members = internal::GroupMembers();
  auto groups = internal::GroupNames();
  ASSERT_EQ(members.size(), 85u);
  ASSERT_EQ(groups.size(), 85u);
  std::set<std::string_view> distinct;
  std::vector<std::string> own;
  for (std::size_t i = 0; i < members.size(); ++i) {
    SCOPED_TRACE(std::string(members[i]));
    if (i > 0) {
      EXPECT_LT(members[i - 1], members[i]);
    }
    EXPECT_TRUE(LanguageID(members[i]).has_value());
    EXPECT_TRUE(LanguageID(groups[i]).has_value());
    EXPECT_EQ(LanguageGroup(members[i]), groups[i]);
    // One level deep: the group of a group is itself or nothing.
    std::string_view next = LanguageGroup(groups[i]);
    // "Cairo Zero" leads to "Cairo", which leads to itself; "TSX" leads to "TypeScript", which has
    // no group. Callers can therefore stop after a single lookup.
    EXPECT_TRUE(next.empty() || next == groups[i]) << groups[i] << " -> " << next;
    // Collects the languages listed as their own group, in array order, for the exact comparison
    // at the end.
    if (members[i] == groups[i]) own.emplace_back(members[i]);
    distinct.insert(groups[i]);
  }
  EXPECT_EQ(distinct.size(), 41u);
  EXPECT_EQ(own, (std::vector<std::string>{"Cairo", "Fortran", "LigoLANG"}));
}

// One expected lookup. The languages must be listed in the table's own ascending order, since the
// comparison is by position.
struct RowCase {
  std::string_view key;
  std::vector<std::string> languages;  // empty: no row
};

// The misses matter as much as the hits. ".yml.mysql" gives YAML while ".mysql" gives SQL, and
// ".eex" has no row although ".html.eex" does, so compound keys neither fall back nor imply their
// last part. ".PcbDoc", ".JS" and "js" show that letter case and the leading dot must be exact.
TEST_F(IdentTables, ExtensionLookups) {
  const RowCase cases[] = {
      {".inc",
       {"Assembly", "BitBake", "C++", "HTML", "Motorola 68K Assembly", "NASL", "PHP", "POV-Ray SDL", "Pascal", "Pawn",
        "SQL", "SourcePawn"}},
      {".m", {"Limbo", "M", "MATLAB", "MUF", "Mercury", "Objective-C", "Wolfram Language"}},
      {".jq", {"JSONiq", "jq"}},
      {".uc", {"UnrealScript", "ucode"}},
      {".rno", {"RUNOFF", "Roff"}},
      {".pc", {"Pro*C", "pkg-config"}},
      {".pcbdoc", {"Altium Designer"}},
      {".tmlanguage", {"XML Property List"}},
      {".json-tmlanguage", {"JSON"}},
      {".textgrid", {"TextGrid"}},
      {".dsr", {"Visual Basic 6.0"}},
      {".html.eex", {"HTML+EEX"}},
      {".8xp.txt", {"TI Program"}},
      {".txt", {"Adblock Filter List", "Text", "Vim Help File"}},
      {".rst.txt", {"reStructuredText"}},
      {".yml.mysql", {"YAML"}},
      {".mysql", {"SQL"}},
      {".tar.gz", {}},
      {".1", {"Roff", "Roff Manpage"}},
      {".9", {"Roff", "Roff Manpage"}},
      {".js", {"JavaScript"}},
      {".h", {"C", "C++", "Objective-C"}},
      {".yaml", {"MiniYAML", "OASv2-yaml", "OASv3-yaml", "YAML"}},
      {".PcbDoc", {}},
      {".JS", {}},
      {".eex", {}},
      {"js", {}},
      {"", {}},
      {".", {}},
  };
  for (const RowCase& c : cases) EXPECT_EQ(Strings(ExtensionLanguages(c.key)), c.languages) << c.key;
}

// Letter case decides here: "HOSTS" and "hosts" have rows but "Hosts" does not, and "JustFile"
// misses while "Justfile" hits.
TEST_F(IdentTables, FilenameAndInterpreterLookups) {
  const RowCase files[] = {
      {".eslintrc", {"JSON with Comments", "YAML"}},
      {".releaserc", {"JSON", "YAML"}},
      {"HOSTS", {"Hosts File", "INI"}},
      {"hosts", {"Hosts File", "INI"}},
      {"Hosts", {}},
      {"Makefile", {"Makefile"}},
      {"makefile", {"Makefile"}},
      {"MAKEFILE", {}},
      {"APKBUILD", {"Alpine Abuild"}},
      {"CMakeLists.txt", {"CMake"}},
      {"Justfile", {"Just"}},
      {".JUSTFILE", {"Just"}},
      {"JustFile", {}},
      {".XCompose", {"XCompose"}},
      {"src/Makefile", {}},
      {"", {}},
  };
  for (const RowCase& c : files) EXPECT_EQ(Strings(FilenameLanguages(c.key)), c.languages) << c.key;

  // The lookup does not strip versions, so "python3.11" misses while "python3" hits. "rscript"
  // misses too, although the same text is a valid key in the alias table.
  const RowCase interpreters[] = {
      {"node", {"JavaScript", "TypeScript"}},
      {"bun", {"JavaScript", "TypeScript"}},
      {"lua", {"Lua", "Terra"}},
      {"ocaml", {"OCaml", "ReScript"}},
      {"parrot", {"Parrot Assembly", "Parrot Internal Representation"}},
      {"perl", {"Perl", "Pod"}},
      {"perl6", {"Pod 6", "Raku"}},
      {"python3", {"Python"}},
      {"python3.11", {}},
      {"tcc", {"C"}},
      {"Rscript", {"R"}},
      {"rscript", {}},
      {"sh", {"Shell"}},
      {"", {}},
  };
  for (const RowCase& c : interpreters) EXPECT_EQ(Strings(InterpreterLanguages(c.key)), c.languages) << c.key;
}

// Several keys may lead to one language, as "c#" and "csharp" do. "Ruby" and "common lisp" miss
// because the lookup does no normalising itself.
TEST_F(IdentTables, AliasKeyLookups) {
  const struct {
    std::string_view key;
    std::string_view language;  // empty: no row
  } cases[] = {
      {"ruby", "Ruby"},
      {"c++", "C++"},
      {"c#", "C#"},
      {"csharp", "C#"},
      {"f*", "F*"},
      {"fstar", "F*"},
      {"ur/web", "UrWeb"},
      {"objective-c++", "Objective-C++"},
      {"vb_6", "Visual Basic 6.0"},
      {"visual_basic_classic", "Visual Basic 6.0"},
      {"rscript", "R"},
      {"ssh_config", "SSH Config"},
      {"common_lisp", "Common Lisp"},
      {"bro", "Zeek"},
      {"yml", "YAML"},
      {"fish", "fish"},
      {"Ruby", ""},  // keys are lower case; the caller normalises
      {"common lisp", ""},
      {"_ruby", ""},
      {"", ""},
  };
  // A miss returns an empty view, which equals the "" in the table above, so hits and misses share
  // one check.
  for (const auto& c : cases) EXPECT_EQ(LanguageByAliasKey(c.key), c.language) << c.key;
}

TEST_F(IdentTables, IdTypeAndGroupLookups) {
  const struct {
    std::string_view name;
    // `nullopt` does not by itself mean that the name is unknown; it means that this case gives no
    // exact id. The type code then tells whether an id must exist.
    std::optional<std::int64_t> id;
    int type;
    std::string_view group;
  } cases[] = {
      {"1C Enterprise", 0, 2, ""},
      {"ABAP", 1, 2, ""},
      {"C", 41, 2, ""},
      {"HTML", 146, 3, ""},
      {"JSON", 174, 1, ""},
      {"JavaScript", 183, 2, ""},
      {"Markdown", 222, 4, ""},
      {"Python", 303, 2, ""},
      {"Shell", 346, 2, ""},
      {"Text", 372, 4, ""},
      {"TypeScript", 378, 2, ""},
      {"XML", 399, 1, ""},
      {"YAML", 407, 1, ""},
      {"TSX", 94901924, 2, "TypeScript"},
      {"2-Dimensional Array", 387204628, 1, ""},
      {"Nickel", 1067292664, 2, ""},
      {"Classic ASP", 8, 2, ""},
      {"Alpine Abuild", 14, 2, "Shell"},
      {"AsciiDoc", 22, 4, ""},
      {"Zeek", 40, 2, ""},
      {"Rocq Prover", 69, 2, ""},
      {"Formatted", 113, 1, ""},
      {"ISPC", 327071, 2, ""},
      {"F*", 336943375, 2, ""},
      {"Pro*C", 991047534, 2, ""},
      {"Cairo", std::nullopt, 2, "Cairo"},
      {"Cairo Zero", std::nullopt, 2, "Cairo"},
      {"CameLIGO", std::nullopt, 2, "LigoLANG"},
      {"X BitMap", std::nullopt, 1, "C"},
      {"Terraform Template", std::nullopt, 3, "HCL"},
      {"python", std::nullopt, 0, ""},
      {"f*", std::nullopt, 0, ""},
      {"", std::nullopt, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    if (c.id.has_value()) {
      // Compares optionals, so for "1C Enterprise" a found 0 passes and a miss fails.
      EXPECT_EQ(LanguageID(c.name), c.id);
    } else {
      // "Cairo" has type 2 and so must have some id; "python" has type 0 and must have none.
      EXPECT_EQ(LanguageID(c.name).has_value(), c.type != 0);
    }
    EXPECT_EQ(LanguageType(c.name), c.type);
    EXPECT_EQ(LanguageGroup(c.name), c.group);
  }
}

// Suite set-up has already built everything, so the call here is at least the second. The row must
// still view the same storage as before, and an alias must still resolve.
TEST_F(IdentTables, BuildersRunOnce) {
  LanguageList before = ExtensionLanguages(".js");
  BuildAll();  // a second start-up step changes nothing
  EXPECT_EQ(ExtensionLanguages(".js").data(), before.data());
  EXPECT_EQ(LanguageByAliasKey("ruby"), "Ruby");
}

}  // namespace
}  // namespace tovrik::vexalang::data

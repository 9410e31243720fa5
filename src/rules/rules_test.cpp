/*
 * Exercises rule compilation, candidate selection, literal matching and the collector, mostly at
 * the edges of their limits. The compile tests pin the exact refusal text and the sorted rule
 * order that later tests index into. The program tests then call a compiled set directly, without
 * a collector. The collector tests feed file metadata first, then content or an omission reason,
 * and read the counters, omissions and status from the finished report. Several sizes sit just
 * past a limit, so changing a constant in the header means recomputing the numbers here.
 */
#include "rules/rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/hash.h"
#include "json/writer.h"

namespace tovrik::rules {
namespace {

// Supplies the envelope around comma-separated rule objects, so a case can vary one rule alone. An
// empty argument gives an empty rules array, which is itself a refusal case.
std::string Doc(const std::string& rules) { return R"({"schema_version":"1.0.0","rules":[)" + rules + "]}"; }

// Compiles a document that is expected to be valid. It uses EXPECT because ASSERT cannot return
// from a function with a result; a refusal is recorded as a failure and gives null.
std::shared_ptr<const Program> Must(const std::string& doc) {
  auto p = Compile(doc);
  EXPECT_TRUE(p.ok()) << p.error().message();
  return p.ok() ? *p : nullptr;
}

TEST(RulesCompile, Refusals) {
  const std::string strict = "expected bounded UTF-8 JSON without nulls, duplicate keys, or unpaired Unicode escapes";
  std::string deep = "[[[[[[[[[1]]]]]]]]]";  // a value at depth 9
  std::string many = "[";
  // The loop adds 32,768 numbers and the line after it one more, so this array alone goes past the
  // limit of 32,768 values.
  for (int i = 0; i < 32768; ++i) many += "1,";
  many += "1]";
  std::string rules257;
  // One rule more than the 256 allowed, each with its own id, so the count is the only fault.
  for (int i = 0; i < 257; ++i)
    rules257 += std::string(i ? "," : "") + R"({"id":"r)" + std::to_string(i) + R"(","match":{"filenames":["a"]}})";
  std::string sixtyfive;
  // The names f0 to f64 are distinct; a repeated name would be a second fault beside the count of
  // 65.
  for (int i = 0; i < 65; ++i) sixtyfive += std::string(i ? "," : "") + "\"f" + std::to_string(i) + "\"";
  std::string over_total;
  for (int i = 0; i < 65; ++i) {
    std::string values;
    // Rules 0 to 63 carry 64 values each, which is 4,096 in all, and rule 64 carries 64 - 63 = 1.
    // The total is 4,097 while no selector passes its own limit of 64. The same names recur across
    // rules, so the total counts values and not distinct names.
    for (int j = 0; j < 64 - (i == 64 ? 63 : 0); ++j)
      values += std::string(j ? "," : "") + "\"f" + std::to_string(j) + "\"";
    over_total +=
        std::string(i ? "," : "") + R"({"id":"r)" + std::to_string(i) + R"(","match":{"filenames":[)" + values + "]}}";
  }
  const std::string ok_rule = R"({"id":"a","match":{"filenames":["x"]}})";
  // Each detail is the exact text after the sentinel's message, and rules are numbered from 1 in
  // document order. The first two cases also show that size is judged before syntax: an empty
  // document and 262,145 spaces are not JSON either, yet they get the size detail. The case with
  // an extra member cuts the closing brace off a valid document, so that the member lands at the
  // top level.
  struct Case {
    std::string doc, detail;
  } cases[] = {
      {"", "configuration size is outside 1..262144 bytes"},
      {std::string(262145, ' '), "configuration size is outside 1..262144 bytes"},
      {Doc(R"({"id":"a","match":{"filenames":["x"]},"content":null})"), strict},
      {R"({"schema_version":"1.0.0","schema_version":"1.0.0","rules":[]})", strict},
      {Doc(R"({"id":"a","match":{"filenames":["\ud800"]}})"), strict},
      {Doc(R"({"id":"a","match":{"filenames":["\ud800\u0041"]}})"), strict},
      {R"({"schema_version":"1.0.0","rules":)" + deep + "}", strict},
      {R"({"schema_version":"1.0.0","rules":)" + many + "}", strict},
      {Doc(ok_rule) + " x", strict},
      {"\"\xFF\"", strict},
      {Doc(ok_rule).substr(0, Doc(ok_rule).size() - 1) + R"(,"extra":1})", "expected schema_version and rules fields"},
      {R"({"rules":[]})", "expected schema_version and rules fields"},
      {R"({"schema_version":"1.0","rules":[]})", "unsupported schema_version"},
      {R"({"schema_version":100,"rules":[]})", "unsupported schema_version"},
      {Doc(""), "rules must contain 1..256 entries"},
      {Doc(rules257), "rules must contain 1..256 entries"},
      {R"({"schema_version":"1.0.0","rules":{}})", "rules must contain 1..256 entries"},
      {Doc(ok_rule + R"(,{"id":"b","match":{"filenames":["x"]},"x":1})"), "rule 2 has missing or unknown fields"},
      {Doc(R"({"id":"-a","match":{"filenames":["x"]}})"), "rule 1 has an invalid or duplicate id"},
      {Doc(R"({"id":"a b","match":{"filenames":["x"]}})"), "rule 1 has an invalid or duplicate id"},
      {Doc(R"({"id":"é","match":{"filenames":["x"]}})"), "rule 1 has an invalid or duplicate id"},
      {Doc(R"({"id":")" + std::string(129, 'a') + R"(","match":{"filenames":["x"]}})"),
       "rule 1 has an invalid or duplicate id"},
      {Doc(R"({"id":1e400,"match":{"filenames":["x"]}})"), "rule 1 has an invalid or duplicate id"},
      {Doc(ok_rule + "," + ok_rule), "rule 2 has an invalid or duplicate id"},
      {Doc(R"({"id":"a","match":{}})"), "rule 1 requires a metadata selector"},
      {Doc(R"({"id":"a","match":{"names":["x"]}})"), "rule 1 requires a metadata selector"},
      {Doc(R"({"id":"a","match":[]})"), "rule 1 requires a metadata selector"},
      {Doc(R"({"id":"a","match":{"filenames":[]}})"), "rule 1 selector filenames requires 1..64 values"},
      {Doc(R"({"id":"a","match":{"extensions":".c"}})"), "rule 1 selector extensions requires 1..64 values"},
      {Doc(R"({"id":"a","match":{"filenames":[)" + sixtyfive + "]}}"),
       "rule 1 selector filenames requires 1..64 values"},
      {Doc(over_total), "total selector values exceed 4096"},
      {Doc(R"({"id":"a","match":{"path_prefixes":["src"]}})"),
       "rule 1 has an invalid or duplicate path_prefixes value"},
      {Doc(R"({"id":"a","match":{"filenames":["a/b"]}})"), "rule 1 has an invalid or duplicate filenames value"},
      {Doc(R"({"id":"a","match":{"filenames":["a","a"]}})"), "rule 1 has an invalid or duplicate filenames value"},
      {Doc(R"({"id":"a","match":{"filenames":["a\tb"]}})"), "rule 1 has an invalid or duplicate filenames value"},
      {Doc(R"({"id":"a","match":{"extensions":["gz"]}})"), "rule 1 has an invalid or duplicate extensions value"},
      {Doc(R"({"id":"a","match":{"extensions":["."]}})"), "rule 1 has an invalid or duplicate extensions value"},
      {Doc(R"({"id":"a","match":{"path_prefixes":["./"]}})"), "rule 1 has an invalid or duplicate path_prefixes value"},
      {Doc(R"({"id":"a","match":{"path_prefixes":["src//"]}})"),
       "rule 1 has an invalid or duplicate path_prefixes value"},
      {Doc(R"({"id":"a","match":{"path_prefixes":["../src/"]}})"),
       "rule 1 has an invalid or duplicate path_prefixes value"},
      {Doc(R"({"id":"a","match":{"path_prefixes":["/"]}})"), "rule 1 has an invalid or duplicate path_prefixes value"},
      {Doc(R"({"id":"a","match":{"filenames":["x"]},"content":{"contains_utf8":""}})"),
       "rule 1 requires a nonempty literal of at most 4096 UTF-8 bytes"},
      {Doc(R"({"id":"a","match":{"filenames":["x"]},"content":{"contains_utf8":")" + std::string(4097, 'a') + "\"}}"),
       "rule 1 requires a nonempty literal of at most 4096 UTF-8 bytes"},
      {Doc(R"({"id":"a","match":{"filenames":["x"]},"content":{"contains_utf8":"a","x":1}})"),
       "rule 1 requires a nonempty literal of at most 4096 UTF-8 bytes"},
  };
  for (const Case& c : cases) {
    auto p = Compile(c.doc);
    // Stops at the first document that compiles, because the checks below read the error of a
    // failed result.
    ASSERT_FALSE(p.ok()) << c.doc.substr(0, 100);
    EXPECT_TRUE(base::Is(p.error(), ErrInvalidRules));
    EXPECT_EQ(p.error().message(), "invalid observation rules: " + c.detail) << c.doc.substr(0, 100);
  }
  // An escaped surrogate pair is one character and is accepted, in contrast to the lone halves
  // refused above.
  EXPECT_TRUE(Compile(Doc(R"({"id":"a","match":{"filenames":["\ud83d\ude00"]}})")).ok());
  // Eight nested arrays under the root still pass the strict reading, so the refusal names the
  // unknown field x. The nine arrays around a number in the table fail one stage earlier, with the
  // strict detail.
  EXPECT_TRUE(Compile(R"({"schema_version":"1.0.0","rules":[{"id":"a","match":{"filenames":["x"]}}],)"
                      R"("x":[[[[[[[[]]]]]]]]})")
                  .error()
                  .message() == "invalid observation rules: expected schema_version and rules fields");
  // Capitals, digits, dash, dot and underscore are allowed inside an id. The table refuses a dash
  // in first place, a space and a non-ASCII letter.
  for (const char* id : {"a", "A1", "a-b.c_d"}) {
    EXPECT_TRUE(Compile(Doc(R"({"id":")" + std::string(id) + R"(","match":{"filenames":["x"]}})")).ok()) << id;
  }
}

TEST(RulesCompile, OrderDigestAndIndexes) {
  // The rules are written with z before a, so the expected a, z shows that they are sorted by id
  // and do not keep document order.
  const std::string doc =
      Doc(R"({"id":"z","match":{"extensions":[".tar.gz"]}},{"id":"a","match":{"filenames":["Makefile"]}})");
  auto p = Must(doc);
  EXPECT_EQ(p->RuleIDs(), (std::vector<std::string>{"a", "z"}));
  // The digest covers the document's bytes as given. Added white space therefore changes the
  // digest while the compiled rules stay the same.
  EXPECT_EQ(p->SHA256(), base::Hex(base::Sha256Sum(doc)));
  auto spaced = Must(" " + doc + "\n");
  EXPECT_EQ(spaced->RuleIDs(), p->RuleIDs());
  EXPECT_NE(spaced->SHA256(), p->SHA256());
  // An ending with several dots is indexed under its last part: .tar.gz is filed under .gz. A
  // look-up there gives only possible rules, and the full ending must still be compared, which is
  // why pkg/x.gz matches nothing in the next test.
  EXPECT_EQ(p->byExtension.count(".gz"), 1u);
}

TEST(RulesProgram, Candidates) {
  // Values within a selector are alternatives, while different selectors must both hold: gomod
  // needs the name go.mod and a path under tools/. The src, deep and lib rules have prefixes
  // alone, so they go through the prefix index.
  auto p = Must(Doc(R"({"id":"tgz","match":{"extensions":[".tar.gz"]}},)"
                    R"({"id":"make","match":{"filenames":["Makefile"]}},)"
                    R"({"id":"src","match":{"path_prefixes":["src/"]}},)"
                    R"({"id":"gomod","match":{"filenames":["go.mod"],"path_prefixes":["tools/"]}},)"
                    R"({"id":"env","match":{"extensions":[".env"]}},)"
                    R"({"id":"json","match":{"extensions":[".json"],"path_prefixes":["cfg/","etc/"]}},)"
                    R"({"id":"deep","match":{"path_prefixes":["src/main/","lib/","a/b/c/"]}},)"
                    R"({"id":"lib","match":{"path_prefixes":["lib/"]}})"));
  auto ids = [&](const std::string& path) {
    std::vector<std::string> out;
    // Mask positions index the sorted rules and are visited in ascending order, so the ids come
    // out sorted whatever the order in the document above.
    p->candidates(File{path, 0}).each([&](size_t i) { out.push_back(p->rules[i].id); });
    return out;
  };
  // For src/main/a.c the prefix index is asked with lengths 4, 6 and 9: src/ finds src, src/ma
  // finds nothing and src/main/ finds deep. The closing slash keeps srcx/a.c and src/mainx/a.c
  // from matching the shorter names. A file called just .env counts as having that ending, and
  // case matters in names and endings.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"pkg/x.tar.gz", {"tgz"}},
      {"pkg/x.gz", {}},
      {"a/b/Makefile", {"make"}},
      {"a/b/makefile", {}},
      {"src/a.c", {"src"}},
      {"src/x/y", {"src"}},
      {"srcx/a.c", {}},
      {"tools/go.mod", {"gomod"}},
      {"tools/x/go.mod", {"gomod"}},
      {"go.mod", {}},
      {"tools/x/y.mod", {}},
      {".env", {"env"}},
      {"a/.env", {"env"}},
      {"etc/a.json", {"json"}},
      {"etc/a.JSON", {}},
      {"src/Makefile", {"make", "src"}},
      {"src/main/a.c", {"deep", "src"}},
      {"src/mainx/a.c", {"src"}},
      {"lib/a", {"deep", "lib"}},
      {"lib", {}},
      {"a/b/c/Makefile", {"deep", "make"}},
      {"a/b/cd/Makefile", {"make"}},
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(ids(path), want) << path;
  EXPECT_FALSE(validPath("a:b"));
  // Paths must be relative, with forward slashes and without empty or dot segments. A colon is
  // refused in the first segment, but a/b:c below is accepted.
  for (const char* bad : {"a:b", "c:/x", "a\\b", "./a", "a//b", "a/", "../a", "", "/a", "."}) {
    EXPECT_FALSE(validPath(bad)) << bad;
  }
  EXPECT_FALSE(validPath(std::string(4097, 'a')));
  EXPECT_TRUE(validPath("a/b:c"));
  // A tab is allowed in a scanned path but not in a selector, so a file with such a name can be
  // observed although no filename selector can name it.
  EXPECT_TRUE(validPath("a\tb"));
  EXPECT_FALSE(validSelector("filenames", "a\tb"));
}

TEST(RulesProgram, MatchContent) {
  auto p = Must(Doc(R"({"id":"meta","match":{"extensions":[".txt"]}},)"
                    R"({"id":"lit","match":{"extensions":[".c"]},"content":{"contains_utf8":"needle"}},)"
                    R"({"id":"lit2","match":{"extensions":[".c"]},"content":{"contains_utf8":"absent"}})"));
  // A rule without a literal does not make a file a content candidate, so matching its content is
  // an error and not an empty result.
  EXPECT_TRUE(base::Is(p->MatchContent(File{"a.txt", 1}, "x").error(), ErrNotContentCandidate));
  auto none = p->MatchContent(File{"a.c", 3}, "abc");
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
  // The literal occurs twice, yet the file gives one observation for the rule. The digest expected
  // below is that of the whole content, not of the matched part.
  const std::string content = "needle and needle";
  auto found = p->MatchContent(File{"a.c", int64_t(content.size())}, content);
  ASSERT_TRUE(found.ok());
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ((*found)[0].rule_id, "lit");
  EXPECT_EQ((*found)[0].source_sha256, base::Hex(base::Sha256Sum(content)));
  // The stated size must equal the bytes given: 4 against 3 means the content is incomplete. The
  // next case states the right size, 2, so that only the UTF-8 check can fail.
  EXPECT_TRUE(base::Is(p->MatchContent(File{"a.c", 4}, "abc").error(), ErrContentIncomplete));
  EXPECT_TRUE(base::Is(p->MatchContent(File{"a.c", 2}, "\xFF\xFE").error(), ErrContentNotUTF8));
  EXPECT_TRUE(base::Is(p->MatchContent(File{"a.c", 70000}, std::string(70000, 'a')).error(), ErrContentTooLarge));
  EXPECT_TRUE(base::Is(p->MatchContent(File{"../a.c", 1}, "a").error(), ErrInvalidInputFile));
  EXPECT_TRUE(base::Is(p->MatchContent(File{"a.c", -1}, "").error(), ErrInvalidInputFile));
  // A literal that almost matches everywhere: aaaa...ab in aaaa...a (the case a naive search makes quadratic).
  auto crafted = Must(Doc(R"({"id":"c","match":{"extensions":[".c"]},"content":{"contains_utf8":")" +
                          std::string(4095, 'a') + R"(b"}})"));
  // The text is exactly the 65,536 bytes allowed and the literal exactly 4,096, with its mismatch
  // in the last byte.
  const std::string hay(65536, 'a');
  auto miss = crafted->MatchContent(File{"x.c", int64_t(hay.size())}, hay);
  ASSERT_TRUE(miss.ok());
  EXPECT_TRUE(miss->empty());
  // The text is 60,000 + 4,095 + 1 = 64,096 bytes, still within the limit. The literal ends at the
  // last byte, so a search that stops one position early would miss it.
  const std::string hit = hay.substr(0, 60000) + std::string(4095, 'a') + "b";
  auto ok = crafted->MatchContent(File{"x.c", int64_t(hit.size())}, hit);
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->size(), 1u);
}

// Builds a collector for a plain directory, which takes no tree. A max of 0 means no caller limit,
// leaving the built-in 65,536 bytes in force.
std::unique_ptr<Collector> NewC(std::shared_ptr<const Program> p, int64_t max = 0) {
  auto c = Collector::New(std::move(p), "directory", "", max);
  EXPECT_TRUE(c.ok());
  return std::move(c).value();
}

TEST(RulesCollector, Context) {
  auto p = Must(Doc(R"({"id":"a","match":{"filenames":["x"]}})"));
  EXPECT_TRUE(base::Is(Collector::New(nullptr, "directory", "", 0).error(), ErrCollectorContext));
  // A git source needs a tree id, and forty capital letters are not accepted as one. A directory
  // must come with an empty tree, as the next line checks.
  EXPECT_TRUE(base::Is(Collector::New(p, "git", std::string(40, 'A'), 0).error(), ErrCollectorContext));
  EXPECT_TRUE(base::Is(Collector::New(p, "directory", "a", 0).error(), ErrCollectorContext));
  EXPECT_TRUE(base::Is(Collector::New(p, "svn", "", 0).error(), ErrCollectorContext));
  EXPECT_TRUE(base::Is(Collector::New(p, "directory", "", -1).error(), ErrCollectorContext));
  auto c = NewC(p);
  auto r = c->Finish();
  ASSERT_TRUE(r.ok());
  // No files and no omissions still make a complete report, and the rule keeps its summary row
  // with nothing matched.
  EXPECT_EQ((*r)->status, "complete");
  EXPECT_EQ((*r)->rules.size(), 1u);
  EXPECT_EQ((*r)->source_consistency, "live_directory");
  EXPECT_TRUE(base::Is(c->ObserveMetadata(File{"x", 1}).error(), ErrCollectorSequence));
  // Finish may be called again after sealing, whereas further observations are refused. Each call
  // hands out its own report: changing the first one afterwards leaves the second untouched.
  auto again = c->Finish();
  ASSERT_TRUE(again.ok());
  (*r)->status = "changed";
  EXPECT_EQ((*again)->status, "complete");
}

TEST(RulesCollector, MetadataContentAndLimits) {
  auto p = Must(Doc(R"({"id":"m1","match":{"extensions":[".c"]}},{"id":"m2","match":{"path_prefixes":["src/"]}},)"
                    R"({"id":"k","match":{"extensions":[".c"]},"content":{"contains_utf8":"TODO"}})"));
  // The effective limit is the smaller of 65,536 and a nonzero caller maximum. The omission reason
  // names the bound that applied, so 70,000 still gives file_too_large and only 1,000 gives
  // caller_file_limit.
  for (auto [max, limit, reason] : {std::tuple<int64_t, int64_t, const char*>{0, 65536, "file_too_large"},
                                    {70000, 65536, "file_too_large"},
                                    {1000, 1000, "caller_file_limit"}}) {
    auto c = NewC(p, max);
    auto big = c->ObserveMetadata(File{"src/big.c", limit + 1000});
    ASSERT_TRUE(big.ok());
    // False means that no content is wanted, not that the file is ignored: it is too large to
    // read, but its metadata matches still count.
    EXPECT_FALSE(*big);
    auto small = c->ObserveMetadata(File{"src/a.c", 8});
    ASSERT_TRUE(small.ok());
    EXPECT_TRUE(*small);
    // Four bytes against a stated size of eight are refused, and the refusal does not use up the
    // file: the complete content is accepted next. After that, a second observation or an omission
    // is out of sequence.
    EXPECT_TRUE(base::Is(c->ObserveContent(File{"src/a.c", 8}, "TODO"), ErrContentIncomplete));
    EXPECT_FALSE(c->ObserveContent(File{"src/a.c", 8}, "a TODO b"));
    EXPECT_TRUE(base::Is(c->ObserveContent(File{"src/a.c", 8}, "a TODO b"), ErrCollectorSequence));
    EXPECT_TRUE(base::Is(c->OmitContent(File{"src/a.c", 8}, "invalid_utf8"), ErrCollectorSequence));
    EXPECT_TRUE(base::Is(c->OmitContent(File{"src/a.c", 8}, "other"), ErrCollectorContext));
    EXPECT_TRUE(base::Is(c->ObserveContent(File{"README", 1}, "x"), ErrNotContentCandidate));
    // An Error converts to true when it holds a failure, so ASSERT_FALSE is the check for success.
    ASSERT_FALSE(c->Omit("non_regular_file"));
    auto r = c->Finish();
    ASSERT_TRUE(r.ok());
    const Report& rep = **r;
    EXPECT_EQ(rep.limits.content_bytes, limit);
    EXPECT_EQ(rep.limits.caller_max_file_bytes, max);
    EXPECT_EQ(rep.inventory_files, 2u);
    EXPECT_EQ(rep.content_candidate_files, 2u);
    EXPECT_EQ(rep.content_eligible_files, 1u);
    EXPECT_EQ(rep.content_omitted_files, 1u);
    // The large file matches m1 and m2; the small one matches m1, m2 and k, giving 2 + 3 = 5.
    EXPECT_EQ(rep.total_matches, 5u);
    EXPECT_EQ(rep.omissions, (std::map<std::string, uint64_t>{{reason, 1}, {"non_regular_file", 1}}));
    EXPECT_EQ(rep.status, "partial");
    EXPECT_EQ(rep.rules[0].content_omitted_files, 1u);  // k
    EXPECT_EQ(rep.rules[0].matched_files, 1u);
    ASSERT_EQ(rep.observations.size(), 5u);
    EXPECT_EQ(rep.observations[0].path, "src/a.c");
    EXPECT_EQ(rep.observations[0].rule_id, "k");
    EXPECT_EQ(rep.observations[0].evidence, "content");
    EXPECT_EQ(rep.observations[1].rule_id, "m1");
    EXPECT_TRUE(rep.observations[1].source_sha256.empty());
  }
}

TEST(RulesCollector, BudgetNotEvaluatedAndRetention) {
  auto p = Must(Doc(R"({"id":"k","match":{"extensions":[".c"]},"content":{"contains_utf8":"x"}})"));
  auto c = NewC(p);
  // Starting at 1000 keeps the names the same width. Unlike content, metadata has no budget of 256
  // files, so 258 are accepted as candidates.
  for (int i = 0; i < 258; ++i) ASSERT_TRUE(*c->ObserveMetadata(File{"f" + std::to_string(1000 + i) + ".c", 1}));
  for (int i = 0; i < 256; ++i) ASSERT_FALSE(c->ObserveContent(File{"f" + std::to_string(1000 + i) + ".c", 1}, "x"));
  // The 257th content is refused, but the file can still be given a reason. The last file,
  // f1257.c, gets neither call, and Finish counts it as not_evaluated.
  EXPECT_TRUE(base::Is(c->ObserveContent(File{"f1256.c", 1}, "x"), ErrCollectorSequence));
  ASSERT_FALSE(c->OmitContent(File{"f1256.c", 1}, "content_budget"));
  auto r = c->Finish();
  ASSERT_TRUE(r.ok());
  EXPECT_EQ((*r)->omissions, (std::map<std::string, uint64_t>{{"content_budget", 1}, {"not_evaluated", 1}}));
  EXPECT_EQ((*r)->content_omitted_files, 2u);
  EXPECT_EQ((*r)->status, "partial");

  auto m = Must(Doc(R"({"id":"a","match":{"extensions":[".c"]}},{"id":"b","match":{"extensions":[".c"]}})"));
  std::vector<std::string> paths;
  // 550 files times two rules make 1,100 matches, of which 1,024 are kept and 76 omitted. Those
  // kept are the smallest by path and rule id, so they cover 1,024 / 2 = 512 paths, p10000.c to
  // p10511.c.
  for (int i = 0; i < 550; ++i) paths.push_back("p" + std::to_string(10000 + i) + ".c");
  std::string first;
  for (unsigned seed : {1u, 2u}) {
    // A different arrival order must give the same JSON text, which fails if retention depends on
    // which matches came first.
    std::shuffle(paths.begin(), paths.end(), std::mt19937(seed));
    auto mc = NewC(m);
    for (const std::string& path : paths) ASSERT_TRUE(mc->ObserveMetadata(File{path, 1}).ok());
    auto rep = mc->Finish();
    ASSERT_TRUE(rep.ok());
    EXPECT_EQ((*rep)->observations.size(), 1024u);
    EXPECT_EQ((*rep)->omitted_matches, 76u);
    EXPECT_EQ((*rep)->observations.back().path, "p10511.c");
    EXPECT_EQ((*rep)->observations.back().rule_id, "b");
    EXPECT_EQ((*rep)->status, "partial");
    json::Writer w;
    (*rep)->WriteJson(w);
    auto text = w.Text();
    if (first.empty()) first = *text;
    EXPECT_EQ(*text, first);
  }
}

TEST(RulesCollector, StatusRules) {
  auto p = Must(Doc(R"({"id":"a","match":{"filenames":["x"]}})"));
  auto skipped = NewC(p);
  ASSERT_FALSE(skipped->Omit("tree_size_limit"));
  // A tree limit with no file observed means skipped, and the same limit after one file means
  // partial. An unsupported path gives partial even when nothing was observed.
  EXPECT_EQ((*skipped->Finish())->status, "skipped");
  auto partial = NewC(p);
  ASSERT_TRUE(partial->ObserveMetadata(File{"y", 1}).ok());
  ASSERT_FALSE(partial->Omit("tree_size_limit"));
  EXPECT_EQ((*partial->Finish())->status, "partial");
  auto unsupported = NewC(p);
  ASSERT_FALSE(unsupported->Omit("unsupported_path"));
  EXPECT_EQ((*unsupported->Finish())->status, "partial");
  EXPECT_TRUE(base::Is(NewC(p)->ObserveMetadata(File{"a//b", 1}).error(), ErrInvalidInputFile));
}

}  // namespace
}  // namespace tovrik::rules

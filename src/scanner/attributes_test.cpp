/*
 * Checks the attribute parser, the glob translator and the rule resolver against tables of
 * expected results, then against the answers of `git check-attr`. Attribute text goes through
 * RulesOf, which parses each file and orders the rules by depth, and then through Resolve, which
 * asks three entry points about one path and expects them to agree. Outcomes are compared as text
 * built by Describe and DescribeTrace, so a mismatch prints the whole record. Rule order carries
 * the meaning: later rules override earlier ones, which is why the helpers keep the line order
 * within a file and put deeper files last.
 */
#include "scanner/attributes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/context.h"
#include "scanner/git_test_fixture.h"
#include "vexalang/lookups.h"
#include "vexalang/strategies.h"

namespace tovrik::scanner {
namespace {

using gittest::Sh;
using gittest::TempTree;

// Holds no per-test state; what the tests share is the process-wide vexalang setup done once for
// the suite.
class AttributesTest : public ::testing::Test {
 protected:
  // GoogleTest runs this once before the suite's first test. The tests expect alias lookups to
  // work during parsing, for example "csharp" stored as "C#".
  static void SetUpTestSuite() { vexalang::Initialize(); }
};

// The path is relative to the repository root and decides where the rules apply:
// "a/b/.gitattributes" gives the scope "a/b", a bare ".gitattributes" the empty scope.
struct AttrFile {
  std::string path;
  std::string content;
};

// The rules of several attribute files as a tree walk orders them: stably by the depth of their scope.
std::vector<attributeRule> RulesOf(const std::vector<AttrFile>& files, bool git_form,
                                   std::vector<std::string>* warnings = nullptr) {
  std::vector<attributeRule> rules;
  for (const AttrFile& f : files) {
    // The two parsers differ on quoted patterns: the Git form drops such a line with a warning,
    // the directory form decodes it into a rule. Each file gets the full rule limit of its own, so
    // the limit is not shared between the files of one call.
    parsedAttributes p = git_form ? parseGitAttributesBounded(f.path, f.content, kAttributeScanRuleLimit)
                                  : parseAttributesBounded(f.path, f.content, kAttributeScanRuleLimit);
    for (auto& r : p.rules) rules.push_back(std::move(r));
    // The parser's messages name a line but no file, so the path is put in front to tell apart
    // warnings from several files.
    if (warnings) {
      for (auto& w : p.warnings) warnings->push_back(f.path + ": " + w);
    }
  }
  // The root counts as 0 and a directory as its slashes plus one: "" is 0, "a" is 1, "a/b" is 2.
  // Without the extra one, "a" would tie with the root and the input order would decide which of
  // them wins.
  auto depth = [](const attributeRule& r) {
    return r.scope.empty() ? 0 : 1 + static_cast<int>(std::count(r.scope.begin(), r.scope.end(), '/'));
  };
  // Shallow scopes come first so that a deeper file is applied later and overrides. The sort must
  // be stable: rules of one file have equal depth, and their line order decides which assignment
  // stands.
  std::stable_sort(rules.begin(), rules.end(),
                   [&](const attributeRule& a, const attributeRule& b) { return depth(a) < depth(b); });
  return rules;
}

// Keeps "absent" apart from "false", because an attribute nobody mentioned and one cleared with a
// leading "-" are different results.
std::string Tri(const std::optional<bool>& v) { return !v ? "absent" : (*v ? "true" : "false"); }

// A language that is set but empty prints as "lang=set:", which is how an unknown alias shows,
// while "lang=none" means that no language was decided.
std::string Describe(const overrides& o) {
  return "lang=" + std::string(o.languageSet ? "set:" + o.language : "none") + " lfs=" + (o.lfsTracked ? "1" : "0") +
         " vendored=" + Tri(o.vendored) + " generated=" + Tri(o.generated) + " detectable=" + Tri(o.detectable) +
         " documentation=" + Tri(o.documentation);
}

// One row reads like "filter=lfs@.gitattributes:2/retained;". Rows are joined in the order given,
// so equal strings also mean equal row order.
std::string DescribeTrace(const std::vector<tracedOverride>& rows) {
  std::string out;
  for (const tracedOverride& t : rows) {
    out += t.Attribute + "=" + t.Value + "@" + t.Source + ":" + std::to_string(t.Line) + "/" + t.Provenance + ";";
  }
  return out;
}

// Resolves one path per path and through a resolver made from the same rules, which must agree to the trace.
overrides Resolve(const std::vector<attributeRule>& rules, const std::string& path) {
  auto r = resolveAttributesTraceContext(base::Context::Background(), path, rules);
  EXPECT_TRUE(r.ok()) << r.error().message();
  // An EXPECT does not leave the function, and ASSERT cannot be used where a value is returned, so
  // the failed case returns default overrides before `r` is read.
  if (!r.ok()) return overrides{};
  // The resolver is built from the whole rule list before it sees a path, so this also checks that
  // work prepared ahead gives the same result as resolving directly.
  const attributeResolver resolver(rules);
  auto prepared = resolver.resolve(base::Context::Background(), path, true);
  EXPECT_TRUE(prepared.ok());
  if (prepared.ok()) {
    EXPECT_EQ(Describe(prepared->attrs), Describe(r->attrs)) << path;
    EXPECT_EQ(DescribeTrace(prepared->trace), DescribeTrace(r->trace)) << path;
  }
  // This form returns overrides without trace rows, so the attributes are all there is to compare.
  auto plain = resolveAttributesContext(base::Context::Background(), path, rules);
  EXPECT_TRUE(plain.ok());
  if (plain.ok()) {
    EXPECT_EQ(Describe(*plain), Describe(r->attrs)) << path;
  }
  return r->attrs;
}

// Compares the generated regular expression character for character, so a change to the translator
// that matches the same paths but spells the expression differently fails here too.
TEST_F(AttributesTest, GlobTranslation) {
  struct Case {
    std::string glob, regex, error;
  };
  const Case cases[] = {
      {"*.js", "^[^/]*\\.js$", ""},
      {"**/foo", "^(?:.*/)?foo$", ""},
      {"a/**/b", "^a/(?:.*/)?b$", ""},
      {"docs/**", "^docs/.*$", ""},
      {"**", "^.*$", ""},
      {"a**b", "^a[^/]*b$", ""},
      {"a/**b", "^a/[^/]*b$", ""},
      {"x**", "^x[^/]*$", ""},
      // A longer run of stars is one double star.
      {"***", "^.*$", ""},
      {"a/****/b", "^a/(?:.*/)?b$", ""},
      {"docs/***", "^docs/.*$", ""},
      {"a***b", "^a[^/]*b$", ""},
      {"?x", "^[^/]x$", ""},
      {"[!a]x", "^[^/a]x$", ""},
      {"[^a]x", "^[^/a]x$", ""},
      {"[a-c]", "^[a-c]$", ""},
      {"a\\*b", "^a\\*b$", ""},
      {"a\\b", "^ab$", ""},
      {"a\\", "^a\\\\$", ""},
      {"a+b(c)|{d}^$.", "^a\\+b\\(c\\)\\|\\{d\\}\\^\\$\\.$", ""},
      {"caf\xc3\xa9", "^caf\xc3\xa9$", ""},
      {"[", "", "invalid bracket class in pattern"},
      {"a[bc", "", "invalid bracket class in pattern"},
      {"[]a]", "", "invalid bracket class in pattern"},
      {"[a/b]", "", "unsupported bracket class in pattern"},
      {"[a[b]", "", "unsupported bracket class in pattern"},
  };
  for (const Case& c : cases) {
    auto r = translateGlob(c.glob);
    // An empty error marks a case that must translate; its regex must then compile as well, since
    // translation alone does not prove that the engine accepts the result.
    if (c.error.empty()) {
      ASSERT_TRUE(r.ok()) << c.glob << ": " << r.error().message();
      EXPECT_EQ(*r, c.regex) << c.glob;
      EXPECT_TRUE(compileGlob(c.glob).ok()) << c.glob;
    } else {
      ASSERT_FALSE(r.ok()) << c.glob;
      EXPECT_EQ(r.error().message(), c.error) << c.glob;
    }
  }
  // A reversed range translates but does not compile; the engine's message is the error.
  auto bad = compileGlob("[z-a]");
  // Stops here on success, because the next line reads the error. Just the range "z-a" is looked
  // for, which leaves the rest of the engine's wording free to change.
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().message().find("z-a"), std::string::npos) << bad.error().message();
}

// Runs the compiled patterns, which covers what the text of a regex does not show, such as how the
// engine treats "$" and multi-byte characters.
TEST_F(AttributesTest, GlobMatching) {
  struct Case {
    std::string glob, text;
    bool match;
  };
  const Case cases[] = {
      {"*.js", "a.js", true},      {"*.js", "d/a.js", false}, {"**/foo", "foo", true},
      {"**/foo", "a/b/foo", true}, {"**/foo", "afoo", false}, {"docs/**", "docs/a/b", true},
      {"docs/**", "docs", false},  {"a/**/b", "a/b", true},   {"a/**/b", "a/x/y/b", true},
      {"[!a]x", "bx", true},       {"[!a]x", "ax", false},    {"[!a]x", "/x", false},
      {"?", "\xc3\xa9", true},     {"a.c", "abc", false},     {"a\\*b", "a*b", true},
      {"a\\*b", "axb", false},     {"a\\", "a\\", true},      {"x", "x\n", false},
  };
  for (const Case& c : cases) {
    auto re = compileGlob(c.glob);
    ASSERT_TRUE(re.ok()) << c.glob;
    EXPECT_EQ(re->Match(c.text), c.match) << c.glob << " ~ " << c.text;
  }
}

TEST_F(AttributesTest, FieldSplitting) {
  struct Case {
    std::string line;
    std::vector<std::string> fields;
    std::string error;
  };
  const Case cases[] = {
      {"*.c  text\tdiff", {"*.c", "text", "diff"}, ""},
      {"\"a b.txt\" linguist-vendored", {"a b.txt", "linguist-vendored"}, ""},
      {"\"a\\\"b\" x", {"a\"b", "x"}, ""},
      {"\"a\\\\\" x", {"a\\", "x"}, ""},
      {"\"\\t\\101\\x41\\u00e9\\U0001F600\" x", {"\tAA\xc3\xa9\xf0\x9f\x98\x80", "x"}, ""},
      {"\"a\"x y", {"a", "x", "y"}, ""},
      {"\"abc", {}, "unterminated quoted pattern"},
      {"\"ab\\\" c", {}, "unterminated quoted pattern"},
      {"\"a\\q\" x", {}, "invalid quoted pattern: invalid syntax"},
      {"\"a\\400\" x", {}, "invalid quoted pattern: invalid syntax"},
      {"\"\\uD800\" x", {}, "invalid quoted pattern: invalid syntax"},
  };
  for (const Case& c : cases) {
    auto r = attributeFields(c.line);
    if (c.error.empty()) {
      ASSERT_TRUE(r.ok()) << c.line << ": " << r.error().message();
      EXPECT_EQ(*r, c.fields) << c.line;
    } else {
      ASSERT_FALSE(r.ok()) << c.line;
      EXPECT_EQ(r.error().message(), c.error) << c.line;
    }
  }
}

TEST_F(AttributesTest, ValueEncoding) {
  parsedAttributes p = parseAttributesBounded(
      ".gitattributes",
      "x a -b !c d=v -e=v !f=v g= -h= linguist-language=csharp -linguist-language=ruby !linguist-language "
      "linguist-language linguist-language= linguist-language=nosuchlang\n",
      kAttributeScanRuleLimit);
  ASSERT_EQ(p.rules.size(), 1u);
  // Kept as a list and not a map, because repeated names must all survive parsing in their written
  // order; the resolver settles later which one stands.
  std::vector<std::pair<std::string, std::string>> got;
  for (const assignment& a : p.rules[0].values) {
    got.emplace_back(a.name, a.value);
    EXPECT_EQ(a.source, ".gitattributes");
    EXPECT_EQ(a.line, 1);
  }
  // A bare name is stored as "true", "-" as "false" and "!" as the empty string, which means
  // unspecified. An explicit value outranks the prefix for ordinary names, so "-e=v" is "v", but
  // for linguist-language the prefix wins and "-linguist-language=ruby" is stored empty. A written
  // but empty value needs its own marker, since the empty string is already taken.
  const std::vector<std::pair<std::string, std::string>> want = {
      {"a", "true"},
      {"b", "false"},
      {"c", ""},
      {"d", "v"},
      {"e", "v"},
      {"f", "v"},
      {"g", "__empty_attribute__"},
      {"h", "__empty_attribute__"},
      {"linguist-language", "C#"},
      {"linguist-language", ""},
      {"linguist-language", ""},
      {"linguist-language", "__unknown_language__"},
      {"linguist-language", "__unknown_language__"},
      {"linguist-language", "__unknown_language__"},
  };
  EXPECT_EQ(got, want);
  // A bare linguist-language is looked up as the alias "true" and an empty one as the marker text,
  // so both are reported the same way as a misspelt language.
  EXPECT_EQ(p.warnings, (std::vector<std::string>{"line 1: unknown language alias true",
                                                  "line 1: unknown language alias __empty_attribute__",
                                                  "line 1: unknown language alias nosuchlang"}));
}

TEST_F(AttributesTest, ParseWarningsAndSkippedLines) {
  struct Case {
    std::string name, path, content;
    bool git_form;
    std::vector<std::string> warnings;
    size_t rules;
  };
  // The rule count tells skipped lines from reported ones. Comments, blank lines, patterns without
  // attributes and directory patterns vanish without a warning, while negative patterns and bad
  // brackets warn and give no rule. An unsupported linguist attribute warns but keeps the line's
  // rule. Warnings carry the line number in the file, skipped lines included, and a CRLF ending
  // changes neither the numbers nor the messages.
  const Case cases[] = {
      {"comments blanks and bare patterns",
       ".gitattributes",
       "# c\n\n   \n*.c\n  # indented\n*.h text\n",
       false,
       {},
       1},
      {"negative pattern",
       ".gitattributes",
       "*.c text\n!*.h text\n",
       false,
       {"line 2: negative patterns are not allowed by Git attributes"},
       1},
      {"negative pattern alone",
       ".gitattributes",
       "!foo\n",
       false,
       {"line 1: negative patterns are not allowed by Git attributes"},
       0},
      {"directory pattern skipped silently", ".gitattributes", "docs/ linguist-documentation\n", false, {}, 0},
      {"bracket errors",
       ".gitattributes",
       "a[b x\n[a/b] x\n[z-a] x\n",
       false,
       {"line 1: invalid bracket class in pattern", "line 2: unsupported bracket class in pattern",
        "line 3: invalid character class range: z-a"},
       0},
      {"macro outside the root",
       "sub/.gitattributes",
       "[attr]m linguist-vendored\n*.c m\n",
       false,
       {"line 1: attribute macros are only valid in root .gitattributes"},
       1},
      {"macro at the root", ".gitattributes", "[attr]m linguist-vendored\n[attr] x\n", false, {}, 2},
      {"unsupported linguist attribute",
       ".gitattributes",
       "*.c linguist-foo linguist-vendored other\n",
       false,
       {"line 1: unsupported attribute linguist-foo"},
       1},
      {"quoted pattern in a directory",
       ".gitattributes",
       "\"a b.c\" linguist-vendored\n\"bad\n",
       false,
       {"line 2: unterminated quoted pattern"},
       1},
      {"quoted pattern in Git",
       ".gitattributes",
       "*.c x\n  \"a b.c\" linguist-vendored\n[q x\n",
       true,
       {"line 2: quoted pattern ignored to match Linguist 9.7.0", "line 3: invalid bracket class in pattern"},
       1},
      {"CRLF lines",
       ".gitattributes",
       "*.c linguist-vendored\r\n!x y\r\n",
       false,
       {"line 2: negative patterns are not allowed by Git attributes"},
       1},
  };
  for (const Case& c : cases) {
    parsedAttributes p = c.git_form ? parseGitAttributesBounded(c.path, c.content, kAttributeScanRuleLimit)
                                    : parseAttributesBounded(c.path, c.content, kAttributeScanRuleLimit);
    EXPECT_EQ(p.warnings, c.warnings) << c.name;
    EXPECT_EQ(p.rules.size(), c.rules) << c.name;
    // A refused line must not be mistaken for a spent rule budget, which is a separate flag.
    EXPECT_FALSE(p.exceeded) << c.name;
  }
  // Scope and basename.
  parsedAttributes p = parseAttributesBoundedFrom("a/b/.gitattributes", "shown", "x y\n/x y\nd/x y\n", 10);
  // Stops on a wrong count, since the checks below index the rules.
  ASSERT_EQ(p.rules.size(), 3u);
  EXPECT_EQ(p.rules[0].scope, "a/b");
  // A pattern without any slash is matched against the file name at every depth; one slash, even a
  // leading one, ties it to the scope directory.
  EXPECT_TRUE(p.rules[0].basename);
  EXPECT_FALSE(p.rules[1].basename);
  EXPECT_FALSE(p.rules[2].basename);
  // The scope comes from the first argument and the reported source from the second, so a caller
  // can show another name without moving the rules.
  EXPECT_EQ(p.rules[0].values[0].source, "shown");
  // A leading "./" must not become a scope of ".", or the rules would sit one level too deep.
  EXPECT_EQ(parseAttributesBounded("./.gitattributes", "x y\n", 10).rules[0].scope, "");
}

TEST_F(AttributesTest, RuleBudget) {
  // Five lines that each cost one rule, then a negative pattern that gives a warning and no rule.
  std::string content;
  for (int i = 0; i < 5; ++i) content += "f" + std::to_string(i) + " text\n";
  content += "!neg x\n";
  struct Case {
    int64_t budget;
    size_t rules;
    bool exceeded;
  };
  // A budget of 5 is used up exactly and is not exceeded, since the last line costs nothing. With
  // 4, the fifth rule is the first that does not fit. A negative budget behaves like zero.
  for (const Case c : {Case{5, 5, false}, Case{6, 5, false}, Case{4, 4, true}, Case{0, 0, true}, Case{-3, 0, true}}) {
    parsedAttributes p = parseAttributesBounded(".gitattributes", content, c.budget);
    EXPECT_EQ(p.rules.size(), c.rules) << c.budget;
    EXPECT_EQ(p.exceeded, c.exceeded) << c.budget;
    // Parsing stops at the rule that does not fit: the later line's warning is not reached.
    EXPECT_EQ(p.warnings.size(), c.exceeded ? 0u : 1u) << c.budget;
  }
  // Macro definitions count as rules.
  parsedAttributes m = parseAttributesBounded(".gitattributes", "[attr]a x\n[attr]b y\n", 1);
  // The first definition uses the budget of 1 and is kept; the second sets the flag.
  EXPECT_TRUE(m.exceeded);
  EXPECT_EQ(m.rules.size(), 1u);
}

TEST_F(AttributesTest, ResolutionEdgeCases) {
  struct Case {
    std::string name;
    std::vector<AttrFile> files;
    std::string path, want;
  };
  // The result of a path that no rule touches, shared by the cases where a rule must not apply.
  const std::string none = "lang=none lfs=0 vendored=absent generated=absent detectable=absent documentation=absent";
  const std::vector<AttrFile> scoped = {
      {"src/.gitattributes", "*.js linguist-vendored\n/gen/*.c linguist-generated\n"}};
  // "old.c" and "!linguist-vendored" are split over two literals but form one line. That line
  // takes back the "false" of the line before, so the result is absent. Of the written values just
  // "false" reads as false; an empty value and "0" both read as true.
  const std::vector<AttrFile> later = {
      {".gitattributes",
       "*.c linguist-vendored\nmain.c -linguist-vendored\nold.c -linguist-vendored\nold.c "
       "!linguist-vendored\n*.e linguist-vendored=\n*.z linguist-vendored=0\n*.f "
       "linguist-vendored=false\n"}};
  const std::vector<AttrFile> macro = {{".gitattributes",
                                        "[attr]thirdparty linguist-vendored -linguist-detectable\n"
                                        "lib/** thirdparty\n"}};
  // The definition is refused outside the root, so "thirdparty" on the next line is a plain
  // attribute with no effect on the overrides.
  const std::vector<AttrFile> sub_macro = {{"sub/.gitattributes",
                                            "[attr]thirdparty linguist-vendored\n"
                                            "*.c thirdparty\n"}};
  // The macro names itself. Expansion has to end and still apply the flag that stands beside the
  // self-reference.
  const std::vector<AttrFile> self = {{".gitattributes", "[attr]loop loop linguist-vendored\n*.c loop\n"}};
  // "binary" works without a definition here, but sets nothing that the overrides record.
  const std::vector<AttrFile> binary = {{".gitattributes", "*.bin binary\n"}};
  const std::vector<AttrFile> binary_redefined = {
      {".gitattributes", "[attr]binary linguist-generated\n*.bin binary\n"}};
  const std::vector<AttrFile> docs = {{".gitattributes", "docs/** linguist-documentation\nskip/ linguist-vendored\n"}};
  // An unknown alias still counts as a set language with an empty name, whereas
  // "-linguist-language" removes the earlier Ruby and leaves none.
  const std::vector<AttrFile> language = {
      {".gitattributes",
       "*.cs linguist-language=csharp\n*.q linguist-language=nosuch\n*.r linguist-language=Ruby\n"
       "*.r -linguist-language\n"}};
  // The flag is on for the value "lfs" alone, so a later "filter=other" on the same path turns it
  // off.
  const std::vector<AttrFile> lfs = {{".gitattributes", "*.bin filter=lfs\nkeep.bin filter=other\n"}};
  // The deeper file is listed first on purpose: RulesOf has to move the root rules ahead of it.
  // For a/x.c the root then sets generated and vendored to true, and a/.gitattributes turns
  // generated to false and leaves vendored alone.
  const std::vector<AttrFile> layered = {{"a/.gitattributes", "*.c linguist-generated=false\n"},
                                         {".gitattributes", "*.c linguist-generated linguist-vendored\n"}};
  const Case cases[] = {
      {"scoped basename rule", scoped, "src/a.js",
       "lang=none lfs=0 vendored=true generated=absent detectable=absent documentation=absent"},
      {"scoped basename rule below", scoped, "src/lib/b.js",
       "lang=none lfs=0 vendored=true generated=absent detectable=absent documentation=absent"},
      {"outside the scope", scoped, "a.js", none},
      {"scope is a directory prefix", scoped, "srcx/a.js", none},
      {"anchored pattern", scoped, "src/gen/x.c",
       "lang=none lfs=0 vendored=absent generated=true detectable=absent documentation=absent"},
      {"anchored pattern below", scoped, "src/x/gen/x.c", none},
      {"later line overrides", later, "main.c",
       "lang=none lfs=0 vendored=false generated=absent detectable=absent documentation=absent"},
      {"unspecified again", later, "old.c", none},
      {"empty value is true", later, "a.e",
       "lang=none lfs=0 vendored=true generated=absent detectable=absent documentation=absent"},
      {"zero is true", later, "a.z",
       "lang=none lfs=0 vendored=true generated=absent detectable=absent documentation=absent"},
      {"false is false", later, "a.f",
       "lang=none lfs=0 vendored=false generated=absent detectable=absent documentation=absent"},
      {"root macro", macro, "lib/x/y.c",
       "lang=none lfs=0 vendored=true generated=absent detectable=false documentation=absent"},
      {"subdirectory macro refused", sub_macro, "sub/a.c", none},
      {"self-naming macro", self, "a.c",
       "lang=none lfs=0 vendored=true generated=absent detectable=absent documentation=absent"},
      {"built-in binary", binary, "a.bin", none},
      {"redefined binary", binary_redefined, "a.bin",
       "lang=none lfs=0 vendored=absent generated=true detectable=absent documentation=absent"},
      {"docs double star", docs, "docs/a/b.md",
       "lang=none lfs=0 vendored=absent generated=absent detectable=absent documentation=true"},
      {"directory pattern", docs, "skip/a.c", none},
      {"alias lookup", language, "a.cs",
       "lang=set:C# lfs=0 vendored=absent generated=absent detectable=absent documentation=absent"},
      {"unknown alias", language, "a.q",
       "lang=set: lfs=0 vendored=absent generated=absent detectable=absent documentation=absent"},
      {"language unset", language, "a.r", none},
      {"lfs", lfs, "a.bin", "lang=none lfs=1 vendored=absent generated=absent detectable=absent documentation=absent"},
      {"lfs cleared", lfs, "keep.bin", none},
      {"deeper file wins", layered, "a/x.c",
       "lang=none lfs=0 vendored=true generated=false detectable=absent documentation=absent"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(Resolve(RulesOf(c.files, true), c.path)), c.want) << c.name;
  }
}

TEST_F(AttributesTest, QuotedPatternsByForm) {
  const std::vector<AttrFile> files = {{".gitattributes", "\"a b.txt\" linguist-vendored\n"}};
  // The same line under both forms: the directory form applies the decoded pattern to the path
  // with the space, and the Git form below reports the line and leaves the path undecided.
  EXPECT_EQ(Resolve(RulesOf(files, false), "a b.txt").vendored, std::optional<bool>(true));
  std::vector<std::string> warnings;
  EXPECT_EQ(Resolve(RulesOf(files, true, &warnings), "a b.txt").vendored, std::nullopt);
  EXPECT_EQ(warnings,
            std::vector<std::string>{".gitattributes: line 1: quoted pattern ignored to match Linguist 9.7.0"});
}

TEST_F(AttributesTest, MacroLimits) {
  // A chain of 40 macros each naming the next: expansion stops after 32 levels.
  std::string content;
  for (int i = 0; i < 40; ++i) content += "[attr]m" + std::to_string(i) + " m" + std::to_string(i + 1) + "\n";
  // m32 is given a visible flag right at the limit and m40 one beyond it, so both results must
  // stay absent.
  content += "[attr]m40 linguist-vendored\n[attr]m32 linguist-generated\n*.c m0\n";
  auto rules = RulesOf({{".gitattributes", content}}, false);
  overrides o = Resolve(rules, "a.c");
  // m0 (level 0) ... m32 reached at level 32 and not expanded further.
  EXPECT_EQ(o.generated, std::nullopt);
  EXPECT_EQ(o.vendored, std::nullopt);

  std::string shallow;
  // The chain one step inside the limit: m0 to m30 each name the next and m31, at level 31, is the
  // 32nd macro to expand, so its flag must arrive.
  for (int i = 0; i < 31; ++i) shallow += "[attr]m" + std::to_string(i) + " m" + std::to_string(i + 1) + "\n";
  shallow += "[attr]m31 linguist-vendored\n*.c m0\n";
  EXPECT_EQ(Resolve(RulesOf({{".gitattributes", shallow}}, false), "a.c").vendored, std::optional<bool>(true));

  // A rule that expands to more than 4096 assignments keeps the first 4096: a macro of 5000 fields ending in the
  // vendored flag leaves it unset, while one assignment fewer than the cap keeps it.
  auto wide = [](int fields) {
    // The flag comes after all filler names, so it is the first thing lost when the expansion is
    // cut short.
    std::string line = "[attr]big";
    for (int i = 0; i < fields; ++i) line += " a" + std::to_string(i);
    return line + " linguist-vendored\n*.c big\n";
  };
  EXPECT_EQ(Resolve(RulesOf({{".gitattributes", wide(5000)}}, false), "a.c").vendored, std::nullopt);
  // 4094 fillers and the flag make 4095 assignments, which fit under the cap of 4096.
  EXPECT_EQ(Resolve(RulesOf({{".gitattributes", wide(4094)}}, false), "a.c").vendored, std::optional<bool>(true));

  // More expansions than a resolver keeps made: the rules past its budget expand per path, with the same outcome.
  std::string many = "[attr]big";
  // 4000 fillers and the flag stay below the cap for one rule, so no expansion is cut and the
  // total over many rules is what counts.
  for (int i = 0; i < 4000; ++i) many += " a" + std::to_string(i);
  many += " linguist-vendored\n";
  // Dividing rounds down, so adding 3 ensures that the rules together expand to more than
  // kAttributeReadyMax assignments: each adds over 4000, and the quotient plus one would already
  // pass it.
  const int rules_past = static_cast<int>(kAttributeReadyMax / 4000) + 3;
  for (int i = 0; i < rules_past; ++i)
    many += (i % 2 == 0 ? "*.c big\n" : "*.c -linguist-vendored big -linguist-generated\n");
  many += "*.c linguist-generated\n";
  const overrides got = Resolve(RulesOf({{".gitattributes", many}}, false), "a.c");
  // Every odd line clears the flag and then sets it again through the macro, so the result depends
  // on the expansion keeping its place within the line.
  EXPECT_EQ(got.vendored, std::optional<bool>(true));
  // Set by the last line after many that clear it, which shows that rules past the budget still
  // apply in their order.
  EXPECT_EQ(got.generated, std::optional<bool>(true));
}

TEST_F(AttributesTest, TraceRows) {
  const std::vector<AttrFile> files = {
      {".gitattributes",
       "[attr]vend linguist-vendored\n*.c linguist-language=nosuch filter=lfs text\n"
       "*.c vend linguist-generated= -linguist-detectable !linguist-documentation\n"},
      {"sub/.gitattributes", "*.c linguist-language=rb\n"},
  };
  auto rules = RulesOf(files, true);
  auto r = resolveAttributesTraceContext(base::Context::Background(), "sub/a.c", rules);
  ASSERT_TRUE(r.ok());
  (void)Resolve(rules, "sub/a.c");  // a resolver agrees, rows included
  (void)Resolve(rules, "a.c");
  struct Row {
    std::string attr, value, source;
    int64_t line;
    std::string provenance;
  };
  const std::vector<Row> want = {
      {"filter", "lfs", ".gitattributes", 2, "retained"},
      {"linguist-detectable", "false", ".gitattributes", 3, "retained"},
      {"linguist-documentation", "unset", ".gitattributes", 3, "retained"},
      {"linguist-generated", "true", ".gitattributes", 3, "retained"},
      {"linguist-language", "Ruby", "sub/.gitattributes", 1, "retained"},
      {"linguist-vendored", "true", ".gitattributes", 1, "retained"},
  };
  ASSERT_EQ(r->trace.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(r->trace[i].Attribute, want[i].attr);
    EXPECT_EQ(r->trace[i].Value, want[i].value) << want[i].attr;
    EXPECT_EQ(r->trace[i].Source, want[i].source) << want[i].attr;
    EXPECT_EQ(r->trace[i].Line, want[i].line) << want[i].attr;
    EXPECT_EQ(r->trace[i].Provenance, want[i].provenance) << want[i].attr;
  }
  auto top = resolveAttributesTraceContext(base::Context::Background(), "a.c", rules);
  ASSERT_TRUE(top.ok());
  // Row 4 is again linguist-language. Outside sub the root's "nosuch" stands, which the trace
  // words as "unknown" and the overrides hold as a set language with an empty name.
  EXPECT_EQ(top->trace[4].Value, "unknown");
  EXPECT_TRUE(top->attrs.languageSet);
  EXPECT_EQ(top->attrs.language, "");
  // The plain form gives no rows.
  auto plain = resolveAttributeRuleSets(base::Context::Background(), "a.c", {rules}, false);
  ASSERT_TRUE(plain.ok());
  EXPECT_TRUE(plain->trace.empty());
}

TEST_F(AttributesTest, CancelledResolution) {
  std::string content;
  // Two hundred matching rules are enough work for the resolver to notice the cancelled context.
  // Take care when shrinking this, since the test does not show how often the context is looked
  // at.
  for (int i = 0; i < 200; ++i) content += "*.c linguist-vendored\n";
  auto rules = RulesOf({{".gitattributes", content}}, false);
  base::Context ctx = base::Context::WithCancel(base::Context::Background());
  // Cancelled before the call, so the outcome does not hang on timing.
  ctx.Cancel();
  auto r = resolveAttributeRuleSets(ctx, "a.c", {rules}, true);
  ASSERT_FALSE(r.ok());
  // Compares the kind of error and not its message, so callers can tell a cancelled run from a
  // broken rule.
  EXPECT_TRUE(base::Is(r.error(), base::kErrCanceled));
}

// The oracle: git check-attr over the same files, with system and global attribute files out of the way.
TEST_F(AttributesTest, AgreesWithGitCheckAttr) {
  // Several files and lines overlap on one path, so order matters as well as matching. For
  // lib/deep/z.c the root macro sets vendored to true and detectable to false, then lib/deep turns
  // vendored to false, and detectable has to survive.
  const std::vector<AttrFile> files = {
      {".gitattributes",
       "*.js linguist-vendored\n"
       "*.min.js -linguist-vendored\n"
       "docs/** linguist-documentation\n"
       "/gen/*.c linguist-generated\n"
       "*.c linguist-language=cpp\n"
       "[attr]thirdparty linguist-vendored -linguist-detectable\n"
       "lib/** thirdparty\n"
       "*.md linguist-detectable=\n"
       "*.txt linguist-vendored=0\n"
       "**/fixtures/** linguist-generated=false\n"
       "[!a]x.py linguist-language=Ruby\n"
       "?.go linguist-documentation\n"
       "*.bin filter=lfs\n"
       "keep.bin filter=other\n"
       "data/*.json linguist-generated\n"
       "x/**/y.rb linguist-vendored\n"
       "*.h !linguist-language\n"
       "*.hpp -linguist-language\n"
       "*.hpp linguist-vendored=false linguist-vendored\n"
       "\"q r.txt\" linguist-generated\n"
       "a\\*.c linguist-documentation\n"
       "# a comment\n"
       "build/ linguist-generated\n"},
      {"src/.gitattributes",
       "*.js -linguist-vendored\n"
       "/gen/*.c linguist-generated=true\n"
       "sub/*.py linguist-language=python\n"
       "*.c linguist-language=c\n"
       "**/deep/** linguist-detectable\n"},
      {"lib/deep/.gitattributes", "*.c linguist-vendored=false\n*.h linguist-generated\n"},
  };
  // The list pairs hits with near misses, such as "a*.c" and "ab.c" for the escaped star, or
  // "data/a.json" and "data/sub/a.json" for a star that must not cross a directory.
  const std::vector<std::string> paths = {
      "a.js",
      "x.min.js",
      "src/a.js",
      "src/lib/b.js",
      "srcx/a.js",
      "docs/a/b.txt",
      "gen/x.c",
      "src/gen/x.c",
      "src/gen/sub/x.c",
      "lib/x/y.c",
      "lib/deep/z.c",
      "lib/deep/z.h",
      "README.md",
      "notes.txt",
      "test/fixtures/f.c",
      "bx.py",
      "ax.py",
      "a.go",
      "ab.go",
      "big.bin",
      "keep.bin",
      "data/a.json",
      "data/sub/a.json",
      "x/y.rb",
      "x/a/b/y.rb",
      "a.h",
      "a.hpp",
      "src/sub/q.py",
      "src/deep/a/b.c",
      "q r.txt",
      "a*.c",
      "ab.c",
      "build/out.c",
      "main.C",
  };
  TempTree tree;
  Sh(tree.path(), "git init -q .");
  // Only the attribute files are written: check-attr answers for names, and the listed paths need
  // not exist.
  for (const AttrFile& f : files) tree.Write(f.path, f.content);
  std::string input;
  // With -z the input is NUL-separated. The terminator is added as a character; as a string
  // literal it would count as empty and add nothing.
  for (const std::string& p : paths) input += p + '\0';
  tree.Write(".paths", input);
  const std::string out = Sh(tree.path(),
                             "git check-attr -z --stdin filter linguist-language linguist-vendored "
                             "linguist-generated linguist-detectable linguist-documentation < .paths");
  // path NUL attribute NUL value NUL ...
  std::vector<std::string> parts;
  size_t pos = 0;
  // Each field ends in NUL, the last one included, so `pos` lands exactly on the size and ends the
  // loop.
  while (pos < out.size()) {
    const size_t nul = out.find('\0', pos);
    parts.push_back(out.substr(pos, nul - pos));
    pos = nul + 1;
  }
  ASSERT_EQ(parts.size() % 3, 0u);
  std::map<std::string, overrides> want;
  // Turns git's words into the values the parser stores. A written but empty value arrives as an
  // empty string and must become the marker, because the empty string on this side means
  // unspecified.
  auto stored = [](const std::string& v) -> std::string {
    if (v == "set") return "true";
    if (v == "unset") return "false";
    if (v == "unspecified") return "";
    if (v.empty()) return std::string(kAttributeEmptyValue);
    return v;
  };
  // Works on stored values: empty is absent, "false" is false, and anything else, "0" and the
  // empty marker included, is true.
  auto tri = [](const std::string& v) -> std::optional<bool> {
    if (v.empty()) return std::nullopt;
    return v != "false";
  };
  for (size_t i = 0; i < parts.size(); i += 3) {
    // The first triple of a path creates its record, and the triples for the other attributes fill
    // in the same one.
    overrides& o = want[parts[i]];
    const std::string& attr = parts[i + 1];
    const std::string v = stored(parts[i + 2]);
    if (attr == "filter") {
      o.lfsTracked = v == "lfs";
    } else if (attr == "linguist-language") {
      // Unspecified and "-" both mean no language here; another value counts as set even if the
      // alias lookup finds nothing.
      if (!v.empty() && v != "false") {
        o.languageSet = true;
        auto lang = vexalang::GetLanguageByAlias(v);
        o.language = lang ? std::string(*lang) : "";
      }
    } else if (attr == "linguist-vendored") {
      o.vendored = tri(v);
    } else if (attr == "linguist-generated") {
      o.generated = tri(v);
    } else if (attr == "linguist-detectable") {
      o.detectable = tri(v);
    } else if (attr == "linguist-documentation") {
      o.documentation = tri(v);
    }
  }
  // The map is keyed by path, so equal sizes show that git answered for every path, as long as the
  // list holds no duplicates.
  ASSERT_EQ(want.size(), paths.size());
  const auto dir_rules = RulesOf(files, false);
  const auto git_rules = RulesOf(files, true);
  for (const std::string& p : paths) {
    // The directory form reads quoted patterns as git does, so it has to agree on every path
    // without exception.
    EXPECT_EQ(Describe(Resolve(dir_rules, p)), Describe(want[p])) << "directory form: " << p;
    if (p == "q r.txt") {
      // The Git form ignores the quoted pattern on purpose (Linguist 9.7.0 does).
      EXPECT_EQ(Resolve(git_rules, p).generated, std::nullopt);
      continue;
    }
    EXPECT_EQ(Describe(Resolve(git_rules, p)), Describe(want[p])) << "Git form: " << p;
  }
}

}  // namespace
}  // namespace tovrik::scanner

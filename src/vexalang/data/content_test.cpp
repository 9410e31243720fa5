/*
 * Tests the content rules from the outside and the inside: which language small snippets get, and
 * whether the built table has the shape, counts and ownership expected of it. LanguagesByContent
 * runs the path a file takes, from name to extension to row to first matching rule. Several tests
 * walk the whole table, casting each rule to its kind to reach its patterns, and tie those
 * patterns to the screens and sure starts by their text. The tests share the process-wide tables,
 * which ContentTest fills before its first test runs, and only read them.
 */
#include "vexalang/data/content.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/test_source.h"
#include "vexalang/data/ident_tables.h"
#include "vexalang/data/knowledge_base.h"
#include "vexalang/data/rule/screen.h"

namespace tovrik::vexalang::data {
namespace {

using Languages = std::vector<std::string>;

class ContentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Initialize(); }
};

// What the content strategy answers for a file: the row of the lower-cased last extension, the languages of
// its first rule that holds for the first 51,200 bytes.
Languages LanguagesByContent(std::string_view file_name, std::string_view content) {
  const size_t dot = file_name.rfind('.');
  // A separator after the last dot means that the dot is in a directory name: dir.v/file has no
  // extension. A name with no dot ends here too.
  if (dot == std::string_view::npos || file_name.find_first_of("/\\", dot) != std::string_view::npos) return {};
  std::string ext(file_name.substr(dot));
  // Folds ASCII letters only, whatever the locale, because the table is looked up with exact
  // lower-case keys; A.H becomes .h.
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  const rule::Heuristics* rules = HeuristicsForExtension(ext);
  if (rules == nullptr) return {};
  const rule::Heuristic* hit = rule::FirstMatch(*rules, content.substr(0, 51200));
  if (hit == nullptr) return {};
  return Languages(hit->Languages().begin(), hit->Languages().end());
}

// An empty want means that no language was chosen, either for lack of a row or because no rule of
// the row held.
struct Snippet {
  const char* file;
  std::string content;
  Languages want;
};

// `blank_prefix` empty lines, then text lines, then the B4X marker on line `marker_line` of the content.
std::string Lines(int blank_prefix, int marker_line) {
  // Lines(3, 13) gives three empty lines, x = 4 to x = 12, then the marker. A marker_line not
  // above blank_prefix adds no text, and the marker follows the blanks directly.
  std::string s(blank_prefix, '\n');
  for (int i = blank_prefix + 1; i < marker_line; ++i) s += "x = " + std::to_string(i) + "\n";
  return s + "B4A=true\n";
}

TEST_F(ContentTest, RealSnippetsGetTheirLanguage) {
  const Snippet cases[] = {
      // C, C++ and Objective-C headers
      {"a.h", "#import <Foundation/Foundation.h>\n@interface Foo : NSObject\n@end\n", {"Objective-C"}},
      {"a.h", "#include <vector>\nint f(std::vector<int> v);\n", {"C++"}},
      {"a.h", "namespace util {\nint f();\n}\n", {"C++"}},
      {"a.h", "void f(void) {\n  tryLock();\n}\n", {"C++"}},
      {"a.h", "#include <stdio.h>\nint main(void);\n", {"C"}},
      {"A.H", "", {"C"}},
      // Perl, Prolog and Raku
      {"a.pl", "parent(X, Y) :- father(X, Y).\n", {"Prolog"}},
      {"a.pl", "#!/usr/bin/perl\nuse strict;\nmy $x = 1;\n", {"Perl"}},
      {"a.pl", "use v6;\nsay 'hello';\n", {"Raku"}},
      {"a.pl", "use strict;\n  use v6;\n", {"Raku"}},
      {"a.pl", "print 1;\n", {}},
      {"a.pm", "package Foo::Bar;\nuse strict;\n1;\n", {"Perl"}},
      {"a.pm", "/* XPM */\nstatic char *x[] = {};\n", {"X PixMap"}},
      {"a.t", "my class Foo {}\n", {"Raku"}},
      // .m
      {"a.m", "#import \"Foo.h\"\n@implementation Foo\n@end\n", {"Objective-C"}},
      {"a.m", ":- module hello.\n:- interface.\n", {"Mercury"}},
      {"a.m", "% compute\nx = ones(3);\n", {"MATLAB"}},
      {"a.m", "(* a comment *)\nf[x_] := x^2 (* square *)\n", {"Wolfram Language"}},
      {"a.m", "  ; routine\nHELLO W \"hi\"\n", {"M"}},
      {"a.m", "x := 1\n", {}},
      // .ts
      {"a.ts", "<?xml version=\"1.0\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\">\n", {"XML"}},
      {"a.ts", "const x: number = 1;\nexport default x;\n", {"TypeScript"}},
      // .inc
      {"a.inc", "<?php\necho 1;\n", {"PHP"}},
      {"a.inc", "#declare Radius = 2;\n", {"POV-Ray SDL"}},
      {"a.inc", "\tmoveq #1,d0\n", {"Motorola 68K Assembly"}},
      {"a.inc", "{$mode objfpc}\nunit x;\nend.\n", {"Pascal"}},
      {"a.inc", "hello\n", {}},
      // .cls
      {"a.cls", "VERSION 1.0 CLASS\nBEGIN\n  MultiUse = -1\n  Persistable = 0\nEND\n", {"Visual Basic 6.0"}},
      {"a.cls", "VERSION 1.0 CLASS\nAttribute VB_Name = \"X\"\n", {"VBA"}},
      {"a.cls", "\\NeedsTeXFormat{LaTeX2e}\n\\ProvidesClass{x}\n", {"TeX"}},
      {"a.cls", "Class Demo.Person Extends %Persistent\n{\n}\n", {"ObjectScript"}},
      {"a.cls", "CLASS Shapes:\nEND CLASS.\n", {"OpenEdge ABL"}},
      {"a.cls", "public class Foo {\n}\n", {}},
      // .fs
      {"a.fs", ": square dup * ;\n", {"Forth"}},
      {"a.fs", "let x = 1\nprintfn \"%d\" x\n", {"F#"}},
      {"a.fs", "#version 330\nout vec4 color;\n", {"GLSL"}},
      {"a.fs", "#pragma version(1)\n#pragma rs java_package_name(x)\n", {"Filterscript"}},
      // .v
      {"a.v", "Theorem t : True.\nProof.\n  trivial.\nQed.\n", {"Rocq Prover"}},
      {"a.v", "module counter(input clk);\nendmodule\n", {"Verilog"}},
      {"a.v", "fn main() {\n\tprintln('hi')\n}\n", {"V"}},
      // .pp
      {"a.pp", "program x;\nbegin\nend.\n", {"Pascal"}},
      {"a.pp", "file { '/tmp/x':\n  ensure => present,\n}\n", {"Puppet"}},
      // .sql
      {"a.sql", "CREATE FUNCTION f() RETURNS void AS $$\nBEGIN\nEND;\n$$ LANGUAGE plpgsql;\n", {"PLpgSQL"}},
      {"a.sql", "ALTER MODULE m PUBLISH PROCEDURE p();\n", {"SQLPL"}},
      {"a.sql", "SELECT seq.nextval FROM dual;\n", {"PLSQL"}},
      {"a.sql", "SELECT * FROM [dbo].[t]\nGO\n", {"TSQL"}},
      {"a.sql", "SELECT 1;\n", {"SQL"}},
      // .md
      {"a.md", "# Title\n\nText.\n", {"Markdown"}},
      {"a.md", "", {"Markdown"}},
      {"a.md", ";; Machine description\n(define_insn \"x\")\n", {"GCC Machine Description"}},
      {"a.md", "  (indented)\n", {"Markdown"}},
      // .txt filter lists
      {"a.txt", "[Adblock Plus 2.0]\n||ads.example.com^\n", {"Adblock Filter List"}},
      {"a.txt", "\n[Adblock Plus 2.0]\n", {"Text"}},
      {"a.txt", "127.0.0.1 localhost\n", {"Text"}},
      {"a.txt", "", {"Text"}},
      // rows with never-matching rules and the rest of the spread
      {"a.tpl", "{{ include \"name\" . }}\n", {"Go Template"}},
      {"a.tpl", "{{- if .Values.x }}\n", {"Go Template"}},
      {"a.tpl", "{{ .Values.name }}\n", {}},  // "{{", blanks, then no word or quote
      {"a.tpl", "{$title}\n", {}},
      {"a.gts", "G04 comment*\n", {"Gerber Image"}},
      {"a.gts", "G0\r\n", {"Gerber Image"}},
      {"a.gts", "G0\n", {"Glimmer TS"}},
      {"a.gts", "import Component from '@glimmer/component';\n", {"Glimmer TS"}},
      {"a.mod", "obj-m += x.o\n", {"Linux Kernel Module", "AMPL"}},
      {"a.mod", "MODULE Hello;\nEND Hello.\n", {"Modula-2"}},
      {"a.1", ".TH LS 1\n.SH NAME\nls\n", {"Roff Manpage"}},
      {"a.1", ".TH LS 1\n", {"Roff"}},
      {"a.1", "plain words\n", {"Text"}},
      {"a.3x", "plain words\n", {"Roff"}},
      {"a.bas", "DIM X AS INTEGER\n", {"QuickBASIC"}},
      {"a.bas", "dim x as integer\n", {}},
      {"a.bas", Lines(0, 10), {"B4X"}},
      {"a.bas", Lines(0, 11), {}},
      {"a.bas", Lines(3, 13), {"B4X"}},
      {"a.bas", Lines(3, 14), {}},
      {"a.asm", "mov eax, 1\n", {"Assembly"}},
      {"a.asm", "\tmoveq #1,d0\n", {"Motorola 68K Assembly"}},
      {"a.bf", "using System;\n", {"Beef"}},
      {"a.bf", "using System;\nint x;\n", {}},
      {"a.mask", "%YAML 1.1\n%TAG !u! tag:unity3d.com,2011:\n", {"Unity3D Asset"}},
      {"a.pod", "=begin pod\n", {"Pod"}},
      {"a.pod", " =begin pod\n", {"Pod 6"}},
      {"a.yaml", "\tkey: x\n", {"MiniYAML"}},
      {"a.yml", "openapi: 3.0.0\ninfo: {}\n", {"OASv3-yaml"}},
      {"a.yml", "a: 1\n", {"YAML"}},
      {"a.service", "[Unit]\nDescription=x\n", {"INI"}},
      {"a.service", "[Unit]\nDescription=x\nfoo\n", {}},
      {"a.url", "[InternetShortcut]\nURL=https://example.com\n", {"INI"}},
      {"a.url", "[InternetShortcut]\n\nURL=https://example.com\n", {}},
      {"a.properties", "a=b\n# c\n", {"Java Properties"}},
      {"a.properties", "a=b\n[s]\n# c\n", {"INI"}},
      {"a.properties", "a: b\n", {"Java Properties"}},
      {"a.vcf", "BEGIN:VCARD\n", {"vCard"}},
      {"a.vcf", "\nBEGIN:VCARD\n", {}},
      {"a.ice", " [1]", {"JSON"}},
      {"a.ice", "module M {};", {"Slice"}},
      {"a.frm", "\nTYPE=VIEW\n", {}},
      {"a.k", "x = {}\n", {"KCL"}},
      {"a.lean", "import Mathlib\n", {"Lean 4"}},
      {"a.lean", "import Mathlib\nimport data.nat\n", {"Lean"}},
      {"dir.v/file", "Proof.\n", {}},
      {"no_extension", "#include <vector>\n", {}},
      {"a.unknown", "x", {}},
  };
  for (const Snippet& c : cases) {
    EXPECT_EQ(LanguagesByContent(c.file, c.content), c.want) << c.file << ": " << ::testing::PrintToString(c.content);
  }
}

// The one-pass search over a row's patterns never changes which rule holds: every row, over this repository's
// own sources (C++, CMake, Python, shell, JSON, Markdown...) and the same texts made invalid UTF-8 or cut short,
// gives the rule that trying the rules one by one gives.
TEST_F(ContentTest, OnePassAgreesWithRuleByRule) {
  std::vector<std::string> corpus = {"", "\xff", "#import <Foundation/Foundation.h>\n@interface A\n@end\n",
                                     "#include <vector>\nnamespace a { template <class T> class B; }\n",
                                     "#include <stdio.h>\nint main(void) { return 0; }\n"};
  std::error_code ec;
  // The limit is tested before each file and a file adds two texts, so from the 5 fixed ones the
  // corpus can reach 401, not more.
  for (auto it = std::filesystem::recursive_directory_iterator(tovrik::testing::SourceDir() + "/src", ec);
       it != std::filesystem::recursive_directory_iterator() && corpus.size() < 400; it.increment(ec)) {
    if (ec || !it->is_regular_file()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // At most 4,096 bytes are kept per file, which bounds a test that runs each text through each
    // row; the cut may fall inside a multi-byte character.
    text.resize(std::min<size_t>(text.size(), 4096));
    corpus.push_back(text);
    // 0xC3 opens a two-byte UTF-8 sequence, so when an ASCII byte follows it the text is invalid.
    // In a 4,096-byte text it goes in after 1,365 bytes, with text to search on both sides.
    corpus.push_back(text.substr(0, text.size() / 3) + "\xc3" + text.substr(text.size() / 3));
  }
  ASSERT_GT(corpus.size(), 300u);
  size_t compared = 0, held = 0;
  for (const auto& [ext, rules] : HeuristicsByExtension()) {
    for (const std::string& content : corpus) {
      // The reference answer: rules tried in order, stopping at the first that holds; it stays
      // null when none does.
      const rule::Heuristic* byRule = nullptr;
      for (const auto& r : rules) {
        if (r->Match(content)) {
          byRule = r.get();
          break;
        }
      }
      // Compares rule addresses, not languages, so a different rule naming the same language still
      // counts as a mismatch.
      ASSERT_EQ(rule::FirstMatch(rules, content), byRule) << ext << " over " << content.substr(0, 80);
      {
        // Content the detector has checked once is searched without further checks, alike.
        const regex::CheckedText checked(content);
        // checked is not passed to the search; any effect it has depends on its being alive during
        // the call, hence the block around it.
        ASSERT_EQ(rule::FirstMatch(rules, content), byRule) << ext << " over checked " << content.substr(0, 80);
      }
      ++compared;
      held += byRule != nullptr;
    }
  }
  EXPECT_GT(held, 1000u);  // the corpus makes many rules hold, not only fail
  EXPECT_EQ(compared, HeuristicsByExtension().size() * corpus.size());
}

// Every screen belongs to a pattern of the ".h" rules (a screen whose pattern left the table would be dead),
// and each of those patterns has one, so that a C header is decided without a search of its whole content.
TEST_F(ContentTest, ScreensAreThoseOfTheHeaderRules) {
  const rule::Heuristics* rules = HeuristicsForExtension(".h");
  ASSERT_NE(rules, nullptr);
  std::vector<const rule::Screen*> screens;
  for (const auto& r : *rules) {
    const auto* o = dynamic_cast<const rule::Or*>(r.get());
    if (o == nullptr || o->pattern() == nullptr) continue;
    screens.push_back(rule::ScreenFor(o->pattern()->text()));
    EXPECT_NE(screens.back(), nullptr) << o->pattern()->text();
  }
  // Equal sizes plus the search below make the match one to one: if two rules shared a screen,
  // some other screen would have no rule and be reported.
  ASSERT_EQ(screens.size(), rule::Screens().size());
  for (const rule::Screen& s : rule::Screens()) {
    EXPECT_NE(std::find(screens.begin(), screens.end(), &s), screens.end()) << s.pattern;
  }
}

// Every sure start belongs to the first pattern of some rule list.
TEST_F(ContentTest, SureStartsAreThoseOfFirstRules) {
  for (const rule::SureStart& sure : rule::SureStarts()) {
    bool found = false;
    for (const auto& [ext, rules] : HeuristicsByExtension()) {
      if (rules.empty()) continue;
      const auto* o = dynamic_cast<const rule::Or*>(rules.front().get());
      // The lookup goes by pattern text but its result is compared by address, so of two entries
      // with the same text, the one the lookup does not return would be reported.
      if (o != nullptr && o->pattern() != nullptr && rule::SureStartFor(o->pattern()->text()) == &sure) found = true;
    }
    EXPECT_TRUE(found) << sure.pattern;
  }
}

TEST_F(ContentTest, PublishedCountsAndInvariants) {
  const HeuristicsTable& table = HeuristicsByExtension();
  EXPECT_EQ(table.size(), 164u);
  std::map<std::string, int> kinds;
  std::map<size_t, int> rules_per_row;
  std::map<size_t, int> and_sizes;
  int nested_or = 0, nested_not = 0, multiline = 0, absent = 0, two_languages = 0;
  std::set<const regex::Pattern*> seen;
  const regex::Pattern* filter = regex::FilterListHeaderPattern();
  // Called once for each pattern slot, so that the totals add up: null slots count as absent, the
  // shared filter pattern is passed over, and the rest must be distinct objects.
  auto count_pattern = [&](const regex::Pattern* p) {
    if (p == nullptr) {
      ++absent;
      return;
    }
    if (p == filter) return;
    EXPECT_TRUE(seen.insert(p).second) << "pattern shared between rules: " << p->text();
    EXPECT_EQ(p->text().rfind("(?m)", 0), 0u) << p->text();
    ++multiline;
  };
  for (const auto& [ext, rules] : table) {
    ++rules_per_row[rules.size()];
    for (size_t i = 0; i < rules.size(); ++i) {
      const rule::Heuristic* h = rules[i].get();
      if (h->Languages().size() == 2) ++two_languages;
      EXPECT_LE(h->Languages().size(), 2u);
      // The casts sort each rule by kind, and the last branch takes whatever is left as always; a
      // new kind unrelated to these three would be counted there and upset the totals below.
      if (const auto* o = dynamic_cast<const rule::Or*>(h)) {
        ++kinds["or"];
        count_pattern(o->pattern());
      } else if (const auto* a = dynamic_cast<const rule::And*>(h)) {
        ++kinds["and"];
        ++and_sizes[a->patterns().size()];
        for (const auto& c : a->patterns()) {
          // Building turns an absent entry of an and into a null condition; the table is expected
          // to hold none, so the three absent patterns belong to or rules.
          ASSERT_NE(c, nullptr);
          if (const auto* no = dynamic_cast<const rule::Or*>(c.get())) {
            ++nested_or;
            EXPECT_EQ(no->Languages(), std::vector<std::string_view>{""});
            count_pattern(no->pattern());
          } else {
            const auto& nn = dynamic_cast<const rule::Not&>(*c);
            ++nested_not;
            EXPECT_EQ(nn.Languages(), std::vector<std::string_view>{""});
            ASSERT_EQ(nn.Patterns().size(), 1u);
            count_pattern(nn.Patterns()[0]);
          }
        }
      } else if (const auto* n = dynamic_cast<const rule::Not*>(h)) {
        ++kinds["not"];
        EXPECT_EQ(ext, ".gts");
        EXPECT_EQ(n->Patterns().size(), 1u);
        for (const regex::Pattern* p : n->Patterns()) count_pattern(p);
      } else {
        ++kinds["always"];
        // The first rule that holds decides, and an Always rule has no pattern to fail, so a rule
        // after it could not be reached.
        EXPECT_EQ(i + 1, rules.size()) << ext << ": always is the last rule";
      }
    }
  }
  // The totals check each other. The kinds sum to 403 rules, as do the row sizes: 29x1 + 71x2 +
  // 38x3 + 19x4 + 4x5 + 2x7 + 1x8. The and sizes give 35x2 + 30x3 = 160 conditions, which is 144 +
  // 16.
  EXPECT_EQ(kinds, (std::map<std::string, int>{{"always", 60}, {"and", 65}, {"not", 1}, {"or", 277}}));
  EXPECT_EQ(rules_per_row, (std::map<size_t, int>{{1, 29}, {2, 71}, {3, 38}, {4, 19}, {5, 4}, {7, 2}, {8, 1}}));
  EXPECT_EQ(and_sizes, (std::map<size_t, int>{{2, 35}, {3, 30}}));
  EXPECT_EQ(nested_or, 144);
  EXPECT_EQ(nested_not, 16);
  // 277 or rules, less 3 without a pattern and 1 with the shared one, leave 273; with the 160
  // nested conditions and the single not pattern that is 434.
  EXPECT_EQ(multiline, 434);
  EXPECT_EQ(absent, 3);
  EXPECT_EQ(two_languages, 1);

  const rule::Heuristics& txt = *HeuristicsForExtension(".txt");
  // These rules keep their places though they have no pattern; with the one in .tpl they are the 3
  // counted as absent.
  EXPECT_EQ(dynamic_cast<const rule::Or&>(*txt[0]).pattern(), nullptr);
  EXPECT_EQ(dynamic_cast<const rule::Or&>(*txt[1]).pattern(), nullptr);
  EXPECT_EQ(dynamic_cast<const rule::Or&>(*txt[2]).pattern(), filter);
  EXPECT_EQ(dynamic_cast<const rule::Or&>(*(*HeuristicsForExtension(".tpl"))[1]).pattern(), nullptr);
  EXPECT_EQ((*HeuristicsForExtension(".mod"))[3]->Languages(),
            (std::vector<std::string_view>{"Linux Kernel Module", "AMPL"}));
  // \A ties the header to the start of the text, and the pattern has no (?m) prefix; a header on
  // the second line therefore gives Text in the snippets above.
  EXPECT_EQ(
      filter->text(),
      R"(\A\[(?:[Aa]d[Bb]lock(?:[ \t][Pp]lus)?|u[Bb]lock(?:[ \t][Oo]rigin)?|[Aa]d[Gg]uard)(?:[ \t]\d+(?:\.\d+)*)?(?:[ \t]?;[ \t]?(?:[Aa]d[Bb]lock(?:[ \t][Pp]lus)?|u[Bb]lock(?:[ \t][Oo]rigin)?|[Aa]d[Gg]uard)(?:[ \t]\d+(?:\.\d+)*)?)*\])");
  // Keys are exact: lower case and the leading dot are the caller's duty, which LanguagesByContent
  // meets.
  EXPECT_EQ(HeuristicsForExtension(".TXT"), nullptr);
  EXPECT_EQ(HeuristicsForExtension("txt"), nullptr);
}

TEST_F(ContentTest, RowsWithTheSameRulesHoldTheirOwnRules) {
  const std::pair<const char*, const char*> same[] = {
      {".2", ".1"},
      {".9", ".1"},
      {".1m", ".1in"},
      {".3qt", ".1in"},
      {".gsc", ".csc"},
      {".gsh", ".csc"},
      {".lsp", ".lisp"},
      {".mdoc", ".man"},
      {".mount", ".container"},
      {".network", ".container"},
      {".socket", ".service"},
      {".target", ".service"},
      {".timer", ".service"},
      {".yml", ".yaml"},
  };
  // The second extension of a pair is the one compared against. Each pair of rules must agree in
  // languages yet be two objects, as a row owns its rules.
  for (const auto& [row, model] : same) {
    const rule::Heuristics& a = *HeuristicsForExtension(row);
    const rule::Heuristics& b = *HeuristicsForExtension(model);
    ASSERT_EQ(a.size(), b.size()) << row;
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_NE(a[i].get(), b[i].get());
      EXPECT_EQ(a[i]->Languages(), b[i]->Languages());
      const auto* oa = dynamic_cast<const rule::Or*>(a[i].get());
      const auto* ob = dynamic_cast<const rule::Or*>(b[i].get());
      ASSERT_EQ(oa == nullptr, ob == nullptr);
      // For Or rules the pattern text is compared too, so a row may be listed above only if its Or
      // rules have patterns; .txt and .tpl do not qualify.
      if (oa != nullptr) {
        EXPECT_NE(oa->pattern(), ob->pattern());
        EXPECT_EQ(oa->pattern()->text(), ob->pattern()->text());
      }
    }
  }
}

TEST_F(ContentTest, EveryNamedLanguageIsItsOwnCanonicalName) {
  ASSERT_EQ(LanguageByAliasKey("c"), "C") << "the alias table must be built";
  for (const auto& [ext, rules] : HeuristicsByExtension()) {
    for (const auto& r : rules) {
      for (std::string_view name : r->Languages()) {
        // Builds the alias key: the part before a comma, if there is one, with spaces as
        // underscores and ASCII letters in lower case. Motorola 68K Assembly becomes
        // motorola_68k_assembly. Without a comma, find gives npos and substr keeps the whole name.
        std::string key(name.substr(0, name.find(',')));
        for (char& c : key) {
          if (c == ' ') c = '_';
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        EXPECT_EQ(LanguageByAliasKey(key), name) << ext;
      }
    }
  }
}

}  // namespace
}  // namespace tovrik::vexalang::data

/*
 * Checks the detection at two levels: whole walks from a file name and content to a language with
 * the deciding strategy, and single strategies or their internal helpers called directly. The
 * expected names come from the built-in language tables, so a change to a table can fail a test
 * here though no strategy changed. Two hand-written text tests, for Vim modelines and manual-page
 * names, are compared with regular expressions over texts generated from small parts. The
 * classifier's model is process-wide state, which one test needs still unloaded.
 */
#include "vexalang/strategies.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "base/regex.h"
#include "vexalang/centroid_model.h"

namespace tovrik::vexalang {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class StrategiesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Initialize();
    Initialize();  // a second call does nothing
  }
};

// The result has exactly n newlines, and callers depend on that count, because the modeline search
// text changes its form at 10 newlines: Lines(9) is searched whole, Lines(10) in two parts.
std::string Lines(int n, std::string_view line = "x = 1") {
  std::string out;
  for (int i = 0; i < n; ++i) out.append(line).append("\n");
  return out;
}

struct DetectCase {
  const char* name;
  std::string filename;
  std::string content;
  std::string language;  // "" for none
  std::string strategy;
};

// Whole walks: (file name, content) -> (language, deciding strategy).
std::vector<DetectCase> DetectCases() {
  return {
      {"empty_content", "Makefile", "", "", ""},
      {"emacs_mode", "script", "# -*- mode: ruby -*-\nputs 1\n", "Ruby", "Modeline"},
      {"emacs_bare_word", "script", "/* -*- Ruby -*- */\n", "Ruby", "Modeline"},
      {"emacs_mode_with_more", "a.txt", "// -*- Mode: C++; tab-width: 4 -*-\n", "C++", "Modeline"},
      {"emacs_coding_only", "a.py", "# -*- coding: utf-8 -*-\nimport os\n", "Python", "Extension"},
      {"emacs_first_usable_unknown", "a.py", "# -*- mode: nosuchlang -*-\n# -*- mode: ruby -*-\n", "Python",
       "Extension"},
      {"vim_set", "script", "# vim: set ft=ruby:\n", "Ruby", "Modeline"},
      {"vim_conflicting", "a.py", "# vim: set ft=ruby syntax=perl:\n", "Python", "Extension"},
      {"vim_last_decides", "script", "# vim: ft=perl\n# vim: ft=ruby\n", "Ruby", "Modeline"},
      {"modeline_line_7_of_20", "a.py", Lines(6) + "# vim: ft=ruby\n" + Lines(13), "Python", "Extension"},
      {"modeline_anywhere_below_10_newlines", "a.py", Lines(6) + "# vim: ft=ruby\n" + Lines(2), "Ruby", "Modeline"},
      {"modeline_in_footer", "a.py", Lines(15) + "# vim: ft=ruby\n" + Lines(2), "Ruby", "Modeline"},
      {"header_joins_footer", "a.py", Lines(4) + "x -*- mode: ruby\n" + Lines(4) + " -*- y\n" + Lines(3), "Ruby",
       "Modeline"},
      {"vim_ex_form", "script", "# ex: ft=ruby\n", "Ruby", "Modeline"},
      {"vim_version", "script", "// vim600: set syntax=perl:\n", "Perl", "Modeline"},
      {"vim_version_compared", "script", "# vim<600: ft=ruby\n", "Ruby", "Modeline"},
      {"vim_without_assignment", "a.py", "# vim: noexpandtab\n", "Python", "Extension"},
      {"vim_across_header_and_footer", "a.py", Lines(4) + "x vi\n" + Lines(4) + "m: ft=ruby\n" + Lines(3), "Ruby",
       "Modeline"},
      {"emacs_across_header_and_footer", "a.py", Lines(4) + "x -\n" + Lines(4) + "*- ruby -*-\n" + Lines(3), "Ruby",
       "Modeline"},
      {"modeline_in_invalid_utf8", "script", "\xFF# vim: ft=ruby\n", "Ruby", "Modeline"},
      {"vimball_line_3", "a.py", "# vim: ft=ruby\nx\nUseVimball\n", "Python", "Extension"},
      {"vimball_line_6", "script", "# vim: ft=ruby\n" + Lines(4) + "UseVimball\n", "Ruby", "Modeline"},
      {"filename", "Makefile", "all:\n\techo\n", "Makefile", "Filename"},
      {"filename_lower", "makefile", "all:\n", "Makefile", "Filename"},
      {"filename_other_case", "MAKEFILE", "all:\n", "", ""},
      {"filename_windows_path", "C:\\src\\Makefile", "all:\n", "Makefile", "Filename"},
      {"filename_two_rows_fall_back", "hosts", "42\n", "Hosts File", "Classifier"},
      {"shebang_env", "script", "#!/usr/bin/env python\nprint(1)\n", "Python", "Shebang"},
      {"shebang_versioned_python", "script", "#!/usr/bin/python3.11\n", "Python", "Shebang"},
      {"shebang_exec_tclsh", "script", "#!/bin/sh\n# comment\nexec tclsh \"$0\" \"$@\"\n", "Tcl", "Shebang"},
      {"shebang_sh", "script", "#!/bin/sh\necho hi\n", "Shell", "Shebang"},
      {"shebang_outside_extension", "a.rb", "#!/usr/bin/python\n", "Python", "Shebang"},
      {"shebang_two_languages_then_classifier", "a.py", "#!/usr/bin/perl\n", "Perl", "Classifier"},
      {"extension_case", "Widget.JS", "x", "JavaScript", "Extension"},
      {"extension_longest_suffix", "view.blade.php", "x", "Blade", "Extension"},
      {"generic_then_manpage_then_heuristics", "notes.1", "hello\n", "Text", "Heuristics"},
      {"manual_page", "ls.1", ".TH LS 1\n.SH NAME\nls\n", "Roff Manpage", "Heuristics"},
      {"xml_first_lines", "config.unknownext", "<?xml version=\"1.0\"?>\n<a/>\n", "XML", "XML"},
      {"xml_third_line", "config.unknownext", "\n\n<?xml version=\"1.0\"?>\n", "", ""},
      {"heuristics", "main.h", "#import <Foundation/Foundation.h>\n@interface X\n@end\n", "Objective-C", "Heuristics"},
      {"heuristics_fallback_rule", "main.h", "int x;\n", "C", "Heuristics"},
      {"no_answer", "README", "hello\n", "", ""},
  };
}

TEST_F(StrategiesTest, DetectsLanguageAndStrategy) {
  for (const DetectCase& c : DetectCases()) {
    Detection d = RunDetectionStrategies(c.filename, c.content);
    EXPECT_EQ(d.language, c.language) << c.name;
    EXPECT_EQ(d.strategy, c.strategy) << c.name;
  }
}

// The loaded flag belongs to the process, and the walks of other tests can reach the classifier.
// The check therefore has force when nothing has classified before, for example when this test
// runs alone, and is skipped otherwise.
TEST_F(StrategiesTest, InitializeLeavesTheModelUnloaded) {
  // Only a classification loads the model; the walk over a file that the extension settles does not.
  if (ProcessCentroidModelLoaded()) GTEST_SKIP() << "an earlier test of this process classified";
  EXPECT_EQ(RunDetectionStrategies("a.py", "import os\n").language, "Python");
  EXPECT_FALSE(ProcessCentroidModelLoaded());
}

TEST_F(StrategiesTest, LabelsInOrder) {
  std::vector<std::string_view> labels;
  for (const LabelledStrategy& s : DetectionStrategies()) labels.push_back(s.label);
  EXPECT_THAT(labels, ElementsAre("Modeline", "Filename", "Shebang", "Extension", "XML", "Manpage", "Heuristics",
                                  "Classifier"));
}

TEST_F(StrategiesTest, InterpreterOfTheFirstLine) {
  struct Case {
    std::string content;
    std::string interpreter;
  } cases[] = {
      {"#!/usr/bin/env", ""},
      {"#!/usr/bin/env -S", "-S"},
      {"#!/usr/bin/env FOO=1 -i node", "node"},
      {"#!/usr/bin/env -S deno run", "deno"},
      {"#!/usr/bin/env --split-string node", "node"},
      {"#!/usr/bin/python3.11", "python3"},
      {"#!/usr/bin/osascript -l JavaScript", ""},
      {"#!/usr/bin/osascript", "osascript"},
      {"#!/bin/sh\nexec tclsh \"$0\" \"$@\"\n", "tclsh"},
      {"#!/bin/sh\r\nexec wish \"$0\" ${1+\"$@\"}\r\n", "sh"},
      {"#!/bin/sh\n1\n2\n3\nexec tclsh \"$0\" \"$@\"\n", "tclsh"},
      {"#!/bin/sh\n1\n2\n3\n4\nexec tclsh \"$0\" \"$@\"\n", "sh"},
      {"#!/bin/sh\n" + std::string(65536, 'x') + "\nexec tclsh \"$0\" \"$@\"\n", "sh"},
      {"#!/bin/sh\n" + std::string(65535, 'x') + "\nexec tclsh \"$0\" \"$@\"\n", "tclsh"},
      {"#!/bin/sh", "sh"},
      {"#!", ""},
      {"#! ", ""},
      {"# not a shebang", ""},
      {"#!/", "/"},
      {"#!/usr/bin/", "bin"},
      {"#!\t/usr/bin/perl -w", "perl"},
      {"\n#!/usr/bin/perl", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(internal::GetInterpreter(c.content), c.interpreter) << c.content.substr(0, 60);
  }
}

TEST_F(StrategiesTest, ShebangRowsAreTheTableRows) {
  EXPECT_THAT(GetLanguagesByShebang("", "#!/usr/bin/env node\n", {}), ElementsAre("JavaScript", "TypeScript"));
  EXPECT_THAT(GetLanguagesByShebang("", "#!/usr/bin/nodejs\n", {}), ElementsAre("JavaScript"));
  // Ruby is not in the perl row, yet the whole row comes back: this strategy does not narrow to
  // the candidates.
  std::string_view candidates[] = {"Ruby"};
  EXPECT_THAT(GetLanguagesByShebang("", "#!/usr/bin/perl\n", candidates), ElementsAre("Perl", "Pod"));
  EXPECT_THAT(GetLanguagesByShebang("", "#!/usr/bin/nosuchtool\n", {}), IsEmpty());
}

TEST_F(StrategiesTest, ModelineSearchText) {
  EXPECT_EQ(internal::HeaderAndFooter(""), "");
  EXPECT_EQ(internal::HeaderAndFooter("a\nb\n"), "a\nb\n");
  // Ten newlines is the smallest count that splits. The header ends before the fifth newline, and
  // the fifth newline from the end is the one after 6, so 6 drops out and 5 touches 7.
  std::string ten = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";
  EXPECT_EQ(internal::HeaderAndFooter(ten),
            "1\n2\n3\n4\n5"
            "7\n8\n9\n10\n");
  // Newlines are counted, not lines: the unterminated 11 leaves the count at ten, so the split
  // falls at the same places and 11 joins the footer.
  std::string open_end = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11";
  EXPECT_EQ(internal::HeaderAndFooter(open_end),
            "1\n2\n3\n4\n5"
            "7\n8\n9\n10\n11");
}

// The literal test before the Vim pattern lets through every text in which the pattern finds a modeline and an
// assignment could follow: checked against the pattern itself over texts built from its parts.
TEST_F(StrategiesTest, VimModelineTestKeepsEveryCandidate) {
  // The reference for the comparison. Its alternatives differ at their left edge: vi needs white
  // space or a line start before it, ex does not, so "xex:" matches and "xvi:" does not.
  const base::Regex modeline =
      base::Regex::MustCompile(R"((?:(?m:\s|^)vi(?:m[<=>]?\d+|m)?|[\t\x20]*ex)\s*[:]\s*(.*)(?m:$))");
  static constexpr std::string_view kBefore[] = {"", " ", "\t", "x", "\n"};
  static constexpr std::string_view kHead[] = {"vi",   "vim", "vim600", "vim<600", "vim=7",
                                               "vim>", "ex",  "Vim",    "v i",     "e"};
  static constexpr std::string_view kGap[] = {"", " ", "\t\n", "\f", "\v", "\xC3\xA9"};
  static constexpr std::string_view kColon[] = {":", ";", ""};
  static constexpr std::string_view kAfter[] = {" ft=ruby", " set ft=c:", "x", ""};
  int candidates = 0, passed = 0;
  for (std::string_view before : kBefore) {
    for (std::string_view head : kHead) {
      for (std::string_view gap : kGap) {
        for (std::string_view colon : kColon) {
          for (std::string_view after : kAfter) {
            const std::string text =
                std::string(before) + std::string(head) + std::string(gap) + std::string(colon) + std::string(after);
            // The "=" may stand anywhere, even before the colon: "vim=7:x" counts as a candidate
            // though no assignment follows. This asks more of the fast test than real modelines
            // would.
            const bool candidate = modeline.Match(text) && text.find('=') != std::string::npos;
            const bool may = internal::MayHoldVimModeline(text);
            // The check runs in one direction. Letting a text through that is no modeline costs a
            // pattern run, but turning a candidate down would lose a language.
            if (candidate) {
              EXPECT_TRUE(may) << testing::PrintToString(text);
            }
            candidates += candidate;
            passed += may;
          }
        }
      }
    }
  }
  EXPECT_GT(candidates, 100);
  // The product of the five array sizes, 3600, is the number of texts built; a factor has to
  // follow when an array changes its size.
  EXPECT_LT(passed, 5 * 10 * 6 * 3 * 4);  // the test does rule texts out
  EXPECT_FALSE(internal::MayHoldVimModeline("# Examples\n- Run it: `tool --x=1`\n"));
  EXPECT_FALSE(internal::MayHoldVimModeline("# vim: ft\n"));
  EXPECT_TRUE(internal::MayHoldVimModeline("complex: a=b\n"));  // a candidate the pattern then refuses
}

TEST_F(StrategiesTest, ModelineSearchTextIsAViewOfShortContent) {
  std::string joined;
  const std::string nine = Lines(9);
  EXPECT_EQ(internal::HeaderAndFooterInto(nine, joined).data(), nine.data());
  const std::string ten = Lines(10);
  EXPECT_EQ(internal::HeaderAndFooterInto(ten, joined), internal::HeaderAndFooter(ten));
  EXPECT_EQ(internal::HeaderAndFooterInto(ten, joined).data(), joined.data());
}

TEST_F(StrategiesTest, WindowsBaseNames) {
  // The rows that give a lone backslash are names with nothing left once the volume and the
  // separators are gone: "C:" is a volume as a whole, "///" is separators alone. In "C:foo" the
  // volume goes although no separator follows it.
  struct Case {
    std::string_view in;
    std::string_view base;
  } cases[] = {
      {"Makefile", "Makefile"},
      {"a/b", "b"},
      {"a\\b", "b"},
      {"a/b/", "b"},
      {"C:", "\\"},
      {"C:foo", "foo"},
      {"C:\\x\\y", "y"},
      {"///", "\\"},
      {"\\\\server\\share", "\\"},
      {"\\\\server\\share\\x", "x"},
      {"\\\\?\\C:\\x", "x"},
      {"\\\\.\\UNC\\srv\\share\\f", "f"},
  };
  for (const Case& c : cases) EXPECT_EQ(internal::WindowsBase(c.in), c.base) << c.in;
}

TEST_F(StrategiesTest, FilenameNarrowsToCandidates) {
  // Despite its name the array holds YAML too. Names are compared whole, so JSON does not select
  // "JSON with Comments" and the row shrinks to YAML.
  std::string_view json_only[] = {"JSON", "YAML"};
  EXPECT_THAT(GetLanguagesByFilename(".eslintrc", "", {}), ElementsAre("JSON with Comments", "YAML"));
  EXPECT_THAT(GetLanguagesByFilename(".eslintrc", "", json_only), ElementsAre("YAML"));
  std::string_view unrelated[] = {"Ruby"};
  EXPECT_THAT(GetLanguagesByFilename("Makefile", "", unrelated), IsEmpty());
  EXPECT_THAT(GetLanguagesByFilename("", "", {}), IsEmpty());
  EXPECT_THAT(GetLanguagesByFilename("hosts", "", {}), ElementsAre("Hosts File", "INI"));
}

TEST_F(StrategiesTest, ExtensionLookups) {
  std::string_view candidates[] = {"Ruby", "Python"};
  EXPECT_THAT(GetLanguagesByExtension("notes.1", "", {}), IsEmpty());
  // The same name hands back the candidates that came in, so a generic extension does not discard
  // what earlier strategies found.
  EXPECT_THAT(GetLanguagesByExtension("notes.1", "", candidates), ElementsAre("Ruby", "Python"));
  for (const char* generic : {"x.url", "x.sd", "x.tag", "x.min.url", "X.URL"}) {
    EXPECT_THAT(GetLanguagesByExtension(generic, "", {}), IsEmpty()) << generic;
  }
  EXPECT_TRUE(IsGenericExtension("foo.1"));
  EXPECT_FALSE(IsGenericExtension("foo1"));
  EXPECT_THAT(GetLanguagesByExtension("noext", "", {}), IsEmpty());
  EXPECT_THAT(GetLanguagesByExtension("a.H", "", {}), ElementsAre("C", "C++", "Objective-C"));
  // Mixes several cases of narrowing: the result keeps the order of the candidates and not of the
  // row, which starts with C; C++ given twice comes back once; Go, absent from the row, is
  // dropped.
  std::string_view cpp_first[] = {"Objective-C", "C++", "C++", "Go"};
  EXPECT_THAT(GetLanguagesByExtension("a.h", "", cpp_first), ElementsAre("Objective-C", "C++"));
  // ".blade.php" decides even when nothing of its row is a candidate; ".php" is not tried.
  std::string_view php[] = {"PHP"};
  EXPECT_THAT(GetLanguagesByExtension("v.blade.php", "", php), IsEmpty());
  EXPECT_THAT(GetLanguagesByExtension("v.php", "", php), ElementsAre("PHP"));
}

TEST_F(StrategiesTest, XmlAndManpage) {
  std::string_view candidates[] = {"Ant Build System", "XML"};
  // The content holds no XML declaration, so this answer can come from the candidates alone.
  EXPECT_THAT(GetLanguagesByXML("", "no header", candidates), ElementsAre("Ant Build System", "XML"));
  EXPECT_THAT(GetLanguagesByXML("", "a\n  xml version=\"1.0\"", {}), ElementsAre("XML"));
  EXPECT_THAT(GetLanguagesByXML("", "a\nb\n<?xml version=\"1.0\"?>", {}), IsEmpty());
  for (const char* page : {"ls.1", "LS.1", "x.3pm", "x.1.in", "x.0p", "x.n", "x.man", "x.mdoc", "x.8x_1"}) {
    EXPECT_THAT(GetLanguagesByManpage(page, "", {}), ElementsAre("Roff Manpage", "Roff")) << page;
  }
  // Near misses: the suffix after a section digit must start with a letter or "_", not with 0;
  // ".in" needs a section before it; 0 needs a "p" after it; and the dot is required.
  for (const char* other : {"x.10", "x.1.gz", "x.in", "x.0", "man"}) {
    EXPECT_THAT(GetLanguagesByManpage(other, "", {}), IsEmpty()) << other;
  }
}

// The manual-page name test agrees with the pattern that states it, over every name made of a stem and up to
// three pieces of the pattern's own parts (dots, section digits, letters, "_", "in", "man", an invalid byte, ...).
TEST_F(StrategiesTest, ManpageNameTestAgreesWithItsPattern) {
  const base::Regex pattern = base::Regex::MustCompile(R"(\.(?:[1-9](?:[a-z_]+[a-z_0-9]*)?|0p|n|man|mdoc)(?:\.in)?$)");
  static constexpr std::string_view kStems[] = {"", "x", "x.", "a.b", "\xff", "x\n"};
  static constexpr std::string_view kPieces[] = {".",  "0",   "1",    "9",   "p",    "n", "_",        "x",
                                                 "in", "man", "mdoc", ".in", "\xff", "-", "\xc3\xa9", "Z"};
  int names = 0, pages = 0;
  auto check = [&](const std::string& name) {
    ++names;
    const bool want = pattern.Match(name);
    pages += want;
    EXPECT_EQ(internal::IsManpageName(name), want) << testing::PrintToString(name);
  };
  for (std::string_view stem : kStems) {
    for (std::string_view a : kPieces) {
      check(std::string(stem) + std::string(a));
      for (std::string_view b : kPieces) {
        check(std::string(stem) + std::string(a) + std::string(b));
        // With 16 pieces a stem yields 16 + 256 + 4096 = 4368 names, and the six stems give 26,208
        // together. One of them is "x" with ".", "1" and ".in", which is a page.
        for (std::string_view c : kPieces) check(std::string(stem) + std::string(a) + std::string(b) + std::string(c));
      }
    }
  }
  // Lower bounds on both outcomes keep the agreement meaningful, since two tests that refuse
  // everything would agree too.
  EXPECT_GT(pages, 500);
  EXPECT_GT(names - pages, 10000);
}

TEST_F(StrategiesTest, ContentHeuristics) {
  EXPECT_THAT(GetLanguagesByContent("", "@interface X", {}), IsEmpty());
  EXPECT_THAT(GetLanguagesByContent("a.H", "@interface X\n", {}), ElementsAre("Objective-C"));
  // The ".h" belongs to a directory here, so the file has no extension and no rule applies; both
  // kinds of separator count.
  EXPECT_THAT(GetLanguagesByContent("dir.h/file", "@interface X\n", {}), IsEmpty());
  EXPECT_THAT(GetLanguagesByContent("dir.h\\file", "@interface X\n", {}), IsEmpty());
  EXPECT_THAT(GetLanguagesByContent("a.pl", "foo :- bar.\n", {}), ElementsAre("Prolog"));
  EXPECT_THAT(GetLanguagesByContent("a.pl", "use strict;\n", {}), ElementsAre("Perl"));
  // No rule of ".pl" matches and the answer is empty, unlike ".h", whose rules end in a fallback
  // to C.
  EXPECT_THAT(GetLanguagesByContent("a.pl", "print 1;\n", {}), IsEmpty());
  // Only the first 51,200 bytes are tested.
  std::string late(51200, '\n');
  // The text starts at offset 51,200, one past the last tested byte.
  EXPECT_THAT(GetLanguagesByContent("a.pl", late + "use strict;\n", {}), IsEmpty());
}

TEST_F(StrategiesTest, ClassifierStrategy) {
  EXPECT_THAT(GetLanguagesByClassifier("", "def f(): pass", {}), IsEmpty());
  std::string_view candidates[] = {"Python", "Perl", "Python"};
  LanguageNames ranked = GetLanguagesByClassifier("", "def f(x):\n    return x\n", candidates);
  // ASSERT rather than EXPECT: front() on an empty vector is undefined, so the test has to stop
  // here.
  ASSERT_FALSE(ranked.empty());
  EXPECT_EQ(ranked.front(), "Python");
  // C comes first in the input, so C++ at the front of the next ranking must come from the scores
  // and not from the input order.
  std::string_view header_row[] = {"C", "C++", "Objective-C"};
  LanguageNames cxx = GetLanguagesByClassifier(
      "",
      "namespace app {\ntemplate <typename T>\nclass Box {\n public:\n  explicit Box(T v) : v_(v) {}\n"
      "  const T& get() const { return v_; }\n private:\n  T v_;\n};\n}  // namespace app\n",
      header_row);
  ASSERT_FALSE(cxx.empty());
  EXPECT_EQ(cxx.front(), "C++");
  LanguageNames c =
      GetLanguagesByClassifier("",
                               "#include <stdlib.h>\n\nstruct node {\n\tstruct node *next;\n\tint value;\n};\n\n"
                               "extern int list_push(struct node **head, int value);\n",
                               header_row);
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(c.front(), "C");
  // A name without a centroid is left out of the ranking and causes no failure.
  std::string_view no_centroid[] = {"No Such Language"};
  EXPECT_THAT(GetLanguagesByClassifier("", "def f(x):\n    return x\n", no_centroid), IsEmpty());
}

}  // namespace
}  // namespace tovrik::vexalang

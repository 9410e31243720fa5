/*
 * Checks the manifest readers from outside, mostly by giving Parse a path and a text and comparing
 * the resulting document. A table of realistic files pins the whole result as one summary line,
 * and later tests look at what that line leaves out: paths, message texts and exact lengths.
 * Length bounds are tested on both sides of the edge. For CMake and Autoconf, a second pattern
 * with an explicit bound serves as the reference for names the reader cuts itself. The last test
 * drives the fourteen manifest names through the byte limit and the encoding check.
 */
#include "declarations/lines_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/regex.h"
#include "base/unicode.h"
#include "declarations/lines_common.h"
#include "declarations/lines_test_util.h"
#include "declarations/readers.h"

namespace tovrik::declarations {
namespace {

using testing::PadTo;
using testing::Summary;

// One manifest and its expected summary. The path matters as much as the content, since its base
// name selects the reader.
struct Case {
  std::string path;
  std::string content;
  // Reads as kind, name, version, then the requirements and diagnostics in order. A dash stands
  // for an empty name or version, "unparsed" marks a refused document, and a diagnostic shows its
  // code without its text.
  std::string want;
};

// Goes through Parse and not a single reader, so the choice of reader is tested too. EXPECT lets
// the remaining cases run after a failure, and the printed path and content tell which one failed.
void Check(const Case& c) { EXPECT_EQ(Summary(Parse(c.path, c.content)), c.want) << c.path << "\n" << c.content; }

// Pairs accepted forms with near misses. In the first case the commented project( is skipped
// because its line starts with #, and the upper-case PROJECT on the next line is taken.
// project(${NAME} C) has no static name because $ cannot start one. The Meson name of three blanks
// matches its pattern but is empty once trimmed, and yields neither a name requirement nor a
// diagnostic.
TEST(LinesReader, RealShapedManifests) {
  const Case cases[] = {
      {"CMakeLists.txt",
       "cmake_minimum_required(VERSION 3.16)\n# project(commented)\nPROJECT (MyLib VERSION 1.2 LANGUAGES CXX)\n",
       "cmake MyLib -; req declaration-semantics=cmake-lists-static-v1; req cmake-project-name=MyLib"},
      {"src/CMakeLists.txt", "add_library(core a.cpp)\n",
       "cmake - -; req declaration-semantics=cmake-lists-static-v1; diag missing-cmake-project-name"},
      {"CMakeLists.txt", "project(${NAME} C)\n",
       "cmake - -; req declaration-semantics=cmake-lists-static-v1; diag missing-cmake-project-name"},
      {"meson.build", "project('my-app', 'c',\n  version : '0.1',\n  default_options : ['warning_level=3'])\n",
       "meson my-app -; req declaration-semantics=meson-build-static-v1; req meson-project-name=my-app"},
      {"meson.build", "project(' spaced name ', 'c')\n",
       "meson spaced name -; req declaration-semantics=meson-build-static-v1; req meson-project-name=spaced name"},
      {"meson.build", "project('   ', 'c')\n", "meson - -; req declaration-semantics=meson-build-static-v1"},
      {"configure.ac", "AC_PREREQ([2.69])\nAC_INIT([GNU Hello], [2.12], [bug-hello@gnu.org])\nAM_INIT_AUTOMAKE\n",
       "autoconf GNU Hello -; req declaration-semantics=autoconf-ac-static-v1; req autoconf-project-name=GNU Hello"},
      {"configure.ac", "AC_INIT(hello, 1.0)\n",
       "autoconf hello -; req declaration-semantics=autoconf-ac-static-v1; req autoconf-project-name=hello"},
      {"configure.ac", "dnl nothing\n",
       "autoconf - -; req declaration-semantics=autoconf-ac-static-v1; diag missing-autoconf-project-name"},
      {"MODULE.bazel",
       "module(\n    name = \"rules_foo\",\n    version = \"1.0.0\",\n)\nbazel_dep(name = \"platforms\", version = "
       "\"0.0.8\")\n",
       "bazel-module rules_foo -; req declaration-semantics=bazel-manifest-static-v1; req bazel-module-name=rules_foo"},
      {"WORKSPACE", "workspace(name = \"com_example_app\")\nload(\"@bazel_tools//tools/build_defs/repo:http.bzl\")\n",
       "bazel-workspace com_example_app -; req declaration-semantics=bazel-manifest-static-v1; req "
       "bazel-workspace-name=com_example_app"},
      {"WORKSPACE", "workspace(\n    managed_directories = {},\n)\nhttp_archive(name = \"x\")\n",
       "bazel-workspace - -; req declaration-semantics=bazel-manifest-static-v1; diag missing-bazel-project-name"},
      {"mix.exs",
       "defmodule MyApp.MixProject do\n  use Mix.Project\n\n  def project do\n    [\n      app: :my_app,\n      "
       "version: \"0.1.0\",\n      elixir: \"~> 1.14\",\n      deps: deps()\n    ]\n  end\nend\n",
       "elixir-mix my_app 0.1.0; req declaration-semantics=mix-exs-static-v1; req elixir-app-name=my_app"},
      {"mix.exs", "def project, do: [app: :umbrella_app, version: @version]\n",
       "elixir-mix umbrella_app -; req declaration-semantics=mix-exs-static-v1; req elixir-app-name=umbrella_app"},
      {"mix.exs", "def project, do: [apps_path: \"apps\"]\n",
       "elixir-mix - -; req declaration-semantics=mix-exs-static-v1; diag missing-elixir-app-name"},
      {"rebar.config", "{erl_opts, [debug_info]}.\n{deps, [cowboy]}.\n",
       "erlang-rebar - -; req declaration-semantics=rebar-config-static-v1; diag erlang-name-from-directory"},
      {"Project.toml",
       "name = \"Example\"\nuuid = \"7876af07-990d-54b4-ab0e-23690620f79a\"\nversion = \"0.1.0\"\n\n[deps]\nJSON = "
       "\"682c06a0-de6a-54ab-a142-c8b1cf79cde6\"\n",
       "julia-project Example 0.1.0; req declaration-semantics=julia-project-toml-v1; req julia-project-name=Example"},
      {"Project.toml", "name = 3\n[deps]\nname = \"x\"\n",
       "julia-project - -; req declaration-semantics=julia-project-toml-v1; diag missing-julia-project-name"},
      {"Project.toml", "name = \"\"\nversion = 1\n",
       "julia-project - -; req declaration-semantics=julia-project-toml-v1; diag missing-julia-project-name"},
      {"Project.toml", "name = \n", "julia-project - - unparsed; diag invalid-julia-project"},
      {"DESCRIPTION",
       "Package: ggplot2\nVersion: 3.4.0 \nTitle: Create Elegant Data Visualisations\nImports: cli, glue\n",
       "r-package ggplot2 3.4.0; req declaration-semantics=r-description-v1; req r-package-name=ggplot2"},
      {"DESCRIPTION", "Title: the Package: x\n",
       "r-package - -; req declaration-semantics=r-description-v1; diag missing-r-package-name"},
      {"deps.edn", "{:deps {org.clojure/clojure {:mvn/version \"1.11.1\"}}\n :paths [\"src\"]}\n",
       "clojure-deps - -; req declaration-semantics=clojure-deps-edn-v1; diag clojure-name-from-directory"},
      {"project.clj",
       "(defproject org.example/sample \"1.0.0-SNAPSHOT\"\n  :dependencies [[org.clojure/clojure "
       "\"1.11.1\"]])\n",
       "clojure-leiningen org.example/sample -; req declaration-semantics=leiningen-project-clj-v1; req "
       "clojure-project-name=org.example/sample"},
      {"project.clj", "(def version \"1\")\n",
       "clojure-leiningen - -; req declaration-semantics=leiningen-project-clj-v1; diag missing-clojure-project-name"},
      {"cpanfile", "requires 'Plack', '1.0';\non test => sub { requires 'Test::More'; };\n",
       "perl-cpanfile - -; req declaration-semantics=cpanfile-static-v1; diag perl-name-from-directory"},
      {"Makefile.PL",
       "use ExtUtils::MakeMaker;\nWriteMakefile(\n    DISTNAME => 'Other',\n    NAME => 'Foo::Bar',\n    "
       "VERSION_FROM => 'lib/Foo/Bar.pm',\n);\n",
       "perl-extutils Foo::Bar -; req declaration-semantics=makefile-pl-static-v1; req perl-dist-name=Foo::Bar"},
      {"Makefile.PL", "WriteMakefile(NAME => $name);\n",
       "perl-extutils - -; req declaration-semantics=makefile-pl-static-v1; diag missing-perl-dist-name"},
      {"build.zig",
       "pub fn build(b: *std.Build) void {\n    const exe = b.addExecutable(.{\n        .name = \"hello\",\n  "
       "      .root_source_file = b.path(\"src/main.zig\"),\n    });\n}\n",
       "zig-build hello -; req declaration-semantics=zig-build-zig-v1; req zig-executable-name=hello"},
      {"build.zig", "pub fn build(b: *std.Build) void {}\n",
       "zig-build - -; req declaration-semantics=zig-build-zig-v1; diag zig-name-from-directory"},
  };
  for (const Case& c : cases) Check(c);
}

// Calls some readers directly to reach their fallbacks: ParseCMake declines an unknown base name
// even though the content holds a project() call, while the Bazel, Clojure and Perl readers take
// an unfamiliar name as their second format.
TEST(LinesReader, DispatchByBaseName) {
  EXPECT_FALSE(ParseCMake("x/other.txt", "project(x)").has_value());
  EXPECT_EQ(ParseBazel("WORKSPACE.bazel", "workspace(name = \"w\")")->Project->Kind, "bazel-workspace");
  EXPECT_EQ(ParseClojure("bb.edn", "{}")->Project->Kind, "clojure-deps");
  EXPECT_EQ(ParsePerl("cpanfile.snapshot", "x")->Project->Kind, "perl-cpanfile");
  // The document is the manifest's: id, root, and every record's path.
  std::optional<Document> doc = Parse("tools/gen/CMakeLists.txt", "x");
  // The ID keeps the full path and the root is its directory part. The content "x" has no
  // project() call, so the missing-name diagnostic is present to be checked below.
  EXPECT_EQ(doc->Project->ID, "tools/gen/CMakeLists.txt");
  EXPECT_EQ(doc->Project->Root, "tools/gen");
  EXPECT_EQ(doc->Diagnostics[0].Path, "tools/gen/CMakeLists.txt");
  EXPECT_EQ(doc->Diagnostics[0].Message,
            "A static project() call was not found in CMakeLists.txt; the file was not executed.");
}

// Each pattern's repetition bound keeps a name within 128 characters and a version within 64; a longer literal
// is cut where the pattern stops, or not matched when the pattern needs its closing quote.
TEST(LinesReader, CaptureBounds) {
  // One letter plus 127 more makes exactly 128 characters, the longest name the bounded patterns
  // capture.
  const std::string n128 = "a" + std::string(127, 'b');
  // The name in the text has 129 characters; the trailing c is cut off and the first 128 remain.
  EXPECT_EQ(Parse("CMakeLists.txt", "project(" + n128 + "c)")->Project->Name, n128);
  EXPECT_EQ(Parse("MODULE.bazel", "module(name = \"" + n128 + "\")")->Project->Name, n128);
  // One character more than the line above. After 128 characters the pattern needs the closing
  // quote but meets c, so the name is reported missing instead of cut.
  EXPECT_EQ(Summary(Parse("MODULE.bazel", "module(name = \"" + n128 + "c\")")),
            "bazel-module - -; req declaration-semantics=bazel-manifest-static-v1; diag missing-bazel-project-name");
  // An Elixir atom has no closing delimiter, so here the 129th character is dropped and the name
  // is kept.
  EXPECT_EQ(Parse("mix.exs", "app: :" + n128 + "c")->Project->Name, n128);
  const std::string v64 = "1" + std::string(63, '0');
  EXPECT_EQ(Parse("mix.exs", "app: :a, version: \"" + v64 + "\"")->Project->Version, v64);
  // 65 characters before the quote: the version is lost whole, and the name a beside it is
  // unaffected.
  EXPECT_EQ(Parse("mix.exs", "app: :a, version: \"" + v64 + "1\"")->Project->Version, "");
  // The R field has no closing quote, so 66 digits are cut to the first 64.
  EXPECT_EQ(Parse("DESCRIPTION", "Package: a\nVersion: " + v64 + "77\n")->Project->Version, v64);
  // Julia names are bounded only by the field bound.
  EXPECT_EQ(Parse("Project.toml", "name = \"" + std::string(8192, 'J') + "\"")->Project->Name.size(), 8192u);
  // One byte over the field bound refuses the name outright; a decoded TOML string is not
  // shortened.
  EXPECT_EQ(Summary(Parse("Project.toml", "name = \"" + std::string(8193, 'J') + "\"")),
            "julia-project - -; req declaration-semantics=julia-project-toml-v1; diag missing-julia-project-name");
  EXPECT_EQ(
      Parse("Project.toml", "name = \"J\"\nversion = \"" + std::string(8192, '1') + "\"")->Project->Version.size(),
      8192u);
  // The version follows the same rule as the name: 8192 bytes are kept, 8193 leave it empty.
  EXPECT_EQ(Parse("Project.toml", "name = \"J\"\nversion = \"" + std::string(8193, '1') + "\"")->Project->Version, "");
}

// The CMake and Autoconf names, cut to their reach by the reader, are the names their patterns with the reach
// spelled out as a bounded repetition find: names of 1 to 200 characters, the case-folded Kelvin sign and long s
// (two- and three-byte characters the case-insensitive classes take), blanks, brackets and later calls.
TEST(LinesReader, CutReachAsTheBoundedPattern) {
  // The reference pattern carries the bound {0,127} after the first character, which makes 128 in
  // all. `open` is the text that stands directly before the name.
  struct Form {
    std::string path;
    std::string reference;
    std::string open;
  };
  const Form forms[] = {
      {"CMakeLists.txt", R"re((?im)^\s*project\s*\(\s*([A-Za-z0-9][A-Za-z0-9_.-]{0,127}))re", "project("},
      {"configure.ac", R"re((?im)\bAC_INIT\s*\(\s*\[?([A-Za-z0-9][A-Za-z0-9_. -]{0,127})\]?)re", "AC_INIT(["},
  };
  // The Kelvin sign takes three bytes, so 128 of them fill 384 bytes; a reach counted in bytes
  // would cut such a name too early. "b c" moves the cut onto letters and blanks in turn, and a
  // run of blanks tests trimming where the class takes them.
  const std::string units[] = {"b", "K", "\xE2\x84\xAA", "\xC5\xBF", " ", "b c", "."};
  // With a one-character lead and unit, 127 gives a name of 128 characters, just within reach, and
  // 128 gives the first one that must be cut.
  const size_t counts[] = {0, 1, 126, 127, 128, 129, 200};
  // Each tail ends the name differently. The last one separates the two forms: CMake stops at the
  // blank before VERSION, while the Autoconf class takes blanks and reads "a VERSION 1" as the
  // name. For CMake its second call must not replace the first.
  const std::string tails[] = {")", "], [1.0])", "\n", " VERSION 1)\nproject(other)"};
  // Counts the cases that really produced a name, so that agreement on empty names alone cannot
  // pass the test.
  size_t named = 0;
  for (const Form& form : forms) {
    // Compiled with the project's own regex engine, so case folding, which decides whether the
    // Kelvin sign counts as a letter, works the same way on both sides.
    auto reference = base::Regex::Compile(form.reference);
    ASSERT_TRUE(reference.ok());
    // The lead " a" also splits the forms: CMake skips the blank, but the Autoconf pattern allows
    // none after the bracket, so there both sides must find no name.
    for (const std::string& lead : {std::string("a"), std::string("\xE2\x84\xAA"), std::string(" a")}) {
      for (const std::string& unit : units) {
        for (size_t count : counts) {
          std::string name = lead;
          for (size_t i = 0; i < count; ++i) name += unit;
          for (const std::string& tail : tails) {
            // The call stands indented on the second line, so the CMake pattern has to use its
            // multi-line anchor and skip the leading blanks.
            const std::string content = "# x\n  " + form.open + name + tail;
            std::vector<base::Span> groups;
            std::string want;
            // When the reference finds nothing, `want` stays empty, which is also how the reader
            // leaves the name.
            if (reference->FindSubmatch(content, &groups)) {
              // Group 0 is the whole match and group 1 the name. The spans are positions, so they
              // are resolved against the same content. Trimming comes after the cut: a name cut
              // within a run of blanks ends up shorter than 128 characters.
              const std::string_view found = base::unicode::TrimSpace(groups[1].In(content));
              if (!found.empty() && found.size() <= kStaticFieldBytes) want = std::string(found);
            }
            const std::optional<Document> doc = Parse(form.path, content);
            // Must stop the test on failure, because the next line dereferences both the document
            // and its project.
            ASSERT_TRUE(doc && doc->Project) << form.path;
            EXPECT_EQ(doc->Project->Name, want) << form.path << " " << ::testing::PrintToString(content);
            named += want.empty() ? 0 : 1;
          }
        }
      }
    }
  }
  // The loops build 2 * 3 * 7 * 7 * 4 = 1176 texts, so this floor is low; it catches a test that
  // has stopped finding names.
  EXPECT_GT(named, 100u);
}

// Takes each manifest name with a small valid body, first padded to exactly 1 MiB and then made
// unacceptable in two ways, by one byte too many and by bad encoding.
TEST(LinesReader, ByteLimitAndEncoding) {
  // `code` and `message` are what a refusal must report; both Bazel rows expect the same pair
  // because their forms share it.
  struct Limit {
    std::string name;
    std::string body;
    std::string code;
    std::string message;
  };
  const Limit limits[] = {
      {"CMakeLists.txt", "project(a)", "invalid-cmake", "CMakeLists.txt exceeds the byte limit or is not valid UTF-8."},
      {"meson.build", "project('a')", "invalid-meson", "meson.build exceeds the byte limit or is not valid UTF-8."},
      {"configure.ac", "AC_INIT(a)", "invalid-autoconf", "configure.ac exceeds the byte limit or is not valid UTF-8."},
      {"MODULE.bazel", "module(name = \"a\")", "invalid-bazel-manifest",
       "MODULE.bazel/WORKSPACE exceeds the byte limit or is not valid UTF-8."},
      {"WORKSPACE", "workspace(name = \"a\")", "invalid-bazel-manifest",
       "MODULE.bazel/WORKSPACE exceeds the byte limit or is not valid UTF-8."},
      {"mix.exs", "app: :a", "invalid-elixir-mix", "mix.exs exceeds the byte limit or is not valid UTF-8."},
      {"rebar.config", "{deps, []}.", "invalid-erlang-rebar",
       "rebar.config exceeds the byte limit or is not valid UTF-8."},
      {"Project.toml", "name = \"a\"", "invalid-julia-project",
       "Project.toml exceeds the byte limit or is not valid UTF-8."},
      {"DESCRIPTION", "Package: a", "invalid-r-description",
       "DESCRIPTION exceeds the byte limit or is not valid UTF-8."},
      {"deps.edn", "{}", "invalid-clojure-deps", "deps.edn exceeds the byte limit or is not valid UTF-8."},
      {"project.clj", "(defproject a \"1\")", "invalid-clojure-project",
       "project.clj exceeds the byte limit or is not valid UTF-8."},
      {"cpanfile", "requires 'a';", "invalid-perl-cpanfile", "cpanfile exceeds the byte limit or is not valid UTF-8."},
      {"Makefile.PL", "NAME => 'a'", "invalid-perl-makefile-pl",
       "Makefile.PL exceeds the byte limit or is not valid UTF-8."},
      {"build.zig", ".name = \"a\"", "invalid-zig-build", "build.zig exceeds the byte limit or is not valid UTF-8."},
  };
  for (const Limit& l : limits) {
    SCOPED_TRACE(l.name);
    // 1048576 bytes is the last accepted size, so the limit is inclusive and 1048577 below is the
    // first size refused.
    std::optional<Document> at = Parse(l.name, PadTo(l.body, 1048576));
    ASSERT_TRUE(at.has_value());
    EXPECT_TRUE(at->Parsed);
    // at(0) also pins the order: the reading rules come before any name requirement.
    EXPECT_EQ(at->Project->Requirements.at(0).Kind, "declaration-semantics");
    // The byte 0xFF cannot occur in UTF-8, so the second text fails on encoding while staying far
    // below the size limit.
    for (const std::string& refused : {PadTo(l.body, 1048577), l.body + "\xff"}) {
      std::optional<Document> doc = Parse(l.name, refused);
      ASSERT_TRUE(doc.has_value());
      EXPECT_FALSE(doc->Parsed);
      // The refused bodies still hold whatever declaration they began with, so empty requirements
      // and an empty name show that reading stopped before any was taken.
      EXPECT_TRUE(doc->Project->Requirements.empty());
      EXPECT_EQ(doc->Project->Name, "");
      // Asserted, not just expected, since the lines after it index the first diagnostic.
      ASSERT_EQ(doc->Diagnostics.size(), 1u);
      EXPECT_EQ(doc->Diagnostics[0].Code, l.code);
      EXPECT_EQ(doc->Diagnostics[0].Message, l.message);
    }
  }
  // Defining table [a] twice is invalid TOML, yet the text is short and valid UTF-8. It therefore
  // passes the first check and gets the second message, which the summary line could not tell from
  // the first because both share one code.
  EXPECT_EQ(Parse("Project.toml", "[a]\n[a]\n")->Diagnostics.at(0).Message,
            "Project.toml could not be parsed within TOML limits.");
}

}  // namespace
}  // namespace tovrik::declarations

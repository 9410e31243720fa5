#include "vexalang/data/ident_generated.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexalang/data/ident_tables.h"

namespace tovrik::vexalang::data {
namespace {

using namespace generated;

class GeneratedContent : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BuildGeneratedContentDetectors(); }
};

// What the caller hands a detector: the path and its final extension, both lower-cased (ASCII here).
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}
std::string ExtensionOf(std::string_view path) {
  std::size_t dot = path.find_last_of("./\\");
  if (dot == std::string_view::npos || path[dot] != '.') return "";
  return std::string(path.substr(dot));
}

std::vector<std::string> Strings(const std::vector<std::string_view>& lines) { return {lines.begin(), lines.end()}; }

TEST(GeneratedLines, GetLinesFollowsTheLfModel) {
  const struct {
    std::string_view content;
    int n;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\nb", -2, {"b", "a"}},
      {"a\nb\n", -2, {"", "b"}},
      {"abc", -2, {"abc"}},
      {"\n", -2, {"", ""}},
      {"a\n", 3, {"a", ""}},
      {"a\nb\nc\nd", 2, {"a", "b"}},
      {"a\r\nb\r\n", 5, {"a\r", "b\r", ""}},
      {"a\nb\nc", -1, {"c"}},
      {"a\nb\nc", 0, {}},
      {"", 3, {}},
      {"", -2, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Strings(GetLines(c.content, c.n)), c.lines)
        << testing::PrintToString(std::string(c.content)) << " n=" << c.n;
  }
  // Lines are views into the content, never copies.
  std::string_view content = "first\nsecond";
  EXPECT_EQ(GetLines(content, 2)[1].data(), content.data() + 6);
}

TEST(GeneratedLines, FirstLineEveryLineAndCounting) {
  EXPECT_EQ(GetFirstLine(""), "");
  EXPECT_EQ(GetFirstLine("one\ntwo"), "one");
  EXPECT_EQ(GetFirstLine("\nx"), "");
  EXPECT_EQ(Strings(RubyLines("x\ny\n")), (std::vector<std::string>{"x", "y", ""}));
  EXPECT_TRUE(RubyLines("").empty());
  int calls = 0;
  ForEachLine("", [&](std::string_view) { ++calls; });
  EXPECT_EQ(calls, 0);
  ForEachLine("a\n\nb", [&](std::string_view) { ++calls; });
  EXPECT_EQ(calls, 3);

  EXPECT_TRUE(CanBeMinified(".js"));
  EXPECT_TRUE(CanBeMinified(".css"));
  EXPECT_FALSE(CanBeMinified(".mjs"));
  EXPECT_FALSE(CanBeMinified(""));

  const std::string_view literals[] = {"_i", "__indexOf"};
  EXPECT_EQ(CountAppearancesInLine("var __indexOf", literals), 2);  // one stretch counts for both literals
  const std::string_view aa[] = {"aa"};
  EXPECT_EQ(CountAppearancesInLine("aaaaa", aa), 2);  // non-overlapping
  EXPECT_EQ(CountAppearancesInLine("", aa), 0);
}

TEST(GeneratedLines, LowerUtf8) {
  EXPECT_EQ(LowerUtf8("GENERATED Code"), "generated code");
  EXPECT_EQ(LowerUtf8("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");  // ÉTÉ -> été
  EXPECT_EQ(LowerUtf8("a\xFF"
                      "b"),
            "a\xEF\xBF\xBD"
            "b");                                                                // invalid byte -> U+FFFD
  EXPECT_EQ(LowerUtf8("\xE2\x82"), "\xEF\xBF\xBD\xEF\xBF\xBD");                  // truncated sequence: one each
  EXPECT_EQ(LowerUtf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
}

TEST_F(GeneratedContent, ListOrderSetsAndPatterns) {
  const GeneratedContentDetector expected[] = {
      IsMinifiedFile,
      HasSourceMapReference,
      IsSourceMap,
      IsCompiledCoffeeScript,
      IsGeneratedNetDocfile,
      IsGeneratedJavaScriptPEGParser,
      IsGeneratedPostScript,
      IsGeneratedGo,
      IsGeneratedProtobufFromGo,
      IsGeneratedProtobuf,
      IsGeneratedJavaScriptProtocolBuffer,
      IsGeneratedApacheThrift,
      IsGeneratedJNIHeader,
      IsVCRCassette,
      IsCompiledCythonFile,
      IsGeneratedModule,
      IsGeneratedUnity3DMeta,
      IsGeneratedRacc,
      IsGeneratedJFlex,
      IsGeneratedGrammarKit,
      IsGeneratedRoxygen2,
      IsGeneratedJison,
      IsGeneratedGRPCCpp,
      IsGeneratedDart,
      IsGeneratedPerlPPPortHeader,
      IsGeneratedGameMakerStudio,
      IsGeneratedGimp,
      IsGeneratedVisualStudio6,
      IsGeneratedHaxe,
      IsGeneratedHTML,
      IsGeneratedJooq,
  };
  auto list = GeneratedContentDetectors();
  ASSERT_EQ(list.size(), 31u);
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i], expected[i]) << "entry " << i;

  EXPECT_EQ(ProtobufDetectorExtensionCount(), 8u);
  EXPECT_EQ(ThriftDetectorExtensionCount(), 10u);
  EXPECT_EQ(HaxeDetectorExtensionCount(), 8u);
  for (std::string_view e : {".py", ".java", ".h", ".cc", ".cpp", ".m", ".rb", ".php"})
    EXPECT_TRUE(IsProtobufDetectorExtension(e)) << e;
  for (std::string_view e : {".rb", ".py", ".go", ".js", ".m", ".java", ".h", ".cc", ".cpp", ".php"})
    EXPECT_TRUE(IsThriftDetectorExtension(e)) << e;
  for (std::string_view e : {".js", ".py", ".lua", ".cpp", ".h", ".java", ".cs", ".php"})
    EXPECT_TRUE(IsHaxeDetectorExtension(e)) << e;
  EXPECT_FALSE(IsProtobufDetectorExtension(".go"));
  EXPECT_FALSE(IsThriftDetectorExtension(".PY"));
  EXPECT_FALSE(IsHaxeDetectorExtension(".hx"));

  // The pattern texts with their byte lengths, a check on their transcription.
  const std::size_t lengths[] = {46, 16, 33, 60, 52, 44, 59, 34, 17, 22, 62, 70, 43, 16, 56, 10};
  auto texts = DetectorPatternTexts();
  ASSERT_EQ(texts.size(), 16u);
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i].size(), lengths[i]) << texts[i];
}

struct Case {
  GeneratedContentDetector detector;
  const char* label;
  std::string_view path;
  std::string content;
  bool generated;
};

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// A ppport.h header as Devel::PPPort writes it: the marker on line 9.
const std::string kPPPort =
    "#if 0\n<<'SKIP';\n#endif\n/*\n"
    "----------------------------------------------------------------------\n"
    "\n    ppport.h -- Perl/Pollution/Portability Version 3.68\n\n"
    "    Automatically created by Devel::PPPort running under perl 5.036000.\n"
    "\n    Do NOT edit this file directly!\n";

TEST_F(GeneratedContent, EachDetectorPositiveAndNearMiss) {
  const Case cases[] = {
      {IsMinifiedFile, "111 bytes, one line", "dist/app.min.js", Repeat('a', 111), true},
      {IsMinifiedFile, "111 bytes and LF: average 55", "dist/app.min.js", Repeat('a', 111) + "\n", false},
      {IsMinifiedFile, "average exactly 110", "app.css", Repeat('a', 110) + "\n" + Repeat('b', 110), false},
      {IsMinifiedFile, "long CSS line", "site.min.css", "body{margin:0}" + Repeat('x', 200) + "\n" + Repeat('y', 30),
       true},
      {IsMinifiedFile, "other extension", "app.ts", Repeat('a', 500), false},

      {HasSourceMapReference, "comment on the last line", "app.js", "var a=1;\n//# sourceMappingURL=app.js.map", true},
      {HasSourceMapReference, "comment then final LF", "app.css", "a{}\n/*# sourceMappingURL=app.css.map */\n", true},
      {HasSourceMapReference, "legacy @ form", "app.js", "x()\n//@ sourceMappingURL=x.map", true},
      {HasSourceMapReference, "sourceURL anywhere", "app.js", "eval(code)\nfoo(); //# sourceURL=foo.js", true},
      {HasSourceMapReference, "then an empty line and LF", "app.js", "x\n//# sourceMappingURL=a.map\n\n", false},
      {HasSourceMapReference, "space after the slashes", "app.js", "x\n// # sourceMappingURL=a.map", false},

      {IsSourceMap, ".js.map path, any content", "dist/app.js.map", "", true},
      {IsSourceMap, ".css.map path", "dist/app.css.map", "garbage", true},
      {IsSourceMap, "version header, any extension", "out/bundle.json",
       R"({"version":3,"sources":["a.ts"],"mappings":"AAAA"})", true},
      {IsSourceMap, "line-map header", "x.txt", "/** Begin line maps. **/{ \"file\":\"x.js\" }\n", true},
      {IsSourceMap, "empty first line", "out/bundle.json", "\n{\"version\":3,", false},
      {IsSourceMap, "space in the header", "out/bundle.json", "{\"version\": 3,", false},

      {IsCompiledCoffeeScript, "__indexOf scores 4", "lib/a.js",
       "(function() {\n  var __indexOf = [].indexOf;\n\n  x();\n\n}).call(this);\n", true},
      {IsCompiledCoffeeScript, "two _ref score 2", "lib/a.js", "(function() {\n  var _ref, _ref;\n\n}).call(this);\n",
       false},
      {IsCompiledCoffeeScript, "no final LF", "lib/a.js", "(function() {\n  var __bind;\n}).call(this);", false},
      {IsCompiledCoffeeScript, "CRLF line ends", "lib/a.js", "(function() {\r\n  var __bind;\r\n}).call(this);\r\n",
       false},

      {IsGeneratedNetDocfile, "doc comments file", "bin/Foo.xml",
       "<?xml version=\"1.0\"?>\n<doc>\n    <assembly>\n        <name>Foo</name>\n    </assembly>\n"
       "    <members>\n    </members>\n</doc>\n",
       true},
      {IsGeneratedNetDocfile, "no final LF: </doc> not second-last", "bin/Foo.xml",
       "<?xml version=\"1.0\"?>\n<doc>\n    <assembly>\n    </assembly>\n    <members>\n    </members>\n</doc>", false},

      {IsGeneratedJavaScriptPEGParser, "PEG.js banner", "parser.js",
       "/*\n * Generated by PEG.js 0.10.0.\n *\n * http://pegjs.org/\n */\n\n\"use strict\";\n", true},
      {IsGeneratedJavaScriptPEGParser, "line comment", "parser.js",
       "// Generated by PEG.js 0.10.0.\nmodule.exports = {};\n", false},
      {IsGeneratedJavaScriptPEGParser, "banner after line 5", "parser.js", "\n\n\n\n\n/* Generated by PEG.js */\n",
       false},

      {IsGeneratedPostScript, "Type 1 font stream", "font.pfa",
       "%!PS-AdobeFont-1.0: Foo 001.000\n%%CreationDate: today\n  currentfile eexec\nd9d66f633b846a\n", true},
      {IsGeneratedPostScript, "creator with a version", "fig.eps",
       "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: dvips(k) 5.998 Copyright 2018 Radical Eye Software\n", true},
      {IsGeneratedPostScript, "EAGLE drawing", "board.ps",
       "%!PS-Adobe-3.0\n%%Title: EAGLE Drawing /home/x/board.brd\n%%Creator: EAGLE\n", true},
      {IsGeneratedPostScript, "listed tool", "plot.ps", "%!PS-Adobe-3.0\n%%Creator: inkscape\n", true},
      {IsGeneratedPostScript, "EAGLE without title", "board.ps", "%!PS-Adobe-3.0\n%%Creator: EAGLE\n%%Title: board\n",
       false},
      {IsGeneratedPostScript, "hand-written", "art.ps", "%!PS-Adobe-3.0\n%%Creator: Jane Doe\nnewpath\n", false},

      {IsGeneratedGo, "code generated header", "api/foo.pb.go",
       "// Code generated by protoc-gen-go. DO NOT EDIT.\npackage foo\n", true},
      {IsGeneratedGo, "one line without LF", "api/foo.go", "// Code generated by stringer. DO NOT EDIT.", false},
      {IsGeneratedGo, "marker past line 40", "api/foo.go", Repeat('\n', 40) + "// Code generated by x.\n", false},

      {IsGeneratedProtobufFromGo, "go-to-protobuf", "generated.proto",
       "// This file was autogenerated by go-to-protobuf. Do not edit it manually!\n\nsyntax = \"proto2\";\n", true},
      {IsGeneratedProtobufFromGo, "one line", "generated.proto", "// This file was autogenerated by go-to-protobuf.",
       false},

      {IsGeneratedProtobuf, "python module", "foo_pb2.py",
       "# Generated by the protocol buffer compiler.  DO NOT EDIT!\n# source: foo.proto\n", true},
      {IsGeneratedProtobuf, "single space", "foo_pb2.py",
       "# Generated by the protocol buffer compiler. DO NOT EDIT!\n# source: foo.proto\n", false},
      {IsGeneratedProtobuf, "one line", "foo.pb.h", "// Generated by the protocol buffer compiler.  DO NOT EDIT!",
       false},
      {IsGeneratedProtobuf, "extension not in the set", "foo.pb.go",
       "// Generated by the protocol buffer compiler.  DO NOT EDIT!\n", false},

      {IsGeneratedJavaScriptProtocolBuffer, "marker on line 6", "foo_pb.js",
       "/**\n * @fileoverview\n * @enhanceable\n * @public\n */\n// GENERATED CODE -- DO NOT EDIT!\n", true},
      {IsGeneratedJavaScriptProtocolBuffer, "marker on line 1", "foo_pb.js",
       "// GENERATED CODE -- DO NOT EDIT!\n\n\n\n\n\n", false},

      {IsGeneratedApacheThrift, "go stub", "gen-go/foo.go",
       "// Autogenerated by Thrift Compiler (0.13.0)\n// DO NOT EDIT UNLESS YOU ARE SURE THAT YOU KNOW WHAT YOU ARE "
       "DOING\n",
       true},
      {IsGeneratedApacheThrift, "one line is enough", "foo.rb", "# Autogenerated by Thrift Compiler (0.9.3)", true},
      {IsGeneratedApacheThrift, "past line 6", "foo.py", "#\n#\n#\n#\n#\n#\n# Autogenerated by Thrift Compiler\n",
       false},

      {IsGeneratedJNIHeader, "javah output", "com_example_Foo.h",
       "/* DO NOT EDIT THIS FILE - it is machine generated */\n#include <jni.h>\n/* Header for class Foo */\n", true},
      {IsGeneratedJNIHeader, "lines swapped", "foo.h",
       "#include <jni.h>\n/* DO NOT EDIT THIS FILE - it is machine generated */\n", false},

      {IsVCRCassette, "cassette", "spec/cassettes/get.yml",
       "---\nhttp_interactions:\n- request:\n    method: get\nrecorded_with: VCR 6.0.0\n", true},
      {IsVCRCassette, "no final LF", "spec/cassettes/get.yml", "---\nhttp_interactions: []\nrecorded_with: VCR 6.0.0",
       false},

      {IsCompiledCythonFile, "Cython banner", "foo.c",
       "/* Generated by Cython 0.29.32 */\n\n#define PY_SSIZE_T_CLEAN\n", true},
      {IsCompiledCythonFile, "banner on line 2", "foo.cpp", "\n/* Generated by Cython 0.29.32 */\n", false},

      {IsGeneratedModule, "KiCad module", "lib.mod", "PCBNEW-LibModule-V1  Mon 01 Jan 2018 12:00:00 PM\n", true},
      {IsGeneratedModule, "gfortran module", "foo.mod", "GFORTRAN module version '15' created from foo.f90\n", true},
      {IsGeneratedModule, "go.mod-like", "x.mod", "module example.com/x\n", false},

      {IsGeneratedUnity3DMeta, "Unity meta", "Assets/Foo.cs.meta", "fileFormatVersion: 2\nguid: 0123456789abcdef\n",
       true},
      {IsGeneratedUnity3DMeta, "no space after the colon", "Assets/Foo.meta", "fileFormatVersion:2\n", false},

      {IsGeneratedRacc, "Racc parser", "lib/parser.rb",
       "#\n# DO NOT MODIFY!!!!\n# This file is automatically generated by Racc 1.4.16\n# from Racc grammar file "
       "\"\".\n",
       true},
      {IsGeneratedRacc, "marker on line 2", "lib/parser.rb",
       "#\n# This file is automatically generated by Racc 1.4.16\n\n", false},

      {IsGeneratedJFlex, "JFlex lexer", "Lexer.java", "/* The following code was generated by JFlex 1.7.0 */\n", true},
      {IsGeneratedJFlex, "leading space", "Lexer.java", " /* The following code was generated by JFlex 1.7.0 */\n",
       false},

      {IsGeneratedGrammarKit, "Grammar-Kit parser", "FooParser.java",
       "// This is a generated file. Not intended for manual editing.\npackage foo;\n", true},
      {IsGeneratedGrammarKit, "different wording", "FooParser.java", "// This is a generated file.\n", false},

      {IsGeneratedRoxygen2, "roxygen2 page", "man/foo.rd",
       "% Generated by roxygen2: do not edit by hand\n% Please edit documentation in R/foo.R\n", true},
      {IsGeneratedRoxygen2, "hand-written page", "man/foo.rd", "\\name{foo}\n", false},

      {IsGeneratedJison, "jison parser", "grammar.js", "/* parser generated by jison 0.4.18 */\n", true},
      {IsGeneratedJison, "jison lexer", "lexer.js", "/* generated by jison-lex 0.3.4 */\n", true},
      {IsGeneratedJison, "no space after jison", "grammar.js", "/* parser generated by jison*/\n", false},

      {IsGeneratedGRPCCpp, "gRPC header", "foo.grpc.pb.h",
       "// Generated by the gRPC C++ plugin.\n// If you make any local change, they will be lost.\n", true},
      {IsGeneratedGRPCCpp, ".hpp too", "foo.grpc.hpp", "// Generated by the gRPC C++ plugin.\n", true},
      {IsGeneratedGRPCCpp, ".hh is not asked", "foo.grpc.hh", "// Generated by the gRPC C++ plugin.\n", false},

      {IsGeneratedDart, "build_runner banner", "lib/foo.g.dart",
       "// GENERATED CODE - DO NOT MODIFY BY HAND\n\npart of 'foo.dart';\n", true},
      {IsGeneratedDart, "two separators", "lib/foo.dart", "// Generated code. Do not modify.\n", true},
      {IsGeneratedDart, "one separator", "lib/foo.dart", "// generated code do not modify\n", false},

      {IsGeneratedPerlPPPortHeader, "ppport.h", "ext/ppport.h", kPPPort, true},
      {IsGeneratedPerlPPPortHeader, "any name ending so", "src/myppport.h", kPPPort, true},
      {IsGeneratedPerlPPPortHeader, "nine lines", "ppport.h", kPPPort.substr(0, kPPPort.find("Automatically") + 20),
       false},
      {IsGeneratedPerlPPPortHeader, "other name", "port.h", kPPPort, false},

      {IsGeneratedGameMakerStudio, "modelName on line 3", "sprites/spr.yy",
       "{\n  \"id\": \"abc\",\n  \"modelName\": \"GMSprite\",\n}", true},
      {IsGeneratedGameMakerStudio, "version header", "game.yyp", "1.4.1567|{\n\"a\": 1,\n\"b\": 2\n", true},
      {IsGeneratedGameMakerStudio, "two lines", "game.yyp", "1.4.1567|{\n\"modelName\": \"GMProject\"", false},

      {IsGeneratedGimp, "C-Source dump", "logo.c",
       "/* GIMP RGBA C-Source image dump (logo.c) */\n\nstatic const struct {\n", true},
      {IsGeneratedGimp, "header dump", "logo.h", "/*  GIMP header image file format (RGB): /home/x/logo.h  */\n", true},
      {IsGeneratedGimp, "no file name", "logo.c", "/* GIMP RGBA C-Source image dump */\n", false},

      {IsGeneratedVisualStudio6, "project file", "foo.dsp",
       "# Microsoft Developer Studio Project File - Name=\"foo\" - Package Owner=<4>\n"
       "# Microsoft Developer Studio Generated Build File, Format Version 6.00\n# ** DO NOT EDIT **\n",
       true},
      {IsGeneratedVisualStudio6, "marker on line 4", "foo.dsp",
       "#\n#\n#\n# Microsoft Developer Studio Generated Build File\n", false},

      {IsGeneratedHaxe, "Lua output", "main.lua", "-- Generated by Haxe 4.2.5\nlocal _hx_array_mt = {}\n", true},
      {IsGeneratedHaxe, "Haxe source itself", "Main.hx", "// Generated by Haxe 4.2.5\n", false},

      {IsGeneratedHTML, "pkgdown on line 2", "docs/index.html",
       "<!DOCTYPE html>\n<!-- Generated by pkgdown: do not edit by hand --><html lang=\"en\">\n", true},
      {IsGeneratedHTML, "pkgdown alone on one line", "docs/index.html",
       "<!-- Generated by pkgdown: do not edit by hand -->", false},
      {IsGeneratedHTML, "generated-file comment on line 3", "doc/a.htm",
       "<html>\n<head>\n<!-- This is an automatically generated file.  Do not edit.\n", true},
      {IsGeneratedHTML, "Doxygen", "html/index.xhtml", "<html>\n<!-- Generated by Doxygen 1.9.1 -->\n", true},
      {IsGeneratedHTML, "groff meta tag in capitals", "man.html",
       "<html>\n<head>\n<META NAME=\"GENERATOR\" CONTENT=\"GNU groff version 1.22.4\">\n", true},
      {IsGeneratedHTML, "Org mode with version", "notes.html",
       "<head>\n<meta name=\"generator\" content=\"Org Mode 9.5\" />\n", true},
      {IsGeneratedHTML, "unquoted makeinfo", "info.html", "<meta name=generator content=makeinfo>\n", true},
      {IsGeneratedHTML, "tag split across lines", "info.html",
       "<meta name=\"generator\"\r\n content=\"texi2html 5.0\">\n", true},
      {IsGeneratedHTML, "value wins over content", "site.html",
       "<meta name=\"generator\" value=\"MkDocs\" content=\"groff\">\n", false},
      {IsGeneratedHTML, "other generator", "site.html", "<meta name=\"generator\" content=\"Hugo 0.92.0\">\n", false},
      {IsGeneratedHTML, "not the generator attribute", "site.html",
       "<meta name=\"description\" content=\"groff tips\">\n", false},
      {IsGeneratedHTML, "name glued to the closing bracket", "site.html", "<meta content=groff name=generator>\n",
       false},

      {IsGeneratedJooq, "jOOQ class", "Tables.java", "/*\n * This file is generated by jOOQ.\n */\npackage db;\n",
       true},
      {IsGeneratedJooq, "marker on line 3", "Tables.java", "/*\n *\n * This file is generated by jOOQ.\n */\n", false},
  };
  for (const Case& c : cases) {
    std::string path = Lower(c.path);
    EXPECT_EQ(c.detector(path, ExtensionOf(path), c.content), c.generated) << c.label << " (" << c.path << ")";
  }
}

TEST_F(GeneratedContent, EmptyContentIsNeverGeneratedButASourceMapPathIs) {
  for (std::string_view path :
       {"a.js", "a.css", "a.xml", "a.ps", "a.go", "a.h", "ppport.h", "a.html", "a.java", "a.yml"}) {
    std::string ext = ExtensionOf(path);
    for (GeneratedContentDetector detector : GeneratedContentDetectors()) {
      EXPECT_FALSE(detector(path, ext, "")) << path;
    }
  }
  EXPECT_TRUE(IsSourceMap("a.js.map", ".map", ""));
  EXPECT_TRUE(IsSourceMap("a.css.map", ".map", ""));
}

TEST_F(GeneratedContent, OrdinarySourcesPassEveryDetector) {
  const struct {
    std::string_view path;
    std::string_view content;
  } files[] = {
      {"src/main.go", "package main\n\nimport \"fmt\"\n\nfunc main() {\n\tfmt.Println(\"hi\")\n}\n"},
      {"web/app.js", "import x from './x.js';\n\nexport function f() {\n  return x + 1;\n}\n"},
      {"index.html",
       "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Hi</title>\n</head>\n</html>\n"},
      {"lib/foo.rb", "# frozen_string_literal: true\n\nmodule Foo\nend\n"},
      {"include/foo.h", "#pragma once\n\nint foo(void);\n"},
  };
  for (const auto& f : files) {
    std::string ext = ExtensionOf(f.path);
    for (std::size_t i = 0; i < GeneratedContentDetectors().size(); ++i) {
      EXPECT_FALSE(GeneratedContentDetectors()[i](f.path, ext, f.content)) << f.path << " detector " << i;
    }
  }
}

// Random contents over a small alphabet rich in LF and CR: the windowed line views agree with the full split,
// and no detector misbehaves on arbitrary bytes (the sanitizers watch the reads).
TEST_F(GeneratedContent, LineWindowsAgreeWithTheFullSplitOnRandomContent) {
  std::uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  const std::string_view pieces[] = {
      "\n", "\n", "\r", " ",     "a",        "<meta", "name=",    "generator",   "content=",
      "\"", "'",  ">",  "groff", "\xC3\x89", "\xFF",  "var _ref", "%%Creator: ", std::string_view("\0", 1)};
  for (int round = 0; round < 500; ++round) {
    std::string content;
    for (std::uint32_t len = next() % (round % 2 == 0 ? 30 : 300); len > 0; --len) {
      content.append(pieces[next() % std::size(pieces)]);
    }
    const std::vector<std::string_view> all = RubyLines(content);
    for (int n = -6; n <= 6; ++n) {
      std::vector<std::string_view> want;
      const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(n < 0 ? -n : n), all.size());
      for (std::size_t i = 0; i < k; ++i) want.push_back(n > 0 ? all[i] : all[all.size() - 1 - i]);
      EXPECT_EQ(Strings(GetLines(content, n)), Strings(want)) << testing::PrintToString(content) << " n=" << n;
    }
    // The minified test's count-based average equals the average over the split lines.
    std::size_t bytes = 0;
    for (std::string_view line : all) bytes += line.size();
    EXPECT_EQ(IsMinifiedFile("a.js", ".js", content), !all.empty() && bytes / all.size() > 110);
    for (std::string_view path : {"a.js", "a.html", "a.xml", "a.ps", "ppport.h", "a.yy", "a.dart"}) {
      std::string ext = ExtensionOf(path);
      for (GeneratedContentDetector detector : GeneratedContentDetectors()) (void)detector(path, ext, content);
    }
  }
}

}  // namespace
}  // namespace tovrik::vexalang::data

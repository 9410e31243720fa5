// The app host lexer and reader against the C# tree-sitter grammar (npm tree-sitter-c-sharp through
// web-tree-sitter, run by testdata/aspire/oracle.mjs), used as a black box, over every .cs file of a tree:
//   - every outermost literal the grammar finds is one of our literal tokens with the same extent and line, of the
//     kind its form gives (verbatim and raw "string", interpolated and character "opaque", regular "string"
//     exactly when its escapes are in the decoded set), and we have no other literal token;
//   - every identifier outside literals and directive lines is one of our identifier tokens, extent and line;
//   - no token of ours begins inside a comment;
//   - each app host's references are the top-level `builder.AddProject<Projects.X>` calls a grammar query finds.
// The committed tree is testdata/aspire/tree (small real-shaped files and hand-written app hosts); with
// TOVRIK_ASPIRE_ORACLE_TREE set, that directory instead (testdata/aspire/compare.sh runs it over a repository).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/path.h"
#include "base/strings.h"
#include "base/test_source.h"
#include "deployables/aspire.h"
#include "deployables/readers.h"
#include "json/value.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"

namespace tovrik::deployables::internal {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// An escape sequence the lexer decodes (a regular literal holding any other is opaque): a letter of "abfnrtv", a
// backslash or a double quote; x and two hexadecimal digits (the grammar's \x takes up to four; the rest is
// content here); u and four or U and eight naming a scalar value.
bool Decoded(std::string_view e) {
  auto value = [&](size_t n) -> int64_t {
    if (e.size() != 2 + n) return -1;
    int64_t v = 0;
    for (size_t i = 2; i < e.size(); ++i) {
      int d = base::HexDigitValue(static_cast<unsigned char>(e[i]));
      if (d < 0) return -1;
      v = v * 16 + d;
    }
    return v;
  };
  if (e.size() < 2 || e[0] != '\\') return false;
  if (e.size() == 2) return std::string_view("abfnrtv\\\"").find(e[1]) != std::string_view::npos;
  if (e[1] == 'x') return e.size() >= 4 && base::HexDigitValue(e[2]) >= 0 && base::HexDigitValue(e[3]) >= 0;
  int64_t v = e[1] == 'u' ? value(4) : e[1] == 'U' ? value(8) : -1;
  return v >= 0 && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF);
}

bool AllDecoded(const json::Value& escapes) {
  return std::all_of(escapes.items().begin(), escapes.items().end(),
                     [](const json::Value& e) { return Decoded(e.string_value()); });
}

int64_t Int(const json::Value& v) { return v.AsInt64().value_or(-1); }

struct Figures {
  int files = 0, lexed = 0, lexer_errors = 0, grammar_errors = 0;
  int literals = 0, literals_agreed = 0, idents = 0, idents_agreed = 0, comments = 0, comments_agreed = 0;
  int apphosts = 0, apphosts_agreed = 0, references = 0;
  std::vector<std::string> disagreements;
  std::vector<std::string> refused;  // files our lexer refuses, with the error
};

void CompareFile(const std::string& rel, const std::string& text, const json::Value& o, bool apphost, Figures& f) {
  auto note = [&](std::string what) {
    if (f.disagreements.size() < 100) f.disagreements.push_back(rel + ": " + what);
  };
  auto lexed = LexAspireCSharp(text);
  if (!lexed.ok()) {
    ++f.lexer_errors;
    f.refused.push_back(rel + ": " + lexed.error().message());
    return;
  }
  if (o.Find("error")->bool_value()) {
    ++f.grammar_errors;
    return;
  }
  ++f.lexed;
  const std::vector<CsToken>& tokens = *lexed;
  std::map<size_t, const CsToken*> at;
  for (const CsToken& t : tokens) at[t.begin] = &t;

  size_t ours_literals = 0;
  for (const CsToken& t : tokens) ours_literals += t.kind == CsKind::kString || t.kind == CsKind::kOpaque;
  for (const json::Value& l : o.Find("literals")->items()) {
    ++f.literals;
    const std::string& form = l.items()[0].string_value();
    size_t begin = Int(l.items()[1]), end = Int(l.items()[2]);
    int64_t line = Int(l.items()[3]);
    CsKind want = form == "verbatim" || form == "raw" ? CsKind::kString
                  : form == "regular"                 ? (AllDecoded(l.items()[4]) ? CsKind::kString : CsKind::kOpaque)
                                                      : CsKind::kOpaque;
    auto it = at.find(begin);
    if (it == at.end() || (it->second->kind != CsKind::kString && it->second->kind != CsKind::kOpaque)) {
      note("no literal token at byte " + std::to_string(begin) + " (" + form + ", line " + std::to_string(line) + ")");
      continue;
    }
    const CsToken& t = *it->second;
    if (t.end != end || t.line != line || t.kind != want) {
      note(form + " literal at byte " + std::to_string(begin) + ": ours " + std::string(CsKindName(t.kind)) + " to " +
           std::to_string(t.end) + " line " + std::to_string(t.line) + ", grammar " + std::string(CsKindName(want)) +
           " to " + std::to_string(end) + " line " + std::to_string(line));
      continue;
    }
    ++f.literals_agreed;
  }
  if (ours_literals != o.Find("literals")->size()) {
    note("ours " + std::to_string(ours_literals) + " literal tokens, grammar " +
         std::to_string(o.Find("literals")->size()));
  }
  for (const json::Value& id : o.Find("idents")->items()) {
    ++f.idents;
    size_t begin = Int(id.items()[0]), end = Int(id.items()[1]);
    auto it = at.find(begin);
    if (it == at.end() || it->second->kind != CsKind::kIdent || it->second->end != end ||
        it->second->line != Int(id.items()[2])) {
      note("identifier at byte " + std::to_string(begin) + " line " + std::to_string(Int(id.items()[2])) + ": " +
           text.substr(begin, end - begin));
      continue;
    }
    ++f.idents_agreed;
  }
  for (const json::Value& c : o.Find("comments")->items()) {
    ++f.comments;
    size_t begin = Int(c.items()[0]), end = Int(c.items()[1]);
    auto it = at.lower_bound(begin);
    if (it != at.end() && it->first < end) {
      note("token inside the comment at byte " + std::to_string(begin));
      continue;
    }
    ++f.comments_agreed;
  }
  if (!apphost) return;
  ++f.apphosts;
  std::vector<std::string> want, got;
  for (const json::Value& c : o.Find("calls")->items()) {
    if (c.items()[1].string_value() == "regular" && !AllDecoded(c.items()[2])) continue;
    want.push_back(c.items()[0].string_value() + "@" + std::to_string(Int(c.items()[3])));
  }
  ReadResult r = ReadAspireAppHost(rel, text);
  if (r.error) note("reader error: " + r.error.message());
  for (const Definition& d : r.definitions) {
    for (const Reference& ref : d.References) got.push_back(ref.Value + "@" + std::to_string(ref.Evidence.Line));
  }
  if (got != want) {
    note("references: ours [" + base::Join(got, " ") + "], grammar [" + base::Join(want, " ") + "]");
    return;
  }
  ++f.apphosts_agreed;
  f.references += static_cast<int>(got.size());
}

Figures CompareTree(const fs::path& root) {
  Figures f;
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file() && IsCSharpSource(e.path().string())) files.push_back(fs::relative(e.path(), root));
  }
  std::sort(files.begin(), files.end());
  testsupport::TempDir tmp("tovrik-aspire-oracle");
  std::string list;
  for (const std::string& rel : files) {
    std::string lower = base::ToLowerASCII(base::path::Base(rel));
    bool apphost = (lower == "program.cs" || lower == "apphost.cs") && IsAppHostDir(base::path::Dir(rel));
    list += (root / rel).string() + "\t" + (apphost ? "1" : "0") + "\n";
  }
  testsupport::WriteFile(tmp / "list.txt", list);
  const std::string script = tovrik::testing::SourceDir() + "/src/deployables/testdata/aspire/oracle.mjs";
  testsupport::CommandResult run =
      testsupport::RunCommand("node " + testsupport::ShellQuote(script) + " " +
                              testsupport::ShellQuote(testsupport::NpmOracleDir() + "/node_modules") + " " +
                              testsupport::ShellQuote(tmp / "list.txt"));
  EXPECT_EQ(run.status, 0) << "the oracle failed (web-tree-sitter and tree-sitter-c-sharp of tests/npm)";
  std::vector<std::string_view> lines = base::SplitLines(run.out);
  EXPECT_EQ(lines.size(), files.size());
  for (size_t i = 0; i < files.size() && i < lines.size(); ++i) {
    auto o = json::Decode(lines[i]);
    if (!o.ok()) {
      ADD_FAILURE() << "oracle output: " << o.error().message();
      continue;
    }
    std::string text = Slurp(root / files[i]);
    if (base::HasPrefix(text, "\xEF\xBB\xBF")) text.erase(0, 3);
    ++f.files;
    std::string lower = base::ToLowerASCII(base::path::Base(files[i]));
    bool apphost = (lower == "program.cs" || lower == "apphost.cs") && IsAppHostDir(base::path::Dir(files[i]));
    CompareFile(files[i], text, *o, apphost, f);
  }
  return f;
}

void Report(const Figures& f) {
  std::cout << "files " << f.files << " (compared " << f.lexed << ", refused by our lexer " << f.lexer_errors
            << ", with grammar errors " << f.grammar_errors << ")\n"
            << "literals " << f.literals_agreed << "/" << f.literals << ", identifiers " << f.idents_agreed << "/"
            << f.idents << ", comments " << f.comments_agreed << "/" << f.comments << ", app hosts "
            << f.apphosts_agreed << "/" << f.apphosts << " (" << f.references << " references)\n";
  for (const std::string& r : f.refused) std::cout << "refused: " << r << "\n";
  for (const std::string& d : f.disagreements) std::cout << "disagreement: " << d << "\n";
}

TEST(AspireOracle, TreeSitterAgrees) {
  TOVRIK_REQUIRE_TOOL("node", "node --version");
  const char* env = std::getenv("TOVRIK_ASPIRE_ORACLE_TREE");
  const bool committed = env == nullptr || *env == '\0';
  fs::path root = committed ? fs::path(tovrik::testing::SourceDir()) / "src/deployables/testdata/aspire/tree" : env;
  Figures f = CompareTree(root);
  Report(f);
  EXPECT_TRUE(f.disagreements.empty());
  EXPECT_EQ(f.literals_agreed, f.literals);
  EXPECT_EQ(f.idents_agreed, f.idents);
  EXPECT_EQ(f.apphosts_agreed, f.apphosts);
  if (committed) {
    EXPECT_EQ(f.lexer_errors, 0);
    EXPECT_EQ(f.grammar_errors, 0);
    EXPECT_GE(f.apphosts, 3);
    EXPECT_GE(f.references, 10);
  }
}

}  // namespace
}  // namespace tovrik::deployables::internal

// What the source import readers read from files, before the catalogue.
//
//   intent_imports_dump < LIST       one JSON line per file of LIST (one path a line): the file, whether the token
//                                    bound cut it ("truncated"), for JavaScript whether it declares its own
//                                    require ("shadowed"), the line of its last token, and the module references
//                                    (JavaScript: [module, start, end, type_only, require]) or import statements
//                                    (Java, Kotlin, C#, Visual Basic: [name, start, end, static, alias])
//   intent_imports_dump --check      also lexes each JavaScript file with the token-by-token backward searches and
//                                    the element-by-element JSX scans, and says whether they agree ("direct_agrees")
//   intent_imports_dump -q < LIST    the files' totals and the milliseconds spent lexing and reading (the files are
//                                    read into memory first)
// The language follows the extension: .java, .kt, .cs, .vb, else JavaScript.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/strings.h"
#include "intentmap/dotnet_imports.h"
#include "intentmap/js_imports.h"
#include "intentmap/jvm_imports.h"
#include "intentmap/source_lexer.h"
#include "json/writer.h"

namespace im = tovrik::intentmap;

namespace {

im::SourceLanguage LanguageOf(const std::string& path) {
  const std::string lower = tovrik::base::ToLowerASCII(path);
  if (tovrik::base::HasSuffix(lower, ".java")) return im::SourceLanguage::kJava;
  if (tovrik::base::HasSuffix(lower, ".kt")) return im::SourceLanguage::kKotlin;
  if (tovrik::base::HasSuffix(lower, ".cs")) return im::SourceLanguage::kCSharp;
  if (tovrik::base::HasSuffix(lower, ".vb")) return im::SourceLanguage::kVisualBasic;
  return im::SourceLanguage::kJavaScript;
}

struct Counts {
  std::size_t refs = 0, truncated = 0, disagreements = 0;
};

bool check = false;

void Read(const std::string& path, const std::string& content, bool quiet, Counts& counts, std::string& out) {
  const im::SourceLanguage lang = LanguageOf(path);
  im::TokenBuffer::Handle buffer = im::TokenBuffer::Take();
  const bool truncated = im::LexSourceInto(content, lang, buffer->tokens);
  const std::vector<im::SourceToken>& tokens = buffer->tokens;
  counts.truncated += truncated;
  std::string refs;
  auto item = [&](std::string_view name, int64_t start, int64_t end, bool a, bool b) {
    ++counts.refs;
    if (quiet) return;
    refs += refs.empty() ? "[[" : ",[";
    tovrik::json::AppendQuoted(&refs, name);
    refs +=
        "," + std::to_string(start) + "," + std::to_string(end) + (a ? ",true" : ",false") + (b ? ",true]" : ",false]");
  };
  bool shadowed = false;
  std::string masked, deep;
  bool direct_agrees = true;
  if (lang == im::SourceLanguage::kJavaScript) {
    shadowed = im::JsRequireShadowed(tokens);
    // The reader masks nothing in ".ts" files.
    const bool ts = tovrik::base::HasSuffix(tovrik::base::ToLowerASCII(path), ".ts");
    const std::vector<bool> mask = ts ? std::vector<bool>(tokens.size(), false) : im::JsJSXTextMask(tokens);
    for (std::size_t i = 0; i < tokens.size() && !quiet; ++i) {
      if (!tokens[i].IsIdent("import") && !tokens[i].IsIdent("require")) continue;
      if (tokens[i].depth == 0 && !mask[i]) continue;
      std::string& list = tokens[i].depth != 0 ? deep : masked;
      list += (list.empty() ? "" : ",") + std::to_string(tokens[i].line);
    }
    if (check) {
      std::vector<im::SourceToken> direct;
      const bool cut = im::internal::LexSourceIntoDirect(content, lang, direct);
      direct_agrees = cut == truncated && direct.size() == tokens.size();
      for (std::size_t i = 0; direct_agrees && i < tokens.size(); ++i) {
        direct_agrees = direct[i].text.data() == tokens[i].text.data() && direct[i].kind == tokens[i].kind &&
                        direct[i].line == tokens[i].line && direct[i].depth == tokens[i].depth;
      }
      direct_agrees = direct_agrees && im::internal::JsJSXTextMaskDirect(tokens) == im::JsJSXTextMask(tokens);
      counts.disagreements += !direct_agrees;
    }
    for (const auto& r : im::internal::ReadJSModuleReferences(path, tokens, !truncated)) {
      item(r.Module, r.StartLine, r.EndLine, r.TypeOnly, r.Require);
    }
  } else if (lang == im::SourceLanguage::kCSharp || lang == im::SourceLanguage::kVisualBasic) {
    for (const auto& s : im::internal::ReadDotnetImportStatements(lang == im::SourceLanguage::kVisualBasic, tokens)) {
      item(s.Name, s.StartLine, s.EndLine, s.Static, s.Alias);
    }
  } else {
    for (const auto& s : im::internal::ReadJVMImportStatements(lang, tokens)) {
      item(s.Name, s.StartLine, s.EndLine, s.Static, s.Alias);
    }
  }
  if (quiet) return;
  out += "{\"file\":";
  tovrik::json::AppendQuoted(&out, path);
  out += ",\"truncated\":" + std::string(truncated ? "true" : "false") +
         ",\"shadowed\":" + std::string(shadowed ? "true" : "false") + ",\"tokens\":" + std::to_string(tokens.size()) +
         ",\"last_line\":" + std::to_string(tokens.empty() ? 0 : tokens.back().line) + ",\"masked\":[" + masked +
         "],\"deep\":[" + deep + "]" +
         (check ? std::string(",\"direct_agrees\":") + (direct_agrees ? "true" : "false") : std::string()) +
         ",\"refs\":" + (refs.empty() ? "[]" : refs + "]") + "}\n";
}

}  // namespace

int main(int argc, char** argv) {
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    quiet |= std::string(argv[i]) == "-q";
    check |= std::string(argv[i]) == "--check";
  }
  std::vector<std::pair<std::string, std::string>> files;
  std::size_t bytes = 0;
  for (std::string path; std::getline(std::cin, path);) {
    if (path.empty()) continue;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    files.emplace_back(path, data.str());
    bytes += files.back().second.size();
  }
  Counts counts;
  std::string out;
  const auto start = std::chrono::steady_clock::now();
  for (const auto& [path, content] : files) {
    Read(path, content, quiet, counts, out);
    if (!quiet) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (quiet) {
    std::printf("files %zu, bytes %zu, references %zu, truncated %zu, read in %.1f ms\n", files.size(), bytes,
                counts.refs, counts.truncated, ms);
  }
  if (check) {
    std::fprintf(stderr, "direct searches disagree on %zu files\n", counts.disagreements);
  }
  return 0;
}

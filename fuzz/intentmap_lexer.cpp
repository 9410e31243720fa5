// Lexes arbitrary bytes in the language the first byte picks. Every token must be a view into the input, in
// order, of a known kind, with lines that count the input's line feeds and depths that follow its braces; the list
// stays within the bound; the lexer with token-by-token backward searches gives the same tokens; the JSX mask
// agrees with its direct scans; and every import reader runs over the tokens.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "intentmap/dotnet_imports.h"
#include "intentmap/js_imports.h"
#include "intentmap/jvm_imports.h"
#include "intentmap/source_lexer.h"

namespace im = tovrik::intentmap;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const im::SourceLanguage langs[] = {im::SourceLanguage::kJava, im::SourceLanguage::kKotlin,
                                      im::SourceLanguage::kCSharp, im::SourceLanguage::kVisualBasic,
                                      im::SourceLanguage::kJavaScript};
  const im::SourceLanguage lang = langs[data[0] % 5];
  const std::string_view src(reinterpret_cast<const char*>(data + 1), size - 1);

  std::vector<im::SourceToken> tokens;
  const bool truncated = im::LexSourceInto(src, lang, tokens);
  Check(tokens.size() <= im::kMaxSourceTokens);
  Check(!truncated || tokens.size() == im::kMaxSourceTokens);
  Check(tokens.capacity() <= im::kMaxSourceTokens);
  const char* end_of_last = src.data();
  int32_t line = 1;
  int32_t depth = 0;
  for (const im::SourceToken& t : tokens) {
    Check(t.kind == 'i' || t.kind == 'p' || t.kind == 's');
    Check(t.text.data() >= end_of_last && t.text.data() + t.text.size() <= src.data() + src.size());
    Check(t.kind == 's' || !t.text.empty());
    Check(t.kind != 'p' || t.text.size() == 1);
    // Lines: 1 plus the line feeds before the token's first byte (no delimiter holds a line feed).
    for (const char* p = end_of_last; p < t.text.data(); ++p) line += *p == '\n';
    Check(t.line == line);
    if (t.kind == 'p' && t.text == "}") depth = depth > 0 ? depth - 1 : 0;
    Check(t.depth == depth);
    if (t.kind == 'p' && t.text == "{") ++depth;
    end_of_last = t.text.data() + t.text.size();
    line += static_cast<int32_t>(std::count(t.text.begin(), t.text.end(), '\n'));
  }

  std::vector<im::SourceToken> direct;
  Check(im::internal::LexSourceIntoDirect(src, lang, direct) == truncated);
  Check(direct.size() == tokens.size());
  for (size_t i = 0; i < tokens.size(); ++i) {
    Check(direct[i].text.data() == tokens[i].text.data() && direct[i].text.size() == tokens[i].text.size());
    Check(direct[i].kind == tokens[i].kind && direct[i].line == tokens[i].line && direct[i].depth == tokens[i].depth);
  }

  if (lang == im::SourceLanguage::kJavaScript) {
    Check(im::JsJSXTextMask(tokens) == im::internal::JsJSXTextMaskDirect(tokens));
    for (const auto& r : im::internal::ReadJSModuleReferences("f.js", tokens, !truncated)) {
      Check((r.Require || !r.Module.empty()) && r.StartLine <= r.EndLine);  // require("") reaches no package
    }
    im::ParseJSImportsTokens("f.jsx", tokens, !truncated);
    im::ParseJSImportsTokens("f.ts", tokens, !truncated);
  } else if (lang == im::SourceLanguage::kCSharp || lang == im::SourceLanguage::kVisualBasic) {
    const bool vb = lang == im::SourceLanguage::kVisualBasic;
    for (const auto& s : im::internal::ReadDotnetImportStatements(vb, tokens)) {
      Check(!s.Name.empty() && s.Name.back() != '.' && s.StartLine <= s.EndLine);
    }
    im::ParseDotnetImportsTokens("f.cs", vb, tokens);
  } else {
    for (const auto& s : im::internal::ReadJVMImportStatements(lang, tokens)) {
      Check(!s.Name.empty() && s.Name.back() != '.' && s.StartLine <= s.EndLine);
    }
    im::ParseJVMImportsTokens("f.java", lang, tokens);
  }
  return 0;
}

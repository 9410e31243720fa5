/*
 * Finds the namespaces that C# and Visual Basic sources import and turns them into capability
 * observations. The path's ending picks the language, the lexer fills a pooled token buffer, and
 * one pass over the tokens collects the imported names, which are then matched against the
 * catalogue for that language. For C#, an earlier pass marks the tokens directly inside namespace
 * bodies, because brace depth alone cannot tell a namespace from a class or method.
 */
#include "intentmap/dotnet_imports.h"

#include "base/strings.h"
#include "intentmap/catalogue.h"
#include "intentmap/observer.h"

namespace tovrik::intentmap {
namespace {

// A directive's name is read from at most this many tokens, its keyword included.
constexpr std::size_t kDirectiveTokens = 64;
// A C# directive's name lies within this many lines below its keyword.
constexpr int32_t kDirectiveLines = 4;

}  // namespace

// Keeps one flag per open brace, true if a namespace opened it. In "namespace N { using X; class C
// { } }" the using is marked and the inside of C is not.
std::vector<bool> CsNamespaceScopes(const std::vector<SourceToken>& t) {
  std::vector<bool> marks(t.size(), false);
  std::vector<bool> blocks;
  bool pending = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const SourceToken& x = t[i];
    const bool punct = x.kind == 'p';
    // Popping before marking gives a closing brace the flag of the block around it, as an opening
    // brace gets. The empty check tolerates an unmatched brace.
    if (punct && x.text == "}" && !blocks.empty()) blocks.pop_back();
    marks[i] = !blocks.empty() && blocks.back();
    if (x.IsIdent("namespace")) {
      pending = true;
    } else if (punct && x.text == ";") {
      // In "namespace N;" no brace belongs to the namespace, so the next block must not be taken
      // for its body.
      pending = false;
    } else if (punct && x.text == "{") {
      blocks.push_back(pending);
      pending = false;
    }
  }
  return marks;
}

namespace internal {

std::vector<ImportStatement> ReadDotnetImportStatements(bool visual_basic, const std::vector<SourceToken>& t) {
  std::vector<ImportStatement> out;
  const std::size_t n = t.size();
  const std::vector<bool> scopes = visual_basic ? std::vector<bool>() : CsNamespaceScopes(t);
  for (std::size_t i = 0; i < n; ++i) {
    const SourceToken& first = t[i];
    if (first.depth != 0 && (visual_basic || !scopes[i])) continue;
    std::size_t j = i + 1;
    ImportStatement s;
    if (visual_basic) {
      if (first.kind != 'i' || !base::EqualFoldASCII(first.text, "Imports")) continue;
    } else {
      if (first.IsIdent("global") && j < n && t[j].Is("using")) {
        ++j;
      } else if (!first.IsIdent("using")) {
        continue;
      }
      if (j < n && t[j].Is("static")) {
        s.Static = true;
        ++j;
      }
    }
    const int32_t line = first.line;
    s.StartLine = line;
    // For "using J = A.B;" the alias is skipped and the name read is "A.B".
    if (j + 1 < n && t[j].kind == 'i' && t[j + 1].Is("=")) {
      s.Alias = true;
      j += 2;
    }
    s.EndLine = t[j - 1].line;
    bool last_ident = false;
    for (; j < n && j < i + kDirectiveTokens; ++j) {
      const SourceToken& x = t[j];
      // Visual Basic ends the name with the line. In C# a name may go on below after a dot, but a
      // complete name ends at the line break, so a missing semicolon does not pull in the next
      // directive.
      if (visual_basic ? x.line != line : (x.line > line + kDirectiveLines || (x.line > line && last_ident))) break;
      if (x.Is(";")) {
        s.EndLine = x.line;
        break;
      }
      if (x.kind == 'i') {
        s.Name += x.text;
        last_ident = true;
      } else if (x.Is(".") && last_ident) {
        s.Name += '.';
        last_ident = false;
      } else {
        break;
      }
      s.EndLine = x.line;
    }
    // Drops a directive with no name, as in "using (", and one whose name ends in a dot.
    if (s.Name.empty() || !last_ident) continue;
    out.push_back(std::move(s));
    i = j - 1;  // the token that ended the directive is looked at again
  }
  return out;
}

}  // namespace internal

std::vector<Observation> ParseDotnetImportsTokens(std::string_view path, bool visual_basic,
                                                  const std::vector<SourceToken>& tokens) {
  return internal::StatementObservations(path, visual_basic ? kNuGetImportVB : kNuGetImport,
                                         internal::ReadDotnetImportStatements(visual_basic, tokens));
}

ImportsResult ParseDotnetImportsBounded(std::string_view path, std::string_view content) {
  const bool vb = base::HasSuffix(base::ToLowerASCII(path), ".vb");
  // The handle must outlive the parsing below, which reads the tokens it holds.
  TokenBuffer::Handle buffer = TokenBuffer::Take();
  ImportsResult r;
  r.Truncated = LexSourceInto(content, vb ? SourceLanguage::kVisualBasic : SourceLanguage::kCSharp, buffer->tokens);
  r.Observations = ParseDotnetImportsTokens(path, vb, buffer->tokens);
  return r;
}

namespace {

class DotnetImports final : public Observer {
 public:
  bool Selects(std::string_view lower_path) const override {
    return base::HasSuffix(lower_path, ".cs") || base::HasSuffix(lower_path, ".vb");
  }
  ReadResult Read(std::string_view path, std::string_view content) const override {
    return ImportReadResult(ParseDotnetImportsBounded(path, content));
  }
};

}  // namespace

const Observer& DotnetImportReader() {
  // Built once on first use, which C++ makes thread-safe, and valid for the rest of the program,
  // so callers may keep its address.
  static const DotnetImports reader;
  return reader;
}

}  // namespace tovrik::intentmap

// Lexes arbitrary bytes as an app host source and checks what every token list must keep: at most 32,768 tokens
// in text order, each inside the input, on the line its offset gives (1 + the line feeds before it), with the
// text its kind implies (an identifier's own bytes, a punctuation token's one byte, valid UTF-8 for a decoded
// literal, nothing for an opaque one); a failure is one of the documented errors. The app host reader, the
// alias inspection and the project-file reader then run over the same bytes and must not crash.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/strings.h"
#include "base/utf8.h"
#include "deployables/aspire.h"
#include "deployables/aspire_alias.h"
#include "deployables/csharp_lexer.h"
#include "deployables/readers.h"

namespace {

using namespace tovrik::deployables::internal;

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Documented(const std::string& m) {
  static constexpr std::string_view kErrors[] = {
      "unsupported C# preprocessor directive",
      "unmatched C# conditional directive",
      "unmatched #endif",
      "unmatched #if",
      "malformed C# character literal",
      "Aspire C# token limit exceeded",
      "Aspire C# interpolation nesting limit exceeded",
      "unsupported C# escape outside literal",
  };
  for (std::string_view e : kErrors) {
    if (m == e) return true;
  }
  return tovrik::base::HasPrefix(m, "unterminated C# comment at line ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto lexed = LexAspireCSharp(text);
  if (!lexed.ok()) {
    Check(Documented(lexed.error().message()));
  } else {
    Check(lexed->size() <= kCsTokenLimit);
    size_t last_end = 0;
    size_t pos = 0;
    int64_t line = 1;
    for (const CsToken& t : *lexed) {
      Check(t.begin >= last_end && t.begin < t.end && t.end <= size);
      for (; pos < t.begin; ++pos) line += text[pos] == '\n';
      Check(t.line == line);
      last_end = t.end;
      std::string_view span = text.substr(t.begin, t.end - t.begin);
      switch (t.kind) {
        case CsKind::kIdent: Check(span == (t.escaped ? "@" + t.text : t.text) && !t.text.empty()); break;
        case CsKind::kPunct: Check(!t.escaped && t.text.size() == 1 && span == t.text); break;
        case CsKind::kString: Check(!t.escaped && tovrik::base::utf8::Valid(t.text)); break;
        case CsKind::kOpaque: Check(!t.escaped && t.text.empty()); break;
      }
    }
  }
  ReadResult r = ReadAspireAppHost("Fuzz.AppHost/Program.cs", text);
  Check(r.recognised == !r.definitions.empty());
  if (r.recognised) Check(r.definitions[0].References.size() <= kAspireProjectCallLimit);
  (void)InspectAspireAliasSource("Fuzz.AppHost/A.cs", text, static_cast<int64_t>(size));
  (void)ProjectUsingAlias(text);
  return 0;
}

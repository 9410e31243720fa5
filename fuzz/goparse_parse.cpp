// Parses arbitrary bytes as a Go file. Every position must lie in the input and agree with its offset (lines
// counted at '\n', byte columns); spans must not run backwards; selectors come in source order and name an import
// whose local name they spell; parsing twice gives the same result.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "goparse/goparse.h"
#include "goparse/tool/dump.h"

namespace gp = tovrik::goparse;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckPos(std::string_view src, const gp::Pos& p) {
  Check(p.offset <= src.size());
  uint32_t line = 1, col = 1;
  for (size_t i = 0; i < p.offset; i++) {
    if (src[i] == '\n') {
      line++;
      col = 1;
    } else {
      col++;
    }
  }
  Check(p.line == line && p.column == col);
}

void CheckSpan(std::string_view src, const gp::Span& s) {
  CheckPos(src, s.start);
  CheckPos(src, s.end);
  Check(s.start.offset <= s.end.offset);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view src(reinterpret_cast<const char*>(data), size);
  gp::File f = gp::Parse(src);
  Check(gp::Dump(f) == gp::Dump(gp::Parse(src)));
  if (!f.ok) {
    CheckPos(src, f.error.pos);
    Check(!f.error.message.empty());
    return 0;
  }
  Check(!f.package.empty());
  CheckSpan(src, f.package_span);
  for (const gp::Import& i : f.imports) {
    Check(!i.path.empty());
    CheckSpan(src, i.path_span);
    CheckSpan(src, i.span);
    Check(src.substr(i.path_span.start.offset, i.literal.size()) == i.literal);
  }
  for (const gp::FuncDecl& d : f.funcs) {
    CheckSpan(src, d.span);
    CheckSpan(src, d.name_span);
    Check(src.substr(d.name_span.start.offset, d.name.size()) == d.name);
  }
  uint32_t last = 0;
  for (const gp::Selector& s : f.selectors) {
    CheckSpan(src, s.span);
    Check(s.span.start.offset >= last);
    last = s.span.start.offset;
    Check(s.import_index < f.imports.size() && gp::LocalName(f.imports[s.import_index]) == s.x);
    Check(src.substr(s.span.start.offset, s.x.size()) == s.x);
  }
  return 0;
}

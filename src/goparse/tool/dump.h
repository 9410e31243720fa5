// The text form of a parse that the oracle comparisons read; the Go oracle (tests/goparse_oracle/main.go) prints
// the same lines with go/parser. Header-only, for the dump tool and tests.
//
//   ok | error LINE:COL: MESSAGE
//   package NAME LINE:COL
//   import ALIAS|- "PATH" LINE:COL-LINE:COL           (the path literal's span; PATH quoted as Go quotes it)
//   func RECEIVER|- NAME LINE:COL-LINE:COL            (from the func keyword to the end of the declaration)
//   sel X.SEL LINE:COL-LINE:COL
#pragma once

#include <string>

#include "base/quote.h"
#include "goparse/goparse.h"

namespace tovrik::goparse {

inline std::string DumpPos(const Pos& p) { return std::to_string(p.line) + ":" + std::to_string(p.column); }
inline std::string DumpSpan(const Span& s) { return DumpPos(s.start) + "-" + DumpPos(s.end); }

inline std::string Dump(const File& f) {
  if (!f.ok) return "error " + DumpPos(f.error.pos) + ": " + f.error.message + "\n";
  std::string out = "ok\npackage " + f.package + " " + DumpPos(f.package_span.start) + "\n";
  for (const Import& i : f.imports) {
    out += "import " + (i.name.empty() ? std::string("-") : i.name) + " " + base::Quote(i.path) + " " +
           DumpSpan(i.path_span) + "\n";
  }
  for (const FuncDecl& d : f.funcs) {
    out += "func " + (d.has_receiver ? (d.receiver_type.empty() ? std::string("?") : d.receiver_type) : "-") + " " +
           d.name + " " + DumpSpan(d.span) + "\n";
  }
  for (const Selector& s : f.selectors) out += "sel " + s.x + "." + s.sel + " " + DumpSpan(s.span) + "\n";
  return out;
}

}  // namespace tovrik::goparse

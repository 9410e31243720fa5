#include "intentmap/go_source.h"

#include <array>
#include <utility>

#include "base/path.h"
#include "base/strings.h"
#include "goparse/goparse.h"
#include "intentmap/catalogue.h"
#include "intentmap/observer.h"
#include "intentmap/test_paths.h"

namespace tovrik::intentmap {
namespace {

// Names that servers use as well, such as Request and ResponseWriter, are absent, so a file that
// only serves gets no client capability.
constexpr std::array<std::string_view, 9> kHTTPClientSymbols = {
    "Client", "DefaultClient", "Get", "Head", "Post", "PostForm", "Transport", "DefaultTransport", "RoundTripper"};
constexpr std::array<std::string_view, 6> kHTTPUtilClientSymbols = {"ReverseProxy",   "NewSingleHostReverseProxy",
                                                                    "DumpRequestOut", "ClientConn",
                                                                    "NewClientConn",  "NewProxyClientConn"};

Observation Make(std::string_view path, const char* kind, std::string name, const char* state, const char* basis,
                 int64_t line) {
  Observation o;
  o.Kind = kind;
  o.Name = std::move(name);
  o.State = state;
  o.Basis = basis;
  o.Path = std::string(path);
  o.StartLine = line;
  o.EndLine = line;
  return o;
}

// The evidence of an import's capabilities: its basis and line, or no capability at all (line 0).
struct CapabilityEvidence {
  const char* basis = "imported";
  int64_t line = 0;
};

CapabilityEvidence EvidenceOf(const goparse::File& file, const goparse::Import& imp, int64_t import_line) {
  const std::string& p = imp.path;
  if (p == "net/http") return {"code_syntax", GoPackageSymbolUse(file, imp, "http", kHTTPClientSymbols)};
  if (p == "net/http/httputil") {
    return {"code_syntax", GoPackageSymbolUse(file, imp, "httputil", kHTTPUtilClientSymbols)};
  }
  if (p == "net/http/cookiejar" || p == "net/http/httptrace") return {"imported", import_line};
  // The test server, the profiling handlers and the rest of net/http's packages serve; they are no client.
  if (base::HasPrefix(p, "net/http/")) return {"imported", 0};
  return {"imported", import_line};
}

class GoSourceObserver final : public Observer {
 public:
  bool Selects(std::string_view lower_path) const override { return base::HasSuffix(lower_path, ".go"); }
  ReadResult Read(std::string_view path, std::string_view content) const override {
    GoSourceRead read = ParseGoImports(path, content);
    ReadResult r;
    r.Observations = std::move(read.observations);
    // ParseGoImports returns before adding anything when the parse fails, so an omission comes
    // with an empty list and never with a partial one.
    if (!read.parsed) r.Omission = kOmitGoParseError;
    return r;
  }
};

}  // namespace

int64_t GoPackageSymbolUse(const goparse::File& file, const goparse::Import& import, std::string_view default_name,
                           std::span<const std::string_view> symbols) {
  const std::string_view local = import.name.empty() ? default_name : std::string_view(import.name);
  // Neither form gives a qualifier to search for: a blank import binds no name, and a dot import's
  // symbols are written without one.
  if (local == "_" || local == ".") return 0;
  // The parser lists, in source order, every selector whose left identifier is spelled like an import's local
  // name and resolves to nothing declared in the file; the first one on a client symbol is the use.
  for (const goparse::Selector& s : file.selectors) {
    // Selectors form the outer loop, so the earliest use in the file wins, whatever the order of
    // symbols.
    if (s.x != local) continue;
    for (std::string_view sym : symbols) {
      if (s.sel == sym) return s.span.start.line;
    }
  }
  return 0;
}

std::string GoBinaryName(std::string_view path) {
  const std::string dir = base::path::Dir(path);
  // "main.go" has the directory "." and gives "main"; "cmd/api/main.go" gives "api". The suffix is
  // matched by case, so "Tool.GO" stays whole.
  if (dir == ".") return std::string(base::TrimSuffix(base::path::Base(path), ".go"));
  return std::string(base::path::Base(dir));
}

GoSourceRead ParseGoImports(std::string_view path, std::string_view content) {
  GoSourceRead out;
  const goparse::File file = goparse::Parse(content);
  if (!file.ok) return out;
  out.parsed = true;
  if (file.package == "main") {
    for (const goparse::FuncDecl& f : file.funcs) {
      // A method called main is no entry point. The break below keeps it to one binary per file,
      // even if the source declares main twice.
      if (f.has_receiver || f.name != "main") continue;
      Observation o = Make(path, kInterface, GoBinaryName(path), "declared", "code_syntax", f.span.start.line);
      o.Properties["interface_kind"] = "binary";
      o.Properties["package"] = "main";
      out.observations.push_back(std::move(o));
      break;
    }
  }
  const char* scope = nullptr;
  for (const goparse::Import& imp : file.imports) {
    if (imp.path.empty()) continue;
    // An aliased import is placed at its alias, the first token of the spec.
    const int64_t line = imp.name.empty() ? imp.path_span.start.line : imp.name_span.start.line;
    out.observations.push_back(Make(path, kImport, imp.path, "observed", "code_syntax", line));
    std::vector<std::string> names = CapabilitiesFor(kGoImport, imp.path);
    if (names.empty()) continue;
    const CapabilityEvidence ev = EvidenceOf(file, imp, line);
    // The import has already been recorded above; only its capabilities are dropped. A server that
    // imports net/http ends here.
    if (ev.line == 0) continue;
    // The scope depends on the path alone, so it is worked out at the first capability and reused
    // for the rest of the file.
    if (scope == nullptr) scope = EvidenceScope(path);
    // One import can imply several capabilities, and they share one basis and line: the S3 SDK
    // gives both cloud:aws and storage:object.
    for (std::string& name : names) {
      Observation o = Make(path, kCapability, std::move(name), "observed", ev.basis, ev.line);
      o.Properties["import"] = imp.path;
      o.Properties[kEvidenceScopeKey] = scope;
      out.observations.push_back(std::move(o));
    }
  }
  return out;
}

const Observer& GoSourceReader() {
  static const GoSourceObserver observer;
  return observer;
}

}  // namespace tovrik::intentmap

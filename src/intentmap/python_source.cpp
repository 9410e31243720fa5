/*
 * Turns the import lines of a Python source into capability observations. The text is cut into
 * lines, each unindented import is reduced to the first component of its module name, and a
 * catalogue lookup then yields zero or more observations for it. An observer for ".py" paths
 * returns these followed by the Flask entry points of the same file. That observer is one shared
 * object without fields, so it carries nothing over from one file to the next.
 */
#include "intentmap/python_source.h"

#include <iterator>
#include <utility>

#include "base/strings.h"
#include "intentmap/catalogue.h"
#include "intentmap/observer.h"
#include "intentmap/test_paths.h"

namespace tovrik::intentmap {
namespace {

// `s` up to the first of `chars` when that occurs after the first character; else `s` unchanged.
std::string_view CutBeforeAny(std::string_view s, std::string_view chars) {
  const auto at = s.find_first_of(chars);
  return at != std::string_view::npos && at > 0 ? s.substr(0, at) : s;
}

// The module a module-level line imports, empty when the line imports nothing it can name.
std::string_view ModuleOf(std::string_view line) {
  if (base::HasPrefix(line, "import ")) {
    return CutBeforeAny(base::TrimSpaceASCII(line.substr(7)), ", \t");
  }
  if (base::HasPrefix(line, "from ")) {
    const std::string_view rest = base::TrimSpaceASCII(line.substr(5));
    if (base::HasPrefix(rest, ".")) return {};
    // The first match wins and all before it is kept: "pika  import X" with two blanks matches at
    // the second one and gives "pika " with a trailing blank. Without a match the whole rest is
    // the module.
    const auto at = rest.find(" import");
    return at != std::string_view::npos && at > 0 ? rest.substr(0, at) : rest;
  }
  return {};
}

class PythonSourceObserver final : public Observer {
 public:
  bool Selects(std::string_view lower_path) const override { return base::HasSuffix(lower_path, ".py"); }
  ReadResult Read(std::string_view path, std::string_view content) const override {
    // One observer per extension: the Flask application entry points of the file follow its imports.
    ReadResult r;
    r.Observations = ParsePythonImports(path, content);
    std::vector<Observation> entries = ParsePythonFlaskApp(path, content);
    r.Observations.insert(r.Observations.end(), std::make_move_iterator(entries.begin()),
                          std::make_move_iterator(entries.end()));
    return r;
  }
};

}  // namespace

namespace internal {

std::vector<PythonImport> PythonModuleImports(std::string_view content) {
  std::vector<PythonImport> out;
  int64_t number = 0;
  std::size_t at = 0;
  // A last line without a line feed moves `at` to size + 1, which ends the loop. Empty content, or
  // a final line feed, gives one more empty line, which is skipped.
  while (at <= content.size()) {
    auto end = content.find('\n', at);
    if (end == std::string_view::npos) end = content.size();
    const std::string_view raw = content.substr(at, end - at);
    at = end + 1;
    ++number;
    // Tested on the raw line, since trimming would make an indented import look like a
    // module-level one. The number has already advanced, so skipped lines still count.
    if (!raw.empty() && (raw[0] == ' ' || raw[0] == '\t')) continue;
    const std::string_view line = base::TrimSpaceASCII(raw);
    if (line.empty() || line[0] == '#') continue;
    const std::string_view module = CutBeforeAny(ModuleOf(line), ".");
    if (!module.empty()) out.push_back({number, std::string(module)});
  }
  return out;
}

}  // namespace internal

std::vector<Observation> ParsePythonImports(std::string_view path, std::string_view content) {
  std::vector<Observation> out;
  const char* scope = nullptr;
  for (internal::PythonImport& imp : internal::PythonModuleImports(content)) {
    for (std::string& name : CapabilitiesFor(kPythonImport, imp.module)) {
      if (scope == nullptr) scope = EvidenceScope(path);
      Observation o;
      o.Kind = kCapability;
      o.Name = std::move(name);
      o.State = "observed";
      o.Basis = "imported";
      o.Path = std::string(path);
      o.StartLine = imp.line;
      o.EndLine = imp.line;
      // Copied, not moved: one import may give several capabilities, and each records the module.
      o.Properties["import"] = imp.module;
      o.Properties[kEvidenceScopeKey] = scope;
      out.push_back(std::move(o));
    }
  }
  return out;
}

const Observer& PythonSourceReader() {
  static const PythonSourceObserver observer;
  return observer;
}

}  // namespace tovrik::intentmap

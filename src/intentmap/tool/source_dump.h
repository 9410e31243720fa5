// The text form of the Go and Python source observations that the oracle comparisons read; the oracle programs
// (tests/intent_sources_oracle: go/parser and python3's ast) print the same lines. Header-only, for the tests
// and the benchmark tool.
//
//   == PATH
//   omission REASON                                   (the reader's omission for the file, when it has one)
//   module LINE NAME                                  (Python: each module-level import before the catalogue)
//   KIND<TAB>NAME<TAB>STATE<TAB>BASIS<TAB>START<TAB>END<TAB>KEY=VALUE;KEY=VALUE   (each observation, in order)
//
// The oracles cannot know the capability catalogue, so they name each capability "*"; `ExpandCapabilities`
// replaces such a line by one line per name the catalogue gives its "import" property (none: the line goes).
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "intentmap/catalogue.h"
#include "intentmap/observer.h"
#include "intentmap/python_source.h"

namespace tovrik::intentmap {

inline std::string DumpObservation(const Observation& o) {
  std::string out = o.Kind + "\t" + o.Name + "\t" + o.State + "\t" + o.Basis + "\t" + std::to_string(o.StartLine) +
                    "\t" + std::to_string(o.EndLine) + "\t";
  bool first = true;
  for (const auto& [k, v] : o.Properties) {
    if (!first) out += ";";
    first = false;
    out += k + "=" + v;
  }
  return out + "\n";
}

// One file's block: the observer's read of it (and, for Python, the module-level imports it found).
inline std::string DumpSource(const Observer& observer, bool python, std::string_view path, std::string_view content) {
  std::string out = "== " + std::string(path) + "\n";
  const ReadResult r = observer.Read(path, content);
  if (r.Omission != nullptr) out += "omission " + std::string(r.Omission) + "\n";
  if (python) {
    for (const auto& m : internal::PythonModuleImports(content)) {
      out += "module " + std::to_string(m.line) + " " + m.module + "\n";
    }
  }
  for (const Observation& o : r.Observations) out += DumpObservation(o);
  return out;
}

// The oracle's text with every "*" capability line expanded through the catalogue under `kind`.
inline std::string ExpandCapabilities(std::string_view text, std::string_view kind) {
  std::string out;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("capability\t*\t", 0) != 0) {
      out += line + "\n";
      continue;
    }
    const auto at = line.find("import=");
    const std::string import = at == std::string::npos ? std::string() : line.substr(at + 7);
    for (const std::string& name : CapabilitiesFor(kind, import)) {
      out += "capability\t" + name + line.substr(12) + "\n";
    }
  }
  return out;
}

// The blocks of a dump, by file: the lines after each "== PATH" line.
inline std::map<std::string, std::string> SplitBlocks(std::string_view text) {
  std::map<std::string, std::string> out;
  std::istringstream in{std::string(text)};
  std::string* cur = nullptr;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("== ", 0) == 0) {
      cur = &out[line.substr(3)];
    } else if (cur != nullptr) {
      *cur += line + "\n";
    }
  }
  return out;
}

}  // namespace tovrik::intentmap

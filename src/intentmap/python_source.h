// The Python import reader: the module-level import lines of a ".py" file (lines that begin in the first
// column), each giving the capabilities of its top-level module. It reads lines, not Python: an import indented
// under a function, a class, an if or a try block is not read, only the first module of `import a, b` is, and a
// relative import (`from . import x`) names no outside package. Python files give no import observations of
// their own, only capability observations. Pure functions; any number of files may be read at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "intentmap/observation.h"

namespace tovrik::intentmap {

// The capability observations of one file's module-level imports, in file order.
std::vector<Observation> ParsePythonImports(std::string_view path, std::string_view content);

namespace internal {
struct PythonImport {
  int64_t line = 0;
  std::string module;  // the top-level module name as written
};
// The module-level import lines and their top-level modules, in file order, before any catalogue lookup.
std::vector<PythonImport> PythonModuleImports(std::string_view content);
}  // namespace internal

}  // namespace tovrik::intentmap

// The readers of the intent detector. Each reader is one `Observer`: a path test and a read of one file's whole
// content into observations. A new reader is one file defining its observer plus one line in observers.cpp.
#pragma once

#include <string_view>
#include <vector>

#include "intentmap/observation.h"

namespace tovrik::intentmap {

struct ReadResult {
  // False when the reader found the file is not its kind after all (a YAML file that is no API contract): the
  // detector then offers the file to the next observer whose path test holds.
  bool Recognised = true;
  std::vector<Observation> Observations;        // each with Path set to the path the reader was given
  const char* Omission = nullptr;               // a reason to record once for the file (a reader's own limit), or null
  std::vector<const char*> MoreOmissions = {};  // further reasons of the same file, each recorded once
};

// Thread-safe: `Selects` and `Read` run concurrently on the scan workers and share only read-only state.
class Observer {
 public:
  virtual ~Observer() = default;
  // Whether the file is a candidate, from its lower-cased path alone.
  virtual bool Selects(std::string_view lower_path) const = 0;
  // The file's observations; `content` is the whole file, at most the detector's byte limit.
  virtual ReadResult Read(std::string_view path, std::string_view content) const = 0;
};

// The built-in observers in dispatch order (first selecting observer that recognises the file wins).
const std::vector<const Observer*>& RegisteredObservers();

// The source readers (go_source.cpp, python_source.cpp): ".go" files, and the module-level imports of ".py" files.
const Observer& GoSourceReader();
const Observer& PythonSourceReader();
// The source import readers (dotnet_imports.cpp, js_imports.cpp, jvm_imports.cpp): C# and Visual Basic; JavaScript
// and TypeScript; Java and Kotlin.
const Observer& DotnetImportReader();
const Observer& JsImportReader();
const Observer& JvmImportReader();

// Readers that run beside another observer's reader on the same file, whose observations are added with that
// reader's: the Flask application reader beside the Python import reader (".py"), the Spring Boot application
// reader beside the JVM import reader (".java", ".kt"). Defined in entry_declarations.cpp.
std::vector<Observation> ParsePythonFlaskApp(std::string_view path, std::string_view content);
std::vector<Observation> ParseJavaSpringBoot(std::string_view path, std::string_view content);

// Path tests shared by several readers (lower-cased paths).
bool IsPrismaSchemaCandidate(std::string_view lower_path);
bool IsJvmCandidate(std::string_view lower_path);

}  // namespace tovrik::intentmap

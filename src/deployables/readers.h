// The reader seam of the deployables collector. A reader is a pure function of a kept file's path and content
// that returns Definitions (kind, provider, name, coverage, evidence, references and its own fields; the
// collector sets id, path and digest). Each reader is one file that defines its Read function and one row of the
// dispatch table in readers.cpp: the first row whose test matches reads the file.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "deployables/report.h"

namespace tovrik::deployables::internal {

struct ReadResult {
  std::vector<Definition> definitions;
  // The file held a declaration of the reader's format: raised exactly when a definition is returned.
  bool recognised = false;
  // A failure drops the file's definitions and becomes one "parse_error" diagnostic with this text.
  base::Error error;
  // Issues reported together with the definitions, by omission code (the Procfile reader's per-line issues), in
  // the order they are to be recorded.
  std::vector<std::pair<std::string_view, int64_t>> issues;
  std::string_view issue_message;
};

// `ctx` is for a reader whose work grows faster than its file (a Compose file's services): it may stop short
// once the context is done, and the caller then drops what it returned.
using ReadFunc = ReadResult (*)(std::string_view path, std::string_view content, const base::Context& ctx);

// What a dispatch row tests: the whole path, and its last element lower-cased.
struct ReaderName {
  std::string_view path;
  std::string_view lower_base;
  std::string_view dir;
};

struct ReaderRow {
  std::string_view name;
  bool (*matches)(const ReaderName& name);
  ReadFunc read;
};

// The dispatch table, in the order the rows are tried.
const std::vector<ReaderRow>& Readers();
// The reader result for one kept file; a file that no row matches is read but not recognised. With `ctx` done the
// result may be cut short (see ReadFunc).
ReadResult Parse(std::string_view path, std::string_view content, const base::Context& ctx = base::Context());

// The readers.
ReadResult ReadProcfile(std::string_view path, std::string_view content);
ReadResult ReadMakefile(std::string_view path, std::string_view content);
ReadResult ReadDockerfile(std::string_view path, std::string_view content);
ReadResult ReadAspireAppHost(std::string_view path, std::string_view content);  // aspire.h
ReadResult ReadTerraform(std::string_view path, std::string_view content);      // terraform.h
ReadResult ReadJenkins(std::string_view path, std::string_view content);
ReadResult ReadPomXML(std::string_view path, std::string_view content);  // maven.h
// The YAML descriptor frame (yaml_frame.h): Compose, GitHub Actions, GitLab CI and the other YAML descriptors.
ReadResult ReadYAML(std::string_view path, std::string_view content, const base::Context& ctx = base::Context());

}  // namespace tovrik::deployables::internal

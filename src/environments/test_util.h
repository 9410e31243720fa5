// Test support for the environments profiler: a scratch directory, running an oracle program, and an input
// whose read function serves files held in memory.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "base/context.h"
#include "environments/environments.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"

namespace tovrik::environments::testing {

// A scratch directory (removed with what is in it); Write gives the written file's path.
class TempDir : public testsupport::TempDir {
 public:
  TempDir() : testsupport::TempDir("tovrik-environments") {}
  std::string Write(const std::string& rel, const std::string& content) const {
    testsupport::TempDir::Write(rel, content);
    return *this / rel;
  }
};

// Runs a shell command and keeps its standard output (standard error goes along when the command says 2>&1).
using Ran = testsupport::CommandResult;
inline Ran Run(const std::string& command) { return testsupport::RunCommand(command); }

inline bool Have(const std::string& command) { return Run(command + " >/dev/null 2>&1").status == 0; }

using testsupport::ShellQuote;

// An input over in-memory files: each file is in the inventory with its size, and the read function serves it.
struct MemoryInput {
  std::map<std::string, std::string> files;
  EnvironmentInput input;
  std::shared_ptr<declarations::Report> declared = std::make_shared<declarations::Report>();  // input.Declarations
  int reads = 0;

  MemoryInput() {
    input.Source = "directory";
    declared->Source = "directory";
    input.Declarations = declared;
  }
  void Add(const std::string& path, const std::string& content) { files[path] = content; }
  const EnvironmentInput& Build() {
    input.Files.clear();
    for (const auto& [path, content] : files) {
      input.Files.push_back(File{path, static_cast<int64_t>(content.size()), false});
    }
    input.Read = [this](const base::Context&, const std::string& path, int64_t n) -> base::Result<scanner::ReadResult> {
      ++reads;
      auto it = files.find(path);
      if (it == files.end()) return base::NewError("environment configuration is not a selected regular file");
      const std::string& c = it->second;
      return scanner::ReadResult{c.substr(0, static_cast<size_t>(std::max<int64_t>(n, 0))),
                                 static_cast<int64_t>(c.size())};
    };
    return input;
  }
};

// A parsed, complete declarations record.
inline declarations::ProjectRecord Record(const std::string& id, const std::string& root, const std::string& kind,
                                          std::vector<declarations::Requirement> requirements = {}) {
  declarations::ProjectRecord r;
  r.Project.ID = id;
  r.Project.Root = root;
  r.Project.Kind = kind;
  r.Project.Requirements = std::move(requirements);
  r.Parsed = true;
  r.Complete = true;
  return r;
}

inline declarations::Requirement Declared(const std::string& kind, const std::string& value,
                                          const std::string& evidence) {
  return declarations::Requirement{kind, value, "declared", evidence, "", ""};
}

}  // namespace tovrik::environments::testing

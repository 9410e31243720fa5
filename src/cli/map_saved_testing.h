// What the tests of the saved-map commands share: one command line run through the program's own tree, and small
// valid maps. Tests only; header-only.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "base/context.h"
#include "cli/cli.h"
#include "cli/exit_status.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::cli::testing {

struct Outcome {
  int code = -1;    // the process's exit status
  std::string out;  // standard output
  std::string err;  // the error text ("" on success)
};

inline Outcome Execute(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  base::Error e = ExecuteAs(base::Context::Background(), "tovrik", args, out, err);
  return {ExitStatusFor(e).code, out.str(), e ? e.message() : ""};
}

// A component declared at `path`, completely covered.
inline mapdoc::Node Component(const std::string& path) {
  mapdoc::Node n = mapdoc::NewNode(mapdoc::NodeKind::kComponent, {path}, "");
  n.name = path;
  n.coverage = {mapdoc::CoverageStatus::kComplete, {}};
  n.evidence = {{"declared_config", path + "/package.json", std::nullopt, "file",
                 mapdoc::Producer{"tovrik/components", "1.0.0"}, std::nullopt}};
  return n;
}

// A map of a directory without a digest, so its binding is unknown; no entries.
inline mapdoc::Document UnboundMap() {
  mapdoc::Document d = mapdoc::New();
  d.coverage = {{mapdoc::questions::kSourceBinding,
                 ".",
                 {mapdoc::CoverageStatus::kUnknown, {"live_directory_has_no_full_content_digest"}}}};
  return d;
}

}  // namespace tovrik::cli::testing

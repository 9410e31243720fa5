// The caller rules in the analyze road: the --rules-file loader.
#pragma once

#include <memory>
#include <string>

#include "base/error.h"
#include "cli/input_file.h"

namespace tovrik::base {
class Context;
}
namespace tovrik::rules {
struct Program;
}  // namespace tovrik::rules

namespace tovrik::cli {

// Reads and compiles the rules file named by --rules-file.
base::Result<std::shared_ptr<const rules::Program>> LoadRulesFile(const base::Context& ctx, const std::string& path);

}  // namespace tovrik::cli

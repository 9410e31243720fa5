// The caller rules in the analyze road: the --rules-file loader and the text writer of the rules section.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "base/error.h"
#include "cli/input_file.h"

namespace tovrik::base {
class Context;
}
namespace tovrik::rules {
struct Program;
struct Report;
}  // namespace tovrik::rules

namespace tovrik::cli {

// Reads and compiles the rules file named by --rules-file.
base::Result<std::shared_ptr<const rules::Program>> LoadRulesFile(const base::Context& ctx, const std::string& path);

// An absent section writes nothing.
base::Error writeRules(std::ostream& out, const rules::Report* report);

}  // namespace tovrik::cli

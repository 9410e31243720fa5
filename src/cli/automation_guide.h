// The automation guide (`capabilities --guide`): fourteen fixed sections of advice for scripts and agents, each
// with example argument lists, then one reference section per visible subcommand of `analyze` and of `map`,
// taken from the live command registrations. Nothing in the guide is executed or checked against the host; its
// examples use placeholder paths (/checkout, /content, first-pass.json, map.json, ...).
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "command/command.h"

namespace tovrik::json {
class Writer;
}

namespace tovrik::cli {

struct GuideSection {
  std::string title;
  std::string guidance;
  std::vector<std::vector<std::string>> examples;  // argument lists, each starting with the program name
};

struct CLIGuide {
  std::string schema_version = "1.0.0";
  std::string kind = "tovrik-automation-guide";
  std::vector<GuideSection> sections;
};

// The guide of the tree under `root`; the program name in the examples and texts is the root's name.
CLIGuide AutomationGuide(const command::Command& root);

void WriteJson(json::Writer& w, const CLIGuide& g);
// The guide as compact JSON followed by one newline.
std::string AutomationGuideJSON(const CLIGuide& g);
// "<Name> automation guide", the placeholder line, then per section its title, guidance and examples.
base::Error WriteAutomationGuide(std::ostream& out, const CLIGuide& g, std::string_view program_name);

}  // namespace tovrik::cli

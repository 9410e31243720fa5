/*
 * Keeps one static table that gives each supported language its grammar identity, observation
 * names and metric groups. The small list functions build the sets that rows share, and the table
 * is sorted on first use so that lookups can binary search it. The reply check in client.cpp takes
 * its expectations from the row found here, so an edit to a row changes which worker replies are
 * accepted.
 */
#include "structure/capabilities.h"

#include <algorithm>

#include "json/writer.h"

namespace tovrik::structure {
namespace {

// `DecodeEnrichedResponse` reads these three names with `at()` once a reply matches its row, so
// each row must keep them, as `Declaration` does.
std::vector<std::string> Syntax() { return {"syntax_nodes", "error_nodes", "missing_nodes"}; }
std::vector<std::string> Declaration() {
  return {"classes",    "interfaces", "records", "structs",         "enums",        "methods",     "constructors",
          "properties", "imports",    "lambdas", "local_functions", "syntax_nodes", "error_nodes", "missing_nodes"};
}
// Also the list of per-function metric groups: a group added here changes what function entries
// must hold, not just the language rows.
std::vector<std::string> Base() {
  return {"abc", "cognitive", "cyclomatic", "halstead", "loc", "mi", "nargs", "nexits", "nom", "tokens"};
}
std::vector<std::string> BaseNpaNpm() {
  std::vector<std::string> groups = Base();
  groups.push_back("npa");
  groups.push_back("npm");
  return groups;
}
std::vector<std::string> Extended() {
  return {"abc",    "cognitive", "cyclomatic", "halstead", "loc",    "mi", "nargs",
          "nexits", "nom",       "npa",        "npm",      "tokens", "wmc"};
}

const std::vector<Capability>& Table() {
  static const std::vector<Capability> table = [] {
    std::vector<Capability> t = {
        {"C", "tree-sitter-c@0.24.2", Syntax(), Base()},
        {"C#", "tree-sitter-c-sharp@0.23.5", Declaration(), Extended()},
        {"C++", "tree-sitter-cpp@0.23.4", Syntax(), Extended()},
        {"Elixir", "tree-sitter-elixir@0.3.5", Syntax(), Extended()},
        {"Go", "tree-sitter-go@0.25.0", Syntax(), BaseNpaNpm()},
        {"Groovy", "halvern-tree-sitter-groovy@0.2.2", Syntax(), Extended()},
        {"Java", "tree-sitter-java@0.23.5", Declaration(), Extended()},
        {"JavaScript", "tree-sitter-javascript@0.25.0", Syntax(), Extended()},
        {"Kotlin", "tree-sitter-kotlin-ng@1.1.0", Syntax(), Extended()},
        {"Lua", "tree-sitter-lua@0.5.0", Syntax(), Base()},
        {"Objective-C", "tree-sitter-objc@3.0.2", Syntax(), Extended()},
        {"PHP", "tree-sitter-php@0.24.2", Syntax(), Extended()},
        {"Perl", "tree-sitter-perl@1.1.2", Syntax(), Base()},
        {"Python", "tree-sitter-python@0.25.0", Syntax(), Extended()},
        {"Ruby", "tree-sitter-ruby@0.23.1", Syntax(), Extended()},
        {"Rust", "tree-sitter-rust@0.24.2", Syntax(), Extended()},
        {"Shell", "tree-sitter-bash@0.25.1", Syntax(), Base()},
        {"TSX", "tree-sitter-typescript@0.23.2", Syntax(), Extended()},
        {"Tcl", "qelt-tree-sitter-tcl@2.2.0", Syntax(), Base()},
        {"TypeScript", "tree-sitter-typescript@0.23.2", Syntax(), Extended()},
    };
    // `FindCapability` needs this same order. Byte order puts capitals first, so "PHP" comes
    // before "Perl".
    std::sort(t.begin(), t.end(), [](const Capability& a, const Capability& b) { return a.language < b.language; });
    return t;
  }();
  return table;
}

}  // namespace

std::vector<Capability> Capabilities() { return Table(); }

const Capability* FindCapability(std::string_view language) {
  const auto& t = Table();
  // Finds the first row not below the name, which need not be the name itself: "Cobol" lands on
  // "Elixir" and is refused by the comparison, while "Zig" reaches the end, which must be tested
  // before the row is read.
  auto it = std::lower_bound(t.begin(), t.end(), language,
                             [](const Capability& c, std::string_view l) { return c.language < l; });
  return it != t.end() && it->language == language ? &*it : nullptr;
}

bool Supports(std::string_view language) { return FindCapability(language) != nullptr; }

const std::vector<std::string>& FunctionMetricGroupsRef() {
  static const std::vector<std::string> groups = Base();
  return groups;
}
std::vector<std::string> FunctionMetricGroups() { return FunctionMetricGroupsRef(); }

}  // namespace tovrik::structure

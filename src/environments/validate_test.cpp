/*
 * Checks ValidateReport by breaking one thing at a time. Two builders give reports that pass, one
 * in the current form and one in the legacy form; each table case takes a fresh one, applies its
 * change and compares the error text, where an empty text means the report passes. Because the
 * validator returns its first failure, a change must keep the earlier checks satisfied to reach
 * the one it aims at. A separate test covers the output byte limit at its exact edge.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "environments/environments.h"
#include "environments/internal.h"
#include "json/writer.h"

namespace tovrik::environments {
namespace {

// A current-form report that passes: one selection, one requirement, one toolchain declaration, one conflict,
// one boundary and one diagnostic, consistent counters.
Report valid() {
  // Skip supplies the identity and limits; the lines below replace what a skipped report says
  // about its status and contents.
  Report r = *Skip("git", std::string(40, 'a'), "x");
  // "complete" would be refused here, because the diagnostic below names a toolchain file.
  r.status = "partial";
  // Cleared so that boundaries[0] in the cases is the one added below.
  r.boundaries.clear();
  Selection s;
  s.context_id = "app.csproj@.";
  s.project_id = "app.csproj";
  s.start_directory = ".";
  s.start_basis = "modeled-project-root";
  // The policy members stay unset, as this state demands. Cases that change the state or add a
  // policy start from that.
  s.state = "unconstrained";
  r.selections.push_back(s);
  // The texts follow the member order of Requirement, so reordering its members would shift them
  // silently. This context differs from the selection's, which puts two ids in the known set.
  Requirement q{"py/pyproject.toml",
                "py/pyproject.toml",
                "runtime-constraint",
                "python-requires-python",
                ">=3.8",
                "declared",
                "py/pyproject.toml",
                "",
                "project declaration"};
  r.requirements.push_back(q);
  // Tool, kind and scope must match what the validator derives from source_path. The applicability
  // is left at its default, which has to equal kToolchainApplicability for this report to pass.
  ToolchainDeclaration d;
  d.source_path = "web/.nvmrc";
  d.tool = "node";
  d.kind = "nvmrc";
  d.values = {"20"};
  d.state = "declared";
  d.scope_directory = "web";
  r.toolchain_declarations.push_back(d);
  r.conflicts.push_back({"py/pyproject.toml", "runtime-version", {">=3.8"}, {"py/pyproject.toml"}, "why"});
  // The third text repeats the selection's context id; any id not named by a selection or
  // requirement would fail.
  r.boundaries.push_back({"", "app.csproj", "app.csproj@.", "outside-selected-root-not-inspected", "detail"});
  r.diagnostics.push_back({"web/.nvmrc", "unsupported-toolchain-value", "message"});
  // Toolchain candidates may not exceed inventory paths, so this must stay at 1 or more for the
  // single declaration.
  r.coverage.inventory_paths = 2;
  r.coverage.contexts = 1;
  r.coverage.requirements = 1;
  r.coverage.toolchain_candidates = 1;
  r.coverage.toolchain_read = 1;
  r.coverage.toolchain_declarations = 1;
  return r;
}

// The smallest legacy report: a directory source without a tree and with no lists filled in here.
Report legacy() {
  Report r = *Skip("directory", "", "x");
  r.provider_version = "1.0.0";
  r.semantics_reference = std::string(kLegacySemanticsReference);
  // Skip fills in current limits, and the legacy form is refused unless these three are zero.
  r.limits.toolchain_files = r.limits.toolchain_file_bytes = r.limits.toolchain_input_bytes = 0;
  return r;
}

// Gives an empty string when the report passes, so both outcomes compare as text.
std::string check(const Report& r) { return ValidateReport(&r).message(); }

TEST(ValidateReport, Cases) {
  // An assertion that stops the test: if the base report fails, the results of the cases built on
  // it mean nothing.
  ASSERT_EQ(check(valid()), "");
  EXPECT_EQ(check(legacy()), "");
  // Pins the length of the legacy text, which saved reports must match exactly. An edit that adds
  // or drops a character shows up here.
  EXPECT_EQ(kLegacySemanticsReference.size(), 110u);
  EXPECT_EQ(ValidateReport(nullptr).message(), "environment report is required");
  EXPECT_EQ(check(*Skip("directory", "", "tree_size_limit")), "");
  struct Case {
    std::string name;
    std::function<void(Report&)> change;
    // Empty when the changed report should still pass.
    std::string message;
    // Picks legacy() as the base in place of valid().
    bool from_legacy = false;
  };
  // Long enough for BoundedText to refuse. The cases that use it capture a copy.
  const std::string big(8193, 'x');
  const std::vector<Case> cases = {
      {"legacy text on current version",
       [](Report& r) { r.semantics_reference = std::string(kLegacySemanticsReference); },
       "environment report identity is invalid"},
      {"current text on legacy version", [](Report& r) { r.semantics_reference = std::string(kSemanticsReference); },
       "environment report identity is invalid", true},
      {"provider", [](Report& r) { r.provider = "other"; }, "environment report identity is invalid"},
      {"status", [](Report& r) { r.status = "done"; }, "environment report status is invalid"},
      {"directory with tree", [](Report& r) { r.source = "directory"; }, "environment source identity is invalid"},
      {"git without tree", [](Report& r) { r.tree.clear(); }, "environment source identity is invalid"},
      {"upper-case tree", [](Report& r) { r.tree = std::string(40, 'A'); }, "environment source tree is invalid"},
      {"short tree", [](Report& r) { r.tree = std::string(39, 'a'); }, "environment source tree is invalid"},
      {"legacy short tree passes",
       [](Report& r) {
         // The source has to become git, since a directory with a tree is refused. The 39
         // upper-case letters then pass because only the current form demands 40 lower-case
         // digits.
         r.source = "git";
         r.tree = std::string(39, 'A');
       },
       "", true},
      {"limits", [](Report& r) { r.limits.contexts = 4097; }, "environment limits are invalid"},
      {"toolchain limits", [](Report& r) { r.limits.toolchain_files = 0; }, "environment toolchain limits are invalid"},
      {"legacy toolchain limit", [](Report& r) { r.limits.toolchain_files = 4096; },
       "legacy environment report contains newer toolchain fields", true},
      {"legacy toolchain coverage", [](Report& r) { r.coverage.toolchain_candidates = 1; },
       "legacy environment report contains newer toolchain coverage", true},
      {"context count", [](Report& r) { r.coverage.contexts = 2; }, "environment coverage is inconsistent"},
      {"read over candidates", [](Report& r) { r.coverage.global_json_read = 1; },
       "environment coverage is inconsistent"},
      {"toolchain arithmetic", [](Report& r) { r.coverage.omitted_toolchain_files = 1; },
       "environment toolchain coverage is inconsistent"},
      {"duplicate selection",
       [](Report& r) {
         // The counter rises with the list; otherwise the coverage check would fail first and the
         // duplicate would not be reached.
         r.selections.push_back(r.selections[0]);
         r.coverage.contexts = 2;
       },
       "environment selection is invalid"},
      {"unconstrained with policy", [](Report& r) { r.selections[0].allow_prerelease = false; },
       "unconstrained environment selection contains a policy"},
      {"declared without policy", [](Report& r) { r.selections[0].state = "declared"; },
       "declared environment selection lacks a policy"},
      {"long roll forward",
       [big](Report& r) {
         // An unresolved state allows a policy, so the length of roll_forward is the only thing
         // wrong.
         r.selections[0].state = "unresolved";
         r.selections[0].roll_forward = big;
       },
       "environment selection is invalid"},
      {"requirement evidence", [](Report& r) { r.requirements[0].evidence.clear(); },
       "environment requirement is invalid"},
      {"shared requirement and selection context", [](Report& r) { r.requirements[0].context_id = "app.csproj@."; },
       ""},
      {"toolchain path", [](Report& r) { r.toolchain_declarations[0].source_path = "web/../.nvmrc"; },
       "environment toolchain declaration is invalid"},
      {"toolchain backslash", [](Report& r) { r.toolchain_declarations[0].source_path = "web\\.nvmrc"; },
       "environment toolchain declaration is invalid"},
      {"toolchain identity", [](Report& r) { r.toolchain_declarations[0].tool = "python"; },
       "environment toolchain declaration identity is inconsistent"},
      {"node with two values",
       [](Report& r) {
         // Two values are within the general maximum of 16, so what fails is the rule that only
         // python may have several.
         r.toolchain_declarations[0].values = {"18", "20"};
       },
       "environment toolchain declaration identity is inconsistent"},
      {"seventeen python values",
       [](Report& r) {
         // A consistent python declaration, so that 17 values fail on the count and not on the
         // tool's identity.
         ToolchainDeclaration& d = r.toolchain_declarations[0];
         d.source_path = "web/.python-version";
         d.tool = "python";
         d.kind = "python-version";
         d.values.assign(17, "3.12");
       },
       "environment toolchain declaration is invalid"},
      {"sixteen python values",
       [](Report& r) {
         // The same declaration with one value fewer sits exactly on the maximum and passes.
         // Repeated values are accepted.
         ToolchainDeclaration& d = r.toolchain_declarations[0];
         d.source_path = "web/.python-version";
         d.tool = "python";
         d.kind = "python-version";
         d.values.assign(16, "3.12");
         r.diagnostics[0].Path = "web/.python-version";
       },
       ""},
      {"values and state", [](Report& r) { r.toolchain_declarations[0].state = "unresolved"; },
       "environment toolchain declaration values do not match its state"},
      {"value with a space", [](Report& r) { r.toolchain_declarations[0].values = {"2 0"}; },
       "environment toolchain declaration value is invalid"},
      {"complete with unresolved toolchain",
       [](Report& r) {
         // The diagnostic goes away and the values are emptied to suit "unsupported", which leaves
         // the state as the only conflict with a complete status.
         r.status = "complete";
         r.diagnostics.clear();
         r.toolchain_declarations[0].state = "unsupported";
         r.toolchain_declarations[0].values.clear();
       },
       "complete environment report contains unresolved or omitted toolchain evidence"},
      {"unknown boundary context", [](Report& r) { r.boundaries[0].context_id = "nobody"; },
       "environment boundary is invalid"},
      {"boundary without context", [](Report& r) { r.boundaries[0].context_id.clear(); }, ""},
      {"long boundary detail", [big](Report& r) { r.boundaries[0].detail = big; }, "environment boundary is invalid"},
      {"empty diagnostic message", [](Report& r) { r.diagnostics[0].Message.clear(); },
       "environment diagnostic is invalid"},
      {"complete with toolchain diagnostic", [](Report& r) { r.status = "complete"; },
       "complete environment report contains toolchain diagnostics"},
      {"seventeen conflict values",
       [](Report& r) {
         // Both lists grow together, so the count fails and not the comparison of their sizes.
         r.conflicts[0].values.assign(17, "v");
         r.conflicts[0].evidence.assign(17, "e");
       },
       "environment conflict is invalid"},
      {"values without evidence", [](Report& r) { r.conflicts[0].values.push_back("<3"); },
       "environment conflict is invalid"},
      {"empty conflict value", [](Report& r) { r.conflicts[0].values[0].clear(); },
       "environment conflict text is invalid"},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so no change leaks into the next.
    Report r = c.from_legacy ? legacy() : valid();
    c.change(r);
    EXPECT_EQ(check(r), c.message) << c.name;
  }
}

// The limit's own digits are part of the encoded report, so changing it can change the size. The
// first pass measures with the default limit, and later passes measure with the shorter or longer
// number just stored, until size and limit agree.
TEST(ValidateReport, OutputByteLimitAtAndPastTheBound) {
  Report r = valid();
  // The limit is part of the text it bounds: settle on the length that the limit itself gives.
  for (int i = 0; i < 3; ++i) r.limits.output_bytes = static_cast<int64_t>(CompactJSON(r)->size());
  EXPECT_EQ(check(r), "");
  // As long as the number keeps its digit count, the text keeps its length and is now one byte
  // over the limit.
  r.limits.output_bytes -= 1;
  EXPECT_EQ(check(r), "environment report exceeds output byte limit");
}

}  // namespace
}  // namespace tovrik::environments

// Test support for the static manifest readers: a one-line summary of a document, padding to a byte size, and
// a scratch directory with a script runner for the oracle tests (ruby, python3). Header-only.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "declarations/document.h"
#include "json/value.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"

namespace tovrik::declarations::testing {

// "KIND NAME VERSION" ("-" for an empty field; "unparsed" appended when not parsed), then "; "-separated
// records in list order: "req KIND=VALUE" with " [STATE]" when it is not "declared" and " (CONDITION)" when
// there is one, "ref KIND VALUE -> TARGET" with its condition, "diag CODE". "none" for no document and
// "no project" for a document without one. Requirement evidence other than the project id is shown as
// " @EVIDENCE".
inline std::string Summary(const Document* doc) {
  if (doc == nullptr) return "none";
  std::string out;
  if (doc->Project) {
    const Project& p = *doc->Project;
    out = p.Kind + " " + (p.Name.empty() ? "-" : p.Name) + " " + (p.Version.empty() ? "-" : p.Version);
    for (const Requirement& r : p.Requirements) {
      out += "; req " + r.Kind + "=" + r.Value;
      if (r.State != "declared") out += " [" + r.State + "]";
      if (!r.Condition.empty()) out += " (" + r.Condition + ")";
      if (r.Evidence != p.ID) out += " @" + r.Evidence;
    }
    for (const Reference& r : p.References) {
      out += "; ref " + r.Kind + " " + r.Value + " -> " + r.Target;
      if (!r.TargetStatus.empty()) out += " [" + r.TargetStatus + "]";
      if (!r.Condition.empty()) out += " (" + r.Condition + ")";
      EXPECT_EQ(r.Evidence, p.ID);
      EXPECT_EQ(r.State, "declared");
    }
  } else {
    out = "no project";
  }
  if (!doc->Parsed) out += " unparsed";
  for (const Diagnostic& d : doc->Diagnostics) out += "; diag " + d.Code;
  return out;
}
inline std::string Summary(const Document& doc) { return Summary(&doc); }
inline std::string Summary(const std::optional<Document>& doc) { return Summary(doc ? &*doc : nullptr); }

// The values of the project's requirements of one kind, in list order.
inline std::vector<std::string> RequirementValues(const Document& doc, std::string_view kind) {
  std::vector<std::string> out;
  for (const Requirement& r : doc.Project->Requirements) {
    if (r.Kind == kind) out.push_back(r.Value);
  }
  return out;
}

// The strings of a JSON array.
inline std::vector<std::string> Strings(const json::Value& array) {
  std::vector<std::string> out;
  for (const json::Value& v : array.items()) out.push_back(v.string_value());
  return out;
}

// The text followed by "\n" and lines of `prefix` and `fill` bytes (each within 4096 bytes), so that the
// whole is exactly `size` bytes; the last line may be cut short.
inline std::string PadTo(std::string text, size_t size, std::string_view prefix = "#", char fill = 'x') {
  text += "\n";
  const std::string line = std::string(prefix) + std::string(4000, fill) + "\n";
  while (text.size() < size) text += line.substr(0, size - text.size());
  return text;
}

// A temporary directory removed at the end of the test, with files written below it and scripts run in it.
class Scratch {
 public:
  Scratch() : tmp_("tovrik-readers") {}

  const std::string& dir() const { return tmp_.path(); }
  // Writes the bytes to dir/relative (directories made); returns the full path.
  std::string Write(const std::string& relative, std::string_view bytes) const {
    const std::string path = tmp_ / relative;
    testsupport::WriteFile(path, std::string(bytes));
    return path;
  }
  // Runs `interpreter SCRIPT ARGS...` with the script written here; the exit status (-1 when it did not run
  // to an exit) and its standard output with the standard error appended.
  std::pair<int, std::string> Run(const std::string& interpreter, std::string_view script,
                                  const std::vector<std::string>& args) const {
    std::string cmd = interpreter + " " + testsupport::ShellQuote(Write("oracle-script", script));
    for (const std::string& a : args) cmd += " " + testsupport::ShellQuote(a);
    testsupport::CommandResult r = testsupport::RunCommand(cmd + " 2>&1");
    return {r.status, std::move(r.out)};
  }
  // Run, expecting status 0 and a JSON array of `items` items on standard output; an empty list otherwise.
  std::vector<json::Value> RunJson(const std::string& interpreter, std::string_view script,
                                   const std::vector<std::string>& args, size_t items) const {
    auto [status, out] = Run(interpreter, script, args);
    EXPECT_EQ(status, 0) << out;
    base::Result<json::Value> v = json::Decode(out);
    if (status != 0 || !v.ok() || !v->is_array() || v->size() != items) {
      ADD_FAILURE() << "unexpected oracle output: " << out;
      return {};
    }
    return v->items();
  }

 private:
  testsupport::TempDir tmp_;
};

}  // namespace tovrik::declarations::testing

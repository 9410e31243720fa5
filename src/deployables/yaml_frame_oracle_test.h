// Tests only: runs one of the comparison scripts of testdata/oracles over files read by the readers.
#pragma once

#include <string>
#include <vector>

#include "base/test_source.h"
#include "deployables/readers.h"
#include "json/writer.h"
#include "testsupport/test_support.h"

namespace tovrik::deployables::internal {

// The committed fixtures and comparison scripts.
inline std::string FrameTestdata() { return tovrik::testing::SourceDir() + "/src/deployables/testdata"; }

// Reads each file (relative to `root`) with its reader (Parse), writes the definitions as the report's JSON list, and
// runs `python3 testdata/oracles/SCRIPT [leading...] ROOT DEFINITIONS_JSON FILE...`; its output and status.
inline testsupport::CommandResult RunFrameOracle(const std::string& script, const std::vector<std::string>& leading,
                                                 const std::string& root, const std::vector<std::string>& files) {
  json::Writer w;
  w.BeginArray();
  for (const std::string& file : files) {
    ReadResult r = Parse(file, testsupport::ReadFile(root + "/" + file));
    if (r.error) return {1, file + ": " + r.error.message()};
    for (Definition& d : r.definitions) {
      d.Path = file;
      WriteJson(w, d);
    }
  }
  w.EndArray();
  testsupport::TempDir tmp("tovrik-frame-oracle");
  tmp.Write("ours.json", w.Document().value());
  std::string cmd = "python3 " + testsupport::ShellQuote(FrameTestdata() + "/oracles/" + script);
  for (const std::string& a : leading) cmd += " " + testsupport::ShellQuote(a);
  cmd += " " + testsupport::ShellQuote(root) + " " + testsupport::ShellQuote(tmp / "ours.json");
  for (const std::string& f : files) cmd += " " + testsupport::ShellQuote(f);
  return testsupport::RunCommand(cmd + " 2>&1");
}

}  // namespace tovrik::deployables::internal

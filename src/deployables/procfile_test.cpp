/*
 * Checks Procfile handling from raw text to finished report, mostly by running a whole collector
 * over in-memory files and inspecting the definitions, omissions and coverage it returns. One
 * table pairs single command lines with the target each should bind to. Further cases cover
 * per-line limits and malformed input, text that fails the whole file, and files that declare no
 * process. The last case bypasses the collector and drives the inventory, reader and resolver
 * directly, because it needs an inventory past its cap.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/context.h"
#include "deployables/collector.h"
#include "deployables/procfile.h"
#include "deployables/readers.h"

namespace tovrik::deployables {
namespace {

// Runs a collector over the files (path, content) and finishes it.
Report Collect(const std::vector<std::pair<std::string, std::string>>& files) {
  auto c = NewCollector();
  std::vector<profile::Finding> findings;
  for (const auto& [path, content] : files) {
    EXPECT_FALSE(c->Detect(base::Context::Background(), {path, int64_t(content.size()), content, "", true}, findings));
  }
  return c->Finish();
}

// The Procfile goes in before its targets, so a row binds only if resolution waits until the
// collector finishes.
TEST(Procfile, Targets) {
  struct Row {
    std::string line;
    std::vector<std::string> selected;
    std::string value, qualification, source, coverage;
  };
  // The value column separates two failures. "python app.py" without the file keeps "app.py", as
  // the command was understood but nothing matched, whereas "node server.ts" gives the placeholder
  // "unresolved" because the command itself was refused.
  const std::vector<Row> rows = {
      {"web: gunicorn app.wsgi:application --bind 0.0.0.0:$PORT",
       {"app/wsgi.py"},
       "app.wsgi",
       "local",
       "app/wsgi.py",
       "complete"},
      {"web: gunicorn app.main:app", {"app/main/__init__.py"}, "app.main", "local", "app/main/__init__.py", "complete"},
      {"worker: python -m tasks.run",
       {"tasks/run.py", "tasks/run/__main__.py"},
       "tasks.run",
       "unresolved",
       "",
       "qualified"},
      {"web: node ./server.mjs", {"server.mjs"}, "server.mjs", "local", "server.mjs", "complete"},
      {"web: python3.12 app.py", {"app.py"}, "app.py", "local", "app.py", "complete"},
      {"web: python app.py", {}, "app.py", "unresolved", "", "qualified"},
      {"web:gunicorn app:app", {"app.py"}, "app", "local", "app.py", "complete"},
      {"web: node server.ts", {"server.ts"}, "unresolved", "unresolved", "", "qualified"},
      {"web: uvicorn main:app --app-dir src", {"main.py"}, "unresolved", "unresolved", "", "qualified"},
      {"web: gunicorn -c gunicorn.conf.py app:app", {"app.py"}, "unresolved", "unresolved", "", "qualified"},
      {"web: gunicorn --config gunicorn.conf.py gettingstarted.wsgi",
       {"gettingstarted/wsgi.py"},
       "unresolved",
       "unresolved",
       "",
       "qualified"},
      {"release: python manage.py migrate && python manage.py collectstatic",
       {"manage.py"},
       "unresolved",
       "unresolved",
       "",
       "qualified"},
      {"web: python src/./app.py", {"src/app.py"}, "unresolved", "unresolved", "", "qualified"},
      {"web: python -u app.py", {"app.py"}, "unresolved", "unresolved", "", "qualified"},
  };
  for (const Row& r : rows) {
    std::vector<std::pair<std::string, std::string>> files = {{"Procfile", r.line + "\n"}};
    for (const std::string& s : r.selected) files.emplace_back(s, "x");
    Report rep = Collect(files);
    // Stops the test on a wrong count, since the next line indexes the first element.
    ASSERT_EQ(rep.Definitions.size(), 1u) << r.line;
    const Definition& d = rep.Definitions[0];
    EXPECT_EQ(d.Kind, "process");
    EXPECT_EQ(d.ID, "process:procfile:Procfile#" + d.Name);
    ASSERT_EQ(d.References.size(), 1u);
    EXPECT_EQ(d.References[0].Kind, "process_target") << r.line;
    EXPECT_EQ(d.References[0].Value, r.value) << r.line;
    EXPECT_EQ(d.References[0].Qualification, r.qualification) << r.line;
    EXPECT_EQ(d.References[0].SourcePath, r.source) << r.line;
    EXPECT_EQ(d.Coverage, r.coverage) << r.line;
    // A single unbound target is enough to make the whole report partial.
    EXPECT_EQ(rep.Status, r.qualification == "local" ? "complete" : "partial") << r.line;
  }
}

TEST(Procfile, LineIssues) {
  // Holds six process lines: two for web, three malformed (an empty name, no colon, a dot in the
  // name) and one npm command. The 8,193-byte line is one over the limit and is not counted among
  // them.
  std::string content =
      "# comment\n\nweb: python app.py\r\nweb: node x.js\n:gunicorn app:app\nweb app\n"
      "web.1: python a.py\nrelease: npm start\n" +
      std::string(8193, 'a') + "\n";
  // With six places used, p0 to p505 fill the remaining 506 of 512, and the other 94 go over the
  // limit. The definitions are then web, release and those 506, or 508.
  for (int i = 0; i < 600; ++i) content += "p" + std::to_string(i) + ": python app.py\n";
  Report rep = Collect({{"Procfile", content}, {"app.py", ""}});
  EXPECT_EQ(rep.Definitions.size(), 508u);  // 512 process lines less the duplicate and the three malformed
  EXPECT_EQ(rep.Omissions.at("procfile_duplicate_process"), 1);
  EXPECT_EQ(rep.Omissions.at("procfile_malformed_line"), 3);
  EXPECT_EQ(rep.Omissions.at("procfile_line_limit"), 1);
  EXPECT_EQ(rep.Omissions.at("procfile_unrecognized_command"), 1);
  EXPECT_EQ(rep.Omissions.at("procfile_process_limit"), 606 - 512);
  for (const Definition& d : rep.Definitions) {
    if (d.Name == "web") {
      EXPECT_EQ(d.References[0].Value, "unresolved");  // degraded by its duplicate
    }
  }
  EXPECT_EQ(rep.Coverage.ParsedFiles, 1);
}

TEST(Procfile, InvalidTextAndEmpty) {
  // The length 21 takes in the written NUL as well as the literal's own terminator; a plain
  // literal would stop before both.
  Report bad = Collect({{"Procfile", std::string("web: python app.py\n\0", 21)}});
  ASSERT_EQ(bad.Diagnostics.size(), 1u);
  EXPECT_EQ(bad.Diagnostics[0].Code, "parse_error");
  EXPECT_EQ(bad.Diagnostics[0].Message, "Procfile contains invalid text");
  EXPECT_TRUE(bad.Definitions.empty());
  Report comments = Collect({{"Procfile", "# only\n\n"}});
  EXPECT_TRUE(comments.Diagnostics.empty());
  // The file was read, but without a definition it does not count as parsed.
  EXPECT_EQ(comments.Coverage.ParsedFiles, 0);
  EXPECT_EQ(comments.Coverage.ReadFiles, 1);
  // Only a Procfile at the root is read.
  EXPECT_TRUE(Collect({{"app/Procfile", "web: python app.py\n"}}).Definitions.empty());
}

TEST(Procfile, CappedInventory) {
  internal::ProcfileTargetInventory inv;
  // The inclusive bound adds 65,537 distinct paths of at most nine bytes, well below 4 MiB, so the
  // path count trips the cap and not the byte total.
  for (size_t i = 0; i <= internal::ProcfileTargetInventory::kMaxPaths; ++i) inv.Add("m" + std::to_string(i) + ".py");
  EXPECT_TRUE(inv.capped());
  EXPECT_FALSE(inv.Holds("m1.py"));
  internal::ReadResult read = internal::ReadProcfile("Procfile", "web: python m1.py\n");
  // The command is well formed and m1.py was added, yet the target stays unbound because capping
  // emptied the inventory.
  EXPECT_EQ(internal::ResolveProcfileTargets(read.definitions, inv), 1);
  EXPECT_EQ(read.definitions[0].References[0].Qualification, "unresolved");
}

}  // namespace
}  // namespace tovrik::deployables

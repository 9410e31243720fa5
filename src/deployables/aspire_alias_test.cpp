/*
 * Checks the alias watch by feeding small in-memory file sets to a collector and reading its
 * finished report; the last test calls the helper functions directly. With adds a fixed app host
 * program to the watched files, Collect runs them, and Outcome reduces the report to one string,
 * so that table rows compare plain text. Tests that need several app hosts, a shuffled order or
 * threads build their reports without With. Finish comes after the last Detect has returned,
 * because withholding is decided for the scan as a whole.
 */
#include "deployables/aspire_alias.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/context.h"
#include "deployables/collector.h"

namespace tovrik::deployables::internal {
namespace {

// Has the builder variable and the exact AddProject shape the app host reader looks for, so it
// gives a definition unless the watch withholds it.
constexpr std::string_view kProgram =
    "var builder = DistributedApplication.CreateBuilder(args);\n"
    "builder.AddProject<Projects.Api>(\"api\");\n"
    "builder.Build().Run();\n";
constexpr std::string_view kHost = "Shop.AppHost/Program.cs";
constexpr std::string_view kAspireSdk = "<Project Sdk=\"Aspire.AppHost.Sdk/9.0.0\">";

struct F {
  std::string path, content;
  int64_t size = -1;  // -1: the content's length
};

Report Collect(std::vector<F> files) {
  auto c = NewCollector();
  std::vector<profile::Finding> findings;
  for (const F& f : files) {
    // A row may declare a size other than its content's length. The "shorter view" row claims 4096
    // for a 10-byte text to stand for a partly read file.
    int64_t size = f.size < 0 ? int64_t(f.content.size()) : f.size;
    EXPECT_FALSE(c->Detect(base::Context::Background(), {f.path, size, f.content, "", true}, findings));
  }
  return c->Finish();
}

// "kept" when the app host definition survives, else "path code" of its one diagnostic.
std::string Outcome(const Report& r) {
  bool kept = std::any_of(r.Definitions.begin(), r.Definitions.end(),
                          [](const Definition& d) { return d.Provider == "aspire-apphost"; });
  if (kept) {
    EXPECT_EQ(r.Status, "complete");
    return "kept";
  }
  // A withheld definition must leave exactly one diagnostic, one omission under its code and one
  // omitted file, however many watched files raised an issue.
  EXPECT_EQ(r.Status, "partial");
  EXPECT_EQ(r.Diagnostics.size(), 1u);
  // EXPECT_EQ does not stop the function, so this return keeps the next line from indexing an
  // empty vector.
  if (r.Diagnostics.empty()) return "withheld without diagnostic";
  const Diagnostic& d = r.Diagnostics[0];
  EXPECT_EQ(r.Omissions.at(d.Code), 1);
  EXPECT_EQ(r.Coverage.OmittedFiles, 1);
  EXPECT_EQ(d.Message, d.Code == "aspire_global_alias"
                           ? "A project-wide C# alias changes an Aspire binding; the AppHost declaration was withheld."
                           : "A selected C# source may change the AppHost symbol binding; the Aspire declaration was "
                             "withheld.");
  return d.Path + " " + d.Code;
}

std::string With(std::vector<F> watched) {
  // The program goes in last, so issues are raised before the definition they affect exists. The
  // shuffled test below covers other orders.
  watched.push_back({std::string(kHost), std::string(kProgram)});
  return Outcome(Collect(std::move(watched)));
}

TEST(AspireAlias, Sources) {
  struct Row {
    std::string name;
    std::vector<F> files;
    std::string want;
  };
  const std::string alias = "global using Projects = Other.Projects;\n";
  // The kept rows fail the four-token match at a definite place: "global using static
  // Projects.Helper" has "static" as its third token, and "global using ProjectsX = Projects" has
  // "ProjectsX" there. The lexer error row contains "global", "using" and "Projects" so that it
  // passes the text prefilter and reaches the lexer. The UTF-16 literal is cut at its first NUL
  // when it becomes a std::string, so it is the leading mark that gets it refused.
  const std::vector<Row> rows = {
      {"nothing watched", {}, "kept"},
      {"Projects alias", {{"Shop.AppHost/Aliases.cs", alias}}, "Shop.AppHost/Aliases.cs aspire_global_alias"},
      {"DistributedApplication alias",
       {{"Shop.AppHost/A.cs", "global using DistributedApplication = X.Y;"}},
       "Shop.AppHost/A.cs aspire_global_alias"},
      {"alias in a subdirectory",
       {{"Shop.AppHost/sub/dir/G.cs", alias}},
       "Shop.AppHost/sub/dir/G.cs aspire_global_alias"},
      {"Program.cs in a subdirectory is watched",
       {{"Shop.AppHost/sub/Program.cs", alias}},
       "Shop.AppHost/sub/Program.cs aspire_global_alias"},
      {"global using of a namespace", {{"Shop.AppHost/G.cs", "global using Aspire.Hosting.Projects;\n"}}, "kept"},
      {"global using static", {{"Shop.AppHost/G.cs", "global using static Projects.Helper;\n"}}, "kept"},
      {"alias of another name", {{"Shop.AppHost/G.cs", "global using ProjectsX = Projects;\n"}}, "kept"},
      {"a source outside the app host", {{"Other/G.cs", alias}}, "kept"},
      {"the smallest path names the issue",
       {{"Shop.AppHost/z.cs", alias}, {"Shop.AppHost/b.cs", alias}, {"Shop.AppHost/m.cs", std::string(1, '\0')}},
       "Shop.AppHost/b.cs aspire_global_alias"},
      {"UTF-16", {{"Shop.AppHost/U.cs", "\xFF\xFEg\0l\0"}}, "Shop.AppHost/U.cs aspire_alias_context_incomplete"},
      {"NUL byte",
       {{"Shop.AppHost/N.cs", std::string("class A {}\0", 11)}},
       "Shop.AppHost/N.cs aspire_alias_context_incomplete"},
      {"invalid UTF-8", {{"Shop.AppHost/I.cs", "// \xC3\x28"}}, "Shop.AppHost/I.cs aspire_alias_context_incomplete"},
      {"shorter view",
       {{"Shop.AppHost/S.cs", "class A {}", 4096}},
       "Shop.AppHost/S.cs aspire_alias_context_incomplete"},
      {"lexer error",
       {{"Shop.AppHost/L.cs", "global using A = B;\n#endif\nProjects"}},
       "Shop.AppHost/L.cs aspire_alias_context_incomplete"},
      {"backslash outside a literal",
       {{"Shop.AppHost/E.cs", "global using \\u0050rojects = X;"}},
       "Shop.AppHost/E.cs aspire_alias_context_incomplete"},
      {"no prefilter match is not lexed", {{"Shop.AppHost/P.cs", "#endif"}}, "kept"},
      // The source is lexed with its byte-order mark: before code it changes nothing, before a directive it makes
      // the directive an ordinary "#", so the region's end is unmatched and the context incomplete.
      {"byte-order mark before code",
       {{"Shop.AppHost/Extensions.cs", "\xEF\xBB\xBFusing System;\nglobal using Aspire.Hosting;\n// Projects\n"}},
       "kept"},
      {"byte-order mark before a directive",
       {{"Shop.AppHost/Extensions.cs",
         "\xEF\xBB\xBF#if DEBUG\nusing System;\n#endif\nglobal using Aspire.Hosting;\n// Projects\n"}},
       "Shop.AppHost/Extensions.cs aspire_alias_context_incomplete"},
      {"byte-order mark before an alias",
       {{"Shop.AppHost/B.cs", "\xEF\xBB\xBF" + alias}},
       "Shop.AppHost/B.cs aspire_global_alias"},
      {"F# and VB projects are not watched",
       {{"Shop.AppHost/a.fsproj", std::string(1, '\0')}, {"Shop.AppHost/a.vbproj", std::string(1, '\0')}},
       "kept"},
  };
  // The row's name is printed on failure, since the outcome strings of many rows are the same.
  for (const Row& r : rows) EXPECT_EQ(With(r.files), r.want) << r.name;
}

TEST(AspireAlias, ProjectFiles) {
  struct Row {
    std::string name, content, want;
  };
  const std::string sdk(kAspireSdk);
  const std::string incomplete = "Shop.AppHost/Shop.AppHost.csproj aspire_alias_context_incomplete";
  const std::string alias = "Shop.AppHost/Shop.AppHost.csproj aspire_global_alias";
  // The alias element row has a space before the name and a line break after it, which are trimmed
  // before the comparison. The row without the Aspire SDK holds both a matching alias and an
  // expansion, to show that neither counts there. The one with the X element puts Using a level
  // too deep.
  const std::vector<Row> rows = {
      {"plain app host", sdk + "<ItemGroup><ProjectReference Include=\"../Api/Api.csproj\" /></ItemGroup></Project>",
       "kept"},
      {"alias attribute", sdk + "<ItemGroup><Using Include=\"Other\" Alias=\"Projects\" /></ItemGroup></Project>",
       alias},
      {"alias element",
       sdk + "<ItemGroup><Using Include=\"X\"><Alias> DistributedApplication\n</Alias></Using></ItemGroup></Project>",
       alias},
      {"Sdk element",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Project><Sdk Name=\"Aspire.AppHost.Sdk\" Version=\"9\" />"
       "<ItemGroup><Using Include=\"X\" Alias=\"Projects\" /></ItemGroup></Project>",
       alias},
      {"byte-order mark",
       "\xEF\xBB\xBF" + sdk + "<ItemGroup><Using Include=\"X\" Alias=\"Projects\"/></ItemGroup></Project>", alias},
      {"MSBuild namespace",
       "<Project Sdk=\"Aspire.AppHost.Sdk\" xmlns=\"http://schemas.microsoft.com/developer/msbuild/2003\">"
       "<ItemGroup><Using Include=\"X\" Alias=\"Projects\" /></ItemGroup></Project>",
       alias},
      {"other alias", sdk + "<ItemGroup><Using Include=\"X\" Alias=\"Proj\" /></ItemGroup></Project>", "kept"},
      {"alias too deep", sdk + "<ItemGroup><X><Using Include=\"X\" Alias=\"Projects\" /></X></ItemGroup></Project>",
       "kept"},
      {"property expansion", sdk + "<ItemGroup><Using Include=\"X\" Alias=\"$(Name)\" /></ItemGroup></Project>",
       incomplete},
      {"metadata expansion",
       sdk + "<ItemGroup><Using Include=\"X\"><Alias>%(Name)</Alias></Using></ItemGroup></Project>", incomplete},
      {"not the Aspire SDK",
       "<Project Sdk=\"Microsoft.NET.Sdk\"><ItemGroup><Using Include=\"X\" Alias=\"Projects\" />"
       "<Using Include=\"Y\" Alias=\"$(P)\" /></ItemGroup></Project>",
       "kept"},
      {"DTD entities are never expanded",
       "<!DOCTYPE Project [<!ENTITY a \"Projects\">]>" + sdk +
           "<ItemGroup><Using Include=\"X\" Alias=\"&a;\" /></ItemGroup></Project>",
       incomplete},
      {"malformed XML", sdk + "<ItemGroup></Project>", incomplete},
      {"UTF-16", "\xFE\xFF<\0P", incomplete},
  };
  for (const Row& r : rows) {
    // The same alias that withholds the definition in the table has no effect one directory
    // further down, as the check after this loop shows.
    EXPECT_EQ(With({{"Shop.AppHost/Shop.AppHost.csproj", r.content}}), r.want) << r.name;
  }
  // A project file outside the app host directory itself is not watched.
  EXPECT_EQ(With({{"Shop.AppHost/sub/Shop.csproj",
                   sdk + "<ItemGroup><Using Alias=\"Projects\"/></ItemGroup></Project>"}}),
            "kept");
}

TEST(AspireAlias, Budgets) {
  const std::string limit = "Shop.AppHost aspire_alias_context_limit";
  std::vector<F> many;
  // These 512 files of 10 bytes come to 5,120 bytes, far below the byte budgets, so the file count
  // alone is tested. The app host's own Program.cs is not watched and takes no place in the count.
  for (int i = 0; i < 512; ++i) many.push_back({"Shop.AppHost/f" + std::to_string(i) + ".cs", "class A {}"});
  EXPECT_EQ(With(many), "kept");
  // An empty file adds no bytes but is still the 513th file.
  many.push_back({"Shop.AppHost/last.cs", ""});
  EXPECT_EQ(With(many), limit);
  // 300 * 1024 is 307,200 bytes, above the limit of 262,144 for one file. The next check uses
  // exactly 262,144, which is still admitted because the comparison is strict.
  EXPECT_EQ(With({{"Shop.AppHost/Big.cs", std::string(300 * 1024, ' ')}}), limit);
  EXPECT_EQ(With({{"Shop.AppHost/Edge.cs", std::string(262144, ' ')}}), "kept");
  std::vector<F> bytes;
  // 16 files of 262,144 bytes make 4,194,304, exactly the directory's budget, so a single extra
  // byte overflows it. Spaces hold none of the prefilter's words, so the contents raise no issue
  // of their own.
  for (int i = 0; i < 16; ++i)
    bytes.push_back({"Shop.AppHost/b" + std::to_string(i) + ".cs", std::string(262144, ' ')});
  EXPECT_EQ(With(bytes), "kept");
  bytes.push_back({"Shop.AppHost/one.cs", " "});
  EXPECT_EQ(With(bytes), limit);
  // An overflow outranks an alias; a watch of another directory changes nothing here.
  EXPECT_EQ(With({{"Shop.AppHost/Big.cs", std::string(300 * 1024, ' ')},
                  {"Shop.AppHost/A.cs", "global using Projects = X;"}}),
            limit);
  // The overflow belongs to "Other.AppHost", which has no definition to withhold, so it leaves no
  // trace in the report.
  EXPECT_EQ(With({{"Other.AppHost/Big.cs", std::string(300 * 1024, ' ')}}), "kept");
}

TEST(AspireAlias, NestedHostsAndOrder) {
  // A source below two nested app host directories is watched for both; each definition is withheld once.
  const std::string alias = "global using Projects = X;";
  // G.cs and z.cs lie below both Outer and Inner and raise an issue for each. G.cs is the one
  // kept, because "G" sorts before "z" in byte order. The inner Program.cs is also watched by
  // Outer, but its text lacks "global" and so raises nothing. Lone has no watched file and must
  // survive.
  std::vector<F> files = {{"Outer.AppHost/Program.cs", std::string(kProgram)},
                          {"Outer.AppHost/Inner.AppHost/Program.cs", std::string(kProgram)},
                          {"Outer.AppHost/Inner.AppHost/G.cs", alias},
                          {"Outer.AppHost/Inner.AppHost/z.cs", std::string(1, '\0')},
                          {"Lone.AppHost/Program.cs", std::string(kProgram)}};
  std::string first;
  // The fixed seed repeats the same shuffles on each run with the same standard library, so a
  // failing order can be reproduced.
  std::mt19937 rng(7);
  for (int round = 0; round < 6; ++round) {
    std::shuffle(files.begin(), files.end(), rng);
    Report r = Collect(files);
    // ASSERT stops the test here, since the next line indexes the vector.
    ASSERT_EQ(r.Definitions.size(), 1u);
    EXPECT_EQ(r.Definitions[0].Path, "Lone.AppHost/Program.cs");
    ASSERT_EQ(r.Diagnostics.size(), 2u);
    // Both diagnostics name the same file: a diagnostic carries the path of the issue, not the app
    // host directory it was recorded for. Hence the omission count of 2 under one code.
    EXPECT_EQ(r.Diagnostics[0].Path, "Outer.AppHost/Inner.AppHost/G.cs");
    EXPECT_EQ(r.Diagnostics[1].Path, "Outer.AppHost/Inner.AppHost/G.cs");
    EXPECT_EQ(r.Omissions.at("aspire_global_alias"), 2);
    EXPECT_EQ(r.Coverage.RetainedDefinitions, 1);
  }
  // Issues of a directory whose Program.cs gave no definition add nothing.
  Report none = Collect({{"Quiet.AppHost/Program.cs", "class P {}"}, {"Quiet.AppHost/G.cs", alias}});
  EXPECT_EQ(none.Status, "complete");
  EXPECT_TRUE(none.Diagnostics.empty());
}

TEST(AspireAlias, WorkersAtOnce) {
  // Budgets and the retained issue do not depend on how the scan's workers interleave.
  std::vector<F> files = {{std::string(kHost), std::string(kProgram)}};
  // 600 files exceed the 512 allowed, so whichever files arrive late, the directory overflows.
  // Starting the numbers at 1000 gives names of equal length, and thus the same order by text as
  // by number.
  for (int i = 0; i < 600; ++i) {
    files.push_back(
        {"Shop.AppHost/s" + std::to_string(1000 + i) + ".cs", i % 7 == 0 ? "global using Projects = X;" : ""});
  }
  files.push_back({"Two.AppHost/Program.cs", std::string(kProgram)});
  // 40 files stay within the budget. The 8 with a NUL byte each raise an issue, and a100.cs, the
  // smallest path, must be the one kept whichever worker records first.
  for (int i = 0; i < 40; ++i) {
    files.push_back({"Two.AppHost/a" + std::to_string(100 + i) + ".cs", i % 5 == 0 ? std::string(1, '\0') : ""});
  }
  std::vector<std::string> outcomes;
  for (int round = 0; round < 3; ++round) {
    auto c = NewCollector();
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w) {
      workers.emplace_back([&, w] {
        // Each worker has its own vector, so the collector is the one object the threads share and
        // change.
        std::vector<profile::Finding> findings;
        // Worker w takes the indices w, w + 8, w + 16 and so on, so each index belongs to one
        // worker.
        for (size_t i = static_cast<size_t>(w); i < files.size(); i += 8) {
          // There are 642 files, and 7 shares no factor with 642, so multiplying by 7 modulo 642
          // reaches each file exactly once. The round number shifts the start, which gives each
          // round another order.
          const F& f = files[(i * 7 + static_cast<size_t>(round)) % files.size()];
          EXPECT_FALSE(c->Detect(base::Context::Background(), {f.path, int64_t(f.content.size()), f.content, "", true},
                                 findings));
        }
      });
    }
    // All workers must have finished before Finish is called, or files could still be missing from
    // the watch.
    for (std::thread& t : workers) t.join();
    Report r = c->Finish();
    std::string out;
    for (const Diagnostic& d : r.Diagnostics) out += d.Path + " " + d.Code + "\n";
    outcomes.push_back(out);
  }
  // The first directory shows the overflow and none of its aliases, the second its smallest issue.
  // The order of the lines is that of the report and is part of the check.
  EXPECT_EQ(outcomes[0],
            "Shop.AppHost aspire_alias_context_limit\nTwo.AppHost/a100.cs aspire_alias_context_incomplete\n");
  EXPECT_EQ(outcomes[1], outcomes[0]);
  EXPECT_EQ(outcomes[2], outcomes[0]);
}

TEST(AspireAlias, Helpers) {
  // A path counts as within itself, and a trailing slash on the directory makes no difference.
  EXPECT_TRUE(IsPathWithin("a/b", "a/b"));
  EXPECT_TRUE(IsPathWithin("a/b/c.cs", "a/b/"));
  EXPECT_FALSE(IsPathWithin("a/bc/d.cs", "a/b"));
  // The name is compared without regard to case, so both spellings are the app host's own program
  // and watch nothing. One directory further down, the same name is an ordinary watched source.
  EXPECT_EQ(AspireAliasRoots("X.AppHost/Program.cs"), std::vector<std::string>{});
  EXPECT_EQ(AspireAliasRoots("X.AppHost/PROGRAM.CS"), std::vector<std::string>{});
  EXPECT_EQ(AspireAliasRoots("X.AppHost/a/program.cs"), std::vector<std::string>{"X.AppHost"});
  EXPECT_EQ(AspireAliasRoots("X.AppHost/X.CSPROJ"), std::vector<std::string>{"X.AppHost"});
  EXPECT_EQ(AspireAliasRoots("X/X.csproj"), std::vector<std::string>{});
  // The prefilter looks at raw text, so a word inside a comment is enough. A false match costs a
  // lexer run and does not by itself raise an issue.
  EXPECT_TRUE(PossibleAspireGlobalAlias("global using X = Y; // Distributed"));
  EXPECT_TRUE(PossibleAspireGlobalAlias("global using \\u0041"));
  EXPECT_FALSE(PossibleAspireGlobalAlias("global using X = Y;"));
  // The text has 26 bytes but 10 are declared. The size is checked first, so the alias in it does
  // not matter.
  EXPECT_EQ(InspectAspireAliasSource("a.cs", "global using Projects = X;", 10).error().message(),
            "incomplete or oversized C# source");
  EXPECT_EQ(ProjectUsingAlias(std::string(kAspireSdk) + "<ItemGroup><Using Alias=\"$(A)\"/></ItemGroup></Project>")
                .error()
                .message(),
            "unresolved SDK global alias metadata");
  // A lone lead byte is an unfinished UTF-8 sequence and is refused before any XML is read.
  EXPECT_EQ(ProjectUsingAlias("\xC3").error().message(), "unsupported project file encoding");
}

}  // namespace
}  // namespace tovrik::deployables::internal

/*
 * Pins down how app host sources are turned into project references, using small C# programs held
 * as strings. Most tests pass a program through Refs, which reduces the reader's result to one
 * line of text that a table row can compare. The tables cover the statement shapes that count as a
 * project call, then the bindings and malformed inputs that void the file or raise an error. The
 * remaining tests check the exact fields of a definition, the call limit, the path helpers and the
 * way the collector chooses files.
 */
#include "deployables/aspire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/context.h"
#include "deployables/collector.h"
#include "deployables/readers.h"

namespace tovrik::deployables::internal {
namespace {

constexpr std::string_view kBuilder = "var builder = DistributedApplication.CreateBuilder(args);\n";

// The reader's answer in short: "error: ...", "none", or the referenced project types with their lines.
std::string Refs(std::string_view content, std::string_view path = "Shop.AppHost/Program.cs") {
  ReadResult r = ReadAspireAppHost(path, content);
  // An error takes precedence over the other fields, so the rows that expect "error: ..." make no
  // statement about definitions.
  if (r.error) return "error: " + r.error.message();
  // Recognition and a non-empty list of definitions must go together, and a recognised host has
  // exactly one. Its references are joined in the reader's order, so a row such as "A@2 B@3"
  // checks order as well as content.
  EXPECT_EQ(r.recognised, !r.definitions.empty());
  if (!r.recognised) return "none";
  EXPECT_EQ(r.definitions.size(), 1u);
  std::string out;
  for (const Reference& ref : r.definitions[0].References) {
    if (!out.empty()) out += ' ';
    out += ref.Value + "@" + std::to_string(ref.Evidence.Line);
  }
  return out;
}

// Checks the fields that Refs leaves out. The name is the directory that holds the source,
// "Shop.AppHost", without the leading "src/".
TEST(AspireAppHost, Definition) {
  ReadResult r = ReadAspireAppHost("src/Shop.AppHost/Program.cs",
                                   "var builder = DistributedApplication.CreateBuilder(args);\n"
                                   "builder.AddProject<Projects.Api>(\"api\");\n"
                                   "builder.Build().Run();\n");
  ASSERT_FALSE(r.error);
  ASSERT_TRUE(r.recognised);
  ASSERT_EQ(r.definitions.size(), 1u);
  const Definition& d = r.definitions[0];
  EXPECT_EQ(d.Kind, "service");
  EXPECT_EQ(d.Provider, "aspire-apphost");
  EXPECT_EQ(d.Name, "Shop.AppHost");
  EXPECT_EQ(d.Coverage, "qualified");
  // The reader leaves these empty. ThroughTheCollector finds the ID and the hash filled in once
  // the same kind of source has passed through a collector.
  EXPECT_TRUE(d.ID.empty() && d.Path.empty() && d.SourceSHA256.empty());
  ASSERT_EQ(d.Evidence.size(), 1u);
  EXPECT_EQ(d.Evidence[0].Field, "aspire-apphost");
  EXPECT_EQ(d.Evidence[0].Value, "Shop.AppHost");
  EXPECT_EQ(d.Evidence[0].Line, 1);
  EXPECT_EQ(d.Evidence[0].Basis, "aspire-apphost-top-level-builder");
  ASSERT_EQ(d.References.size(), 1u);
  const Reference& ref = d.References[0];
  EXPECT_EQ(ref.Kind, "aspire_project");
  EXPECT_EQ(ref.Value, "Api");
  EXPECT_EQ(ref.Qualification, "declared");
  EXPECT_EQ(ref.Evidence.Field, "AddProject");
  EXPECT_EQ(ref.Evidence.Value, "Api");
  EXPECT_EQ(ref.Evidence.Line, 2);
  EXPECT_EQ(ref.Evidence.Basis, "aspire-csharp-top-level-static");
}

// A call counts when its statement starts with builder.AddProject or declares a variable
// initialised with it. Plain assignment, return and a call nested in an argument do not count.
// Reassigning builder in the top-level code discards the whole file's answer, including calls that
// came before it, so "reassignment discards" gives "none" and not "A@2".
TEST(AspireAppHost, Statements) {
  struct Row {
    std::string name, body, want;
  };
  const std::vector<Row> rows = {
      {"chained declaration",
       "var api = builder.AddProject<Projects.Api>(\"api\")\n    .WithExternalHttpEndpoints()\n"
       "    .WithReference(cache);\n",
       "Api@2"},
      {"typed and generic declarations",
       "IResourceBuilder<ProjectResource> a = builder.AddProject<Projects.A>(\"a\");\n"
       "Dictionary<string, List<int>> b = builder.AddProject<Projects.B>(\"b\", launchProfileName: \"http\");\n",
       "A@2 B@3"},
      {"assignment to an existing variable",
       "IResourceBuilder<ProjectResource> api;\napi = builder.AddProject<"
       "Projects.Api>(\"api\");\nbuilder.AddProject<Projects.B>(\"b\");\n",
       "B@4"},
      {"member assignment and return",
       "x.Api = builder.AddProject<Projects.Api>(\"api\");\nreturn builder.AddProject<Projects.B>(\"b\");\n", "none"},
      {"nested in an argument", "Use(builder.AddProject<Projects.Api>(\"api\"));\n", "none"},
      {"name forms",
       "builder.AddProject<Projects.A>(@\"a\");\nbuilder.AddProject<Projects.B>(\"\"\"b\"\"\");\n"
       "builder.AddProject<Projects.C>($\"c{n}\");\nbuilder.AddProject<Projects.D>(name);\n"
       "builder.AddProject<Projects.E>(Names.E);\nbuilder.AddProject<Projects.F>(\"f\" + s);\n"
       "builder.AddProject<Projects.G>();\nbuilder.AddProject<Projects.H>(\"\\q\");\n"
       "builder.AddProject<Projects.I>(\"i\\t\");\n",
       "A@2 B@3 I@10"},
      {"literals are never punctuation",
       "builder.AddProject<Projects.Api>(\"api\").WithEnvironment(\"OPEN\", \"{\").WithArgs(\"(\", \";\");\n"
       "builder.AddProject<Projects.B>(\"b\");\n",
       "Api@2 B@3"},
      {"conditional call",
       "#if DEBUG\nbuilder.AddProject<Projects.A>(\"a\");\n#endif\nbuilder.AddProject<Projects.B>(\"b\")\n#if X\n"
       ".WithX()\n#endif\n;\nbuilder.AddProject<Projects.C>(\"c\");\n",
       "C@10"},
      {"a block runs into the next statement",
       "if (builder.ExecutionContext.IsRunMode)\n{\n  builder.AddProject<Projects.A>(\"a\");\n}\n"
       "builder.AddProject<Projects.B>(\"b\");\nbuilder.AddProject<Projects.C>(\"c\");\n",
       "C@7"},
      {"comments and strings around calls",
       "// builder.AddProject<Projects.X>(\"x\");\n/* builder = null; */\nvar s = \"builder = null\";\n"
       "builder.AddProject<Projects.Api>(\"api\"); // trailing\n",
       "Api@5"},
      {"only the first call of a statement",
       "builder.AddProject<Projects.A>(\"a\").WithReference(builder.AddProject<Projects.B>(\"b\"));\n", "A@2"},
      {"reassignment discards",
       "builder.AddProject<Projects.A>(\"a\");\nbuilder = Other();\n"
       "builder.AddProject<Projects.B>(\"b\");\n",
       "none"},
      {"reassignment forms",
       "builder.AddProject<Projects.A>(\"a\");\nMake(out builder);\nbuilder.AddProject<Projects.B>(\"b\");\n", "none"},
      {"compound assignment", "builder.AddProject<Projects.A>(\"a\");\nbuilder += x;\n", "none"},
      {"member assignment is no reassignment",
       "builder.AddProject<Projects.A>(\"a\");\nthing.builder = x;\nbuilder.Services.Add(x);\n", "A@2"},
      {"local function and class bodies leave no tokens",
       "builder.AddProject<Projects.A>(\"a\");\nstatic void F() { builder = null; }\n"
       "class C { void M() { var builder = 1; } }\n",
       "A@2"},
      {"escaped identifiers", "@builder.AddProject<Projects.@A>(\"a\");\n", "A@2"},
  };
  for (const Row& r : rows) EXPECT_EQ(Refs(std::string(kBuilder) + r.body), r.want) << r.name;
}

// Any binding that could give Projects or DistributedApplication another meaning makes the reader
// answer "none", wherever it stands in the file. Malformed input gives an error instead, so a
// change that swaps the two outcomes shows up here.
TEST(AspireAppHost, Refusals) {
  // A call that is accepted after a plain builder line. Rows that contain both and still expect
  // "none" therefore owe that answer to the extra code in the row.
  const std::string call = "builder.AddProject<Projects.Api>(\"api\");\n";
  struct Row {
    std::string name, content, want;
  };
  // Order matters in "guard before delimiters": the stray brace alone would be an error, but the
  // class named Projects is noticed first and the answer is "none". The binary row adds its zero
  // byte as a one-character std::string, because a zero inside a literal would end the text there.
  // A member access such as x.Projects and the escaped name @class bind nothing, so those rows
  // keep their call.
  const std::vector<Row> rows = {
      {"no builder", call, "none"},
      {"no AddProject", std::string(kBuilder), "none"},
      {"two builders", std::string(kBuilder) + std::string(kBuilder) + call, "none"},
      {"conditional builder", "#if A\n" + std::string(kBuilder) + "#endif\n" + call, "none"},
      {"builder with more after the call",
       "var builder = DistributedApplication.CreateBuilder(args).Configure();\n" + call, "none"},
      {"Main method",
       "class P { static void Main(string[] args) { var builder = DistributedApplication.CreateBuilder(args); " + call +
           " } }\n",
       "none"},
      {"file-scoped namespace", "namespace Projects;\n" + std::string(kBuilder) + call, "none"},
      {"block namespace", "namespace A.Projects { }\n" + std::string(kBuilder) + call, "none"},
      {"using alias", "using Projects = Other;\n" + std::string(kBuilder) + call, "none"},
      {"global using static", "global using static Projects.Helpers;\n" + std::string(kBuilder) + call, "none"},
      {"class", std::string(kBuilder) + call + "class Projects { }\n", "none"},
      {"record", std::string(kBuilder) + call + "record Projects(int A);\n", "none"},
      {"local", std::string(kBuilder) + "var Projects = 1;\n" + call, "none"},
      {"assignment", std::string(kBuilder) + "@Projects = 1;\n" + call, "none"},
      {"deconstruction", std::string(kBuilder) + "(a, Projects) = (1, 2);\n" + call, "none"},
      {"lambda parameter", std::string(kBuilder) + "Func<int,int> f = (Projects) => 1;\n" + call, "none"},
      {"DistributedApplication alias", "using DistributedApplication = My.App;\n" + std::string(kBuilder) + call,
       "none"},
      {"DistributedApplication class", "class DistributedApplication { }\n" + std::string(kBuilder) + call, "none"},
      {"visible AddProject",
       std::string(kBuilder) + call + "static IResourceBuilder<ProjectResource> AddProject<T>(string n) => null;\n",
       "none"},
      {"a member named Projects is no binding",
       "using Aspire.Hosting;\n" + std::string(kBuilder) + "x.Projects = 1;\n" + call, "Api@4"},
      {"escaped class keyword", "var @class = 1;\n" + std::string(kBuilder) + call, "Api@3"},
      {"binary", std::string(kBuilder) + call + std::string(1, '\0'),
       "error: Aspire AppHost Program.cs contains binary data"},
      {"lone brace", std::string(kBuilder) + call + "}\n", "error: malformed C# braces"},
      {"open brace", std::string(kBuilder) + call + "{\n", "error: malformed C# delimiters"},
      {"stray paren", std::string(kBuilder) + call + ");\n", "error: malformed C# delimiters"},
      {"lexer error", std::string(kBuilder) + call + "#endif\n", "error: unmatched #endif"},
      {"guard before delimiters", "class Projects { }\n" + std::string(kBuilder) + call + "}\n", "none"},
      // Editors write a byte-order mark; the reader lexes what follows it.
      {"byte-order mark", "\xEF\xBB\xBF#if A\n#endif\n" + std::string(kBuilder) + call, "Api@4"},
  };
  for (const Row& r : rows) EXPECT_EQ(Refs(r.content), r.want) << r.name;
}

// The limit is inclusive: exactly kAspireProjectCallLimit calls are all kept, and one more turns
// the whole result into an error instead of a shortened list.
TEST(AspireAppHost, CallLimit) {
  std::string body(kBuilder);
  for (size_t i = 0; i < kAspireProjectCallLimit; ++i) body += "builder.AddProject<Projects.P>(\"p\");\n";
  ReadResult r = ReadAspireAppHost("A.AppHost/Program.cs", body);
  ASSERT_TRUE(r.recognised);
  EXPECT_EQ(r.definitions[0].References.size(), kAspireProjectCallLimit);
  body += "builder.AddProject<Projects.P>(\"p\");\n";
  EXPECT_EQ(Refs(body), "error: Aspire static project call observation limit exceeded");
}

// Extensions match in any letter case and only on the last path element, and a bare "cs" has no
// extension.
TEST(AspireAppHost, Paths) {
  EXPECT_TRUE(IsCSharpSource("a/B.CS"));
  EXPECT_FALSE(IsCSharpSource("a.cs/README"));
  EXPECT_FALSE(IsCSharpSource("cs"));
  EXPECT_TRUE(IsDotnetProjectFile("x/A.FsProj"));
  EXPECT_FALSE(IsDotnetProjectFile("x/A.proj"));
  // Roots come innermost first. Both a directory named just "apphost" and one ending in ".AppHost"
  // qualify, whatever the case, while "src" is passed over.
  EXPECT_EQ(AspireHostRootsForSource("Outer.AppHost/apphost/src/X.cs"),
            (std::vector<std::string>{"Outer.AppHost/apphost", "Outer.AppHost"}));
  EXPECT_TRUE(AspireHostRootsForSource("src/X.cs").empty());
  EXPECT_TRUE(AspireHostRootsForSource("X.cs").empty());
}

// All four paths carry the same program, so the content cannot explain why only the first yields a
// definition.
TEST(AspireAppHost, ThroughTheCollector) {
  const std::string program = std::string(kBuilder) + "builder.AddProject<Projects.Api>(\"api\");\n";
  auto c = NewCollector();
  std::vector<profile::Finding> findings;
  for (std::string path :
       {"Shop.AppHost/Program.cs", "src/Program.cs", "Shop.AppHost/AppHost.cs", "Shop.AppHost/sub/Program.cs"}) {
    // Detect must succeed for the paths that yield nothing too: a file that is passed over is not
    // an error.
    ASSERT_FALSE(c->Detect(base::Context::Background(), {path, int64_t(program.size()), program, "", true}, findings));
  }
  Report r = c->Finish();
  ASSERT_EQ(r.Definitions.size(), 1u);
  // The ID joins kind, provider, path and name as "kind:provider:path#name", so it depends on
  // where the file lies as well as on the host's name.
  EXPECT_EQ(r.Definitions[0].ID, "service:aspire-apphost:Shop.AppHost/Program.cs#Shop.AppHost");
  // A SHA-256 digest is 32 bytes, which makes 64 hexadecimal digits.
  EXPECT_EQ(r.Definitions[0].SourceSHA256.size(), 64u);
  EXPECT_EQ(r.Coverage.ParsedFiles, 1);
  EXPECT_EQ(r.Status, "complete");
}

}  // namespace
}  // namespace tovrik::deployables::internal

#include "deployables/terraform.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "deployables/readers.h"

namespace tovrik::deployables::internal {
namespace {

ReadResult Terraform(const std::string& content, std::string_view path = "main.tf") {
  ReadResult r = Parse(path, content);
  EXPECT_FALSE(r.error) << r.error.message();
  return r;
}

// "field=value@line" of each evidence item.
std::vector<std::string> EvidenceOf(const Definition& d) {
  std::vector<std::string> out;
  for (const Evidence& e : d.Evidence) out.push_back(e.Field + "=" + e.Value + "@" + std::to_string(e.Line));
  return out;
}

// "value(qualification)@line" of each module source.
std::vector<std::string> Sources(const Definition& d) {
  std::vector<std::string> out;
  for (const Reference& r : d.References) {
    EXPECT_EQ(r.Kind, "module_source");
    out.push_back(r.Value + "(" + r.Qualification + ")@" + std::to_string(r.Evidence.Line));
  }
  return out;
}

TEST(Terraform, BlocksOfAFile) {
  const std::string content =
      "provider \"aws\" {\n"                       // 1
      "  region = \"us-east-1\"\n"                 // 2
      "  alias  = \"east\" # the second region\n"  // 3
      "}\n"                                        // 4
      "\n"                                         // 5
      "resource \"aws_s3_bucket\" \"logs\" {\n"    // 6
      "  bucket = \"logs\"\n"                      // 7
      "}\n"                                        // 8
      "data \"aws_caller_identity\" \"me\" {}\n"   // 9
      "terraform {\n"                              // 10
      "  required_version = \">= 1.5\"\n"          // 11
      "}\n"                                        // 12
      "provider \"google\" { alias = \"eu\" }\n";  // 13
  ReadResult r = Terraform(content);
  ASSERT_TRUE(r.recognised);
  ASSERT_EQ(r.definitions.size(), 1u);
  const Definition& d = r.definitions[0];
  EXPECT_EQ(d.Kind, "infrastructure");
  EXPECT_EQ(d.Provider, "terraform");
  EXPECT_EQ(d.Name, "(root)");
  EXPECT_EQ(d.Coverage, "qualified");
  // The blank line before a header belongs to its match: the header's line is where the match begins.
  EXPECT_EQ(EvidenceOf(d), (std::vector<std::string>{"provider=aws.alias=east@1", "resource=aws_s3_bucket.logs@5",
                                                     "provider=google.alias=eu@13"}));
  for (const Evidence& e : d.Evidence) EXPECT_EQ(e.Basis, "terraform-literal-block");
  EXPECT_TRUE(d.References.empty());

  EXPECT_EQ(Terraform("resource \"a\" \"b\" {}\n", "infra/network/vpc.tf").definitions.at(0).Name, "network");
  EXPECT_EQ(Terraform("resource \"a\" \"b\" {}\n", "infra/network/VPC.TF").definitions.at(0).Name, "network");
  for (std::string_view none : {"", "data \"a\" \"b\" {}\n", "terraform {\n}\n", "variable \"x\" {}\n",
                                "  # resource \"a\" \"b\" {\n", "resource a {}\n"}) {
    ReadResult n = Terraform(std::string(none));
    EXPECT_FALSE(n.recognised) << none;
    EXPECT_TRUE(n.definitions.empty()) << none;
  }
  ReadResult binary = Parse("main.tf", std::string("resource \"a\" \"b\" {}\n\0", 22));
  EXPECT_EQ(binary.error.message(), "Terraform file contains binary data");
  EXPECT_TRUE(binary.definitions.empty());
}

TEST(Terraform, ModuleSources) {
  struct Row {
    std::string body;  // between `module "m" {` on line 1 and its "}"
    std::string source;
  };
  const std::vector<Row> rows = {
      {"\n  source = \"./modules/vpc\"\n", "./modules/vpc(local)@2"},
      {"\n  source = \"../shared\" // shared\n", "../shared(local)@2"},
      {" source = \".\" ", ".(local)@1"},
      {"\n\n  source  = \"terraform-aws-modules/vpc/aws\"\n  version = \"5.0\"\n",
       "terraform-aws-modules/vpc/aws(external)@3"},
      {"\n  source = \"git::https://ci:s3cr3t@example.com/net.git?ref=v1.2\"\n",
       "git::https://example.com/net.git(external)@2"},
      {"\n  source = \"git@github.com:acme/net.git\"\n", "github.com:acme/net.git(external)@2"},
      {"\n  source = \"./${var.dir}\"\n", "./${var.dir}(unresolved)@2"},
      {"\n  source = \"./%{if true}x%{endif}\"\n", "./%{if true}x%{endif}(unresolved)@2"},
      {"\n  source = \"modules\\\\a\"\n", "modules\\\\a(unresolved)@2"},
      // A source line inside a nested block is not the module's; a commented one is no source line at all.
      {"\n  lifecycle {\n    source = \"./nested\"\n  }\n  source = \"./top\"\n", "./top(local)@5"},
      {"\n  # source = \"./old\"\n  source = \"./new\"\n", "./new(local)@3"},
      {"\n  tags = { a = \"{\" }\n  source = \"./after-brace-in-string\"\n", "./after-brace-in-string(local)@3"},
      // Uninspected: a variable, an expression, two sources, a source over several lines, none.
      {"\n  source = var.source\n", "uninspected(unresolved)@1"},
      {"\n  source = \"./a\"\n  source = \"./b\"\n", "uninspected(unresolved)@1"},
      {"\n  source = \"./a\"\n  source = var.b\n", "uninspected(unresolved)@1"},
      {"\n  source = var.b\n  source = \"./a\"\n", "uninspected(unresolved)@1"},
      {"\n  source = join(\"\", [\"./a\"])\n", "uninspected(unresolved)@1"},
      {"\n  source = \"./a\n  b\"\n", "uninspected(unresolved)@1"},
      {"\n  version = \"1.0\"\n", "uninspected(unresolved)@1"},
  };
  for (const Row& row : rows) {
    ReadResult r = Terraform("module \"m\" {" + row.body + "}\n");
    ASSERT_EQ(r.definitions.size(), 1u) << row.body;
    const Definition& d = r.definitions[0];
    EXPECT_EQ(Sources(d), std::vector<std::string>{row.source}) << row.body;
    const Reference& ref = d.References[0];
    if (ref.Value == "uninspected") {
      EXPECT_EQ(ref.Evidence.Field, "module");
      EXPECT_EQ(ref.Evidence.Value, "m");
      EXPECT_EQ(ref.Evidence.Basis, "terraform-literal-block");
    } else {
      EXPECT_EQ(ref.Evidence.Field, "source");
      EXPECT_EQ(ref.Evidence.Value, ref.Value);
      EXPECT_EQ(ref.Evidence.Basis, "terraform-module-source");
    }
  }
  // A "/*" or "<<" anywhere in the file, or a block that never closes, leaves every module uninspected.
  const std::string module = "module \"vpc\" {\n  source = \"./vpc\"\n}\n";
  for (const std::string& content :
       {module + "/* a comment */\n", module + "resource \"a\" \"b\" {\n  policy = <<EOF\n{}\nEOF\n}\n",
        std::string("module \"vpc\" {\n  source = \"./vpc\"\n")}) {
    ReadResult r = Terraform(content);
    ASSERT_EQ(r.definitions.size(), 1u);
    EXPECT_EQ(Sources(r.definitions[0])[0], "uninspected(unresolved)@1") << content;
  }
  // Sources of several modules, each on its block's line plus its index in the body; the second block's match
  // begins on the blank line before it.
  ReadResult two = Terraform(module + "\nmodule \"db\" {\n  count  = 1\n  source = \"../db\"\n}\n");
  EXPECT_EQ(Sources(two.definitions[0]), (std::vector<std::string>{"./vpc(local)@2", "../db(local)@6"}));
}

// The scan as its rule reads, one block at a time, as the reference of the one-pass scan.
size_t ReferenceBlockEnd(std::string_view content, size_t open) {
  int64_t depth = 0;
  bool in_string = false, comment = false;
  for (size_t i = open; i < content.size(); ++i) {
    const char c = content[i];
    if (comment) {
      comment = c != '\n';
    } else if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '#' || (c == '/' && i + 1 < content.size() && content[i + 1] == '/')) {
      comment = true;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (depth == 1) return i;
      --depth;
    }
  }
  return std::string_view::npos;
}

TEST(Terraform, BlockEnds) {
  struct Row {
    std::string content;
    size_t end;
  };
  const std::vector<Row> rows = {
      {"{}", 1},
      {"{ \"}\" }", 6},
      {"{ \"\\\"}\" }", 8},
      {"{ # }\n}", 6},
      {"{ // }\n}", 7},
      {"{ / }", 4},
      {"{ /* } */ }", 5},
      {"{ {} }", 5},
      {"{ { }", std::string_view::npos},
      {"{ \"unclosed }", std::string_view::npos},
  };
  for (const Row& row : rows) EXPECT_EQ(TerraformBlockEnd(row.content, 0), row.end) << row.content;

  // Every "{" of random texts over the scan's alphabet, all at once, against the scan of each alone: starts that
  // stand inside another start's strings or comments make several scans live at once.
  std::mt19937 rng(7);
  const std::string alphabet = "{}{}\"\\#/\nab ";
  for (int round = 0; round < 400; ++round) {
    std::string text(1 + rng() % 80, ' ');
    for (char& c : text) c = alphabet[rng() % alphabet.size()];
    std::vector<size_t> opens;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '{') opens.push_back(i);
    }
    std::vector<size_t> want;
    for (size_t open : opens) want.push_back(ReferenceBlockEnd(text, open));
    EXPECT_EQ(TerraformBlockEnds(text, opens), want) << text;
  }
}

TEST(Terraform, ModuleSourceOfABody) {
  ModuleSource s = TerraformModuleSource(" \n  source = \"./a\"\n");
  EXPECT_TRUE(s.inspected);
  EXPECT_EQ(s.text, "./a");
  EXPECT_EQ(s.line, 1);
  // A string state carries over lines: the brace in the string does not nest the source line.
  EXPECT_TRUE(TerraformModuleSource("\n  x = \"a\n{\"\n  source = \"./b\"\n").inspected);
  EXPECT_FALSE(TerraformModuleSource("\n  x = {\n  source = \"./b\"\n").inspected);
  EXPECT_FALSE(TerraformModuleSource("").inspected);
}

}  // namespace
}  // namespace tovrik::deployables::internal

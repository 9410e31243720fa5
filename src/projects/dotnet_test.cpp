/*
 * Checks the project readers through their public results. Most parsing tests render a Document to
 * plain text with Lines and compare it with a literal, so the literals pin order, states and
 * diagnostics as well as values. Other tests call the name checks, the XML reader and the
 * condition and reference rules directly. Several cases sit exactly on a limit and one step past
 * it, so a changed limit must be changed here too.
 */
#include <gtest/gtest.h>

#include <string>

#include "json/writer.h"
#include "projects/dotnet.h"
#include "projects/projects.h"

namespace tovrik::projects {
namespace {

// The condition is appended just when there is one, so "R|declared" also asserts that the
// requirement is unconditional.
std::string Req(const Requirement& r) {
  return r.Kind + "=" + r.Value + "|" + r.State + (r.Condition.empty() ? "" : "|" + r.Condition);
}
// An empty target shows as two adjacent bars, as in "import->Sdk.props||unresolved".
std::string Ref(const Reference& r) {
  return r.Kind + "->" + r.Value + "|" + r.Target + "|" + r.State + (r.Condition.empty() ? "" : "|" + r.Condition);
}

// The observations of a document, one per line, project ones first.
std::string Lines(const Document& d) {
  // A document with no observations renders as an empty string. A case that wants "" therefore
  // also asserts that no diagnostic was raised.
  std::string out;
  for (const Project& p : d.Projects) {
    out += "project " + p.ID + " " + p.Kind + " " + p.Root + "\n";
    for (const auto& r : p.Requirements) out += Req(r) + "\n";
    for (const auto& r : p.References) out += Ref(r) + "\n";
    for (const auto& i : p.Interfaces) {
      // The line number is part of the text, so moving a newline in a case's XML changes the
      // expected result.
      out += "iface " + i.Kind + " " + i.Name + " " + i.Target + " " + i.State + " " + std::to_string(i.Line) + "\n";
    }
  }
  for (const auto& r : d.Requirements) out += "file " + Req(r) + "\n";
  for (const auto& r : d.References) out += "file " + Ref(r) + "\n";
  for (const auto& g : d.Diagnostics) out += "diag " + g.Path + " " + g.Code + " " + g.Message + "\n";
  return out;
}

// Pins how a path is classified by its last component. The .NET names match in any letter case and
// after a backslash, while pom.xml must be spelled exactly and a\pom.xml doesn't count. A trailing
// slash is tolerated in dir/pom.xml/.
TEST(ProjectsNameTests, Table) {
  struct Case {
    const char* path;
    // The third flag is not simply the union of the first two: x/Gemfile is a manifest that is
    // neither .NET nor JVM.
    bool dotnet, jvm, manifest;
  };
  const Case cases[] = {
      {"src/App/App.CSPROJ", true, false, true},
      {"Sln/All.SLN", true, false, true},
      {"x.proj", true, false, true},
      {"a\\b\\Global.Json", true, false, true},
      {"App.csproj.user", false, false, false},
      {"project.json", false, false, false},
      {".sln", true, false, true},
      {"NuGet.Config", true, false, true},
      {"Directory.Build.rsp", false, false, false},
      {"w/Setup.WixProj", true, false, true},
      {"All.SlnF", true, false, true},
      {"x.csprojx", false, false, false},
      {"DIRECTORY.PACKAGES.PROPS", true, false, true},
      {"\xc3\x89t\xc3\xa9.VBPROJ", true, false, true},
      {"pom.xml", false, true, true},
      {"sub/build.gradle.kts", false, true, true},
      {"Pom.xml", false, false, false},
      {"POM.XML", false, false, false},
      {"build.gradle.bak", false, false, false},
      {"a\\pom.xml", false, false, false},
      {"", false, false, false},
      {"dir/pom.xml/", false, true, true},
      {"x/Gemfile", false, false, true},
      {"gemfile", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsDotnet(c.path), c.dotnet) << c.path;
    EXPECT_EQ(IsJVM(c.path), c.jvm) << c.path;
    EXPECT_EQ(IsManifest(c.path), c.manifest) << c.path;
  }
}

// Covers what the XML reader accepts and the exact message for what it refuses. Input without a
// root element is accepted here; ParseDotnet is what reports it, as unexpected-root. Attributes
// that differ in case are distinct, but two prefixed ones with the same local name count as
// duplicates even under different namespaces.
TEST(ProjectsReadDotnetXML, Refusals) {
  struct Case {
    std::string xml;
    std::string error;  // empty: accepted
  };
  // 128 nested elements are the deepest accepted and 129 are refused.
  std::string deep, deeper;
  for (int i = 0; i < 128; ++i) deep += "<a>";
  for (int i = 0; i < 128; ++i) deep += "</a>";
  for (int i = 0; i < 129; ++i) deeper += "<a>";
  for (int i = 0; i < 129; ++i) deeper += "</a>";
  // The root counts too: 99,999 children make 100,000 elements and pass, while one more child is
  // refused.
  std::string many = "<r>", more = "<r>";
  for (int i = 0; i < 99999; ++i) many += "<e/>";
  for (int i = 0; i < 100000; ++i) more += "<e/>";
  many += "</r>";
  more += "</r>";
  const Case cases[] = {
      {"", ""},
      {"<?xml version=\"1.0\"?><!-- c -->", ""},
      {"<Project/>\n\n", ""},
      {"<Project/>x", "XML has text outside the root element"},
      {"<!DOCTYPE Project><Project/>", "XML directives are not supported by the declaration parser"},
      {"<Project a:x=\"1\" b:x=\"2\" xmlns:a=\"u\" xmlns:b=\"v\"/>", "XML has duplicate attribute names"},
      {"<Project X=\"1\" x=\"2\"/>", ""},
      {"<A/><B/>", "XML has more than one root element"},
      {deep, ""},
      {deeper, "XML exceeds declaration parser depth or element limits"},
      {many, ""},
      {more, "XML exceeds declaration parser depth or element limits"},
      {"<?xml version='1.0' encoding='windows-1252'?><a/>", "Cannot parse XML: unsupported or invalid text encoding"},
  };
  for (const Case& c : cases) {
    auto r = readDotnetXML(c.xml);
    // Success maps to an empty string so that one comparison serves both outcomes. The input is
    // cut to 80 bytes because some cases are hundreds of thousands of bytes long.
    EXPECT_EQ(r.ok() ? std::string() : r.error().message(), c.error) << c.xml.substr(0, 80);
  }
  auto bad = readDotnetXML("<a><b></a>");
  ASSERT_FALSE(bad.ok());
  // Only the prefix is compared, since the remainder describes the particular syntax error.
  EXPECT_EQ(bad.error().message().rfind("Cannot parse XML: ", 0), 0u);
}

// An element's text joins its own character data and leaves out that of its children: x and z
// around B give "xz", while y belongs to B. Lines count from 1 and include the declaration and the
// comment before the root.
TEST(ProjectsReadDotnetXML, TextAndLines) {
  auto r = readDotnetXML("<?xml version=\"1.0\"?>\n<!-- c -->\n<A>x<B>y</B>z</A>");
  ASSERT_TRUE(r.ok());
  // The node is owned by r, so the reference is good just while r lives.
  const dotnetNode& a = **r;
  EXPECT_EQ(a.text, "xz");
  EXPECT_EQ(a.line, 3);
  EXPECT_EQ(a.children[0]->text, "y");
  // A UTF-16 file gives the lines of its UTF-8 form.
  const std::string utf8 = "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n\n<A/>";
  // Little-endian UTF-16 is built by hand: the mark FF FE, then each byte followed by a zero. That
  // works because the sample is pure ASCII.
  std::string utf16 = "\xFF\xFE";
  for (char c : utf8) {
    utf16.push_back(c);
    utf16.push_back('\0');
  }
  auto u = readDotnetXML(utf16);
  ASSERT_TRUE(u.ok()) << u.error().message();
  EXPECT_EQ((*u)->line, 3);
}

// Pins the shared rules for joining conditions, choosing a state and resolving a path. Blank
// conditions vanish, and two real ones are each put in parentheses so that an Or inside one can't
// change the meaning of the whole.
TEST(ProjectsDotnetRules, ConditionsStatesReferences) {
  EXPECT_EQ(dotnetCondition("", "  A  "), "A");
  EXPECT_EQ(dotnetCondition("A", "B"), "(A) And (B)");
  EXPECT_EQ(dotnetCondition("A", "   "), "A");
  dotnetBudget b;
  // The joined form adds nine characters, "(", ") And (" and ")", so 65,526 + 1 + 9 is exactly
  // 65,536.
  EXPECT_EQ(b.condition(std::string(65526, 'a'), "b").size(), 65536u);  // a cost of 65,536 bytes passes
  EXPECT_FALSE(b.exhausted);
  dotnetBudget c;
  // One byte more gives 65,537. The result is then empty and the budget is marked exhausted, which
  // a caller has to check to tell it from having no condition.
  EXPECT_EQ(c.condition(std::string(65527, 'a'), "b"), "");
  EXPECT_TRUE(c.exhausted);
  // An unexpanded property outranks a condition, so the state is unresolved even though "c" is
  // present.
  EXPECT_EQ(dotnetState("$(X)", "c"), "unresolved");
  EXPECT_EQ(dotnetState("x", "c"), "conditional");
  struct Case {
    const char* evidence;
    const char* value;
    const char* cond;
    const char* target;
    const char* state;
  };
  // A target is the value joined to the directory of the evidence file: src/App with
  // ..\Lib\Lib.csproj gives src/Lib/Lib.csproj. Paths that climb above the root, start at a drive
  // or a slash, or contain a wildcard, a percent escape or a property get no target and are
  // unresolved. A condition alone keeps the target and makes the state conditional.
  const Case cases[] = {
      {"src/App/App.csproj", "..\\Lib\\Lib.csproj", "", "src/Lib/Lib.csproj", "declared"},
      {"src/App/App.csproj", "..\\..\\..\\x.csproj", "", "", "unresolved"},
      {"src/App/App.csproj", "C:\\x.csproj", "", "", "unresolved"},
      {"src/App/App.csproj", "/x.csproj", "", "", "unresolved"},
      {"src/App/App.csproj", "*.csproj", "", "", "unresolved"},
      {"src/App/App.csproj", "a%20b.csproj", "", "", "unresolved"},
      {"src/App/App.csproj", "$(Root)/x.csproj", "", "", "unresolved"},
      {"src/App/App.csproj", "../Lib/Lib.csproj", "'$(C)'=='D'", "src/Lib/Lib.csproj", "conditional"},
      {"App.csproj", "../x.csproj", "", "", "unresolved"},
  };
  for (const Case& k : cases) {
    const Reference r = dotnetReference(k.evidence, "project-reference", k.value, k.cond);
    EXPECT_EQ(r.Target, k.target) << k.value;
    EXPECT_EQ(r.State, k.state) << k.value;
  }
}

// Runs whole manifests through ParseDotnet and compares everything they yield. Requirements are
// listed before references because Lines prints them so, whatever their order in the XML.
TEST(ProjectsParseDotnet, ProjectFiles) {
  struct Case {
    const char* path;
    std::string content;
    std::string want;
  };
  // Some rows turn on small differences. Nested groups join their conditions, and targetframework
  // counts in lower case while assemblyname doesn't. An Otherwise negates every When beside it,
  // even an empty one, giving Not ((A) Or (B)); with no When it gets a fixed phrase. Exe, Library
  // and exe together give one interface, on the line of the first. An assembly name is cut at its
  // first comma. A lib\y.exe hint stays unresolved although it lies inside the root, whereas
  // ..\lib\x.DLL from s/A resolves to s/lib/x.DLL.
  const Case cases[] = {
      {"a/A.csproj", "<project/>",
       "diag a/A.csproj unexpected-root Manifest does not have the expected Project root element.\n"},
      {"a/A.csproj", "", "diag a/A.csproj unexpected-root Manifest does not have the expected Project root element.\n"},
      {"a/A.slnx", "<Project/>",
       "diag a/A.slnx unexpected-root Manifest does not have the expected Solution root element.\n"},
      {"A.csproj", "<Project Sdk=\"Microsoft.NET.Sdk; Aspire.AppHost.Sdk/9.1.0\"/>",
       "project A.csproj dotnet "
       ".\ndotnet-sdk=Microsoft.NET.Sdk|declared\ndotnet-sdk=Aspire.AppHost.Sdk/9.1.0|declared\n"},
      {"A.csproj",
       "<Project><PropertyGroup Condition=\" '$(C)'=='D' \"><TargetFrameworks>net8.0;net9.0;</TargetFrameworks>"
       "<PropertyGroup Condition=\"X\"><TargetFramework>$(T)</TargetFramework></PropertyGroup></PropertyGroup>"
       "<targetframework>net7.0</targetframework><PropertyGroup><targetframework>net6.0</targetframework>"
       "<assemblyname>no</assemblyname><AssemblyName>Yes</AssemblyName></PropertyGroup></Project>",
       "project A.csproj dotnet .\ntarget-framework=net8.0|conditional|'$(C)'=='D'\n"
       "target-framework=net9.0|conditional|'$(C)'=='D'\ntarget-framework=$(T)|unresolved|('$(C)'=='D') And (X)\n"
       "target-framework=net6.0|declared\nassembly-name=Yes|declared\n"},
      {"A.csproj",
       "<Project><ItemGroup><PackageReference Include=\"P\" Version=\"1\"/>"
       "<PackageReference Include=\"Q\"><Version Condition=\"a\">1</Version><Version Condition=\"b\">2</Version>"
       "</PackageReference><PackageReference Include=\"R\"/>"
       "<Reference Include=\"System.Xml, Version=4.0.0.0, Culture=neutral\" HintPath=\"..\\lib\\x.dll\"/>"
       "<Reference Include=\"Y\"><HintPath>lib\\y.exe</HintPath></Reference></ItemGroup>"
       "<Import Project=\"Sdk.props\" Sdk=\"Microsoft.NET.Sdk\"/></Project>",
       "project A.csproj dotnet .\npackage-reference=P@1|declared\npackage-reference=Q@1|conditional|a\n"
       "package-reference=Q@2|conditional|b\npackage-reference=R|declared\nassembly-reference=System.Xml|declared\n"
       "assembly-reference=Y|declared\ndotnet-sdk=Microsoft.NET.Sdk|declared\n"
       "local-artifact->..\\lib\\x.dll||unresolved\nlocal-artifact->lib\\y.exe||unresolved\n"
       "import->Sdk.props||unresolved\n"},
      {"s/A/A.csproj",
       "<Project><ItemGroup><Reference Include=\"Z\" HintPath=\"..\\lib\\x.DLL\"/></ItemGroup></Project>",
       "project s/A/A.csproj dotnet "
       "s/A\nassembly-reference=Z|declared\nlocal-artifact->..\\lib\\x.DLL|s/lib/x.DLL|declared\n"},
      {"src/App/App.csproj",
       "<Project>\n<PropertyGroup>\n<OutputType>Exe</OutputType><OutputType>Library</OutputType>"
       "<OutputType>exe</OutputType></PropertyGroup></Project>",
       "project src/App/App.csproj dotnet src/App\niface dotnet-application App Exe declared 3\n"},
      {"Directory.Build.props", "<Project><PropertyGroup><OutputType>Exe</OutputType></PropertyGroup></Project>", ""},
      {"Directory.Packages.props",
       "<Project><ItemGroup><PackageVersion Include=\"P\" Version=\"2\"/></ItemGroup></Project>",
       "file package-reference=P@2|declared\n"},
      {"A.csproj",
       "<Project><Choose><When Condition=\"A\"><ItemGroup><Protobuf Include=\"x\"/></ItemGroup></When>"
       "<When Condition=\"B\"/><Otherwise><PropertyGroup><LangVersion>12</LangVersion></PropertyGroup></Otherwise>"
       "</Choose><Choose><Otherwise><ItemGroup><protobuf/></ItemGroup></Otherwise></Choose></Project>",
       "project A.csproj dotnet .\ncode-generation=Protobuf|conditional|A\n"
       "language-version=12|conditional|Not ((A) Or (B))\ncode-generation=protobuf|conditional|MSBuild Otherwise "
       "branch\n"},
      {"NuGet.Config", "<configuration><packageSources><add key=\"a\" value=\"b\"/></packageSources></configuration>",
       ""},
      {"packages.config", "<packages><package id=\"P\" version=\"1.0\" targetFramework=\"net48\"/></packages>",
       "file package-reference=P@1.0|declared\nfile target-framework=net48|declared\n"},
      {"x/All.slnx",
       "<Solution><Folder Name=\"/s/\"><Project Path=\"..\\a\\A.csproj\"/></Folder><Project "
       "Path=\"b.esproj\"/></Solution>",
       "project x/All.slnx solution "
       "x\nsolution-member->..\\a\\A.csproj|a/A.csproj|declared\nsolution-member->b.esproj|x/b.esproj|declared\n"},
  };
  // The manifest text is printed on a mismatch, since the path alone is shared by many cases.
  for (const Case& c : cases) EXPECT_EQ(Lines(ParseDotnet(c.path, c.content)), c.want) << c.content;
}

// Exhausting the observation budget must keep what was already read: 8193 references leave 8192
// requirements and a single diagnostic, and the project is still returned.
TEST(ProjectsParseDotnet, ObservationLimit) {
  std::string xml = "<Project><ItemGroup>";
  for (int i = 0; i < 8193; ++i) xml += "<Reference Include=\"A" + std::to_string(i) + "\"/>";
  xml += "</ItemGroup></Project>";
  const Document d = ParseDotnet("A.csproj", xml);
  ASSERT_EQ(d.Projects.size(), 1u);
  EXPECT_EQ(d.Projects[0].Requirements.size(), 8192u);
  ASSERT_EQ(d.Diagnostics.size(), 1u);
  EXPECT_EQ(d.Diagnostics[0].Code, "declaration-limit");
  // One byte over kDotnetMaxContent. The size diagnostic has to be the sole one, without an added
  // complaint about the missing root.
  const Document big = ParseDotnet("A.csproj", std::string(8388609, ' '));
  ASSERT_EQ(big.Diagnostics.size(), 1u);
  EXPECT_EQ(big.Diagnostics[0].Code, "manifest-too-large");
}

// Follows the Aspire metadata of project references from each place it can be set: the item
// itself, a later Update, the definition defaults and a project property.
TEST(ProjectsAspire, Metadata) {
  auto refs = [](const std::string& body) {
    const Document d = ParseDotnet("host/Host.csproj", "<Project>" + body + "</Project>");
    std::string out;
    for (const Reference& r : d.Projects.at(0).References) {
      out += r.Target + ":" + r.AspireResource + ":" + (r.AspireCustomName ? "named" : "-") + "\n";
    }
    return out;
  };
  EXPECT_EQ(refs("<ItemGroup><ProjectReference Include=\"../a/A.csproj\"/></ItemGroup>"), "a/A.csproj:default:-\n");
  // The attribute name matches in any case, and the value False is normalised to false.
  EXPECT_EQ(
      refs("<ItemGroup><ProjectReference Include=\"../a/A.csproj\" ISASPIREPROJECTRESOURCE=\"False\"/></ItemGroup>"),
      "a/A.csproj:false:-\n");
  // The attribute says true and the child element says false. Neither wins, so the value is
  // unresolved.
  EXPECT_EQ(refs("<ItemGroup><ProjectReference Include=\"../a/A.csproj\" IsAspireProjectResource=\"true\">"
                 "<IsAspireProjectResource>false</IsAspireProjectResource></ProjectReference></ItemGroup>"),
            "a/A.csproj:unresolved:-\n");
  // A condition on the enclosing group is enough to make an explicit true uncertain.
  EXPECT_EQ(refs("<ItemGroup Condition=\"c\"><ProjectReference Include=\"../a/A.csproj\" "
                 "IsAspireProjectResource=\"true\"/></ItemGroup>"),
            "a/A.csproj:unresolved:-\n");
  // Either Name or the metadata type name marks a custom name, as attribute or child element, and
  // leaves the resource value at its default.
  EXPECT_EQ(refs("<ItemGroup><ProjectReference Include=\"../a/A.csproj\" Name=\"x\"/><ProjectReference "
                 "Include=\"../b/B.csproj\">"
                 "<aspireprojectmetadatatypename>T</aspireprojectmetadatatypename></ProjectReference></ItemGroup>"),
            "a/A.csproj:default:named\nb/B.csproj:default:named\n");
  // An Update for the same path overrides the value set by Include and adds no reference of its
  // own.
  EXPECT_EQ(refs("<ItemGroup><ProjectReference Include=\"../a/A.csproj\" IsAspireProjectResource=\"true\"/>"
                 "<ProjectReference Update=\"../a/A.csproj\" IsAspireProjectResource=\"false\"/></ItemGroup>"),
            "a/A.csproj:false:-\n");
  // An Update whose path is a property might match any item, so both references become unresolved
  // and both count as named.
  EXPECT_EQ(refs("<ItemGroup><ProjectReference Include=\"../a/A.csproj\"/><ProjectReference Include=\"../b/B.csproj\"/>"
                 "<ProjectReference Update=\"$(X)\" IsAspireProjectResource=\"false\" Name=\"n\"/></ItemGroup>"),
            "a/A.csproj:unresolved:named\nb/B.csproj:unresolved:named\n");
  // Metadata unrelated to Aspire must leave the result untouched.
  EXPECT_EQ(refs("<ItemGroup><ProjectReference Include=\"../a/A.csproj\"/><ProjectReference Update=\"../a/A.csproj\" "
                 "Private=\"x\"/></ItemGroup>"),
            "a/A.csproj:default:-\n");
  // A definition default reaches references declared after it, and the custom name counts even
  // though the group is conditional.
  EXPECT_EQ(refs("<ItemDefinitionGroup "
                 "Condition=\"c\"><ProjectReference><Name>x</Name></ProjectReference></ItemDefinitionGroup>"
                 "<ItemGroup><ProjectReference Include=\"../a/A.csproj\"/></ItemGroup>"),
            "a/A.csproj:default:named\n");
  // The reference itself carries no naming metadata; a ProjectName property and an unrelated
  // definition default are all the document offers, and the result is still named.
  EXPECT_EQ(refs("<ItemDefinitionGroup><ProjectReference><Private>x</Private></ProjectReference></ItemDefinitionGroup>"
                 "<PropertyGroup><ProjectName>P</ProjectName></PropertyGroup><ItemGroup><ProjectReference "
                 "Include=\"../a/A.csproj\"/></ItemGroup>"),
            "a/A.csproj:default:named\n");
}

// Checks .sln reading in full, from encoding and header to the declarations that are kept, skipped
// or reported.
TEST(ProjectsSolutions, Sln) {
  // The byte order mark and the blank lines before the header must both be tolerated.
  const std::string header = "\xEF\xBB\xBF\n\nMicrosoft Visual Studio Solution File, Format Version 12.00\n";
  // Six declarations give three members and one diagnostic. The lower-case folder type is skipped,
  // the .esproj is dropped silently, and the row without its third string is reported. The doubled
  // quote is reduced to one, and the last path climbs out of the root from s/, so it has no
  // target.
  const std::string body =
      "Project(\"{FAE04EC0-301F-11D3-BF4B-00C04F79EFBC}\") = \"App\", \"src\\App\\App.csproj\", \"{1}\"\n"
      "Project(\"{2150e333-8fdc-42a3-9474-1a3956d46de8}\") = \"f\", \"f\", \"{2}\"\n"
      "Project(\"{X}\") = \"w\", \"web\\x.esproj\", \"{3}\"\n"
      "Project(\"{X}\") = \"broken\", \"b.csproj\"\n"
      "Project(\"{X}\") = \"q\", \"we\"\"ird.csproj\", \"{4}\"\n"
      "Project(\"{X}\") = \"up\", \"..\\..\\up.csproj\", \"{5}\"\n";
  EXPECT_EQ(
      Lines(ParseDotnet("s/All.sln", header + body)),
      "project s/All.sln solution s\nsolution-member->src\\App\\App.csproj|s/src/App/App.csproj|declared\n"
      "solution-member->we\"ird.csproj|s/we\"ird.csproj|declared\nsolution-member->..\\..\\up.csproj||unresolved\n"
      "diag s/All.sln invalid-solution-project A solution project declaration could not be read.\n");
  // Any text before the header, even a comment line, makes the file invalid. Dropping three bytes
  // removes the byte order mark, which would otherwise stand in mid-text.
  EXPECT_EQ(Lines(ParseDotnet("a.sln", "# comment\n" + header.substr(3) + body)),
            "diag a.sln invalid-solution Solution header is missing or unsupported.\n");
  // The UTF-16 form gives the same members.
  const std::string utf8 = header.substr(3) + body;
  std::string utf16 = "\xFF\xFE";
  for (char c : utf8) {
    utf16.push_back(c);
    utf16.push_back('\0');
  }
  EXPECT_EQ(Lines(ParseDotnet("s/All.sln", utf16)), Lines(ParseDotnet("s/All.sln", header + body)));
  // The length is given explicitly because the literal contains a zero byte. After the mark a
  // single byte is left, which is half a UTF-16 unit and can't be decoded.
  EXPECT_EQ(Lines(ParseDotnet("a.sln", std::string("\xFF\xFE\x00", 3))),
            "diag a.sln unsupported-solution-encoding Solution text encoding is invalid or unsupported.\n");
}

// Checks the strict filter reader: an unknown key, a repeated key, a second value after the
// object, an empty or non-text path and too deep nesting all give the same diagnostic.
TEST(ProjectsSolutions, Filter) {
  const std::string invalid =
      "diag f/A.slnf invalid-solution-filter Solution filter must be a bounded JSON object with a solution path.\n";
  struct Case {
    std::string json;
    std::string want;
  };
  // Two objects and the projects array hold 70 further arrays, so the nesting reaches 73 against a
  // cap of 64.
  std::string deep =
      "{\"solution\":{\"path\":\"x.sln\",\"projects\":[" + std::string(70, '[') + std::string(70, ']') + "]}}";
  const Case cases[] = {
      {R"({"solution":{"path":"..\\App.sln","projects":["src\\A\\A.csproj"]}})",
       "project f/A.slnf solution f\nsolution-filter-base->..\\App.sln|App.sln|declared\n"
       "solution-member->src\\A\\A.csproj|src/A/A.csproj|declared\n"},
      // The filtered solution lies outside the snapshot: its members stay unresolved.
      {R"({"solution":{"path":"..\\..\\App.sln","projects":["src\\A\\A.csproj"]}})",
       "project f/A.slnf solution f\nsolution-filter-base->..\\..\\App.sln||unresolved\n"
       "solution-member->src\\A\\A.csproj||unresolved\n"},
      {R"({"Solution":{"Path":"App.sln"}})",
       "project f/A.slnf solution f\nsolution-filter-base->App.sln|f/App.sln|declared\n"},
      {R"({"solution":{"path":"App.sln"},"extra":1})", invalid},
      {R"({"solution":{"path":"App.sln","path":"B.sln"}})", invalid},
      {R"({"solution":{"path":"App.sln"}}{})", invalid},
      {"\xEF\xBB\xBF{\"solution\":{\"path\":\"App.sln\"}}",
       "project f/A.slnf solution f\nsolution-filter-base->App.sln|f/App.sln|declared\n"},
      {R"({"solution":{"path":""}})", invalid},
      {R"({"solution":{"path":1}})", invalid},
      {deep, invalid},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(ParseDotnet("f/A.slnf", c.json)), c.want) << c.json;
  // Every member's evidence is the filter itself.
  const Document d = ParseDotnet("f/A.slnf", cases[0].json);
  // Index 0 is the reference to the filtered solution, so the members start at index 1.
  EXPECT_EQ(d.Projects[0].References[1].Evidence, "f/A.slnf");
  // Builds a valid filter with n distinct members, p0.csproj onwards, to reach the limit exactly.
  auto entries = [](int n) {
    std::string j = R"({"solution":{"path":"App.sln","projects":[)";
    for (int i = 0; i < n; ++i) j += (i ? ",\"p" : "\"p") + std::to_string(i) + ".csproj\"";
    return j + "]}}";
  };
  // 8192 members are accepted, and the base reference makes 8193.
  EXPECT_EQ(ParseDotnet("A.slnf", entries(8192)).Projects[0].References.size(), 8193u);
  const Document over = ParseDotnet("A.slnf", entries(8193));
  // One member too many discards the whole list and leaves just the base reference.
  EXPECT_EQ(over.Projects[0].References.size(), 1u);
  EXPECT_EQ(over.Diagnostics.at(0).Code, "declaration-limit");
}

// Checks global.json reading, which is looser than the filter: keys it doesn't know are ignored,
// but a known key of the wrong type fails the file.
TEST(ProjectsSolutions, GlobalJSON) {
  struct Case {
    std::string json;
    std::string want;
  };
  // The arrays sit under an unknown key, yet the depth cap still applies because the whole text is
  // decoded first.
  const std::string deep = "{\"x\":" + std::string(100, '[') + std::string(100, ']') + "}";
  // A false allowPrerelease is reported while a null one isn't, and SDKs come out sorted by name,
  // not in file order. An array or empty text gets its own message because it is refused before
  // decoding.
  const Case cases[] = {
      {R"({"sdk":{"version":"8.0.100","rollForward":"latestFeature","allowPrerelease":false}})",
       "file dotnet-sdk-version=8.0.100|declared\nfile dotnet-sdk-roll-forward=latestFeature|declared\n"
       "file dotnet-sdk-allow-prerelease=false|declared\n"},
      {R"({"sdk":{"allowPrerelease":null}})", ""},
      {R"({"msbuild-sdks":{"Z.Sdk":"2","A.Sdk":"1"}})",
       "file dotnet-sdk=A.Sdk/1|declared\nfile dotnet-sdk=Z.Sdk/2|declared\n"},
      {R"j({"SDK":{"Version":"$(V)"}})j", "file dotnet-sdk-version=$(V)|unresolved\n"},
      {"[]", "diag global.json invalid-json global.json must contain a JSON object.\n"},
      {"", "diag global.json invalid-json global.json must contain a JSON object.\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(ParseDotnet("global.json", c.json)), c.want) << c.json;
  // A wrong type, too deep nesting and trailing text each end in one diagnostic. Just the shared
  // prefix is compared, as the reason after it differs.
  for (const std::string& bad : {std::string(R"({"sdk":{"version":8}})"), deep, std::string("{\"sdk\":{}} x")}) {
    const Document d = ParseDotnet("global.json", bad);
    ASSERT_EQ(d.Diagnostics.size(), 1u) << bad;
    EXPECT_EQ(d.Diagnostics[0].Message.rfind("Cannot parse global.json: ", 0), 0u) << bad;
  }
}

}  // namespace
}  // namespace tovrik::projects

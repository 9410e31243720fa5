/*
 * Evaluates small in-memory MSBuild projects and checks which NuGet lock file paths and package
 * references they could end up with. A test fills a snapshot with path-to-text pairs, evaluates
 * one project, and compares the resulting lock values, package ids and causes. Results are sets of
 * possibilities: an undecidable condition adds a candidate beside the earlier ones instead of
 * replacing them. Causes fall into two lists, invalid for malformed projects and unmodeled for
 * constructs the evaluation cannot follow. The snapshot also counts reads and bytes, so some tests
 * depend on the order of their evaluations. The last tests work on the parsed tree directly and on
 * cancellation.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lockfiles/nuget.h"
#include "lockfiles/nuget_test_util.h"

namespace tovrik::lockfiles::internal {
namespace {

using test::SdkProject;
using test::Snapshot;
using ::testing::ElementsAre;

// Flattens causes to "path: detail" in their original order, so an ElementsAre check on the result
// also fixes the order in which causes were recorded. The Reason field is left out and is
// therefore not compared.
std::vector<std::string> Details(const std::vector<NuGetCause>& causes) {
  std::vector<std::string> out;
  for (const NuGetCause& c : causes) out.push_back(c.Path + ": " + c.Detail);
  return out;
}

// Renders each lock value as its numeric kind, a space, the value, and the cause's detail in
// brackets when the cause has a Reason. Renumbering the kind enum would change the expected
// strings throughout these tests.
std::vector<std::string> Values(const std::vector<LockValue>& values) {
  std::vector<std::string> out;
  for (const LockValue& v : values) {
    // The space after the kind is added even when the value is empty. Kind 0 with no value and no
    // cause gives "0 " with a trailing space, and kind 4 with a cause gives "4  (detail)" with two
    // spaces.
    out.push_back(std::to_string(static_cast<int>(v.kind)) + " " + v.value +
                  (v.cause.Reason.empty() ? "" : " (" + v.cause.Detail + ")"));
  }
  return out;
}

// The baseline: with no assignment anywhere, finalLock() still holds one entry, "0 ", rather than
// being empty. In later tests that entry means the property may be left unset.
TEST(NuGetEvaluate, PlainSDKProject) {
  Snapshot s;
  s.files = {{"src/App.csproj", SdkProject("")}};
  auto ev = s.eval("src/App.csproj");
  // Must be an ASSERT, since the lines below dereference ev.
  ASSERT_TRUE(ev);
  EXPECT_THAT(Values(ev->finalLock()), ElementsAre("0 "));
  EXPECT_TRUE(ev->invalid.empty());
  EXPECT_TRUE(ev->unmodeled.empty());
  EXPECT_TRUE(ev->ids.empty());
  EXPECT_FALSE(ev->referencesPackages());
}

TEST(NuGetEvaluate, ImplicitImportsFollowTheSDK) {
  Snapshot s;
  s.files = {{"Directory.Build.props",
              "<Project><PropertyGroup><NuGetLockFilePath>a.json</NuGetLockFilePath>"
              "</PropertyGroup></Project>"},
             {"src/Plain.csproj", "<Project></Project>"},
             {"src/Versioned.csproj", SdkProject("", "Microsoft.NET.Sdk/8.0.100")}};
  auto plain = s.eval("src/Plain.csproj");
  // This check has to come before the second evaluation, which imports the same props file through
  // the same snapshot and would raise the count.
  EXPECT_EQ(s.reads.count("Directory.Build.props"), 0u);  // no SDK, no implicit imports
  EXPECT_THAT(Values(plain->finalLock()), ElementsAre("0 "));
  auto versioned = s.eval("src/Versioned.csproj");
  EXPECT_THAT(Details(versioned->unmodeled),
              ElementsAre("src/Versioned.csproj: project SDK Microsoft.NET.Sdk/8.0.100"));
  // The props file sits at the root but its relative a.json becomes src/a.json: the path is
  // resolved against the project's directory, not that of the file making the assignment.
  EXPECT_THAT(Values(versioned->lock), ElementsAre("1 src/a.json"));  // the props phase still ran
}

// The search for global.json does not stop at the nearest file. The one in src has no msbuild-sdks
// entry and the one in bad cannot be parsed, yet the root file's SDK version is reported for both
// projects.
TEST(NuGetEvaluate, GlobalJSONOverrides) {
  Snapshot s;
  s.files = {{"global.json", R"({"msbuild-sdks":{"microsoft.net.sdk":"9.9.9"}})"},
             {"src/global.json", R"({"sdk":{"version":"8.0.100"}})"},
             {"src/App.csproj", SdkProject("", "Microsoft.NET.Sdk")},
             {"bad/global.json", "{"},
             {"bad/App.csproj", SdkProject("")},
             {"deep/global.json", "{\"x\":" + std::string(200, '[') + std::string(200, ']') + "}"},
             {"deep/App.csproj", SdkProject("")}};
  // The key in global.json is in lower case while the project writes Microsoft.NET.Sdk, so SDK
  // names are matched without regard to case. The message uses the project's spelling.
  EXPECT_THAT(Details(s.eval("src/App.csproj")->unmodeled),
              ElementsAre("global.json: global.json selects project SDK Microsoft.NET.Sdk version 9.9.9"));
  const std::string notUnderstood = "global.json is not a fully understood JSON SDK configuration";
  // Causes run from the nearest directory outwards, which puts the unparsable file before the root
  // one.
  EXPECT_THAT(Details(s.eval("bad/App.csproj")->unmodeled),
              ElementsAre("bad/global.json: " + notUnderstood,
                          "global.json: global.json selects project SDK Microsoft.NET.Sdk version 9.9.9"));
  // The 200 nested arrays are balanced and valid JSON, so it is their depth that gets the file
  // rejected. Only the first cause is compared here.
  EXPECT_EQ(Details(s.eval("deep/App.csproj")->unmodeled)[0], "deep/global.json: " + notUnderstood);
}

// The project body is evaluated between the props and targets files, so a switch in the body can
// still stop the targets import. A switch under an undecidable condition leaves both outcomes
// open: "0 " if the targets file is skipped, and t.json if it is imported. The second is marked
// conditional although the assignment inside the targets file has no condition of its own.
TEST(NuGetEvaluate, DirectoryFileSwitches) {
  const std::string targets =
      "<Project><PropertyGroup><NuGetLockFilePath>t.json</NuGetLockFilePath></PropertyGroup></Project>";
  struct Case {
    std::string body;
    std::vector<std::string> lock;
  };
  const Case cases[] = {
      {"<PropertyGroup><ImportDirectoryBuildTargets>false</ImportDirectoryBuildTargets></PropertyGroup>", {"0 "}},
      {"<PropertyGroup Condition=\"'$(X)'=='1'\"><ImportDirectoryBuildTargets>false</ImportDirectoryBuildTargets>"
       "</PropertyGroup>",
       {"0 ", "1 t.json (conditional NuGetLockFilePath assignment)"}},
      {"", {"1 t.json"}},
      // Switching the props file off in the body is too late: the props phase ran first.
      {"<PropertyGroup><ImportDirectoryBuildProps>false</ImportDirectoryBuildProps></PropertyGroup>", {"1 t.json"}},
  };
  for (const Case& c : cases) {
    // A new snapshot for each case keeps files and read counts from carrying over.
    Snapshot s;
    s.files = {{"Directory.Build.targets", targets},
               {"Directory.Build.props", "<Project/>"},
               {"App.csproj", SdkProject(c.body)}};
    auto ev = s.eval("App.csproj");
    EXPECT_EQ(Values(ev->finalLock()), c.lock) << c.body;
    // Holds for the last case too, where the body sets ImportDirectoryBuildProps to false.
    EXPECT_EQ(ev->imported.count("Directory.Build.props"), 1u);
  }
}

// An exact match further up and a case variant nearer the project are both imported, because which
// one MSBuild picks depends on the file system. The lock values keep both outcomes: "0 " from the
// root file and src/x.json from the variant.
TEST(NuGetEvaluate, CaseVariantDirectoryFiles) {
  Snapshot s;
  s.files = {{"Directory.Build.props", "<Project/>"},
             {"src/directory.build.props",
              "<Project><PropertyGroup><NuGetLockFilePath Condition=\"1\">x.json"
              "</NuGetLockFilePath></PropertyGroup></Project>"},
             {"src/App.csproj", SdkProject("")}};
  auto ev = s.eval("src/App.csproj");
  EXPECT_EQ(ev->imported.count("Directory.Build.props"), 1u);
  EXPECT_EQ(ev->imported.count("src/directory.build.props"), 1u);
  // The cause attached to x.json explains the doubt about the file name, not the Condition on the
  // assignment itself.
  EXPECT_THAT(Values(ev->finalLock()),
              ElementsAre("0 ",
                          "1 src/x.json (only the case variant directory.build.props of Directory.Build.props "
                          "exists here; MSBuild imports it only on case-insensitive file systems)"));
}

// When a path property is assigned decides whether it matters. Set inside Directory.Build.props,
// DirectoryBuildPropsPath comes too late to move the file being read. Set in the project body,
// DirectoryBuildTargetsPath comes before the targets lookup, so a value that cannot be expanded
// has to be reported.
TEST(NuGetEvaluate, PathPropertiesAndHooks) {
  Snapshot s;
  s.files = {{"Directory.Build.props",
              "<Project><PropertyGroup><DirectoryBuildPropsPath>$(SolutionDir)x.props"
              "</DirectoryBuildPropsPath></PropertyGroup></Project>"},
             {"hooks/Directory.Build.props",
              "<Project><PropertyGroup>"
              "<CustomAfterMicrosoftCommonTargets>$(MSBuildThisFileDirectory)after.targets"
              "</CustomAfterMicrosoftCommonTargets>"
              "<DirectoryPackagesPropsPath>$(MSBuildThisFileDirectory)central.props</DirectoryPackagesPropsPath>"
              "<CustomBeforeMicrosoftCommonProps>rel.props</CustomBeforeMicrosoftCommonProps>"
              "</PropertyGroup></Project>"},
             {"hooks/after.targets", "<Project><ItemGroup><PackageReference Include=\"Late\"/></ItemGroup></Project>"},
             {"hooks/central.props",
              "<Project><ItemGroup><GlobalPackageReference Include=\"Analyzer\"/></ItemGroup>"
              "</Project>"},
             {"hooks/App.csproj", SdkProject("")},
             {"App.csproj", SdkProject("")}};
  // The directory-file path property is dynamic in Directory.Build.props, so nothing else is imported.
  auto root = s.eval("App.csproj");
  // $(SolutionDir) has no known value here, but nothing later depends on the property, so no cause
  // is recorded.
  EXPECT_THAT(Details(root->unmodeled), ElementsAre());
  Snapshot dyn;
  dyn.files = {{"Directory.Build.props", "<Project/>"},
               {"App.csproj", SdkProject("<PropertyGroup><DirectoryBuildTargetsPath>$(SolutionDir)x.targets"
                                         "</DirectoryBuildTargetsPath></PropertyGroup>")}};
  // Property names appear in lower case in these causes, whatever spelling the project used.
  EXPECT_THAT(Details(dyn.eval("App.csproj")->unmodeled),
              ElementsAre("App.csproj: directorybuildtargetspath is assigned an unexpanded value"));
  // The nearest Directory.Build.props, the one in hooks, is used instead of the root one.
  // $(MSBuildThisFileDirectory) expands to that file's directory, so after.targets and
  // central.props are found and followed, while the bare rel.props is reported rather than looked
  // up.
  auto hooked = s.eval("hooks/App.csproj");
  EXPECT_THAT(Details(hooked->unmodeled),
              ElementsAre("hooks/Directory.Build.props: custombeforemicrosoftcommonprops rel.props"));
  // One id comes from each followed hook: Late from after.targets and Analyzer from the
  // GlobalPackageReference in central.props. Ids are stored in lower case.
  EXPECT_EQ(hooked->presentIDs(), (std::vector<std::string>{"analyzer", "late"}));
}

// Here the path property is set ahead of an explicit import of Sdk.props, so it is in force when
// the props phase looks for its directory file. That is the opposite of a props file that sets its
// own path.
TEST(NuGetEvaluate, DynamicPropsPathFromPropsFile) {
  Snapshot s;
  s.files = {{"Directory.Build.props", "<Project/>"},
             {"App.csproj",
              "<Project><PropertyGroup><DirectoryBuildPropsPath>$(SolutionDir)x.props"
              "</DirectoryBuildPropsPath></PropertyGroup><Import Project=\"Sdk.props\" "
              "Sdk=\"Microsoft.NET.Sdk\"/></Project>"}};
  auto ev = s.eval("App.csproj");
  EXPECT_THAT(Details(ev->unmodeled),
              ElementsAre("App.csproj: directorybuildpropspath is assigned an unexpanded value"));
  // With the path unknown, the evaluation does not fall back to the file at the default location,
  // even though one exists.
  EXPECT_EQ(ev->imported.count("Directory.Build.props"), 0u);
}

// Covers how successive assignments combine. An unconditional one replaces earlier candidates,
// while one whose condition cannot be decided, or which sits in a Target, is added and leaves them
// in place.
TEST(NuGetEvaluate, LockAssignments) {
  // extra holds files placed beside the project, body goes inside the SDK project, and lock is the
  // expected list in order.
  struct Case {
    std::map<std::string, std::string> extra;
    std::string body;
    std::vector<std::string> lock;
  };
  // The usual "set it if still empty" guard. The evaluation can decide it from the assignments
  // seen so far: d.json is taken with no conditional mark when nothing came before, and dropped
  // when first.json is already set.
  const std::string unsetTest = "Condition=\" '$(NuGetLockFilePath)' == '' \"";
  // A value with child elements is unreadable as text, so a kind 4 entry replaces the "0 ". In the
  // Pin target two tasks touch the property, yet one kind 4 entry results, carrying the cause of
  // the first task. The Choose case keeps "0 " beside both branches even though Otherwise covers
  // every remaining framework: each branch is treated as a separate conditional assignment.
  const Case cases[] = {
      {{},
       "<PropertyGroup><NuGetLockFilePath>a.json</NuGetLockFilePath></PropertyGroup>"
       "<PropertyGroup Condition=\"'$(Configuration)'=='Release'\"><NuGetLockFilePath>b.json</NuGetLockFilePath>"
       "</PropertyGroup>",
       {"1 src/a.json", "1 src/b.json (conditional NuGetLockFilePath assignment)"}},
      {{{"Directory.Build.props", "<Project><PropertyGroup><NuGetLockFilePath " + unsetTest +
                                      ">d.json</NuGetLockFilePath></PropertyGroup></Project>"}},
       "",
       {"1 src/d.json"}},
      {{{"Directory.Build.props",
         "<Project><PropertyGroup><NuGetLockFilePath>first.json</NuGetLockFilePath>"
         "<NuGetLockFilePath " +
             unsetTest + ">d.json</NuGetLockFilePath></PropertyGroup></Project>"}},
       "",
       {"1 src/first.json"}},
      {{},
       "<Target Name=\"T\"><PropertyGroup><NuGetLockFilePath>t.json</NuGetLockFilePath></PropertyGroup></Target>",
       {"0 ", "1 src/t.json (deferred NuGetLockFilePath assignment in Target)"}},
      {{},
       "<PropertyGroup><NuGetLockFilePath>a<b/></NuGetLockFilePath></PropertyGroup>",
       {"4  (NuGetLockFilePath has child elements)"}},
      {{},
       "<Target Name=\"Pin\"><MSBuild Projects=\"x\" Properties=\"NuGetLockFilePath=$(X)\"/>"
       "<Exec Command=\"y\"><Output TaskParameter=\"Out\" PropertyName=\"NuGetLockFilePath\"/></Exec></Target>",
       {"0 ", "4  (target Pin task MSBuild passes NuGetLockFilePath)"}},
      {{},
       "<Choose><When Condition=\"'$(TargetFramework)'=='net8.0'\"><PropertyGroup>"
       "<NuGetLockFilePath>net8.json</NuGetLockFilePath></PropertyGroup></When><Otherwise><PropertyGroup>"
       "<NuGetLockFilePath>other.json</NuGetLockFilePath></PropertyGroup></Otherwise></Choose>",
       {"0 ", "1 src/net8.json (conditional NuGetLockFilePath assignment)",
        "1 src/other.json (conditional NuGetLockFilePath assignment)"}},
  };
  for (const Case& c : cases) {
    Snapshot s;
    s.files = c.extra;
    // Added after the extra files are copied in. The project lives in src, which is why the
    // expected paths start with src/ even for assignments made in the root props file.
    s.files["src/P.csproj"] = SdkProject(c.body);
    auto ev = s.eval("src/P.csproj");
    EXPECT_EQ(Values(ev->finalLock()), c.lock) << c.body;
    // The streamed message is evaluated only when the expectation fails, and then invalid has at
    // least one entry, so indexing with [0] is within range.
    EXPECT_TRUE(ev->invalid.empty()) << Details(ev->invalid)[0];
  }
}

// Builds a chain in which the project imports 1.props, that imports 2.props, and so on to
// 33.props. Thirty-two nested imports are followed and the thirty-third is refused.
TEST(NuGetEvaluate, ImportChainDepth) {
  Snapshot s;
  for (int i = 1; i <= 33; ++i) {
    // The last file imports nothing, so the chain ends there and cannot turn into a cycle.
    const std::string next = i < 33 ? "<Import Project=\"" + std::to_string(i + 1) + ".props\"/>" : "";
    s.files[std::to_string(i) + ".props"] = "<Project>" + next + "</Project>";
  }
  s.files["App.csproj"] = "<Project><Import Project=\"1.props\"/></Project>";
  auto ev = s.eval("App.csproj");
  EXPECT_THAT(Details(ev->unmodeled), ElementsAre("33.props: import depth limit reached"));
  EXPECT_EQ(s.reads.count("32.props"), 1u);
  // The limit is applied before the file is opened, so a refused import costs no read. The cause
  // is still filed under the refused file's path, not the importer's.
  EXPECT_EQ(s.reads.count("33.props"), 0u);
  // The depth counter has to unwind fully, also on the path where an import was refused, or later
  // imports would start too deep.
  EXPECT_EQ(ev->depth, 0);
}

// Whether absence proves anything depends on the snapshot being complete. If it is, gone.props is
// an error and Exists('maybe.props') is plainly false, so that import is skipped silently. If it
// is not, either file may exist outside the snapshot, and both imports become unmodeled instead.
TEST(NuGetEvaluate, AbsentImports) {
  for (const bool complete : {true, false}) {
    Snapshot s;
    s.complete = complete;
    s.files = {{"App.csproj",
                "<Project><Import Project=\"gone.props\"/>"
                "<Import Project=\"maybe.props\" Condition=\"Exists('maybe.props')\"/></Project>"}};
    auto ev = s.eval("App.csproj");
    if (complete) {
      EXPECT_THAT(Details(ev->invalid), ElementsAre("App.csproj: imported file gone.props is not in the snapshot"));
      EXPECT_TRUE(ev->unmodeled.empty());
    } else {
      EXPECT_TRUE(ev->invalid.empty());
      EXPECT_THAT(Details(ev->unmodeled),
                  ElementsAre("App.csproj: Import gone.props", "App.csproj: Import maybe.props"));
    }
  }
}

// Separates ids that are certainly present from those in doubt. A and D are certain, C depends on
// the target framework, and $(Dep) could name any package. Item names and Exclude entries are
// matched without regard to case, so packagereference counts and "b" removes B.
TEST(NuGetEvaluate, PackageReferences) {
  Snapshot s;
  s.files = {{"App.csproj", SdkProject("<ItemGroup><PackageReference Include=\"A;B\" Exclude=\"b\"/>"
                                       "<PackageReference Include=\"$(Dep)\"/>"
                                       "<PackageReference Include=\"C\" Condition=\"'$(TargetFramework)'=='net48'\"/>"
                                       "<packagereference Include=\"D\"><Version>1</Version></packagereference>"
                                       "<Other Include=\"E\"/></ItemGroup>")},
             {"Remove.csproj", SdkProject("<ItemGroup><PackageReference Include=\"A\"/><PackageReference "
                                          "Include=\"B\"/><PackageReference Remove=\"@(Drop)\"/></ItemGroup>")}};
  auto ev = s.eval("App.csproj");
  EXPECT_EQ(ev->presentIDs(), (std::vector<std::string>{"a", "d"}));
  // An excluded id is not recorded at all, which differs from being recorded as conditional.
  EXPECT_EQ(ev->ids.count("b"), 0u);
  EXPECT_THAT(Details(ev->idsDynamic), ElementsAre("App.csproj: PackageReference Include $(Dep)"));
  // Conditional references are listed ahead of dynamic ones, although the project declares $(Dep)
  // before C.
  EXPECT_THAT(Details(ev->packageCauses()),
              ElementsAre("App.csproj: conditional PackageReference C", "App.csproj: PackageReference Include $(Dep)"));
  EXPECT_TRUE(ev->referencesPackages());
  auto removed = s.eval("Remove.csproj");
  // The contents of @(Drop) are unknown, so the removal might hit A or B. Neither can be called
  // present any more, and the removal itself becomes the cause.
  EXPECT_TRUE(removed->presentIDs().empty());
  EXPECT_THAT(Details(removed->packageCauses()), ElementsAre("Remove.csproj: PackageReference Remove @(Drop)"));
}

// Unlike item names, structural elements are case-sensitive: <propertygroup> is an error, and a
// root written <project> makes the whole file unacceptable.
TEST(NuGetEvaluate, InvalidConfigurations) {
  Snapshot s;
  s.files = {{"App.csproj", SdkProject("<propertygroup/><Foo/><ImportGroup><Bar/></ImportGroup><Import/>"
                                       "<Choose><X/><When><Y/></When></Choose>")},
             {"Attr.csproj", "<Project Sdk=\"Microsoft.NET.Sdk\" Weird=\"1\" ToolsVersion=\"15\"/>"},
             {"Broken.csproj", "<Project>"},
             {"Imports.csproj", "<Project><Import Project=\"bad.props\"/><Import Project=\"sdk.props\"/></Project>"},
             {"bad.props", "<project/>"},
             {"sdk.props",
              "<Project Sdk=\"X\"><Sdk Name=\"Y\"/><Import Project=\"Sdk.props\" Sdk=\"Microsoft.NET.Sdk\"/>"
              "</Project>"}};
  // The walk carries on after each error and reports all six in document order, including those
  // nested in ImportGroup, Choose and When.
  EXPECT_THAT(Details(s.eval("App.csproj")->invalid),
              ElementsAre("App.csproj: element <propertygroup> is not a recognized MSBuild element name",
                          "App.csproj: element <Foo> is not valid beneath <Project>",
                          "App.csproj: ImportGroup contains <Bar>", "App.csproj: Import has no Project attribute",
                          "App.csproj: Choose contains <X>", "App.csproj: <When> contains <Y>"));
  // ToolsVersion is accepted, and the unknown attribute is reported in lower case.
  EXPECT_THAT(Details(s.eval("Attr.csproj")->invalid),
              ElementsAre("Attr.csproj: unrecognized Project attribute weird"));
  auto broken = s.eval("Broken.csproj");
  // Two flags tell the failures apart. A file that was read but does not parse sets
  // projectUnreadable and leaves uninspected false, while a file that could not be obtained, as
  // with Missing.csproj below, sets uninspected.
  EXPECT_TRUE(broken->projectUnreadable);
  EXPECT_FALSE(broken->uninspected);
  EXPECT_THAT(Details(broken->invalid),
              ElementsAre("Broken.csproj: the project XML is not a single well-formed MSBuild Project document"));
  auto imports = s.eval("Imports.csproj");
  EXPECT_THAT(Details(imports->invalid),
              ElementsAre("bad.props: the imported file is not a single well-formed MSBuild Project document"));
  // An SDK declared by an imported file is legal MSBuild, so all three forms (attribute, Sdk
  // element and Import with Sdk) are unmodeled, not invalid.
  EXPECT_THAT(Details(imports->unmodeled),
              ElementsAre("sdk.props: imported file declares SDK X", "sdk.props: imported file declares SDK Y",
                          "sdk.props: Import Sdk.props from SDK Microsoft.NET.Sdk"));
  auto missing = s.eval("Missing.csproj");
  EXPECT_TRUE(missing->uninspected);
  EXPECT_THAT(Details(missing->invalid),
              ElementsAre("Missing.csproj: the project file could not be read within the bounded inputs "
                          "(nuget-selected-input-unavailable)"));
}

// A task's output is known only when the target runs. Items it adds therefore go to idsDynamic,
// and a property it sets adds a kind 4 entry while "0 " stays for builds that never run the
// target.
TEST(NuGetEvaluate, TaskOutputsAndRedirects) {
  Snapshot s;
  s.files = {{"App.csproj", SdkProject("<Target Name=\"Gen\"><Exec><Output ItemName=\"PackageReference\"/></Exec>"
                                       "<Exec><Output PropertyName=\"NuGetLockFilePath\"/></Exec></Target>"
                                       "<PropertyGroup><NuGetTargets>x</NuGetTargets></PropertyGroup>")}};
  auto ev = s.eval("App.csproj");
  EXPECT_THAT(Details(ev->idsDynamic), ElementsAre("App.csproj: target Gen task output adds PackageReference items"));
  EXPECT_THAT(Values(ev->lock), ElementsAre("0 ", "4  (target Gen task output assigns NuGetLockFilePath)"));
  // Assigning NuGetTargets changes which files the SDK imports, so the assignment is reported
  // whatever its value.
  EXPECT_THAT(Details(ev->unmodeled), ElementsAre("App.csproj: property NuGetTargets redirects SDK imports"));
}

// Shared directory files are read and charged once however many projects import them.
TEST(NuGetEvaluate, SharedInputsAreReadOnce) {
  Snapshot s;
  s.files = {{"Directory.Build.props",
              "<Project><PropertyGroup><RestorePackagesWithLockFile>true"
              "</RestorePackagesWithLockFile></PropertyGroup></Project>"},
             {"a/A.csproj", SdkProject("")},
             {"b/B.csproj", SdkProject("")}};
  // Both evaluations must go through the same snapshot, because sharing between projects is what
  // is being measured.
  s.eval("a/A.csproj");
  s.eval("b/B.csproj");
  EXPECT_EQ(s.reads["Directory.Build.props"], 1);
  // The total is in bytes and includes the props file once. Charging it per project would add its
  // size a second time.
  EXPECT_EQ(s.counted, static_cast<int64_t>(s.files["Directory.Build.props"].size() + s.files["a/A.csproj"].size() +
                                            s.files["b/B.csproj"].size()));
}

// A failed read has two outcomes, set by the policy. By default evaluate() returns an error that
// wraps the cause with the file's path; under "continue" the evaluation finishes and the failure
// becomes an unmodeled cause.
TEST(NuGetEvaluate, ReadErrorsEndTheEvaluationUnderFail) {
  Snapshot s;
  s.files = {{"App.csproj", SdkProject("")}, {"Directory.Build.props", "<Project/>"}};
  s.failing = {"Directory.Build.props"};
  auto ev = s.walker().evaluate("App.csproj");
  ASSERT_FALSE(ev.ok());
  EXPECT_EQ(ev.error().message(), "read selected NuGet input \"Directory.Build.props\": disk on fire");
  // A second snapshot with the same files and failures, so nothing remembered from the first
  // evaluation can affect this one.
  Snapshot cont;
  cont.files = s.files;
  cont.failing = s.failing;
  cont.policy = "continue";
  EXPECT_THAT(Details(cont.eval("App.csproj")->unmodeled),
              ElementsAre("Directory.Build.props: the imported file could not be read within the bounded inputs "
                          "(file-read-error)"));
}

}  // namespace
}  // namespace tovrik::lockfiles::internal

namespace tovrik::lockfiles::internal {
namespace {

// The marks a parsed file gets keep exactly the elements a walk acts on.
TEST(NuGetEvaluate, MarksKeepWhatWalksActOn) {
  const base::Context ctx;
  auto root = parseNuGetMSBuildFile(ctx,
                                    "<Project>"
                                    "<UsingTask TaskName=\"X\"/>"                                      // 0
                                    "<PropertyGroup><A>1</A><B>2</B></PropertyGroup>"                  // 1
                                    "<PropertyGroup><A>1</A><NuGetLockFilePath>x</NuGetLockFilePath>"  // 2
                                    "<CustomAfterX>y</CustomAfterX><NuGetTargets>z</NuGetTargets></PropertyGroup>"
                                    "<Target Name=\"Quiet\"><Message Text=\"hi\"/></Target>"      // 3
                                    "<Target Name=\"Loud\"><Message Text=\"hi\"/><Exec><Output "  // 4
                                    "PropertyName=\"NuGetLockFilePath\"/></Exec><PropertyGroup><A>1</A>"
                                    "<ImportDirectoryBuildProps>x</ImportDirectoryBuildProps></PropertyGroup>"
                                    "<ItemGroup><PackageReference Include=\"P\"/></ItemGroup></Target>"
                                    "<ItemGroup><Compile Include=\"a.cs\"/><packagereference Include=\"Q\"/>"  // 5
                                    "</ItemGroup>"
                                    "<Import Project=\"a.props\"/><Foo/><itemgroup/><ProjectExtensions/>"  // 6-9
                                    "</Project>",
                                    kMaxFileBytes);
  ASSERT_TRUE(root);
  markNuGetRelevant(*root);
  // Foo (7) and the miscased itemgroup (8) are kept because a walk has to report them as invalid.
  // The property group at 1 goes because neither A nor B affects the result, and Quiet at 3
  // because its task has no relevant output.
  EXPECT_THAT(root->keep, ElementsAre(2, 4, 5, 6, 7, 8));
  EXPECT_THAT(root->children[2].keep, ElementsAre(1, 2, 3));
  // This reference points into root->children and must not be used after the compaction below,
  // which removes elements from that list.
  const MSNode& loud = root->children[4];
  EXPECT_THAT(loud.keep, ElementsAre(1, 3));  // the Exec with its Output, the item group; not the properties
  EXPECT_THAT(loud.children[1].keep, ElementsAre(0));
  EXPECT_TRUE(loud.children[2].keep.empty());  // in a target only NuGetLockFilePath counts
  EXPECT_THAT(root->children[5].keep, ElementsAre(1));

  // Compacting leaves exactly the marked elements, and the text only where a property value needs it.
  compactNuGetTree(*root);
  std::vector<std::string> names;
  for (const MSNode& c : root->children) names.push_back(c.name);
  EXPECT_THAT(names, ElementsAre("PropertyGroup", "Target", "ItemGroup", "Import", "Foo", "itemgroup"));
  EXPECT_THAT(root->keep, ElementsAre(0, 1, 2, 3, 4, 5));
  // This is the group that was at index 2. Its A child is gone, so NuGetLockFilePath has moved
  // from 1 to 0.
  const MSNode& props = root->children[0];
  ASSERT_EQ(props.children.size(), 3u);
  EXPECT_EQ(props.children[0].text, "x");
  EXPECT_EQ(root->children[1].children.size(), 2u);
  EXPECT_EQ(root->children[1].children[0].name, "Exec");
  EXPECT_EQ(root->children[1].children[0].children.size(), 1u);
  EXPECT_EQ(root->children[2].children[0].name, "packagereference");
}

// A cancelled run ends the evaluation with the context's error, whatever was cached.
TEST(NuGetEvaluate, CancellationEndsTheEvaluation) {
  Snapshot s;
  s.files = {{"App.csproj", SdkProject("")}, {"Directory.Build.props", "<Project/>"}};
  s.walker();
  s.ctx.Cancel();
  // Both files exist and neither is set to fail, so cancellation is the one reason for this
  // evaluation to end in an error.
  auto ev = s.walker().evaluate("App.csproj");
  ASSERT_FALSE(ev.ok());
  EXPECT_TRUE(base::Is(ev.error(), base::kErrCanceled));
  const declarations::ProjectRecord record = [] {
    declarations::ProjectRecord r;
    r.Project.ID = "App.csproj";
    r.Project.Kind = "dotnet";
    return r;
  }();
  // The run shares the cancelled context, and prepare() must return the cancellation itself rather
  // than record it as a problem with the project.
  NuGetRun run(s.ctx, WalkerInput{}, {}, true);
  EXPECT_TRUE(base::Is(run.prepare({record}), base::kErrCanceled));
}

}  // namespace
}  // namespace tovrik::lockfiles::internal

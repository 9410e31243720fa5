#include "declarations/dart_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "declarations/lines_test_util.h"

namespace tovrik::declarations {
namespace {

using testing::PadTo;
using testing::Summary;

constexpr std::string_view kSemantics = "req declaration-semantics=pubspec-yaml-v1";

std::string Read(std::string_view path, std::string_view content) { return Summary(ParseDart(path, content)); }

TEST(DartReader, RealShapedPubspecs) {
  struct Case {
    std::string content;
    std::string want;  // after "dart-pub NAME VERSION; req declaration-semantics=..."
  };
  const Case cases[] = {
      // The shape of package:http's own pubspec.
      {"name: http\nversion: 1.2.2\ndescription: A composable, multi-platform, Future-based API for HTTP "
       "requests.\nrepository: https://github.com/dart-lang/http/tree/master/pkgs/http\n\nenvironment:\n  sdk: "
       "^3.4.0\n\ndependencies:\n  async: ^2.5.0\n  http_parser: ^4.0.0\n  meta: ^1.3.0\n  web: '>=0.5.0 "
       "<2.0.0'\n\ndev_dependencies:\n  dart_flutter_team_lints: ^3.0.0\n  fake_async: ^1.2.0\n  "
       "http_client_conformance_tests:\n    "
       "path: ../http_client_conformance_tests/\n  shelf: ^1.1.0\n  test: ^1.21.2\n",
       "dart-pub http 1.2.2; REQ; req dart-package-name=http; req dart-dependency=async; req "
       "dart-dependency=http_parser; "
       "req dart-dependency=meta; req dart-dependency=web; req dart-dependency=dart_flutter_team_lints "
       "(dev_dependencies); req dart-dependency=fake_async (dev_dependencies); req "
       "dart-dependency=http_client_conformance_tests (dev_dependencies); req dart-dependency=shelf "
       "(dev_dependencies); req dart-dependency=test (dev_dependencies); ref pub-path-dependency "
       "http_client_conformance_tests path:../http_client_conformance_tests/ -> "
       "pkg/http_client_conformance_tests/pubspec.yaml (dev_dependencies)"},
      // The first entry fixes the entry indentation; a deeper entry is a property of the pending one.
      {"name: app\ndependencies:\n  a:\n    b: 1\n  c: 2\n",
       "dart-pub app -; REQ; req dart-package-name=app; req dart-dependency=a; req dart-dependency=c"},
      // Only the first deeper line after an entry with an empty value is examined for path:.
      {"name: app\ndependencies:\n  flutter:\n    sdk: flutter\n    path: ../x\n",
       "dart-pub app -; REQ; req dart-package-name=app; req dart-dependency=flutter"},
      // A git dependency's nested path is its repository's subdirectory, not a local path.
      {"name: app\ndependencies:\n  kit:\n    git:\n      url: https://example.com/kit.git\n      path: kit\n",
       "dart-pub app -; REQ; req dart-package-name=app; req dart-dependency=kit"},
      // A map written on the entry line itself.
      {"name: app\ndependencies:\n  local: {path: ../local}\n",
       "dart-pub app -; REQ; req dart-package-name=app; req dart-dependency=local"},
      // A quoted path with a trailing comment in dev_dependencies; an override path; backslashes.
      {"name: \"app\"\ndev_dependencies:\n  tool: # local\n    path: \"../tool\" # checked out beside\n"
       "dependency_overrides:\n  shared:\n    path: '../shared'\ndependencies:\n  win:\n    path: ..\\win\n",
       "dart-pub app -; REQ; req dart-package-name=app; req dart-dependency=tool (dev_dependencies); req "
       "dart-dependency=win; ref pub-path-dependency tool path:../tool -> pkg/tool/pubspec.yaml (dev_dependencies); "
       "ref pub-path-dependency shared path:../shared -> pkg/shared/pubspec.yaml (dependency_overrides); ref "
       "pub-path-dependency win path:..\\win -> pkg/win/pubspec.yaml"},
      // A path leaving the tree is reported, not referenced; the dependency stays.
      {"name: app\ndependencies:\n  far:\n    path: ../../../far\n  abs:\n    path: /opt/abs\n",
       "dart-pub app -; REQ; req dart-package-name=app; req dart-dependency=far; req dart-dependency=abs; diag "
       "external-pub-path-dependency"},
      // Names the package check refuses; comments and blank lines change nothing.
      {"name: My App\nversion: '2.0.0+1'\n\n# dependencies:\ndependencies:\n\n  # a comment\n  yaml: any\n",
       "dart-pub - 2.0.0+1; REQ; req dart-dependency=yaml; diag missing-dart-package-name"},
      {"name: App\n", "dart-pub - -; REQ; diag missing-dart-package-name"},
      {"description: x\n  name: indented\n", "dart-pub - -; REQ; diag missing-dart-package-name"},
      // A top-level line ends the section; indented lines outside any section are ignored.
      {"name: app\nflutter:\n  assets: x\ndependencies:\n  a: 1\nenvironment:\n  sdk: 3\n",
       "dart-pub app -; REQ; req dart-package-name=app; req dart-dependency=a"},
      {"name: app\r\nversion: 1.0.0\r\ndependencies:\r\n  a: 1\r\n",
       "dart-pub app 1.0.0; REQ; req dart-package-name=app; req dart-dependency=a"},
  };
  for (const Case& c : cases) {
    std::string want = c.want;
    want.replace(want.find("REQ"), 3, kSemantics);
    EXPECT_EQ(Read("pkg/app/pubspec.yaml", c.content), want) << c.content;
  }
}

TEST(DartReader, SimpleIdentifierAndComment) {
  EXPECT_EQ(parseSimpleYAMLIdentifier("name: 'quoted' # note\n", "name"), "quoted");
  EXPECT_EQ(parseSimpleYAMLIdentifier("names: a\nname: b\n", "name"), "b");
  EXPECT_EQ(parseSimpleYAMLIdentifier("version: 1.0.0  \t\n", "version"), "1.0.0");
  EXPECT_EQ(parseSimpleYAMLIdentifier("name: [a]\n", "name"), "");
  EXPECT_EQ(parseSimpleYAMLIdentifier(" name: a\n", "name"), "");
  EXPECT_EQ(stripDartComment("x # y # z"), "x");
  EXPECT_EQ(stripDartComment("#x"), "");
  EXPECT_EQ(stripDartComment("a#b"), "a#b");
}

TEST(DartReader, Limits) {
  const std::string head = "name: app\ndependencies:\n  a: 1\n";
  // A line of 8192 bytes is read; one of 8193 ends the scan without a diagnostic.
  const std::string at = head + "  #" + std::string(8189, 'x') + "\n  b: 1\n";
  EXPECT_EQ(Read("pubspec.yaml", at),
            "dart-pub app -; req declaration-semantics=pubspec-yaml-v1; req dart-package-name=app; req "
            "dart-dependency=a; req dart-dependency=b");
  const std::string past = head + "  #" + std::string(8190, 'x') + "\n  b: 1\n";
  EXPECT_EQ(Read("pubspec.yaml", past),
            "dart-pub app -; req declaration-semantics=pubspec-yaml-v1; req dart-package-name=app; req "
            "dart-dependency=a");
  // Entry names within 128 characters.
  const std::string n128 = "a" + std::string(127, 'b');
  EXPECT_EQ(ParseDart("pubspec.yaml", "dependencies:\n  " + n128 + ": 1\n")->Project->Requirements.size(), 2u);
  EXPECT_EQ(ParseDart("pubspec.yaml", "dependencies:\n  " + n128 + "c: 1\n")->Project->Requirements.size(), 1u);
  // The whole file.
  EXPECT_TRUE(ParseDart("pubspec.yaml", PadTo(head, 1048576))->Parsed);
  for (const std::string& refused : {PadTo(head, 1048577), head + "\xc3"}) {
    std::optional<Document> doc = ParseDart("pubspec.yaml", refused);
    EXPECT_EQ(Summary(doc), "dart-pub - - unparsed; diag invalid-dart-pubspec");
    EXPECT_EQ(doc->Diagnostics[0].Message, "pubspec.yaml exceeds the byte limit or is not valid UTF-8.");
  }
  // The document budget ends the scan.
  std::string many = "dependencies:\n";
  for (int i = 0; i < 2100; ++i) many += "  d" + std::to_string(i) + ": 1\n";
  std::optional<Document> limited = ParseDart("pubspec.yaml", many);
  EXPECT_TRUE(limited->limited);
  EXPECT_TRUE(limited->Parsed);
  EXPECT_EQ(limited->Project->Requirements.size(), 2048u);
}

}  // namespace
}  // namespace tovrik::declarations

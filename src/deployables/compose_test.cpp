#include "deployables/compose.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/test_source.h"
#include "deployables/readers.h"
#include "deployables/yaml_frame_oracle_test.h"
#include "json/writer.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"
#include "yaml/decode.h"

namespace tovrik::deployables::internal {
namespace {

std::string Refs(const Definition& d) {
  std::string out;
  for (const Reference& r : d.References) {
    out += r.Kind + "=" + r.Value + "(" + r.Qualification + ")@" + std::to_string(r.Evidence.Line) + " ";
  }
  return out;
}

const Definition* Named(const ReadResult& r, std::string_view name) {
  for (const Definition& d : r.definitions) {
    if (d.Name == name) return &d;
  }
  return nullptr;
}

TEST(Compose, Services) {
  const std::string content =
      "services:\n"                                  // 1
      "  web:\n"                                     // 2
      "    build: ./web\n"                           // 3
      "    depends_on: [db, cache]\n"                // 4
      "  out:\n"                                     // 5
      "    build: ../outside\n"                      // 6
      "    image: \"registry/${NAME}:1\"\n"          // 7
      "  api:\n"                                     // 8
      "    build:\n"                                 // 9
      "      context: api\n"                         // 10
      "      dockerfile: Dockerfile.prod\n"          // 11
      "      target: runtime\n"                      // 12
      "    image: acme/api:1\n"                      // 13
      "    depends_on:\n"                            // 14
      "      db: {condition: service_healthy}\n"     // 15
      "  db: postgres\n"                             // 16
      "  cache:\n"                                   // 17
      "    image: redis\n"                           // 18
      "    build: 7\n"                               // 19
      "  odd:\n"                                     // 20
      "    depends_on: [{db: x}, 3]\n"               // 21
      "    build: {context: 5, dockerfile: [x]}\n";  // 22
  ReadResult r = ReadYAML("compose.yml", content);
  ASSERT_FALSE(r.error) << r.error.message();
  ASSERT_TRUE(r.recognised);
  std::vector<std::string> names;
  for (const Definition& d : r.definitions) names.push_back(d.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"api", "cache", "odd", "out", "web"}));
  const Definition* web = Named(r, "web");
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(web->Kind, "service");
  EXPECT_EQ(web->Provider, "compose");
  EXPECT_EQ(web->Coverage, "complete");
  ASSERT_EQ(web->Evidence.size(), 1u);
  EXPECT_EQ(web->Evidence[0].Field, "service");
  EXPECT_EQ(web->Evidence[0].Value, "web");
  EXPECT_EQ(web->Evidence[0].Line, 2);
  EXPECT_EQ(web->Evidence[0].Basis, "compose-services-map");
  EXPECT_EQ(Refs(*web),
            "build_context=./web(local)@3 service_dependency=cache(local)@4 service_dependency=db(local)@4 ");
  EXPECT_EQ(web->References[1].Evidence.Basis, "compose-field");
  EXPECT_EQ(web->References[0].Evidence.Basis, "compose-build-field");
  const Definition* out = Named(r, "out");
  EXPECT_EQ(Refs(*out), "build_context=../outside(unresolved)@3 image=registry/${NAME}:1(unresolved)@7 ");
  EXPECT_EQ(out->Coverage, "qualified");
  // Every image carries the line of the file's first "image:"; the build mapping's fields their own first lines.
  EXPECT_EQ(Refs(*Named(r, "api")),
            "build_context=api(local)@10 dockerfile=Dockerfile.prod(local)@11 build_target=runtime(local)@12 "
            "image=acme/api:1(external)@7 service_dependency=db(local)@4 ");
  EXPECT_EQ(Refs(*Named(r, "cache")), "image=redis(external)@7 ");
  // Values of other types count as absent; a list's map item gives "key:value".
  EXPECT_EQ(Refs(*Named(r, "odd")), "service_dependency=db:x(local)@4 ");

  for (std::string_view empty : {"services: {}\n", "services: [a]\n", "services:\n  a: x\n", "version: '3'\n"}) {
    ReadResult none = ReadYAML("compose.yml", empty);
    EXPECT_FALSE(none.recognised) << empty;
    EXPECT_TRUE(none.definitions.empty()) << empty;
  }
}

TEST(Compose, PathSafety) {
  struct Row {
    std::string path, kind, value;
    bool safe;
  };
  const std::vector<Row> rows = {
      {"compose.yml", "build_context", ".", true},
      {"compose.yml", "build_context", "./a//b/", true},
      {"compose.yml", "build_context", "..", false},
      {"app/compose.yml", "build_context", "..", true},
      {"app/compose.yml", "build_context", "../../x", false},
      {"app/compose.yml", "build_context", "a/../../b", true},
      {"compose.yml", "build_context", "a/../../b", false},
      {"compose.yml", "build_context", "", false},
      {"compose.yml", "build_context", "/srv/app", false},
      {"compose.yml", "build_context", "C:/app", false},
      {"compose.yml", "build_context", "c:app", false},
      {"compose.yml", "build_context", "app\\web", false},
      {"compose.yml", "build_context", "https://host/r.git", false},
      {"compose.yml", "dockerfile", "../Dockerfile", false},
      {"compose.yml", "build_target", "runtime", true},
      {"compose.yml", "build_target", "../x", true},
      {"compose.yml", "build_target", "", false},
      {"compose.yml", "build_target", "${STAGE}", false},
  };
  for (const Row& r : rows) EXPECT_EQ(SafeComposePath(r.path, r.kind, r.value), r.safe) << r.path << " " << r.value;
}

TEST(Compose, RemoteContextsAreExternalWithoutCredentials) {
  struct Row {
    std::string value, kept, qualification;
  };
  const std::vector<Row> rows = {
      {"https://ci:tok3n@github.com/acme/app.git?ref=x#main:docker", "https://github.com/acme/app.git", "external"},
      {"git@github.com:acme/app.git", "github.com:acme/app.git", "external"},
      {"ssh://git@host:22/acme/app.git", "ssh://host:22/acme/app.git", "external"},
      {"https://ci:tok3n@github.com/${ORG}/app.git", "https://github.com/${ORG}/app.git", "unresolved"},
      {"${CONTEXT}", "${CONTEXT}", "unresolved"},
  };
  for (const Row& row : rows) {
    Reference ref = ComposeRef("compose.yml", "build_context", row.value, "build:\n", "build:");
    EXPECT_EQ(ref.Value, row.kept) << row.value;
    EXPECT_EQ(ref.Evidence.Value, row.kept) << row.value;
    EXPECT_EQ(ref.Qualification, row.qualification) << row.value;
  }
}

// docker-compose config --no-interpolate as the oracle, over the committed files of testdata/compose (build
// contexts made next to them, since the oracle checks that a local context exists).
TEST(Compose, AgreesWithDockerCompose) {
  TOVRIK_REQUIRE_TOOL("docker-compose", "docker-compose version");
  TOVRIK_REQUIRE_TOOL("python3-yaml", "python3 -c 'import yaml'");
  testsupport::TempDir tmp("tovrik-compose-oracle");
  const std::string root = tmp / "repo";
  std::filesystem::copy(FrameTestdata() + "/compose", root, std::filesystem::copy_options::recursive);
  for (const char* dir : {"repo/shop/frontend", "repo/shop/api", "shared/worker"}) tmp.Mkdir(dir);
  testsupport::CommandResult out =
      RunFrameOracle("compose.py", {}, root, {"shop/docker-compose.yml", "tools/compose.yaml"});
  EXPECT_EQ(out.status, 0) << out.out;
  EXPECT_NE(out.out.find("summary: files 2, agreed 2, refused 0, services 9"), std::string::npos) << out.out;
}

// Services that each merge the one before them, longer than the YAML depth budget: docker-compose lists them
// all, and so does the reader.
TEST(Compose, MergeKeyChainsGiveEveryService) {
  TOVRIK_REQUIRE_TOOL("docker-compose", "docker-compose version");
  std::string text = "services:\n  s0: &s0\n    image: nginx:1.25\n    environment:\n      A: '1'\n";
  for (int i = 1; i < 300; ++i) {
    text += "  s" + std::to_string(i) + ": &s" + std::to_string(i) + "\n    <<: *s" + std::to_string(i - 1) +
            "\n    hostname: h" + std::to_string(i) + "\n";
  }
  testsupport::TempDir tmp("tovrik-compose-chain");
  tmp.Write("compose.yaml", text);
  testsupport::CommandResult out = testsupport::RunCommand(
      "docker-compose -f " + testsupport::ShellQuote(tmp / "compose.yaml") + " config --services 2>&1 | LC_ALL=C sort");
  ASSERT_EQ(out.status, 0) << out.out;
  ReadResult r = Parse("compose.yaml", text);
  ASSERT_FALSE(r.error) << r.error.message();
  std::vector<std::string> names;
  for (const Definition& d : r.definitions) {
    names.push_back(d.Name);
    EXPECT_EQ(Refs(d), "image=nginx:1.25(external)@3 ") << d.Name;
  }
  std::sort(names.begin(), names.end());
  std::string listed;
  for (const std::string& n : names) listed += n + "\n";
  EXPECT_EQ(names.size(), 300u);
  EXPECT_EQ(listed, out.out);
}

// A cancelled context stops the reading before the next service (and the frame before the next document): what
// comes back is cut short, for the caller to drop.
TEST(Compose, ACancelledContextStopsTheReadingBeforeTheNextService) {
  std::string content = "services:\n";
  for (int i = 0; i < 100; ++i) content += "  s" + std::to_string(i) + ": {image: i}\n";
  EXPECT_EQ(Parse("compose.yml", content).definitions.size(), 100u);
  base::Context cancelled = base::Context::WithCancel(base::Context::Background());
  cancelled.Cancel();
  EXPECT_TRUE(Parse("compose.yml", content, cancelled).definitions.empty());
  yaml::Options options;
  options.top = yaml::Options::Top::kMap;
  auto document = yaml::DecodeFirst(content, options);
  ASSERT_TRUE(document.ok()) << document.error().message();
  EXPECT_EQ(ComposeDefinitions("compose.yml", *document, content).definitions.size(), 100u);
  EXPECT_TRUE(ComposeDefinitions("compose.yml", *document, content, cancelled).definitions.empty());
}

}  // namespace
}  // namespace tovrik::deployables::internal

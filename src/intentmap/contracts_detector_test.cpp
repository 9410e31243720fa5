// The readers of the contract, port, entry and configuration files as the detector's table dispatches them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/context.h"
#include "intentmap/config_files_text.h"
#include "intentmap/detector.h"
#include "intentmap/ports.h"

namespace tovrik::intentmap {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

// Feeds one in-memory file to the detector and drops the findings; what the tests check builds up
// in `d` and comes out of Finish. A failed ASSERT leaves only this helper, so the calling test
// still goes on.
void Scan(Detector& d, const std::string& path, const std::string& content) {
  std::vector<profile::Finding> findings;
  profile::File f;
  f.Path = path;
  f.Content = content;
  f.Size = static_cast<int64_t>(content.size());
  ASSERT_FALSE(d.Detect(base::Context::Background(), f, findings));
}

// Joins kind, name and path into one string, so that a single ordered matcher covers the whole
// report.
std::vector<std::string> Names(const Report& r) {
  std::vector<std::string> out;
  for (const Observation& o : r.Observations) out.push_back(o.Kind + " " + o.Name + " " + o.Path);
  return out;
}

TEST(ContractDispatch, ContractsComeFirstThenTheFileGoesOn) {
  Detector d;
  Scan(d, "docker-compose.yml", "services:\n  web:\n    ports:\n      - 80:8080\n");
  // The contract reader claims this file, so containerPort 9 does not show up as a port below.
  Scan(d, "k8s/api.yaml", "openapi: 3.0.0\ninfo: {title: Api}\npaths: {/a: {get: {}}}\ncontainerPort: 9\n");
  // The nested openapi key passes the marker search but is not at the top level, so the file goes
  // on to the configuration reader and yields server.port.
  Scan(d, "config/application.yml", "springdoc:\n  openapi: x\nserver:\n  port: 1\n");
  Scan(d, "svc/Dockerfile", "EXPOSE 3000\n");
  Scan(d, "proto/a.proto", "package p;\nservice S {}\n");
  Scan(d, "pom.xml", "<mainClass>a.Main</mainClass>");
  Scan(d, "prisma/schema.prisma", "datasource db {\n provider = \"mysql\"\n}\n");
  Scan(d, "appsettings.json", "{\"Redis\":\"x\"}");
  Scan(d, "data/other.json", "{\"x\":{\"openapi\":1}}");  // a contract candidate, neither contract nor config
  Scan(d, "docs/openapi.yaml", "openapi: 3.0.0\n");
  auto r = d.Finish(base::Context::Background());
  ASSERT_TRUE(r.ok());
  // The order is not that of the scans: interfaces come first, and names within a kind follow byte
  // order, which puts "Api" before "a.Main".
  EXPECT_THAT(Names(*r),
              ElementsAre("interface Api k8s/api.yaml", "interface Api GET /a k8s/api.yaml", "interface a.Main pom.xml",
                          "interface p.S proto/a.proto", "interface port:3000 svc/Dockerfile",
                          "interface port:8080 docker-compose.yml", "capability cache:redis appsettings.json",
                          "capability datastore:mysql prisma/schema.prisma",
                          "config_entry_point server.port config/application.yml"));
  // Ten files are scanned. data/other.json counts although it yields nothing; docs/openapi.yaml is
  // the one left out, as its marker would otherwise have given an interface.
  EXPECT_EQ(r->Coverage.SelectedFiles, 9);
  EXPECT_EQ(r->Coverage.InspectedFiles, 9);
  EXPECT_EQ(r->Coverage.Status, "complete");
}

TEST(ContractDispatch, ReaderLimitsMakeTheReportPartial) {
  Detector d;
  Scan(d, "Dockerfile", "EXPOSE 1\n" + std::string(70000, '#') + "\n");
  std::string deep = "{}";
  for (int i = 0; i < 40; ++i) deep = "{\"a\":" + deep + "}";
  // One file breaks two limits: the 9,000-byte key exceeds the 8,192-byte copy limit, and "deep"
  // nests past the configuration depth limit.
  Scan(d, "appsettings.json", "{\"" + std::string(9000, 'k') + "\":{\"redis\":1},\"deep\":" + deep + "}");
  std::string title(9000, 't');
  Scan(d, "api.json", "{\"openapi\":\"3\",\"info\":{\"title\":\"" + title + "\"}}");
  auto r = d.Finish(base::Context::Background());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->Coverage.Status, "partial");
  EXPECT_THAT(r->Coverage.Omissions, UnorderedElementsAre(Pair(kOmitLineLengthLimit, 1), Pair(kOmitConfigDepthLimit, 1),
                                                          Pair(kOmitTextLimit, 2)));
  // The sum over the reasons, 1 + 1 + 2, not a number of files: only three were scanned, and
  // appsettings.json counts under two reasons.
  EXPECT_EQ(r->Coverage.OmittedFiles, 4);
}

}  // namespace
}  // namespace tovrik::intentmap

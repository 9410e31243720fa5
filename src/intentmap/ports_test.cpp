/*
 * Checks the port readers by feeding them small inline files and comparing a compact text summary
 * of each observation. Most tests are tables of cases that run through one loop, with the case
 * name printed on failure. Separate tests push input past the line and expansion limits and check
 * both what is still read and which omission is recorded. The path tests and the helpers in the
 * internal namespace are called directly.
 */
#include "intentmap/ports.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrik::intentmap {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// "name@line" for each observation, with "/port_name" when the observation carries one.
std::vector<std::string> Summary(const std::vector<Observation>& obs) {
  // The expectations run as a side effect, so each case summarised here also checks the fields
  // that port observations share. A named port adds its name and number: "metrics@2/metrics=8080".
  std::vector<std::string> out;
  for (const Observation& o : obs) {
    EXPECT_EQ(o.Kind, "interface");
    EXPECT_EQ(o.State, "declared");
    EXPECT_EQ(o.Basis, "declared_config");
    EXPECT_EQ(o.StartLine, o.EndLine);
    EXPECT_EQ(o.Properties.at("interface_kind"), "declared_port");
    std::string s = o.Name + "@" + std::to_string(o.StartLine);
    if (o.Properties.count("port_name")) s += "/" + o.Properties.at("port_name") + "=" + o.Properties.at("port");
    out.push_back(s);
  }
  return out;
}

// The want strings use the form Summary returns and are listed in reading order, because
// ElementsAreArray compares position by position.
struct Case {
  const char* name;
  std::string content;
  std::vector<std::string> want;
};

// Mixed-case paths are used on purpose: the predicates fold case themselves and do not rely on a
// caller that lowers the path.
TEST(PortPaths, SelectionTests) {
  EXPECT_TRUE(IsDockerfile("Dockerfile"));
  EXPECT_TRUE(IsDockerfile("svc/Dockerfile.prod"));
  EXPECT_FALSE(IsDockerfile("svc/prod.Dockerfile"));
  EXPECT_TRUE(IsComposeFile("deploy/Compose.YAML"));
  EXPECT_TRUE(IsComposeFile("docker-compose.yml"));
  EXPECT_FALSE(IsComposeFile("docker-compose.override.yml"));
  EXPECT_TRUE(IsK8sManifest("k8s/app.yaml"));
  EXPECT_TRUE(IsK8sManifest("ops/charts/web/values.yml"));
  EXPECT_TRUE(IsK8sManifest("podcast.yml"));  // the base name holds "pod"
  EXPECT_TRUE(IsK8sManifest("x/my-deployment.yaml"));
  EXPECT_FALSE(IsK8sManifest("k8s.yaml"));  // a top-level file passes only by its base name
  EXPECT_FALSE(IsK8sManifest("k8s/app.json"));
  EXPECT_FALSE(IsK8sManifest("mydeploy/app.yaml"));
}

TEST(DockerfileExpose, Cases) {
  const std::vector<Case> cases = {
      {"fields and protocols",
       "FROM x\nEXPOSE 8080 9090/udp\nexpose 80\n",
       {"port:8080@2", "port:9090@2", "port:80@3"}},
      {"ARG then reference", "ARG PORT=8080\nEXPOSE ${PORT}\n", {"port:8080@2"}},
      {"default", "EXPOSE ${PORT:-3000}\n", {"port:3000@1"}},
      {"default without colon", "EXPOSE ${PORT-3001}\n", {"port:3001@1"}},
      {"unassigned", "EXPOSE $PORT\n", {}},
      {"ENV space form", "ENV PORT 8080\nEXPOSE $PORT\n", {"port:8080@2"}},
      {"ENV quoted", "ENV PORT=\"8080\"\nEXPOSE $PORT\n", {"port:8080@2"}},
      {"ENV space form keeps quotes", "ENV PORT \"8080\"\nEXPOSE $PORT\n", {}},
      {"continuation", "ENV A=1 \\\n  APP_PORT=8081\nEXPOSE $APP_PORT\n", {"port:8081@3"}},
      {"assigned after EXPOSE", "EXPOSE $P\nARG P=7000\n", {"port:7000@1"}},
      {"last assignment wins", "FROM a\nARG P=1\nFROM b\nARG P=2\nEXPOSE $P\n", {"port:2@5"}},
      {"range", "EXPOSE 8000-8010\n", {}},
      {"leading zero stays", "EXPOSE 080\n", {"port:080@1"}},
      {"ENV rest after first =", "ENV A=1 B=2\nEXPOSE $A\n", {}},
      {"expanded at assignment", "ARG BASE=80\nARG P=${BASE}80\nEXPOSE $P\n", {"port:8080@3"}},
      {"empty counts as unset", "ARG P=\nEXPOSE ${P:-81}\n", {"port:81@2"}},
      {"continued EXPOSE not joined", "EXPOSE 1 \\\n  2\n", {"port:1@1"}},
      {"CRLF", "EXPOSE 8080\r\nEXPOSE 9\r\n", {"port:8080@1", "port:9@2"}},
  };
  for (const Case& c : cases) {
    ReadResult r = ParseDockerfileExpose("Dockerfile", c.content);
    EXPECT_THAT(Summary(r.Observations), ElementsAreArray(c.want)) << c.name;
    // A range or an unassigned variable gives no port and no omission either; only a limit that
    // was hit is recorded.
    EXPECT_EQ(r.Omission, nullptr) << c.name;
  }
}

TEST(DockerfileExpose, LongLineEndsTheScanAndIsRecorded) {
  // 65,535 bytes and its line feed still fit; one more byte ends the reading.
  const std::string fits = "EXPOSE 1" + std::string(65535 - 8, ' ') + "\nEXPOSE 2\n";
  // "EXPOSE 1" is 8 bytes, so the padding brings the line to 65,535 bytes, and its line feed fills
  // the buffer exactly.
  ReadResult ok = ParseDockerfileExpose("Dockerfile", fits);
  EXPECT_THAT(Summary(ok.Observations), ElementsAre("port:1@1", "port:2@2"));
  EXPECT_EQ(ok.Omission, nullptr);
  // The middle line is 65,537 bytes before its line feed. The port above it is kept and the one
  // below it is never reached.
  const std::string over = "EXPOSE 1\n#" + std::string(65536, 'x') + "\nEXPOSE 2\n";
  ReadResult r = ParseDockerfileExpose("Dockerfile", over);
  EXPECT_THAT(Summary(r.Observations), ElementsAre("port:1@1"));
  EXPECT_STREQ(r.Omission, kOmitLineLengthLimit);
  // The variable table has no line limit: a value assigned after the long line still resolves.
  ReadResult late = ParseDockerfileExpose("Dockerfile", "EXPOSE $P\n#" + std::string(70000, 'x') + "\nARG P=5\n");
  EXPECT_THAT(Summary(late.Observations), ElementsAre("port:5@1"));
}

TEST(DockerfileExpose, DoublingExpansionIsCappedAndUnresolvable) {
  // Each ARG doubles the one before: 2^40 bytes if expanded without a bound.
  std::string file = "ARG V0=1\n";
  // V1 holds 2 bytes, V2 holds 4, and V13 holds 8,192, which just fits the value cap. V14 would
  // need 16,384, so it is marked as overflow, and V15 to V40 fail because each refers to a failed
  // one.
  for (int i = 1; i <= 40; ++i) {
    file += "ARG V" + std::to_string(i) + "=$V" + std::to_string(i - 1) + "$V" + std::to_string(i - 1) + "\n";
  }
  file += "ARG P=80\nEXPOSE $V40 $P ${V40:-81}\n";
  ReadResult r = ParseDockerfileExpose("Dockerfile", file);
  // The overflowed value is unresolvable, even where a default is written; the other port is read.
  EXPECT_THAT(Summary(r.Observations), ElementsAre("port:80@43"));
  EXPECT_STREQ(r.Omission, kOmitVariableExpansionLimit);

  internal::DockerVariableTable table;
  // From here the resolver is called directly with a value of 100 bytes, so each bound can be
  // reached on its own.
  table["A"] = {std::string(100, '1'), false};
  std::size_t budget = 1000;
  EXPECT_EQ(internal::ResolveDockerVar("$A$A", table, 8192, &budget), std::string(200, '1'));
  // Two substitutions of 100 bytes each were charged: 1000 - 200 = 800.
  EXPECT_EQ(budget, 800u);
  EXPECT_EQ(internal::ResolveDockerVar("$A$A", table, 150, &budget), std::nullopt);  // past the value cap
  // Set afresh because the failed call above had already spent 100 bytes on its first reference.
  // With 150, the first reference leaves 50 and the second does not fit.
  budget = 150;
  EXPECT_EQ(internal::ResolveDockerVar("$A$A", table, 8192, &budget), std::nullopt);  // past the file budget
  // Neither B nor C is in the table, so the result is made of a default and a literal, which are
  // free even with nothing left to spend.
  budget = 0;
  EXPECT_EQ(internal::ResolveDockerVar("${B:-x}$C", table, 8192, &budget), "x$C");  // defaults are not expansions
}

// Long entries are reported at the line of their target key. Several cases place an item after the
// section has closed, such as "- 82" after "image: x", to show that it is no longer read.
TEST(ComposePorts, Cases) {
  const std::vector<Case> cases = {
      {"short syntax",
       "services:\n  web:\n    ports:\n      - \"8080:80\"\n      - 127.0.0.1:9000:9000/tcp\n",
       {"port:80@4", "port:9000@5"}},
      {"expose quoted", "services:\n  a:\n    expose:\n      - \"3000\"\n      - 3001/tcp\n", {"port:3000@4"}},
      {"items at key indentation", "ports:\n- 80\n- 81\nimage: x\n- 82\n", {"port:80@2", "port:81@3"}},
      {"bare dash long syntax", "ports:\n  -\n    target: 80\n    published: 8080\n", {"port:80@3"}},
      {"dash target", "ports:\n  - target: 80\n    published: 8080\n", {"port:80@2"}},
      {"dash published then target", "ports:\n  - published: 8080\n    target: 80\n", {"port:8080@2", "port:80@3"}},
      {"two long entries", "ports:\n  -\n    target: 1\n  -\n    target: 2\nx: y\n", {"port:1@3", "port:2@5"}},
      {"comment after key opens nothing", "ports: # web\n  - 80\n", {}},
      {"flow list opens nothing", "ports: [\"80:80\"]\n", {}},
      {"comment and blank lines", "ports:\n\n  # c\n  - 80 # http\n", {"port:80@4"}},
      {"range is no port", "ports:\n  - 9090-9091:8080-8081\n", {}},
      {"tabs count two", "ports:\n\t- 80\n", {"port:80@2"}},
      {"section closes on dedent", "  ports:\n    - 80\n  image: x\n    - 81\n", {"port:80@2"}},
  };
  for (const Case& c : cases) {
    ReadResult r = ParseComposeYAMLPorts("docker-compose.yml", c.content);
    EXPECT_THAT(Summary(r.Observations), ElementsAreArray(c.want)) << c.name;
    EXPECT_EQ(r.Omission, nullptr) << c.name;
  }
  ReadResult r = ParseComposeYAMLPorts("compose.yaml", "ports:\n  - 80\n" + std::string(70000, '#') + "\n  - 81\n");
  EXPECT_THAT(Summary(r.Observations), ElementsAre("port:80@2"));
  EXPECT_STREQ(r.Omission, kOmitLineLengthLimit);
}

// StripYAMLComment leaves the quotes on, since the parser trims them in a later step.
// ExtractContainerPort keeps a container range whole, and IsPortText is what rejects it
// afterwards.
TEST(ComposePorts, Helpers) {
  EXPECT_EQ(internal::StripYAMLComment("  \"80:80\" # x"), "\"80:80\"");
  EXPECT_EQ(internal::StripYAMLComment("'unclosed # x"), "'unclosed # x");
  EXPECT_EQ(internal::StripYAMLComment("80\t# x"), "80");
  EXPECT_EQ(internal::ExtractContainerPort("8080:80/tcp"), "80");
  EXPECT_EQ(internal::ExtractContainerPort("127.0.0.1:8080:80"), "80");
  EXPECT_EQ(internal::ExtractContainerPort("3000"), "3000");
  EXPECT_EQ(internal::ExtractContainerPort("9090-9091:8080-8081"), "8080-8081");
}

TEST(K8sContainerPorts, Cases) {
  const std::vector<Case> cases = {
      {"name after", "ports:\n- containerPort: 8080\n  name: metrics\n", {"metrics@2/metrics=8080"}},
      {"container name before",
       "containers:\n- name: web\n  image: x\n  ports:\n  - containerPort: 80\n",
       {"web@5/web=80"}},
      {"quoted", "  - containerPort: \"8443\"\n", {"port:8443@1"}},
      {"named value", "  - containerPort: http\n", {}},
      {"next port stops", "- containerPort: 1\n- containerPort: 2\n  name: b\n", {"port:1@1", "b@2/b=2"}},
      {"item that is not a name stops", "- containerPort: 1\n- protocol: TCP\n  name: x\n", {"port:1@1"}},
      {"window of three", "- containerPort: 1\n  protocol: TCP\n\n  # c\n  name: late\n", {"port:1@1"}},
  };
  // This parser returns the observations alone, with no omission to check as in the other two
  // loops.
  for (const Case& c : cases) {
    EXPECT_THAT(Summary(ParseK8sContainerPorts("k8s/app.yaml", c.content)), ElementsAreArray(c.want)) << c.name;
  }
  // A list item whose rest is a name is passed over going forward; the backward look finds the container's name.
  EXPECT_THAT(Summary(
                  ParseK8sContainerPorts("k8s/a.yaml", "- name: web\n  ports:\n  - containerPort: 1\n  - name: x\n")),
              ElementsAre("web@3/web=1"));
  // The name in the second item is passed over, and no line stands before the port to look back
  // at, so it keeps its numeric name.
  EXPECT_THAT(Summary(ParseK8sContainerPorts("k8s/a.yaml", "- containerPort: 1\n- name: other\n")),
              ElementsAre("port:1@1"));
}

}  // namespace
}  // namespace tovrik::intentmap

/*
 * Tests the rules that decide what a Dockerfile proves about the artifact it ships: which RUN
 * lines are harmless, where a COPY lands, whether a copied file survives later steps, and whether
 * it can be traced back to a module in the build context. Most cases push real Dockerfile text
 * through the reader, then hand its references, together with the joined copy and write records,
 * to the rule under test. The smaller rules get hand-built references instead, so a single field
 * such as line or stage can be varied. The last test matches Dockerfiles to Cargo components of a
 * small map document.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "deployables/readers.h"
#include "deployables/report.h"
#include "intentmap/observation.h"
#include "mapbuild/deploy.h"

namespace tovrik::mapbuild {
namespace {

using deployables::Definition;
using deployables::Reference;

// The reader's definition of a Dockerfile: the records these rules read come from real Dockerfile text.
Definition dockerfile(const std::string& content, const std::string& path = "Dockerfile") {
  deployables::internal::ReadResult r = deployables::internal::ReadDockerfile(path, content);
  // An ASSERT can't be used in a function that returns a value, so a bad count is only recorded
  // here and the next line keeps front() off an empty vector.
  EXPECT_EQ(r.definitions.size(), 1u) << content;
  if (r.definitions.empty()) return {};
  Definition d = std::move(r.definitions.front());
  d.Path = path;
  return d;
}

// Joins the two record lists into one, copies first and then writes, so the result isn't in line
// order. A rule that cares about order has to compare the line in each record's evidence.
std::vector<Reference> stepsOf(const Definition& d) {
  std::vector<Reference> steps = d.DockerPathCopies;
  steps.insert(steps.end(), d.DockerPathWrites.begin(), d.DockerPathWrites.end());
  return steps;
}

Reference run(std::string text, int64_t line = 5, std::string stage = "0") {
  Reference r = deployables::NewReference("run_instruction", std::move(text), "local", {"RUN", "", line, "x"});
  r.Stage = std::move(stage);
  return r;
}

// Checks single RUN texts against the known forms. Each command of an && chain has to be known by
// itself, so a trailing "&& \" with nothing after it fails, while a leading "&&" is accepted.
TEST(DockerRun, Classification) {
  struct Case {
    std::string text;
    bool want;
  };
  // The artifact path that no accepted command may touch. It is why "rm -rf /srv" fails, since
  // that directory holds the file, and why "cp /a /app.war /srv/" fails, since its second source
  // would land exactly on /srv/app.war.
  const std::string war = "/srv/app.war";
  const Case cases[] = {
      {"RUN apt-get update && apt-get install -y curl", true},
      {"RUN apt-get -y install curl", true},
      {"RUN apt-get -y", false},
      {"RUN pip install x", false},
      {"RUN set -e; mvn package", false},
      {"RUN mvn package &", false},
      {"RUN mkdir -p /data && chown app /data", true},
      {"&& apk add curl", true},
      {"RUN apk add curl && \\", false},
      {"RUN mvn -B -DskipTests -f pom.xml clean package", true},
      {"RUN mvn dependency:go-offline", false},
      {"RUN mvn -B $MAVEN_ARGS package", true},
      {"RUN mvn -P prod package", true},
      {"RUN MODE=fast apk add curl", true},
      {"RUN FOO=bar", false},
      {"RUN TOOL=apk $TOOL add curl", true},
      {"RUN TOOL='apk' ${TOOL} add curl", true},
      {"RUN /usr/bin/APT-GET update", true},
      {"RUN apt-get UPDATE", false},
      {"RUN rm -rf /tmp/cache", true},
      {"RUN rm -rf /srv", false},
      {"RUN rm -rf build", false},
      {"RUN rm", true},
      {"RUN cp /a /b /c/", true},
      {"RUN cp /a /app.war /srv/", false},
      {"RUN cp *.war /c/", false},
      {"RUN cp /a /b", false},
      {"RUN cp /a", false},
      {"RUN echo $(id)", false},
  };
  // The record list is empty here, so "cp /a /b" has no recorded copy to back it and is expected
  // to be unknown. The same text passes below once a matching record is supplied.
  for (const Case& c : cases) {
    EXPECT_EQ(dockerRunIsKnownBuildOrCopy({}, war, run(c.text)), c.want) << c.text;
  }

  // A two-operand cp is known only as the in-image copy the reader recorded on that line.
  Reference copy = deployables::NewReference("run_copy", "/a", "local", {"RUN cp source", "/a", 5, "x"});
  copy.Stage = "0";
  copy.SourcePath = "/a";
  copy.TargetPath = "/b";
  EXPECT_TRUE(dockerRunIsKnownBuildOrCopy({copy}, war, run("RUN cp /a /b")));
  EXPECT_FALSE(dockerRunIsKnownBuildOrCopy({copy}, war, run("RUN cp /a /b", 6)));

  // One assignment named thousands of times would expand to megabytes: past the bound it is not a known form.
  std::string big = "RUN A=" + std::string(4096, 'x') + " apk";
  // Each "$A" stands for 4096 characters, so 1000 of them would expand to about 4 MB from a line
  // of only a few kilobytes.
  for (int i = 0; i < 1000; ++i) big += " $A";
  EXPECT_FALSE(dockerRunIsKnownBuildOrCopy({}, war, run(big)));

  const Reference opaque = deployables::NewReference("run_instruction_opaque", "", "local", {"RUN", "", 5, "x"});
  Reference opaqueHere = opaque;
  opaqueHere.Stage = "0";
  const std::vector<Reference> records = {run("RUN apk add curl"), opaqueHere, run("RUN mkdir /x", 7)};
  EXPECT_FALSE(dockerRunAtLineIsSafe(records, "0", war, 5));
  EXPECT_TRUE(dockerRunAtLineIsSafe(records, "0", war, 7));
  EXPECT_FALSE(dockerRunAtLineIsSafe(records, "0", war, 9));
  EXPECT_FALSE(dockerRunAtLineIsSafe(records, "1", war, 7));
}

// Covers the path arithmetic behind the copy rules, one helper at a time, with plain strings in
// place of a parsed Dockerfile.
TEST(DockerCopy, PathRules) {
  auto copy = [](std::string value, std::string target) {
    Reference r = deployables::NewReference("copy_source", value, "local", {"COPY source", value, 2, "x"});
    r.TargetPath = std::move(target);
    return r;
  };
  using Paths = std::vector<std::string>;
  // The trailing slash marks the target as a directory, so there is one possible result. Without
  // it, "/opt/app" may be the file itself or a directory that receives app.war, and both paths are
  // returned. A target that already ends in the file's own name gives just that path.
  EXPECT_EQ(dockerCopiedArtifactPaths(copy("target/app.war", "/usr/local/tomcat/webapps/")),
            (Paths{"/usr/local/tomcat/webapps/app.war"}));
  EXPECT_EQ(dockerCopiedArtifactPaths(copy("app.war", "/opt/app")), (Paths{"/opt/app", "/opt/app/app.war"}));
  EXPECT_EQ(dockerCopiedArtifactPaths(copy("app.war", "/opt/app.war")), (Paths{"/opt/app.war"}));

  struct Written {
    std::string value, target, want;
  };
  // The written path is narrowed to a file only when the source looks like an artifact, as app.jar
  // does. For conf.d, .env, lib.1 or a pattern the target directory stands, because a name with a
  // dot may still be a directory and its contents are unknown.
  for (const Written& w :
       {Written{"conf.d", "/etc/app/", "/etc/app/"}, Written{"app.jar", "/etc/app/", "/etc/app/app.jar"},
        Written{".env", "/etc/app/", "/etc/app/"}, Written{"static", "/srv/", "/srv/"},
        Written{"lib.1", "/srv/", "/srv/"}, Written{"*.war", "/srv/", "/srv/"}, Written{"dir/", "/srv/", "/srv/"},
        Written{"a.war", "/srv/x.war", "/srv/x.war"}}) {
    EXPECT_EQ(dockerCopyWrittenPath(copy(w.value, w.target)), w.want) << w.value;
  }

  // Maps a path inside the image back to the source of the copy that put it there. With
  // "services/api" copied to "/app/", the part below the target, "target/app.war", is appended to
  // the source and gives "services/api/target/app.war". A source that is already the file comes
  // back unchanged.
  EXPECT_EQ(dockerCopyMappedSource(".", "/app", "/app/target/app.war"), "target/app.war");
  EXPECT_EQ(dockerCopyMappedSource("services/api", "/app/", "/app/target/app.war"), "services/api/target/app.war");
  EXPECT_EQ(dockerCopyMappedSource("/build/app.war", "/srv/", "/srv/app.war"), "/build/app.war");
  EXPECT_EQ(dockerCopyMappedSource("/dist/x", "/srv/app.war", "/srv/app.war"), "/dist/x");

  // A path names a module only when it lies in that module's own target directory, so
  // "target/app.war" belongs to the root module and not to services/api.
  EXPECT_TRUE(dockerArtifactPathIdentifiesModule("target/app.war", "."));
  EXPECT_TRUE(dockerArtifactPathIdentifiesModule("./services/api/target/app.war", "services/api"));
  EXPECT_FALSE(dockerArtifactPathIdentifiesModule("target/app.war", "services/api"));
  EXPECT_FALSE(dockerArtifactPathIdentifiesModule("build/app.war", "."));
  EXPECT_FALSE(dockerArtifactPathIdentifiesModule("", "."));
  EXPECT_TRUE(dockerPathWithin("/srv/a", "/"));
  // Containment is by whole path segments: /srvx shares the prefix of /srv but is not inside it.
  EXPECT_FALSE(dockerPathWithin("/srvx", "/srv"));
}

// Puts one later step after the copy of app.war and asks whether the file is still the one
// shipped. Steps that could remove or replace it must give false, and so must steps whose effect
// can't be told, such as unpacking an archive with ADD or piping into tee.
TEST(DockerCopy, FinalCopySurvives) {
  struct Case {
    std::string later;
    bool want;
  };
  // A copied war with another name leaves app.war alone, but a directory such as "static" could
  // contain a file of that name. An unresolved ${DIR} matters only when its target holds the
  // artifact. In the last case the rm runs in a different stage, so it can't touch the tomcat one.
  const Case cases[] = {
      {"", true},
      {"RUN rm -rf /usr/local/tomcat/webapps", false},
      {"RUN rm -rf /tmp/cache", true},
      {"RUN apt-get update && apt-get install -y curl", true},
      {"RUN cp /opt/x.war /usr/local/tomcat/webapps/", false},
      {"COPY other.war /usr/local/tomcat/webapps/", true},
      {"COPY static /usr/local/tomcat/webapps/", false},
      {"ADD x.tgz /opt/", false},
      {"RUN echo hi | tee /x", false},
      {"COPY ${DIR} /opt/", true},
      {"COPY ${DIR} /usr/local/tomcat/", false},
      {"FROM alpine\nRUN rm -rf /usr/local/tomcat/webapps", true},
  };
  for (const Case& c : cases) {
    const Definition d =
        dockerfile("FROM tomcat:10\nCOPY target/app.war /usr/local/tomcat/webapps/\n" + c.later + "\n");
    const Reference* copy = nullptr;
    for (const Reference& r : d.References) {
      if (r.Kind == "copy_source" && r.Value == "target/app.war") copy = &r;
    }
    // Stops the test before the null pointer is dereferenced in the next call. The pointer refers
    // into d.References, so d must stay alive and unchanged while it is used.
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(dockerFinalCopySurvives(d.References, stepsOf(d), 10, *copy), c.want) << c.later;
  }
}

// Follows the artifact backwards from the final stage's copy, through earlier stages and in-image
// copies, until it reaches a copy from the build context that covers the module's target
// directory.
TEST(DockerCopy, ContextWalk) {
  struct Case {
    std::string text;
    std::string root;
    bool want;
  };
  // Copies the whole context to /app, so /app/target/app.war maps back to target/app.war. That
  // identifies the root module ".", but not services/api, which would need
  // services/api/target/app.war.
  const std::string build = "FROM maven:3 AS build\nWORKDIR /app\nCOPY . /app\nRUN mvn -B package\n";
  const Case cases[] = {
      {build + "FROM tomcat:10\nCOPY --from=build /app/target/app.war /srv/\n", ".", true},
      {build + "FROM tomcat:10\nCOPY --from=build /app/target/app.war /srv/\n", "services/api", false},
      {"FROM maven:3 AS build\nCOPY services/api /app\nRUN mvn package\nFROM tomcat\n"
       "COPY --from=build /app/target/app.war /srv/\n",
       "services/api", true},
      {build + "FROM alpine AS pack\nCOPY --from=build /app/target/app.war /dist/app.war\nFROM tomcat\n"
               "COPY --from=pack /dist/app.war /srv/\n",
       ".", true},
      {build + "RUN rm -rf /app/target\nFROM tomcat\nCOPY --from=build /app/target/app.war /srv/\n", ".", false},
      {build + "RUN mvn dependency:go-offline\nFROM tomcat\nCOPY --from=build /app/target/app.war /srv/\n", ".", false},
      {build + "RUN cp /app/target/app.war /out/app.war\nFROM tomcat\nCOPY --from=build /out/app.war /srv/\n", ".",
       true},
      {"FROM tomcat\nCOPY --from=registry.example.com/base /app/target/app.war /srv/\n", ".", false},
  };
  for (const Case& c : cases) {
    const Definition d = dockerfile(c.text);
    const Reference* copy = nullptr;
    for (const Reference& r : d.References) {
      // Keeps the last cross-stage copy into the final stage. The stage check matters in the
      // "pack" case, where an earlier stage also has such a copy.
      if (r.Kind == "copy_source_stage" && r.Stage == d.DockerFinalStage) copy = &r;
    }
    ASSERT_NE(copy, nullptr) << c.text;
    EXPECT_EQ(dockerContextIncludesModule(d.References, stepsOf(d), c.root, copy->Evidence.Line, copy->SourceStage,
                                          copy->SourcePath),
              c.want)
        << c.text;
    if (c.want) {
      // Out of budget, the answer is "not shown".
      DockerWalkLimits tight;
      // One pop is enough when the build stage takes the file straight from the context. The cases
      // with a "pack" stage or a "RUN cp" need a further hop, so with this limit their answer
      // turns from true to false.
      tight.pops = 1;
      EXPECT_EQ(dockerContextIncludesModule(d.References, stepsOf(d), c.root, copy->Evidence.Line, copy->SourceStage,
                                            copy->SourcePath, tight),
                c.text.find("AS pack") == std::string::npos && c.text.find("RUN cp") == std::string::npos)
          << c.text;
    }
  }

  // Every stage copies two directories of its predecessor over the whole file system: the paths to follow
  // double with each stage. The walk stops at its budget.
  std::string crafted = "FROM alpine AS s0\n";
  // /app.war in one stage may come from /x/app.war or /y/app.war in the stage before, so 40 stages
  // give 2^40 candidate paths. The test would not finish in useful time if the walk had no limit.
  for (int i = 1; i <= 40; ++i) {
    crafted += "FROM alpine AS s" + std::to_string(i) + "\n";
    crafted += "COPY --from=s" + std::to_string(i - 1) + " /x /\nCOPY --from=s" + std::to_string(i - 1) + " /y /\n";
  }
  crafted += "FROM tomcat AS final\nCOPY --from=s40 /app.war /srv/\n";
  const Definition d = dockerfile(crafted);
  // The final COPY is the last instruction of the text, so its record is expected at the back; the
  // assertion on its kind guards that assumption before the record is used.
  const Reference& copy = d.References.back();
  ASSERT_EQ(copy.Kind, "copy_source_stage");
  EXPECT_FALSE(dockerContextIncludesModule(d.References, stepsOf(d), ".", copy.Evidence.Line, copy.SourceStage,
                                           copy.SourcePath));
}

// Makes a component node whose identity comes from its manifest path and ecosystem. The root and
// ecosystem properties are what the Cargo matching reads later.
mapdoc::Node component(const std::string& manifest, const std::string& root, const std::string& ecosystem,
                       const std::string& name) {
  mapdoc::Node n = mapdoc::NewNode(mapdoc::NodeKind::kComponent, {manifest}, ecosystem);
  n.name = name;
  n.properties = {{"root", root}, {"ecosystem", ecosystem}};
  return n;
}

TEST(DockerCargo, Components) {
  mapdoc::Document doc = mapdoc::New();
  doc.nodes = {component("Cargo.toml", ".", "cargo", "ws"),
               component("crates/server/Cargo.toml", "crates/server", "cargo", "server"),
               component("package.json", "web", "npm", "web")};
  // Only the workspace component sits beside the Dockerfile. The server crate is in the document
  // but not in this list, so it can be matched by name but not returned as the result.
  const std::vector<std::string> here = {doc.nodes[0].id};
  const std::string release = "FROM rust:1 AS build\nWORKDIR /w\nCOPY crates crates\nRUN cargo build --release\n";
  CargoMatch m = dockerCargoComponent(here, doc, {}, dockerfile(release));
  ASSERT_TRUE(m.found);
  EXPECT_EQ(m.component, doc.nodes[0].id);
  ASSERT_EQ(m.evidence.size(), 2u);
  EXPECT_EQ(m.evidence[0].span->start_line, 3);
  EXPECT_EQ(m.evidence[1].span->start_line, 4);

  struct Case {
    std::string text;
    bool found;
  };
  // The failing cases break one condition each: the copy comes after the build, build and copy are
  // not both in the final stage, an option selects another target, or the source isn't the
  // top-level crates directory. Copying a single crate, or running cargo after an &&, is still
  // accepted.
  const Case cases[] = {
      {"FROM rust AS build\nRUN cargo build --release\nCOPY crates crates\n", false},
      {"FROM rust AS build\nCOPY crates crates\nRUN cargo build\nFROM debian\nCOPY --from=build /w/x /x\n", false},
      {"FROM rust AS a\nCOPY crates crates\nFROM rust AS b\nRUN cargo build\n", false},
      {"FROM rust\nCOPY crates crates\nRUN cargo build -p server\n", false},
      {"FROM rust\nCOPY crates crates\nRUN cargo build --package=server\n", false},
      {"FROM rust\nCOPY crates crates\nRUN cargo build --workspace\n", false},
      {"FROM rust\nCOPY crates crates\nRUN cargo build --manifest-path crates/server/Cargo.toml\n", false},
      {"FROM rust\nCOPY crates crates\nRUN cargo build --all-targets\n", false},
      {"FROM rust\nCOPY ./crates/ /w/crates/\nRUN cargo build\n", true},
      {"FROM rust\nCOPY cratesx crates\nRUN cargo build\n", false},
      {"FROM rust\nCOPY src/crates crates\nRUN cargo build\n", false},
      {"FROM rust\nCOPY crates/server /w/server\nRUN apt-get update && cargo build --release\n", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dockerCargoComponent(here, doc, {}, dockerfile(c.text)).found, c.found) << c.text;
  }
  EXPECT_FALSE(dockerCargoComponent(here, doc, {}, dockerfile(release, "svc/Dockerfile")).found);
  mapdoc::Document two = doc;
  two.nodes.push_back(component("x/Cargo.toml", ".", "cargo", "other"));
  // Two Cargo components beside the Dockerfile leave it open which one is built, so no match is
  // made.
  EXPECT_FALSE(dockerCargoComponent({two.nodes[0].id, two.nodes[3].id}, two, {}, dockerfile(release)).found);

  // A root npm component with a Node tool in the final stage: not a Cargo build, whatever follows.
  const std::vector<std::string> withWeb = {doc.nodes[0].id, doc.nodes[2].id};
  mapdoc::Document rooted = doc;
  rooted.nodes[2].properties["root"] = ".";
  EXPECT_FALSE(dockerCargoComponent(withWeb, rooted, {}, dockerfile(release + "RUN npm ci\n")).found);
  EXPECT_FALSE(
      dockerCargoComponent(withWeb, rooted, {}, dockerfile(release + "RUN /usr/local/bin/python3.12 -m build\n"))
          .found);
  // The same "npm ci" is harmless here because it runs in the earlier "web" stage, and only the
  // final stage is searched for Python and Node tools.
  EXPECT_TRUE(dockerCargoComponent(withWeb, rooted, {}, dockerfile("FROM node AS web\nRUN npm ci\n" + release)).found);

  // zigbuild of a crate's default-run bin: the workspace component, with the crate's and the workspace's
  // manifests as evidence.
  intentmap::Report intent;
  // The observation ties the bin name "server" to the crate's manifest path. Name, manifest and
  // interface kind all have to agree before a zigbuild is matched.
  intentmap::Observation o;
  o.Kind = "interface";
  o.Name = "server";
  o.ProjectID = "crates/server/Cargo.toml";
  o.Properties = {{"interface_kind", "cargo-default-run"}};
  intent.Observations.push_back(o);
  const std::string zig = "FROM rust AS build\nCOPY crates crates\nRUN cargo zigbuild --release --bin server\n";
  m = dockerCargoComponent(here, doc, {&intent}, dockerfile(zig));
  ASSERT_TRUE(m.found);
  EXPECT_EQ(m.component, doc.nodes[0].id);
  // The two Dockerfile lines come first, then the manifest of the crate that declares the bin,
  // then the workspace manifest next to the Dockerfile.
  ASSERT_EQ(m.evidence.size(), 4u);
  EXPECT_EQ(m.evidence[2].path, "crates/server/Cargo.toml");
  EXPECT_EQ(m.evidence[3].path, "Cargo.toml");
  EXPECT_EQ(m.evidence[3].rule->id, "tovrik/project-declaration");
  EXPECT_FALSE(dockerCargoComponent(here, doc, {}, dockerfile(zig)).found);
  // Two bins, an unexpanded variable and no bin at all each leave the target unnamed, so there is
  // no match. The detection of zigbuild itself doesn't depend on the bin and stays true.
  for (std::string_view cmd :
       {"cargo zigbuild --bin server --bin worker", "cargo zigbuild --bin $BIN", "cargo zigbuild --release"}) {
    const Definition d = dockerfile("FROM rust\nCOPY crates crates\nRUN " + std::string(cmd) + "\n");
    EXPECT_FALSE(dockerCargoComponent(here, doc, {&intent}, d).found) << cmd;
    EXPECT_TRUE(dockerHasCargoZigbuild(d)) << cmd;
  }
  EXPECT_FALSE(dockerHasCargoZigbuild(dockerfile(release)));

  EXPECT_EQ(literalCargoBin({"cargo", "zigbuild", "--bin", "a"}), "a");
  // Only the two-word form is read, so "--bin=a" gives an empty name, just as a "--bin" with
  // nothing after it does.
  EXPECT_EQ(literalCargoBin({"cargo", "zigbuild", "--bin=a"}), "");
  EXPECT_EQ(literalCargoBin({"cargo", "zigbuild", "--bin"}), "");
  EXPECT_TRUE(cargoTargetOverridden({"cargo", "build", "-pserver"}));
  EXPECT_FALSE(cargoTargetOverridden({"cargo", "build", "--release"}));
  EXPECT_TRUE(isPythonOrNodeTool("python3.12"));
  EXPECT_TRUE(isPythonOrNodeTool("micromamba"));
  EXPECT_FALSE(isPythonOrNodeTool("cargo"));
}

}  // namespace
}  // namespace tovrik::mapbuild

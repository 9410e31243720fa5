#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/strings.h"
#include "deployables/collector.h"
#include "deployables/dockerfile.h"
#include "deployables/dockerfile_samples.h"
#include "deployables/readers.h"

namespace tovrik::deployables {
namespace {

using internal::ReadDockerfile;

// One reference on one line: "L3 kind value qualification field=value", then the basis when it is not the plain
// one, and the unserialised fields that are set.
std::string Render(const Reference& r) {
  std::string s = "L" + std::to_string(r.Evidence.Line) + " " + r.Kind;
  if (!r.Value.empty()) s += " " + r.Value;
  s += " [" + r.Qualification + "] " + r.Evidence.Field;
  if (!r.Evidence.Value.empty()) s += "=" + r.Evidence.Value;
  if (r.Evidence.Basis != "dockerfile-instruction") s += " (" + r.Evidence.Basis.substr(23) + ")";
  s += " stage=" + r.Stage;
  if (!r.SourceStage.empty()) s += " from=" + r.SourceStage;
  if (!r.SourcePath.empty()) s += " src=" + r.SourcePath;
  if (!r.TargetPath.empty()) s += " to=" + r.TargetPath;
  return s;
}

std::vector<std::string> Render(const std::vector<Reference>& refs) {
  std::vector<std::string> out;
  for (const Reference& r : refs) out.push_back(Render(r));
  return out;
}

std::vector<std::string> Render(const std::vector<Evidence>& evidence) {
  std::vector<std::string> out;
  for (const Evidence& e : evidence) {
    EXPECT_EQ(e.Basis, "dockerfile-instruction");
    out.push_back("L" + std::to_string(e.Line) + " " + e.Field + "=" + e.Value);
  }
  return out;
}

// The definition of a Dockerfile that gives one.
Definition Read(std::string_view content, std::string_view path = "Dockerfile") {
  internal::ReadResult r = ReadDockerfile(path, content);
  EXPECT_FALSE(r.error) << r.error.message();
  EXPECT_TRUE(r.recognised);
  if (r.definitions.size() != 1) {
    ADD_FAILURE() << "no definition of " << content;
    return {};
  }
  return r.definitions[0];
}

struct Want {
  std::string name;
  bool context_unknown = false;
  std::string coverage;
  std::string final_stage;
  std::vector<std::string> evidence, references, writes, copies;
};

void Check(const Definition& d, const Want& w, const std::string& label) {
  EXPECT_EQ(d.Kind, "container_build") << label;
  EXPECT_EQ(d.Provider, "dockerfile") << label;
  EXPECT_EQ(d.Name, w.name) << label;
  EXPECT_EQ(d.DockerContextUnknown, w.context_unknown) << label;
  EXPECT_EQ(d.Coverage, w.coverage) << label;
  EXPECT_EQ(d.DockerFinalStage, w.final_stage) << label;
  EXPECT_EQ(Render(d.Evidence), w.evidence) << label;
  EXPECT_EQ(Render(d.References), w.references) << label;
  EXPECT_EQ(Render(d.DockerPathWrites), w.writes) << label;
  EXPECT_EQ(Render(d.DockerPathCopies), w.copies) << label;
}

TEST(Dockerfile, RealShapedSamples) {
  const std::map<std::string, Want> want = {
      {"services/api/Dockerfile",
       {"api",
        true,
        "qualified",
        "1",
        {
            R"(L3 FROM=golang:${GO_VERSION}-alpine)",
            R"(L3 stage=Build)",
            R"(L12 FROM=gcr.io/distroless/static:nonroot)",
        },
        {
            R"(L3 base_image_or_stage golang:${GO_VERSION}-alpine [unresolved] FROM=golang:${GO_VERSION}-alpine stage=build)",
            R"(L5 copy_source go.mod [local] COPY source=go.mod stage=build to=/src/)",
            R"(L5 copy_source go.sum [local] COPY source=go.sum stage=build to=/src/)",
            R"(L8 copy_source . [local] COPY source=. stage=build to=/src)",
            R"(L12 base_image_or_stage gcr.io/distroless/static:nonroot [external] FROM=gcr.io/distroless/static:nonroot stage=1)",
            R"(L13 copy_from build [local] COPY --from=build stage=1 from=build src=/out/app to=/usr/local/bin/app)",
            R"(L13 copy_source_stage /out/app [local] COPY --from source=/out/app stage=1 from=build src=/out/app to=/usr/local/bin/app)",
            R"(L15 docker_entrypoint [withheld_arguments] ENTRYPOINT (exec) stage=1)",
            R"(L15 docker_entrypoint_arguments [withheld_arguments] ENTRYPOINT arguments withheld (exec form) (exec) stage=1)",
        },
        {
            R"(L6 run_instruction RUN --mount=type=cache,target=/go/pkg/mod go mod download [local] RUN=RUN --mount=type=cache,target=/go/pkg/mod \ stage=build)",
            R"(L10 run_instruction RUN CGO_ENABLED=0 GOOS=linux go build -o /out/app ./cmd/app [local] RUN=RUN CGO_ENABLED=0 GOOS=$TARGETOS go build -o /out/app ./cmd/app stage=build)",
        },
        {}}},
      {"Dockerfile",
       {"(root)",
        false,
        "complete",
        "0",
        {
            R"(L1 FROM=python:3.12-slim)",
        },
        {
            R"(L1 base_image_or_stage python:3.12-slim [external] FROM=python:3.12-slim stage=0)",
            R"(L5 copy_source requirements.txt [local] COPY source=requirements.txt stage=0 to=/app)",
            R"(L8 copy_source . [local] COPY source=. stage=0 to=/app)",
            R"(L10 docker_cmd python -m uvicorn [declared] CMD (exec) stage=0)",
            R"(L10 docker_cmd_arguments [withheld_arguments] CMD arguments withheld (exec form) (exec) stage=0)",
        },
        {
            R"(L6 run_instruction RUN pip install --no-cache-dir -r requirements.txt && rm -rf /root/.cache [local] RUN=RUN pip install --no-cache-dir -r requirements.txt && \ stage=0)",
        },
        {}}},
      {"web/Dockerfile.prod",
       {"web",
        true,
        "complete",
        "2",
        {
            R"(L1 FROM=node:20)",
            R"(L1 stage=deps)",
            R"(L6 FROM=deps)",
            R"(L6 stage=build)",
            R"(L10 FROM=nginx:1.25-alpine)",
        },
        {
            R"(L1 base_image_or_stage node:20 [external] FROM=node:20 stage=deps)",
            R"(L3 copy_source package*.json [local] COPY source=package*.json stage=deps to=/app/)",
            R"(L6 base_image_or_stage deps [local] FROM=deps stage=build)",
            R"(L7 copy_source . [local] COPY source=. stage=build)",
            R"(L10 base_image_or_stage nginx:1.25-alpine [external] FROM=nginx:1.25-alpine stage=2)",
            R"(L18 copy_from build [local] COPY --from=build stage=2 from=build src=/app/dist to=/usr/share/nginx/html)",
            R"(L18 copy_source_stage /app/dist [local] COPY --from source=/app/dist stage=2 from=build src=/app/dist to=/usr/share/nginx/html)",
            R"(L24 docker_cmd nginx [declared] CMD (shell) stage=2)",
            R"(L24 docker_cmd_arguments [withheld_arguments] CMD arguments withheld (shell form) (shell) stage=2)",
        },
        {
            R"(L4 run_instruction RUN npm ci [local] RUN=RUN npm ci stage=deps)",
            R"(L8 run_instruction RUN npm run build [local] RUN=RUN npm run build stage=build)",
            R"(L11 copy_opaque [local] COPY stage=2 to=/etc/nginx/conf.d/default.conf)",
            R"(L19 run_instruction_opaque RUN <<-EOT bash [local] RUN=RUN <<-EOT bash stage=2)",
        },
        {}}},
      {"ruby/onbuild/Dockerfile",
       {"onbuild",
        true,
        "qualified",
        "0",
        {
            R"(L1 FROM=ruby:3.2)",
        },
        {
            R"(L1 base_image_or_stage ruby:3.2 [external] FROM=ruby:3.2 stage=0)",
            R"(L8 docker_entrypoint [withheld_arguments] ENTRYPOINT (shell) stage=0)",
            R"(L8 docker_entrypoint_arguments [withheld_arguments] ENTRYPOINT arguments withheld (shell form) (shell) stage=0)",
            R"(L9 docker_cmd [unresolved] CMD (exec) stage=0)",
            R"(L9 docker_cmd_arguments [withheld_arguments] CMD arguments withheld (exec form) (exec) stage=0)",
        },
        {
            R"(L4 run_instruction RUN apt-get update \ [local] RUN=RUN apt-get update \ stage=0)",
            R"(L5 run_instruction && apt-get install -y --no-install-recommends nodejs \ [local] RUN=&& apt-get install -y --no-install-recommends nodejs \ stage=0)",
            R"(L6 run_instruction && cp /usr/src/app/bin/start /usr/local/bin/start \ [local] RUN=&& cp /usr/src/app/bin/start /usr/local/bin/start \ stage=0)",
            R"(L7 run_instruction && rm -rf /var/lib/apt/lists/* [local] RUN=&& rm -rf /var/lib/apt/lists/* stage=0)",
        },
        {
            R"(L6 run_copy /usr/src/app/bin/start [local] RUN cp source=/usr/src/app/bin/start stage=0 src=/usr/src/app/bin/start to=/usr/local/bin/start)",
        }}},
      {"win/Dockerfile",
       {"win",
        true,
        "complete",
        "base",
        {
            R"(L2 FROM=mcr.microsoft.com/windows/servercore:ltsc2022)",
            R"(L2 stage=base)",
        },
        {
            R"(L2 base_image_or_stage mcr.microsoft.com/windows/servercore:ltsc2022 [external] FROM=mcr.microsoft.com/windows/servercore:ltsc2022 stage=base)",
            R"(L5 copy_from base [local] COPY --from=base stage=base from=base src=C:\app\)",
            R"(L6 docker_cmd [withheld_arguments] CMD (exec) stage=base)",
            R"(L6 docker_cmd_arguments [withheld_arguments] CMD arguments withheld (exec form) (exec) stage=base)",
        },
        {
            R"(L3 run_instruction RUN mkdir C:\app FROM base [local] RUN=RUN mkdir C:\app\ stage=base)",
            R"(L5 copy_opaque [local] COPY stage=base)",
        },
        {}}},
      {"tools/Dockerfile",
       {"tools",
        true,
        "qualified",
        "x",
        {
            R"(L1 FROM=\)",
            R"(L8 FROM=ubuntu)",
            R"(L8 stage=Runner)",
            R"(L9 FROM=${BASE})",
            R"(L10 FROM=$BASE)",
            R"(L10 stage=x)",
        },
        {
            R"(L1 base_image_or_stage \ [external] FROM=\ stage=0)",
            R"(L5 docker_cmd [unresolved] CMD (exec) stage=0)",
            R"(L5 docker_cmd_arguments [withheld_arguments] CMD arguments withheld (exec form) (exec) stage=0)",
            R"(L6 docker_entrypoint [unresolved] ENTRYPOINT (exec) stage=0)",
            R"(L6 docker_entrypoint_arguments [withheld_arguments] ENTRYPOINT arguments withheld (exec form) (exec) stage=0)",
            R"(L7 copy_source fetch [local] COPY source=fetch stage=0 to=/)",
            R"(L7 copy_source /etc/os-release [local] COPY source=/etc/os-release stage=0 to=/)",
            R"(L8 base_image_or_stage ubuntu [external] FROM=ubuntu stage=runner)",
            R"(L9 base_image_or_stage ${BASE} [unresolved] FROM=${BASE} stage=2)",
            R"(L10 base_image_or_stage $BASE [external] FROM=$BASE stage=x)",
        },
        {
            R"(L3 run_instruction RUN echo hi [local] RUN=RUN echo hi stage=0)",
        },
        {}}},
  };
  for (const testdata::DockerfileSample& s : testdata::DockerfileSamples()) {
    ASSERT_TRUE(want.count(s.path)) << s.path;
    Check(Read(s.content, s.path), want.at(s.path), s.path);
  }
}

// The documented cases, each a small file: its references, path writes and copies.
TEST(Dockerfile, Instructions) {
  struct Row {
    std::string label, content;
    std::vector<std::string> references, writes, copies;
  };
  const std::vector<Row> rows = {
      {"a stage named by number and by name; an image reference stays an image",
       "FROM node AS deps\nFROM alpine\nCOPY --from=0 /app/node_modules ./nm\n"
       "COPY --from=nginx:latest /etc/nginx /etc/nginx\n",
       {"L1 base_image_or_stage node [external] FROM=node stage=deps",
        "L2 base_image_or_stage alpine [external] FROM=alpine stage=1",
        "L3 copy_from 0 [local] COPY --from=0 stage=1 from=deps src=/app/node_modules",
        "L3 copy_source_stage /app/node_modules [local] COPY --from source=/app/node_modules stage=1 from=deps "
        "src=/app/node_modules",
        "L4 copy_from nginx:latest [external] COPY --from=nginx:latest stage=1 from=nginx:latest src=/etc/nginx "
        "to=/etc/nginx",
        "L4 copy_source_stage /etc/nginx [external] COPY --from source=/etc/nginx stage=1 from=nginx:latest "
        "src=/etc/nginx to=/etc/nginx"},
       {},
       {}},
      {"an image equal to this FROM's position is local, one equal to its own name is not",
       "FROM 0\nFROM app AS app\nFROM APP\n",
       {"L1 base_image_or_stage 0 [local] FROM=0 stage=0", "L2 base_image_or_stage app [external] FROM=app stage=app",
        "L3 base_image_or_stage APP [local] FROM=APP stage=2"},
       {},
       {}},
      {"a FROM outside the pattern opens no stage",
       "FROM a AS b\nFROM image AS name extra\nCMD [\"node\"]\n",
       {"L1 base_image_or_stage a [external] FROM=a stage=b", "L3 docker_cmd node [declared] CMD (exec) stage=b",
        "L3 docker_cmd_arguments [withheld_arguments] CMD arguments withheld (exec form) (exec) stage=b"},
       {},
       {}},
      {"launch values: allow-listed, a path, a templated argument, a bare CMD",
       "FROM x\nCMD python3 -m http.server 8000\nENTRYPOINT [\"/usr/bin/python\", \"app.py\"]\n"
       "CMD [\"node\", \"${APP}\"]\ncmd\nEntryPoint [\"\", \"x\"]\n",
       {"L1 base_image_or_stage x [external] FROM=x stage=0",
        "L2 docker_cmd python3 -m http.server [declared] CMD (shell) stage=0",
        "L2 docker_cmd_arguments [withheld_arguments] CMD arguments withheld (shell form) (shell) stage=0",
        "L3 docker_entrypoint [withheld_arguments] ENTRYPOINT (exec) stage=0",
        "L3 docker_entrypoint_arguments [withheld_arguments] ENTRYPOINT arguments withheld (exec form) (exec) "
        "stage=0",
        "L4 docker_cmd [unresolved] CMD (exec) stage=0",
        "L4 docker_cmd_arguments [withheld_arguments] CMD arguments withheld (exec form) (exec) stage=0",
        "L5 docker_cmd [unresolved] CMD (shell) stage=0",
        "L5 docker_cmd_arguments [withheld_arguments] CMD arguments withheld (shell form) (shell) stage=0",
        "L6 docker_entrypoint [unresolved] ENTRYPOINT (exec) stage=0",
        "L6 docker_entrypoint_arguments [withheld_arguments] ENTRYPOINT arguments withheld (exec form) (exec) "
        "stage=0"},
       {},
       {}},
      {"a continued CMD is unresolved and its lines are no instructions; an empty line ends it",
       "FROM x\nCMD node \\\n  server.js \\\nFROM y\n\nFROM z\n",
       {"L1 base_image_or_stage x [external] FROM=x stage=0", "L2 docker_cmd [unresolved] CMD (shell) stage=0",
        "L2 docker_cmd_arguments [withheld_arguments] CMD arguments withheld (shell form) (shell) stage=0",
        "L6 base_image_or_stage z [external] FROM=z stage=1"},
       {},
       {}},
      {"destinations against the working directory",
       "FROM x\nCOPY app.py .\nWORKDIR /srv\nCOPY app.py .\nWORKDIR $HOME\nCOPY app.py .\nWORKDIR /app/\n"
       "COPY . .\nCOPY a dir/\nCOPY b ../etc//x/./\nWORKDIR a b\nCOPY c /abs/\nCOPY d .\nWORKDIR /w\nFROM y\n"
       "COPY e .\n",
       {"L1 base_image_or_stage x [external] FROM=x stage=0",
        "L2 copy_source app.py [local] COPY source=app.py stage=0",
        "L4 copy_source app.py [local] COPY source=app.py stage=0 to=/srv",
        "L6 copy_source app.py [local] COPY source=app.py stage=0",
        "L8 copy_source . [local] COPY source=. stage=0 to=/app",
        "L9 copy_source a [local] COPY source=a stage=0 to=/app/dir/",
        "L10 copy_source b [local] COPY source=b stage=0 to=/etc/x/",
        "L12 copy_source c [local] COPY source=c stage=0 to=/abs/", "L13 copy_source d [local] COPY source=d stage=0",
        "L15 base_image_or_stage y [external] FROM=y stage=1", "L16 copy_source e [local] COPY source=e stage=1"},
       {},
       {}},
      {"COPY in JSON-array form, flags, templated and unsafe sources",
       "FROM x\nCOPY [\"a\", \"/b/\"]\nCOPY --chown=1:1 --link a.txt ${DIR} /d/\nCOPY $SRC /e\nCOPY only\n",
       {"L1 base_image_or_stage x [external] FROM=x stage=0",
        "L3 copy_source a.txt [local] COPY source=a.txt stage=0 to=/d/",
        "L4 copy_source $SRC [local] COPY source=$SRC stage=0 to=/e"},
       {"L2 copy_opaque [local] COPY stage=0", "L3 copy_opaque [local] COPY stage=0 to=/d/",
        "L5 copy_opaque [local] COPY stage=0"},
       {}},
      {"ADD: sources with flags, the target as written",
       "FROM x\nADD --chown=app app.tar.gz /opt/\nADD one\n",
       {"L1 base_image_or_stage x [external] FROM=x stage=0"},
       {"L2 add_source [external] ADD=--chown=app app.tar.gz stage=0 to=/opt/"},
       {}},
      {"ARG and ENV expansion: once, when stored, with no default syntax",
       "ARG VERSION=1.2\nFROM x\nRUN echo ${VERSION} $VERSION $OTHER ${VERSION:-9}\nENV A=1 B=$A\n"
       "RUN echo $B $A\nENV C \"two words\"\nARG E=\nRUN echo [$C] [$E] $VERSIONS\n",
       {"L2 base_image_or_stage x [external] FROM=x stage=0"},
       {"L3 run_instruction RUN echo 1.2 1.2 $OTHER ${VERSION:-9} [local] RUN=RUN echo ${VERSION} $VERSION $OTHER "
        "${VERSION:-9} stage=0",
        "L5 run_instruction RUN echo $A 1 [local] RUN=RUN echo $B $A stage=0",
        "L8 run_instruction RUN echo [two words] [] $VERSIONS [local] RUN=RUN echo [$C] [$E] $VERSIONS stage=0"},
       {}},
      {"a RUN over several lines: comments and blank lines skipped, shell lines opaque entries of their own",
       "FROM x\nRUN apt-get update \\\n  # the packages\n\n    apt-get install -y curl \\\n"
       "  | tee log \\\n    $(true) \\\n  foo & \\\n    ca-certificates\nrun echo done\nRUN\tnot-a-run-line\n",
       {"L1 base_image_or_stage x [external] FROM=x stage=0"},
       {"L2 run_instruction RUN apt-get update apt-get install -y curl ca-certificates [local] RUN=RUN apt-get "
        "update \\ stage=0",
        "L6 run_instruction_opaque | tee log \\ [local] RUN=| tee log \\ stage=0",
        "L7 run_instruction_opaque $(true) \\ [local] RUN=$(true) \\ stage=0",
        "L8 run_instruction_opaque foo & \\ [local] RUN=foo & \\ stage=0",
        "L10 run_instruction run echo done [local] RUN=run echo done stage=0"},
       {}},
      {"RUN cp copies between absolute paths",
       "FROM x\nRUN apt-get update && cp /build/app /usr/local/bin/app\nRUN cp -r /a /b\nRUN cp /a /b; ls\n"
       "RUN cp -a /a /b && chmod 755 /b\nRUN cp rel /b\nRUN cp /a/${X} /b\nRUN CP /c /d #\nRUN cp /e /f # note\n",
       {"L1 base_image_or_stage x [external] FROM=x stage=0"},
       {"L2 run_instruction RUN apt-get update && cp /build/app /usr/local/bin/app [local] RUN=RUN apt-get update && "
        "cp /build/app /usr/local/bin/app stage=0",
        "L3 run_instruction RUN cp -r /a /b [local] RUN=RUN cp -r /a /b stage=0",
        "L4 run_instruction RUN cp /a /b; ls [local] RUN=RUN cp /a /b; ls stage=0",
        "L5 run_instruction RUN cp -a /a /b && chmod 755 /b [local] RUN=RUN cp -a /a /b && chmod 755 /b stage=0",
        "L6 run_instruction RUN cp rel /b [local] RUN=RUN cp rel /b stage=0",
        "L7 run_instruction RUN cp /a/${X} /b [local] RUN=RUN cp /a/${X} /b stage=0",
        "L8 run_instruction RUN CP /c /d # [local] RUN=RUN CP /c /d # stage=0",
        "L9 run_instruction RUN cp /e /f # note [local] RUN=RUN cp /e /f # note stage=0"},
       {"L2 run_copy /build/app [local] RUN cp source=/build/app stage=0 src=/build/app to=/usr/local/bin/app",
        "L8 run_copy /c [local] RUN cp source=/c stage=0 src=/c to=/d"}},
      {"FROM scratch makes a RUN-only file a definition",
       "FROM scratch\nRUN make\n",
       {"L1 base_image_or_stage scratch [external] FROM=scratch stage=0"},
       {"L2 run_instruction RUN make [local] RUN=RUN make stage=0"},
       {}},
      {"lines before the first FROM belong to the stage \"\"",
       "COPY a /a\nFROM x\n",
       {"L1 copy_source a [local] COPY source=a stage= to=/a", "L2 base_image_or_stage x [external] FROM=x stage=0"},
       {},
       {}},
  };
  for (const Row& row : rows) {
    Definition d = Read(row.content);
    EXPECT_EQ(Render(d.References), row.references) << row.label;
    EXPECT_EQ(Render(d.DockerPathWrites), row.writes) << row.label;
    EXPECT_EQ(Render(d.DockerPathCopies), row.copies) << row.label;
  }
}

TEST(Dockerfile, CoverageAndFiles) {
  EXPECT_EQ(Read("FROM alpine\nCOPY --from=build /a /b\nCMD [\"x\"]\n").Coverage, "complete");
  EXPECT_EQ(Read("FROM ${BASE}\n").Coverage, "qualified");
  EXPECT_EQ(Read("FROM a\nCOPY --from={{ .Stage }} /a /b\n").Coverage, "qualified");
  EXPECT_EQ(Read("FROM a\nENTRYPOINT [broken\n").Coverage, "qualified");
  EXPECT_EQ(Read("FROM $BASE\n").Coverage, "complete");

  Definition nested = Read("FROM x\n", "services/web/Dockerfile.prod");
  EXPECT_EQ(nested.Name, "web");
  EXPECT_TRUE(nested.DockerContextUnknown);
  Definition root = Read("FROM x\n", "Dockerfile");
  EXPECT_EQ(root.Name, "(root)");
  EXPECT_FALSE(root.DockerContextUnknown);
  EXPECT_EQ(Read("COPY a /a\n").DockerFinalStage, "");

  // No serialised reference: no definition, even with writes.
  for (std::string_view content : {"RUN make\nADD a.tgz /opt/\nRUN cp /a /b\n", "", "# only a comment\n"}) {
    internal::ReadResult r = ReadDockerfile("Dockerfile", content);
    EXPECT_FALSE(r.recognised) << content;
    EXPECT_TRUE(r.definitions.empty()) << content;
    EXPECT_FALSE(r.error) << content;
  }
  internal::ReadResult binary = ReadDockerfile("Dockerfile", std::string_view("FROM x\n\0", 8));
  EXPECT_EQ(binary.error.message(), "Dockerfile contains binary data");
  EXPECT_TRUE(binary.definitions.empty());
}

// CRLF line ends read as LF line ends.
TEST(Dockerfile, CrlfReadsAsLf) {
  for (const testdata::DockerfileSample& s : testdata::DockerfileSamples()) {
    std::string lf = base::ReplaceAll(s.content, "\r\n", "\n");
    std::string crlf = base::ReplaceAll(lf, "\n", "\r\n");
    Definition a = Read(lf, s.path), b = Read(crlf, s.path);
    EXPECT_EQ(Render(a.Evidence), Render(b.Evidence)) << s.path;
    EXPECT_EQ(Render(a.References), Render(b.References)) << s.path;
    EXPECT_EQ(Render(a.DockerPathWrites), Render(b.DockerPathWrites)) << s.path;
    EXPECT_EQ(Render(a.DockerPathCopies), Render(b.DockerPathCopies)) << s.path;
  }
}

// Every string is cut to its first 8192 bytes.
TEST(Dockerfile, StringsBounded) {
  std::string image(9000, 'i');
  Definition d = Read("FROM " + image + "\nCOPY --from=" + image + " /" + image + " /d\n");
  ASSERT_EQ(d.References.size(), 3u);
  for (const Reference& r : d.References) {
    EXPECT_EQ(r.Value.size(), kStringBound) << r.Kind;
    EXPECT_EQ(r.Evidence.Value.size(), kStringBound) << r.Kind;
  }
  EXPECT_EQ(d.References[1].SourcePath.size(), kStringBound);
  EXPECT_EQ(d.Evidence[0].Value, image.substr(0, kStringBound));
}

TEST(DockerfileHelpers, Words) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(internal::DockerSplitWords("  a\tb  \"c d\" 'e \"f' g\\ h "),
            (V{"a", "b", "\"c d\"", "'e \"f'", "g\\", "h"}));
  EXPECT_EQ(internal::DockerSplitWords("x=\"open quote"), (V{"x=\"open quote"}));
  EXPECT_TRUE(internal::DockerSplitWords(" \t ").empty());

  using P = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(internal::DockerEnvPairs("A=1 B=\"x y\" C='z' =skip noeq D="),
            (P{{"A", "1"}, {"B", "x y"}, {"C", "z"}, {"D", ""}}));
  EXPECT_EQ(internal::DockerEnvPairs("PATH /usr/bin:$PATH  "), (P{{"PATH", "/usr/bin:$PATH"}}));
  EXPECT_EQ(internal::DockerEnvPairs("MSG \"hello world\""), (P{{"MSG", "hello world"}}));
  EXPECT_TRUE(internal::DockerEnvPairs("LONELY").empty());
  EXPECT_TRUE(internal::DockerEnvPairs("").empty());

  EXPECT_EQ(internal::DockerUnquote("\"a\""), "a");
  EXPECT_EQ(internal::DockerUnquote("'a'"), "a");
  EXPECT_EQ(internal::DockerUnquote("\"\""), "");
  EXPECT_EQ(internal::DockerUnquote("\"a'"), "\"a'");
  EXPECT_EQ(internal::DockerUnquote("\""), "\"");

  EXPECT_EQ(internal::DockerLaunchInstruction("cmd [\"x\"]"), "CMD");
  EXPECT_EQ(internal::DockerLaunchInstruction("EntryPoint\tx"), "ENTRYPOINT");
  EXPECT_EQ(internal::DockerLaunchInstruction("CMD"), "CMD");
  EXPECT_EQ(internal::DockerLaunchInstruction("CMDX y"), "");
  EXPECT_EQ(internal::DockerLaunchInstruction("RUN cmd"), "");

  using W = std::vector<std::string>;
  EXPECT_EQ(internal::DockerLaunchAllowlistedValue(W{"gunicorn", "app:app"}), "gunicorn");
  EXPECT_EQ(internal::DockerLaunchAllowlistedValue(W{"python", "-m", "gunicorn"}), "python -m gunicorn");
  EXPECT_EQ(internal::DockerLaunchAllowlistedValue(W{"python", "-m", "flask"}), "python");
  EXPECT_EQ(internal::DockerLaunchAllowlistedValue(W{"Node", "x"}), "");
  EXPECT_EQ(internal::DockerLaunchAllowlistedValue(W{"/usr/bin/python"}), "");
  EXPECT_EQ(internal::DockerLaunchAllowlistedValue(W{}), "");
}

TEST(DockerfileHelpers, Destinations) {
  struct Row {
    std::string workdir;
    bool known;
    std::string operand, want;
    bool ok;
  };
  const std::vector<Row> rows = {
      {"", false, "/usr//local/./bin/../lib/", "/usr/local/lib/", true},
      {"", false, "/", "/", true},
      {"", false, "//", "/", true},
      {"", false, "rel", "", false},
      {"/app/", true, ".", "/app", true},
      {"/app", true, "./", "/app/", true},
      {"/app", true, "../../x", "/x", true},
      {"/app", true, "", "", false},
      {"/app", true, "$HOME", "", false},
      {"/app", true, "a$b", "", false},
      {"/app", true, "${X}", "", false},
      {"/app", true, "C:\\app", "", false},
      {"/app", true, "[x]", "", false},
      {"/app", true, "'q'", "", false},
  };
  for (const Row& r : rows) {
    std::string out = "junk";
    EXPECT_EQ(internal::ResolveDockerDestination(r.workdir, r.known, r.operand, &out), r.ok) << r.operand;
    EXPECT_EQ(out, r.want) << r.operand;
  }
  EXPECT_EQ(internal::DockerDestinationPath("/a/b/"), "/a/b/");
  EXPECT_EQ(internal::DockerDestinationPath("/a/./b"), "/a/b");
}

TEST(DockerfileHelpers, Expansion) {
  internal::DockerVars vars = {{"A", {"1", false}}, {"EMPTY", {"", false}}, {"B_2", {"$A", false}}};
  EXPECT_EQ(internal::ExpandDockerVars("$A${A}$EMPTY-$B_2 $AB ${A ${A:-x} $ $1 ${}", vars).text,
            "11-$A $AB ${A ${A:-x} $ $1 ${}");
  EXPECT_FALSE(internal::ExpandDockerVars("$A", vars).over);
  // A value past the budget is kept to 8193 bytes and marked: whatever it goes into is past the budget too.
  vars["BIG"] = {std::string(kStringBound + 1, 'b'), true};
  internal::DockerText big = internal::ExpandDockerVars("x$BIG y", vars);
  EXPECT_TRUE(big.over);
  EXPECT_EQ(big.text, "x" + std::string(kStringBound, 'b'));
  internal::DockerText exact = internal::ExpandDockerVars(std::string(kStringBound, 'e'), vars);
  EXPECT_FALSE(exact.over);
  EXPECT_EQ(exact.text.size(), kStringBound);
}

// ARG A1=${A0}${A0} forty times over would reach 2^40 bytes: values stop growing past the budget, and the RUN
// that uses the last one is opaque with exactly the first 8192 bytes of its true text.
TEST(DockerfileMends, ExpansionBomb) {
  std::string content = "FROM x\nARG A0=ab\n";
  for (int i = 1; i <= 40; ++i) {
    content += "ARG A" + std::to_string(i) + "=${A" + std::to_string(i - 1) + "}${A" + std::to_string(i - 1) + "}\n";
  }
  content += "ENV E=$A40$A40\nRUN echo ${A40}\nRUN echo $E \\\n  and more\nRUN echo $A3\n";
  Definition d = Read(content);
  std::string ab;
  while (ab.size() < 2 * kStringBound) ab += "ab";
  std::string want = ("RUN echo " + ab).substr(0, kStringBound);
  ASSERT_EQ(d.DockerPathWrites.size(), 3u);
  EXPECT_EQ(d.DockerPathWrites[0].Kind, "run_instruction_opaque");
  EXPECT_EQ(d.DockerPathWrites[0].Value, want);
  EXPECT_EQ(d.DockerPathWrites[1].Kind, "run_instruction_opaque");
  EXPECT_EQ(d.DockerPathWrites[1].Value, want);
  EXPECT_EQ(d.DockerPathWrites[2].Kind, "run_instruction");
  EXPECT_EQ(d.DockerPathWrites[2].Value, "RUN echo " + ab.substr(0, 16));
}

// What expansion adds to a file's RUN values has a budget: past it, RUN values are kept as written, opaque.
TEST(DockerfileMends, ExpansionGrowthBudget) {
  std::string content = "FROM x\nARG B0=bbbbbbbb\n";
  for (int i = 1; i <= 10; ++i) {
    content += "ARG B" + std::to_string(i) + "=${B" + std::to_string(i - 1) + "}${B" + std::to_string(i - 1) + "}\n";
  }
  for (int i = 0; i < 2000; ++i) content += "RUN echo $B10\n";
  content += "RUN echo plain $UNKNOWN \\\n  $B10\n";
  Definition d = Read(content);
  ASSERT_EQ(d.DockerPathWrites.size(), 2001u);
  size_t added = 0, expanded = 0;
  for (const Reference& w : d.DockerPathWrites) {
    added += w.Value.size() - std::min(w.Value.size(), w.Evidence.Value.size());
    expanded += w.Value != w.Evidence.Value;
  }
  EXPECT_LE(added, 64 * 1024 + content.size());
  EXPECT_GT(added, 64 * 1024 + content.size() - kStringBound);
  EXPECT_EQ(d.DockerPathWrites[0].Kind, "run_instruction_opaque");
  EXPECT_EQ(d.DockerPathWrites[0].Value, ("RUN echo " + std::string(kStringBound, 'b')).substr(0, kStringBound));
  EXPECT_EQ(d.DockerPathWrites[expanded].Kind, "run_instruction_opaque");
  EXPECT_EQ(d.DockerPathWrites[expanded].Value, "RUN echo $B10");
  EXPECT_EQ(Render(d.DockerPathWrites[2000]),
            "L2013 run_instruction_opaque RUN echo plain $UNKNOWN \\ [local] RUN=RUN echo plain $UNKNOWN \\ "
            "stage=0");
}

// Here-document bodies are no instructions: no phantom ADD from an nginx add_header line, no variable from an
// env line, no stage from a FROM line; the instruction that opens one is opaque.
TEST(DockerfileMends, HeredocBodiesSkipped) {
  Definition d = Read(
      "FROM nginx\n"
      "COPY <<EOF /etc/nginx/conf.d/site.conf\n"
      "  add_header X-Frame-Options DENY;\n"
      "env X=1\n"
      "FROM evil AS e\n"
      "EOF\n"
      "COPY app.conf <<'CONF' /etc/app/\n"
      "ADD x y\n"
      "CONF\n"
      "RUN cat <<A <<-B > /out\n"
      "cmd inside\n"
      "A\n"
      "\t\tADD z w\n"
      "\tB\n"
      "RUN apt-get update && \\\n"
      "    cat <<'EOT' > /etc/motd\n"
      "COPY ghost /ghost\n"
      "EOT\n"
      "RUN echo \"<<NOT\" $X <<<here 2<<-E\n"
      "ENV X=2\n"
      "E\n"
      "RUN echo $X\n");
  EXPECT_EQ(Render(d.References),
            (std::vector<std::string>{"L1 base_image_or_stage nginx [external] FROM=nginx stage=0",
                                      "L7 copy_source app.conf [local] COPY source=app.conf stage=0 to=/etc/app/"}));
  EXPECT_EQ(Render(d.DockerPathWrites),
            (std::vector<std::string>{
                "L2 copy_opaque [local] COPY stage=0 to=/etc/nginx/conf.d/site.conf",
                "L7 copy_opaque [local] COPY stage=0 to=/etc/app/",
                "L10 run_instruction_opaque RUN cat <<A <<-B > /out [local] RUN=RUN cat <<A <<-B > /out stage=0",
                "L15 run_instruction_opaque RUN apt-get update && \\ [local] RUN=RUN apt-get update && \\ stage=0",
                "L16 run_instruction_opaque cat <<'EOT' > /etc/motd [local] RUN=cat <<'EOT' > /etc/motd stage=0",
                "L19 run_instruction_opaque RUN echo \"<<NOT\" $X <<<here 2<<-E [local] RUN=RUN echo \"<<NOT\" $X "
                "<<<here 2<<-E stage=0",
                "L22 run_instruction RUN echo $X [local] RUN=RUN echo $X stage=0"}));
  EXPECT_EQ(d.DockerFinalStage, "0");

  // An unterminated here-document runs to the end of the file.
  Definition open = Read("FROM a\nRUN <<EOF\nFROM b\nCMD [\"node\"]\n");
  ASSERT_EQ(open.References.size(), 1u);
  EXPECT_EQ(open.DockerFinalStage, "0");
}

// Once a RUN value is opaque it is left as it is: continuation lines do not rebuild its 8 KiB each time.
TEST(DockerfileMends, OpaqueRunNotExtended) {
  // The cut falls inside blanks, which rebuilding would trim and refill.
  std::string first = "RUN echo " + std::string(kStringBound - 19, 'x') + std::string(20, ' ') + "tail \\";
  std::string content = "FROM a\n" + first + "\n";
  for (int i = 0; i < 2000; ++i) content += "  more" + std::to_string(i) + " \\\n";
  content += "  end\n";
  Definition d = Read(content);
  ASSERT_EQ(d.DockerPathWrites.size(), 1u);
  EXPECT_EQ(d.DockerPathWrites[0].Kind, "run_instruction_opaque");
  EXPECT_EQ(d.DockerPathWrites[0].Value, first.substr(0, kStringBound));
  EXPECT_EQ(d.DockerPathWrites[0].Evidence.Value, first.substr(0, kStringBound));

  // A value that grows past the budget by its continuation lines is cut once and stays so.
  std::string grow = "FROM a\nRUN echo start \\\n";
  for (int i = 0; i < 2000; ++i) grow += "  word" + std::to_string(i) + " \\\n";
  grow += "  end\n";
  Definition g = Read(grow);
  ASSERT_EQ(g.DockerPathWrites.size(), 1u);
  EXPECT_EQ(g.DockerPathWrites[0].Kind, "run_instruction_opaque");
  std::string joined = "RUN echo start";
  for (int i = 0; i < 2000; ++i) joined += " word" + std::to_string(i);
  EXPECT_EQ(g.DockerPathWrites[0].Value, joined.substr(0, kStringBound));
}

// Exec-form arrays are decoded with a depth limit: a 1 MiB nested array is unresolved, not a deep recursion.
TEST(DockerfileMends, NestedExecArray) {
  std::string nested = "FROM a\nCMD " + std::string(512 * 1024, '[') + std::string(512 * 1024, ']') + "\n";
  Definition d = Read(nested);
  ASSERT_EQ(d.References.size(), 3u);
  EXPECT_EQ(d.References[1].Qualification, "unresolved");
  EXPECT_EQ(d.Coverage, "qualified");
  // Non-strings and nesting are no exec form; null reads as an empty word.
  for (std::string_view cmd :
       {"CMD [\"node\", 1]", "CMD [[\"node\"]]", "CMD []", "CMD [null, \"x\"]", "CMD [\"node\"] extra"}) {
    EXPECT_EQ(Read("FROM a\n" + std::string(cmd) + "\n").References[1].Qualification, "unresolved") << cmd;
  }
  EXPECT_EQ(Read("FROM a\nCMD [\"node\", null]\n").References[1].Value, "node");
  // Only text that begins with "[" is an exec form.
  EXPECT_EQ(Read("FROM a\nCMD {\"a\": 1}\n").References[1].Qualification, "withheld_arguments");
  EXPECT_EQ(Read("FROM a\nCMD [ \"nginx\" ,\"-g\" ]  \n").References[1].Value, "nginx");
}

// A remote address is never a local path and loses its user information, query and fragment.
TEST(DockerfileMends, RemoteSources) {
  Definition d = Read(
      "FROM a\nADD https://user:token@example.com/a.tgz?sig=1#frag git@github.com:o/r.git /opt/\n"
      "COPY https://example.com/x local.txt /x/\n");
  EXPECT_EQ(Render(d.DockerPathWrites),
            (std::vector<std::string>{
                "L2 add_source [external] ADD=https://example.com/a.tgz github.com:o/r.git stage=0 to=/opt/",
                "L3 copy_opaque [local] COPY stage=0 to=/x/"}));
  EXPECT_EQ(Render(d.References),
            (std::vector<std::string>{"L1 base_image_or_stage a [external] FROM=a stage=0",
                                      "L3 copy_source local.txt [local] COPY source=local.txt stage=0 to=/x/"}));
}

// Through the collector: the candidate names, the dispatch and the binary-data diagnostic.
TEST(Dockerfile, ThroughCollector) {
  auto c = NewCollector();
  std::vector<profile::Finding> findings;
  const base::Context ctx = base::Context::Background();
  const std::vector<std::pair<std::string, std::string>> files = {{"Dockerfile", "FROM a\n"},
                                                                  {"svc/dockerfile.dev", "FROM b\n"},
                                                                  {"svc/prod.Dockerfile", "FROM c\n"},
                                                                  {"Containerfile", "FROM d\n"},
                                                                  {"bin/Dockerfile", std::string("FROM e\0", 7)},
                                                                  {"docs/Dockerfile", "FROM f\n"}};
  for (const auto& [path, content] : files) {
    ASSERT_FALSE(c->Detect(ctx, {path, static_cast<int64_t>(content.size()), content, "", true}, findings));
  }
  Report r = c->Finish();
  std::vector<std::string> ids;
  for (const Definition& d : r.Definitions) ids.push_back(d.ID);
  EXPECT_EQ(ids, (std::vector<std::string>{"container_build:dockerfile:Dockerfile#(root)",
                                           "container_build:dockerfile:svc/dockerfile.dev#svc"}));
  ASSERT_EQ(r.Diagnostics.size(), 1u);
  EXPECT_EQ(r.Diagnostics[0].Path, "bin/Dockerfile");
  EXPECT_EQ(r.Diagnostics[0].Code, "parse_error");
  EXPECT_EQ(r.Diagnostics[0].Message, "Dockerfile contains binary data");
  EXPECT_EQ(r.Coverage.ParsedFiles, 2);
}

}  // namespace
}  // namespace tovrik::deployables

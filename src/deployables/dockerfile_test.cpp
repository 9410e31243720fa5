#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/strings.h"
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

}  // namespace
}  // namespace tovrik::deployables

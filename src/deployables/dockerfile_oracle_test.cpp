// The Dockerfile reader against the npm parser dockerfile-ast (a black-box oracle run through node), instruction
// by instruction: each FROM (line, image, AS name as written), each COPY --from (line, value) and each CMD and
// ENTRYPOINT (line, exec or shell form).
//
// The reader is line-based on purpose, so some instructions read differently; every such difference is put down
// to one rule of the reader (Explain) and counted, and a difference no rule explains fails the test.
// - RealShaped: a committed set of real-shaped Dockerfiles, with the differences it is expected to show.
// - Collections: a collection generated here from a table of instruction forms, with the figures it is expected
//   to show, then every Dockerfile below the directories in TOVRIK_DOCKERFILE_COLLECTIONS (colon-separated), when
//   set; tests/dockerfile_oracle/compare.sh extracts real collections and runs it, printing the figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/strings.h"
#include "base/unicode.h"
#include "deployables/dockerfile_samples.h"
#include "deployables/readers.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"

namespace tovrik::deployables {
namespace {

namespace fs = std::filesystem;
using testsupport::ShellQuote;

// JSON text of a string as JavaScript's JSON.stringify writes it for valid UTF-8.
std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// One compared instruction: its kind and line, and the compared fields in the oracle's line format.
struct Record {
  std::string kind;
  int64_t line = 0;
  std::string fields;
  bool operator==(const Record&) const = default;
};
using Records = std::map<std::pair<int64_t, std::string>, std::string>;  // (line, kind) -> fields

Records Ours(std::string_view path, std::string_view content) {
  Records out;
  internal::ReadResult r = internal::ReadDockerfile(path, content);
  for (const Definition& d : r.definitions) {
    std::map<int64_t, std::string> stage_names;
    for (const Evidence& e : d.Evidence) {
      if (e.Field == "stage") stage_names[e.Line] = e.Value;
    }
    for (const Reference& ref : d.References) {
      int64_t line = ref.Evidence.Line;
      if (ref.Kind == "base_image_or_stage") {
        out[{line, "FROM"}] = Quote(ref.Value) + "\t" + Quote(stage_names[line]);
      } else if (ref.Kind == "copy_from") {
        out[{line, "COPY_FROM"}] = Quote(ref.Value);
      } else if (ref.Kind == "docker_cmd" || ref.Kind == "docker_entrypoint") {
        std::string form = base::HasSuffix(ref.Evidence.Basis, "-exec") ? "exec" : "shell";
        out[{line, ref.Kind == "docker_cmd" ? "CMD" : "ENTRYPOINT"}] = form;
      }
    }
  }
  return out;
}

// The oracle's records of each listed file.
std::map<std::string, Records> Oracle(const std::vector<std::string>& files, const testsupport::TempDir& tmp) {
  std::string list;
  for (const std::string& f : files) list += f + "\n";
  tmp.Write("list.txt", list);
  std::string script = tovrik::testing::SourceDir() + "/tests/dockerfile_oracle/records.js";
  testsupport::CommandResult run =
      testsupport::RunCommand("node " + ShellQuote(script) + " " + ShellQuote(testsupport::NpmOracleDir()) + " " +
                              ShellQuote(tmp / "list.txt"));
  EXPECT_EQ(run.status, 0) << "node " << script;
  std::map<std::string, Records> out;
  Records* current = nullptr;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string_view> parts = base::SplitN(line, "\t", 3);
    if (parts.size() == 2 && parts[0] == "file") {
      current = &out[std::string(parts[1])];
    } else if (parts.size() == 3 && current != nullptr) {
      (*current)[{std::stoll(std::string(parts[1])), std::string(parts[0])}] = std::string(parts[2]);
    }
  }
  return out;
}

// Why a record differs, by the rule of the reader that makes it so; "" when no rule explains it.
std::string Explain(const std::vector<std::string_view>& lines, int64_t line, const std::string& kind,
                    const std::string* ours, const std::string* oracle) {
  std::string_view text = line >= 1 && line <= static_cast<int64_t>(lines.size()) ? lines[line - 1] : "";
  std::string_view trimmed = base::unicode::TrimSpace(text);
  for (std::string_view l : lines) {
    std::string_view t = base::unicode::TrimSpace(l);
    if (!base::HasPrefix(t, "#")) break;
    if (base::HasPrefix(base::ToLowerASCII(base::TrimSpaceASCII(t.substr(1))), "escape")) {
      return "escape directive not read: the continuation character stays the backslash";
    }
  }
  // An instruction whose first line is inside a continued instruction is not read as one.
  for (int64_t i = line - 1; i >= 1; --i) {
    std::string_view prev = base::unicode::TrimSpace(lines[i - 1]);
    if (prev.empty() || base::HasPrefix(prev, "#")) continue;
    if (base::HasSuffix(prev, "\\")) return "the line continues a RUN or launch instruction: not read as one";
    break;
  }
  if (kind == "FROM" && ours == nullptr) return "FROM outside the FROM pattern opens no stage";
  if (kind == "FROM" && base::HasSuffix(trimmed, "\\")) return "FROM continued on the next line: its first line alone";
  if ((kind == "CMD" || kind == "ENTRYPOINT") && ours != nullptr && oracle != nullptr) {
    std::string_view rest = base::unicode::TrimSpace(trimmed.substr(trimmed.find_first_of(" \t") + 1));
    if (*ours == "exec" && base::HasPrefix(rest, "[")) return "bracketed text that is no JSON array: exec form";
    if (*ours == "shell" && base::HasSuffix(trimmed, "\\")) return "launch text continued on the next line";
  }
  if (kind == "COPY_FROM" && ours == nullptr && !base::Contains(trimmed, "--from=")) {
    return "--from without \"=\" is no COPY --from: a plain COPY";
  }
  if (kind == "COPY_FROM" && ours == nullptr && base::HasSuffix(trimmed, "\\")) {
    return "COPY --from value followed by a continued line";
  }
  return "";
}

struct Tally {
  std::map<std::string, int> oracle, agree;
  std::map<std::string, int> reasons;
  std::vector<std::string> unexplained;
};

void Compare(const std::string& name, std::string_view content, const Records& oracle, Tally* tally) {
  Records ours = Ours(name, content);
  std::vector<std::string_view> lines = base::Split(content, "\n");
  std::map<std::pair<int64_t, std::string>, bool> keys;
  for (const auto& [k, v] : oracle) keys[k] = true;
  for (const auto& [k, v] : ours) keys[k] = true;
  for (const auto& [key, unused] : keys) {
    auto o = oracle.find(key);
    auto u = ours.find(key);
    if (o != oracle.end()) ++tally->oracle[key.second];
    if (o != oracle.end() && u != ours.end() && o->second == u->second) {
      ++tally->agree[key.second];
      continue;
    }
    const std::string* us = u != ours.end() ? &u->second : nullptr;
    const std::string* them = o != oracle.end() ? &o->second : nullptr;
    std::string why = Explain(lines, key.first, key.second, us, them);
    if (why.empty()) {
      tally->unexplained.push_back(name + ":" + std::to_string(key.first) + " " + key.second +
                                   " ours=" + (us ? *us : "-") + " oracle=" + (them ? *them : "-"));
    } else {
      ++tally->reasons[why];
    }
  }
}

std::string Summary(const Tally& t, int files) {
  std::ostringstream s;
  s << files << " Dockerfiles\n";
  for (const auto& [kind, n] : t.oracle) {
    auto a = t.agree.find(kind);
    s << "  " << kind << ": " << (a == t.agree.end() ? 0 : a->second) << " of " << n << " agree\n";
  }
  for (const auto& [why, n] : t.reasons) s << "  explained (" << n << "): " << why << "\n";
  for (const std::string& u : t.unexplained) s << "  UNEXPLAINED " << u << "\n";
  return s.str();
}

// Instruction forms the generated collection is made of, by the place they take in a file. Each is one
// instruction, some continued over lines; together they hold the forms the reader reads and the ones it reads
// differently on purpose.
struct Forms {
  std::vector<std::string> from, body, copy_from, launch;
};

const Forms& GeneratedForms() {
  static const Forms forms = {
      {
          "FROM alpine",
          "FROM alpine:3.20 AS build",
          "FROM golang:1.22@sha256:" + std::string(64, 'a') + " AS Builder",
          "FROM --platform=$BUILDPLATFORM node:20 AS deps",
          "FROM --platform=linux/arm64 busybox:1.36",
          "from ubuntu:22.04 as runner",
          "FROM\tdebian:bookworm\tAS\tfetch",
          "  FROM scratch",
          "FROM ${BASE_IMAGE}",
          "FROM $BASE AS x",
          "FROM registry.example.com:5000/team/app:1.0 AS base",
          "FROM build",
          "FROM --pull=always alpine:3.19",
          "FROM --platform=linux/amd64 \\\n    debian:bookworm AS continued",
      },
      {
          "RUN apk add --no-cache curl",
          "RUN set -e \\\n && make \\\n && make install",
          "# a comment",
          "",
          "WORKDIR /app",
          "ENV A=1 \\\n    B=2",
          "ARG VERSION=1",
          "RUN <<EOF\nset -e\nFROM evil\nCMD [\"x\"]\nEOF",
          "ONBUILD COPY . /src",
          "EXPOSE 8080",
          "USER app",
          "HEALTHCHECK --interval=30s CMD curl -f http://localhost/ || exit 1",
          "RUN echo one \\\n# a comment inside the continuation\n    two",
          "LABEL org.example.name=\"app\"",
          "COPY package.json yarn.lock ./",
          "RUN apt-get install -y \\\n    curl \\\nCMD [\"inside the RUN\"]",
      },
      {
          "COPY --from=build /out/app /app",
          "COPY --from=0 /a /b",
          "COPY --chown=1:1 --from=deps /x /y",
          "COPY --from=nginx:latest /etc/nginx/nginx.conf /etc/nginx/",
          "COPY --from=$STAGE /a /b",
          "COPY --from fetch /a /",
          "copy --from=Build /a /b",
          "COPY --link --from=build /a /b",
          "COPY --from=build \\\n    /a /b",
          "COPY --from=build --chmod=755 run.sh /usr/local/bin/",
      },
      {
          "CMD [\"node\", \"server.js\"]",
          "CMD node server.js",
          "ENTRYPOINT [\"/entrypoint.sh\"]",
          "ENTRYPOINT /entrypoint.sh",
          "CMD [ \"python\", \"-m\", \"app\" ]",
          "CMD []",
          "CMD [echo, hi]",
          "ENTRYPOINT ['sh', '-c']",
          "cmd [\"a\"]",
          "CMD [\"a\", \\\n     \"b\"]",
          "CMD echo \\\n    hi",
          "ENTRYPOINT [\"tini\", \"--\"]",
          "CMD [\"sh\", \"-c\", \"echo \\\"q\\\"\"]",
      },
  };
  return forms;
}

// The generated collection: `files` Dockerfiles, each an optional ARG, then one to three stages of a FROM, up to
// four body instructions, maybe a COPY --from and maybe a launch instruction, the forms picked by a fixed linear
// congruential sequence (so every run makes the same files); every fifth file has CRLF line ends and every
// thirteenth begins with an escape directive.
std::vector<testdata::DockerfileSample> GeneratedCollection(int files) {
  const Forms& forms = GeneratedForms();
  uint64_t state = 20240101;
  const auto next = [&state](size_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<size_t>((state >> 33) % n);
  };
  std::vector<testdata::DockerfileSample> out;
  for (int f = 0; f < files; ++f) {
    std::vector<std::string> lines;
    if (f % 13 == 12) lines.push_back("# escape=`");
    if (next(3) == 0) lines.push_back("ARG BASE_IMAGE=alpine:3.20");
    for (size_t stages = 1 + next(3); stages > 0; --stages) {
      lines.push_back(forms.from[next(forms.from.size())]);
      for (size_t body = next(5); body > 0; --body) lines.push_back(forms.body[next(forms.body.size())]);
      if (next(2) == 0) lines.push_back(forms.copy_from[next(forms.copy_from.size())]);
      if (next(2) == 0) lines.push_back(forms.launch[next(forms.launch.size())]);
    }
    std::string content;
    for (const std::string& l : lines) content += l + "\n";
    if (f % 5 == 4) content = base::ReplaceAll(content, "\n", "\r\n");
    out.push_back({"gen/" + std::to_string(f) + (f % 4 == 3 ? "/Dockerfile.dev" : "/Dockerfile"), content});
  }
  return out;
}

bool IsDockerfile(const fs::path& p) {
  std::string base = base::ToLowerASCII(p.filename().string());
  return base == "dockerfile" || base::HasPrefix(base, "dockerfile.");
}

// The Dockerfiles below `dir`, compared with the oracle: the summary, with any unexplained difference.
std::string CompareCollection(const std::string& dir, const testsupport::TempDir& tmp, Tally* tally) {
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file() && IsDockerfile(e.path())) files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  std::map<std::string, Records> oracle = Oracle(files, tmp);
  for (const std::string& f : files) {
    std::string rel = fs::relative(f, dir).generic_string();
    Compare(rel, testsupport::ReadFile(f), oracle[f], tally);
  }
  return Summary(*tally, static_cast<int>(files.size()));
}

// The samples written below a directory of `tmp` and compared with the oracle: the summary.
std::string CompareSamples(const std::vector<testdata::DockerfileSample>& samples, const testsupport::TempDir& tmp) {
  for (const testdata::DockerfileSample& s : samples) tmp.Write("samples/" + s.path, s.content);
  Tally tally;
  return CompareCollection(tmp / "samples", tmp, &tally);
}

TEST(DockerfileOracle, RealShaped) {
  TOVRIK_REQUIRE_TOOL("node", "node --version");
  testsupport::TempDir tmp("dockerfile-oracle");
  // Every difference of the set, each by the rule of the reader that makes it.
  EXPECT_EQ(CompareSamples(testdata::DockerfileSamples(), tmp), R"(6 Dockerfiles
  CMD: 4 of 5 agree
  COPY_FROM: 3 of 4 agree
  ENTRYPOINT: 2 of 3 agree
  FROM: 11 of 14 agree
  explained (1): --from without "=" is no COPY --from: a plain COPY
  explained (1): FROM continued on the next line: its first line alone
  explained (1): FROM outside the FROM pattern opens no stage
  explained (2): bracketed text that is no JSON array: exec form
  explained (1): escape directive not read: the continuation character stays the backslash
)");
}

TEST(DockerfileOracle, Collections) {
  TOVRIK_REQUIRE_TOOL("node", "node --version");
  testsupport::TempDir tmp("dockerfile-oracle");
  const std::string summary = CompareSamples(GeneratedCollection(150), tmp);
  std::cout << "generated: " << summary;
  // Every difference of the generated collection, each by the rule of the reader that makes it.
  EXPECT_EQ(summary, R"(150 Dockerfiles
  CMD: 75 of 88 agree
  COPY_FROM: 127 of 134 agree
  ENTRYPOINT: 27 of 33 agree
  FROM: 236 of 282 agree
  explained (6): --from without "=" is no COPY --from: a plain COPY
  explained (23): FROM continued on the next line: its first line alone
  explained (23): FROM outside the FROM pattern opens no stage
  explained (14): bracketed text that is no JSON array: exec form
  explained (6): escape directive not read: the continuation character stays the backslash
)");
  const char* env = std::getenv("TOVRIK_DOCKERFILE_COLLECTIONS");
  for (std::string_view dir : base::Split(env == nullptr ? "" : env, ":")) {
    if (dir.empty()) continue;
    Tally tally;
    const std::string found = CompareCollection(std::string(dir), tmp, &tally);
    std::cout << dir << ": " << found;
    EXPECT_TRUE(tally.unexplained.empty()) << found;
  }
}

}  // namespace
}  // namespace tovrik::deployables

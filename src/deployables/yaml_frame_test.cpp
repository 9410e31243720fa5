/*
 * Exercises the YAML frame from raw text to definitions, and the path through the collector to the
 * final report. Most tests are tables of contents with the expected names or error, run through
 * ReadYAML, which refuses, decodes, dispatches and renames in that order. The shared helpers are
 * checked directly on small decoded documents. The tests that use a collector feed it files with
 * Detect first and then call Finish once, whose report holds the definitions, omissions and
 * diagnostics they compare.
 */
#include "deployables/yaml_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/context.h"
#include "deployables/collector.h"
#include "deployables/readers.h"
#include "json/writer.h"
#include "yaml/decode.h"

namespace tovrik::deployables::internal {
namespace {

// Accepts any top-level type, unlike ReadYAML, because the helper tests also need lists. On bad
// YAML the test is marked failed and a default value is returned, so the caller carries on.
yaml::Value Doc(std::string_view text) {
  base::Result<yaml::Value> v = yaml::DecodeFirst(text, {.top = yaml::Options::Top::kAny});
  EXPECT_TRUE(v.ok()) << v.error().message();
  return v.ok() ? *v : yaml::Value();
}

// Keeps the order of the definitions, so comparisons with it check order as well as content.
std::vector<std::string> Names(const ReadResult& r) {
  std::vector<std::string> out;
  for (const Definition& d : r.definitions) out.push_back(d.Kind + ":" + d.Provider + ":" + d.Name);
  return out;
}

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The name would select the Compose reader, so these rows show that null documents are dropped
// before dispatch: no document at all, comments only, bare markers and an explicit null.
TEST(YamlFrame, EmptyAndCommentOnlyFilesGiveNothing) {
  for (std::string_view content : {"", "# only a comment\n", "---\n...\n", "~\n", "---\n# c\n---\n"}) {
    ReadResult r = ReadYAML("docker-compose.yml", content);
    EXPECT_FALSE(r.error) << content;
    EXPECT_FALSE(r.recognised) << content;
    EXPECT_TRUE(r.definitions.empty()) << content;
    EXPECT_TRUE(r.issues.empty()) << content;
  }
}

TEST(YamlFrame, DocumentLimit) {
  const std::string service = "services:\n  api:\n    image: nginx\n";
  // Exactly 128 documents are still within the limit, hence no issue below.
  const std::string doc128 = Repeat("---\n" + service, kYamlDocuments);
  ReadResult whole = ReadYAML("compose.yml", doc128);
  EXPECT_FALSE(whole.error);
  EXPECT_TRUE(whole.issues.empty());
  ASSERT_EQ(whole.definitions.size(), 128u);
  // All 128 documents declare the same service, so the one at index 127 is the 128th occurrence.
  EXPECT_EQ(whole.definitions[127].Name, "api#document-128");
  // A 129th document, whatever it holds (even text that does not decode), gives the limit and the first 128.
  for (std::string_view tail : {"services:\n  web:\n    image: x\n", "[unclosed\n", "- a list\n", ""}) {
    // With the empty tail, the last "---" alone still counts as a 129th document.
    ReadResult r = ReadYAML("compose.yml", doc128 + "---\n" + std::string(tail));
    ASSERT_EQ(r.definitions.size(), 128u) << tail;
    EXPECT_TRUE(r.recognised);
    EXPECT_FALSE(r.error);
    ASSERT_EQ(r.issues.size(), 1u);
    EXPECT_EQ(r.issues[0].first, "yaml_document_limit");
    EXPECT_EQ(r.issues[0].second, 1);
  }
  // Through the collector: the omission, its message, and the definitions kept.
  auto c = NewCollector();
  std::vector<profile::Finding> findings;
  const std::string content = doc128 + "---\n" + service;
  ASSERT_FALSE(
      c->Detect(base::Context::Background(), {"compose.yml", int64_t(content.size()), content, "", true}, findings));
  Report report = c->Finish();
  EXPECT_EQ(report.Definitions.size(), 128u);
  EXPECT_EQ(report.Omissions.at("yaml_document_limit"), 1);
  ASSERT_EQ(report.Diagnostics.size(), 1u);
  EXPECT_EQ(report.Diagnostics[0].Message, "File has more than 128 YAML documents; only the first 128 were parsed.");
  // A file cut at the limit counts as parsed; the omission shows in the status instead.
  EXPECT_EQ(report.Coverage.ParsedFiles, 1);
  EXPECT_EQ(report.Status, "partial");
}

TEST(YamlFrame, RefusalsBeforeDecoding) {
  const std::string body = "services:\n  api:\n    image: nginx\n";
  struct Row {
    std::string content;
    std::string error;  // empty: read
  };
  // Each row varies a readable Compose body around the limit of 64. A line of 130 spaces gives
  // depth 65 and is refused even in a comment, in literal text or when blank, because the check
  // knows no YAML. 129 spaces give 64 and pass. Tabs are not counted, and in the last row the tab
  // stops the count at one space, so the 300 spaces after it do not matter.
  const std::vector<Row> rows = {
      {body + "# " + std::string(1, '\0') + "\n", "YAML candidate contains binary data"},
      {body + std::string(130, ' ') + "# deep comment\n", "YAML nesting exceeds the supported depth"},
      {body + "x: |\n" + std::string(130, ' ') + "literal text\n", "YAML nesting exceeds the supported depth"},
      {std::string(130, ' ') + "\n" + body, "YAML nesting exceeds the supported depth"},
      {body + std::string(129, ' ') + "# comment\n", ""},
      {body + "x: |2\n  " + std::string(300, '\t') + "tabs\n", ""},
      {body + "x: |1\n \t" + std::string(300, ' ') + "a tab ends the count\n", ""},
  };
  for (const Row& row : rows) {
    ReadResult r = ReadYAML("compose.yml", row.content);
    if (row.error.empty()) {
      EXPECT_FALSE(r.error) << r.error.message();
      EXPECT_TRUE(r.recognised);
    } else {
      EXPECT_EQ(r.error.message(), row.error);
      EXPECT_TRUE(r.definitions.empty());
      EXPECT_FALSE(r.recognised);
    }
  }
  EXPECT_FALSE(TooDeep(std::string(129, ' '), 64));
  EXPECT_TRUE(TooDeep(std::string(130, ' '), 64));
  // With limit 2, six spaces give 3 and are refused, five give 2 and pass. The "a" line before
  // them shows that a newline restarts the count.
  EXPECT_TRUE(TooDeep("a\n" + std::string(6, ' ') + "b", 2));
  EXPECT_FALSE(TooDeep("a\n" + std::string(5, ' ') + "b", 2));
}

TEST(YamlFrame, DecodeFailures) {
  const std::string compose = "services:\n  api:\n    image: nginx\n";
  struct Row {
    std::string path, content;
    bool error;
  };
  // In the second row the first document is good, yet its service is lost with the failing one.
  // The last three rows separate the two conditions of the template exemption:
  // "chart/templates/deployment.yaml" meets both, "templates/deployment.yaml" lacks the slash
  // before the directory, and "broken.yaml" has no "{{" in its content.
  const std::vector<Row> rows = {
      {"compose.yml", "- a\n- b\n", true},
      {"compose.yml", compose + "---\n- a list later\n", true},
      {"compose.yml", "just a scalar\n", true},
      {"compose.yml", "a: [unclosed\n", true},
      {"chart/templates/deployment.yaml", "metadata:\n  name: {{ .Values.name }}\n  labels: {{ x }: y\n", false},
      {"templates/deployment.yaml", "metadata:\n  name: {{ .Values.name }}\n  labels: {{ x }: y\n", true},
      {"chart/templates/broken.yaml", "a: [unclosed\n", true},
  };
  for (const Row& row : rows) {
    ReadResult r = ReadYAML(row.path, row.content);
    EXPECT_TRUE(r.definitions.empty()) << row.content;
    EXPECT_FALSE(r.recognised);
    if (row.error) {
      ASSERT_TRUE(r.error) << row.content;
      // rfind with position 0 can match only at the start, so this is a prefix test; the next
      // check requires decoder text after the prefix.
      EXPECT_EQ(r.error.message().rfind("malformed or unsupported YAML: ", 0), 0u) << r.error.message();
      EXPECT_GT(r.error.message().size(), std::string("malformed or unsupported YAML: ").size());
    } else {
      EXPECT_FALSE(r.error) << r.error.message();
    }
  }
  EXPECT_EQ(ReadYAML("compose.yml", "- a\n").error.message(),
            "malformed or unsupported YAML: line 1 column 1: the document is a list, not a map");
}

TEST(YamlFrame, DispatchByNameThenContent) {
  const std::string compose = "services:\n  api:\n    image: nginx\n";
  const std::string workflow = "on: push\njobs:\n  build:\n    runs-on: x\n";
  const std::string gitlab = "build:\n  script: make\n";
  struct Row {
    std::string path, content;
    std::vector<std::string> names;
  };
  // Base names match in any case, as "Docker-Compose.YAML" shows, but the workflow directory must
  // match exactly and open the path. "compose.override.yml" fits no name row and its content fits
  // no content row. The Skaffold row carries apiVersion and kind, so it would pass as Kubernetes
  // if the name did not claim it first.
  const std::vector<Row> rows = {
      {"compose.yml", compose, {"service:compose:api"}},
      {"deploy/Docker-Compose.YAML", compose, {"service:compose:api"}},
      {"compose.override.yml", compose, {}},
      {".github/workflows/docker-compose.yml", compose, {"service:compose:api"}},
      {".github/workflows/ci.yml", workflow, {"workflow:github-actions:workflow"}},
      {".github/workflows/release/ci.yml", workflow, {}},
      {"app/.github/workflows/ci.yml", workflow, {}},
      {".GitHub/workflows/ci.yml", workflow, {}},
      {"ci/.gitlab-ci.yml", gitlab, {"workflow:gitlab-ci:pipeline"}},
      {".GITLAB-CI.YAML", gitlab, {"workflow:gitlab-ci:pipeline"}},
      {".github/workflows/.gitlab-ci.yml", gitlab, {}},
      {"other.yml", gitlab, {}},
      // Matched by name: a chart or Skaffold file never reaches the content rows, whatever its reader finds.
      {"Chart.yaml", compose, {}},
      {"skaffold.yaml", "apiVersion: skaffold/v4beta6\nkind: Config\n" + compose, {}},
  };
  for (const Row& row : rows) {
    ReadResult r = ReadYAML(row.path, row.content);
    EXPECT_FALSE(r.error) << row.path;
    EXPECT_EQ(Names(r), row.names) << row.path;
    EXPECT_EQ(r.recognised, !row.names.empty()) << row.path;
  }
}

TEST(YamlFrame, RepeatedNamesWithinAFile) {
  const std::string doc = "---\nservices:\n  api:\n    image: nginx\n  db:\n    image: postgres\n";
  // The suffix counts occurrences of one triple, not services: "api" appears in all three
  // documents and reaches 3, while "db" appears in two and stops at 2.
  ReadResult r = ReadYAML("docker-compose.yml", doc + doc + "---\nservices:\n  api:\n    build: .\n");
  EXPECT_EQ(Names(r),
            (std::vector<std::string>{"service:compose:api", "service:compose:db", "service:compose:api#document-2",
                                      "service:compose:db#document-2", "service:compose:api#document-3"}));
  ReadResult gitlab = ReadYAML(".gitlab-ci.yml", "a:\n  script: x\n---\nb:\n  script: y\n");
  EXPECT_EQ(Names(gitlab),
            (std::vector<std::string>{"workflow:gitlab-ci:pipeline", "workflow:gitlab-ci:pipeline#document-2"}));
  // Counting uses the names as they were: a name that already reads like a renamed one is a triple of its own.
  std::vector<Definition> defs(3);
  // Kind and provider stay empty, so the name alone separates the triples. The second "a" gets
  // number 2 although defs[1] already carries that text.
  defs[0].Name = "a";
  defs[1].Name = "a#document-2";
  defs[2].Name = "a";
  DisambiguateDocumentDefinitions(defs);
  EXPECT_EQ(defs[2].Name, "a#document-2");
  EXPECT_EQ(defs[1].Name, "a#document-2");
  // The changed name is cut to the bound.
  std::vector<Definition> big(2);
  // The names already fill the bound, so the whole suffix is cut off and the text ends up
  // unchanged.
  big[0].Name = big[1].Name = std::string(kStringBound, 'n');
  DisambiguateDocumentDefinitions(big);
  EXPECT_EQ(big[1].Name, std::string(kStringBound, 'n'));
}

TEST(YamlFrame, Helpers) {
  const std::string content = "name: x\n  on: indented\n\"on\": quoted\non:\n  push:\non: again\n";
  EXPECT_EQ(TopLevelKeyLine(content, "on"), 4);
  EXPECT_EQ(TopLevelKeyLine(content, "name"), 1);
  EXPECT_EQ(TopLevelKeyLine(content, "push"), 0);
  EXPECT_EQ(TopLevelKeyLine("onward: 1\n", "on"), 0);
  EXPECT_EQ(TopLevelKeyLine("", "on"), 0);

  // The integer, boolean and null keys drop out, and byte order puts "B" before "a".
  EXPECT_EQ(SortedKeys(Doc("b: 1\n1: x\na: 2\ntrue: 3\n~: 4\nB: 5\n")), (std::vector<std::string>{"B", "a", "b"}));
  EXPECT_TRUE(SortedKeys(Doc("- a\n")).empty());

  struct Row {
    std::string yaml;
    std::vector<std::string> names;
  };
  // In the third row 3, null and the nested list are dropped while both "db" items stay. Map items
  // give one name per string key, so key 7 is skipped; their values take a text form in which a
  // nested map lists its keys in order.
  const std::vector<Row> rows = {
      {"v: db", {"db"}},
      {"v: {db: {condition: service_healthy}, cache: null}", {"cache", "db"}},
      {"v: [db, cache, db, 3, null, [x]]", {"cache", "db", "db"}},
      {"v: [{local: /ci/a.yml}, {project: grp/p, file: [/a.yml, /b.yml], ref: 1.5}, b.yml]",
       {"b.yml", "file:[/a.yml /b.yml]", "local:/ci/a.yml", "project:grp/p", "ref:1.5"}},
      {"v: [{a: 1000000.0, b: null, c: true, d: {y: 2, x: [1]}, 7: skipped}]",
       {"a:1e+06", "b:<nil>", "c:true", "d:map[x:[1] y:2]"}},
      {"v: 42", {}},
      {"v: null", {}},
      {"v: true", {}},
  };
  for (const Row& row : rows) {
    yaml::Value doc = Doc(row.yaml);
    EXPECT_EQ(NamesOfKey(doc, "v"), row.names) << row.yaml;
  }
  EXPECT_TRUE(NamesOfKey(Doc("w: db"), "v").empty());

  yaml::Value typed = Doc("s: text\nm: {a: 1}\nl: [1]\nn: 3\n");
  EXPECT_NE(FindString(typed, "s"), nullptr);
  EXPECT_EQ(FindString(typed, "n"), nullptr);
  EXPECT_NE(FindMap(typed, "m"), nullptr);
  EXPECT_EQ(FindMap(typed, "l"), nullptr);
  EXPECT_NE(FindList(typed, "l"), nullptr);
  EXPECT_EQ(FindList(typed, "absent"), nullptr);
}

}  // namespace
}  // namespace tovrik::deployables::internal

namespace tovrik::deployables {
namespace {

// Secrets planted in build contexts, includes and image references reach neither the report's JSON nor any
// diagnostic (the text that goes to the terminal and to standard error).
TEST(YamlFrame, PlantedTokensNeverLeave) {
  const std::string token = "PLANTED-tok3n";
  // The token sits in the user part, the query or the fragment of addresses. The broken file
  // places it before the syntax error, so that the diagnostic text is tested as well.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"compose.yml",
       "services:\n"
       "  a:\n"
       "    build: https://ci:" +
           token + "@github.com/acme/a.git?access_token=" + token +
           "#main\n"
           "  b:\n"
           "    build:\n"
           "      context: ssh://deploy:" +
           token +
           "@git.example.com/acme/b.git\n"
           "      dockerfile: https://x:" +
           token +
           "@example.com/Dockerfile\n"
           "    image: robot:" +
           token +
           "@registry.example.com/acme/b:1\n"
           "  c:\n"
           "    image: https://robot:" +
           token + "@registry.example.com/acme/c?sig=" + token + "\n"},
      {".github/workflows/ci.yml",
       "jobs:\n"
       "  build:\n"
       "    steps:\n"
       "      - uses: docker/build-push-action@v6\n"
       "        with:\n"
       "          context: https://bot:" +
           token + "@github.com/acme/app.git#" + token +
           "\n"
           "      - uses: docker://robot:" +
           token + "@ghcr.io/acme/tool:1\n"},
      {".gitlab-ci.yml",
       "include:\n"
       "  - remote: https://bot:" +
           token + "@gitlab.example.com/ci.yml?private_token=" + token +
           "\n"
           "  - https://bot:" +
           token +
           "@gitlab.example.com/other.yml\n"
           "job:\n"
           "  script: make\n"},
      {"broken/compose.yml", "services:\n  a:\n    build: https://ci:" + token + "@github.com/acme/a.git\n  b: [\n"},
  };
  auto c = NewCollector();
  std::vector<profile::Finding> findings;
  for (const auto& [path, content] : files) {
    ASSERT_FALSE(c->Detect(base::Context::Background(), {path, int64_t(content.size()), content, "", true}, findings));
  }
  Report r = c->Finish();
  // Three of the four files parse; the broken one accounts for the single diagnostic.
  EXPECT_EQ(r.Coverage.ParsedFiles, 3);
  ASSERT_EQ(r.Diagnostics.size(), 1u);
  EXPECT_EQ(r.Diagnostics[0].Code, "parse_error");
  for (const Diagnostic& d : r.Diagnostics) {
    EXPECT_EQ(d.Message.find("PLANTED"), std::string::npos) << d.Message;
  }
  json::Writer w;
  w.Write(r);
  const std::string json = w.Document().value();
  // Searching for the first part of the token also catches a copy that was cut short.
  EXPECT_EQ(json.find("PLANTED"), std::string::npos) << json;
  // What is kept of each address.
  for (const char* kept :
       {"https://github.com/acme/a.git", "ssh://git.example.com/acme/b.git", "registry.example.com/acme/b:1",
        "https://registry.example.com/acme/c", "https://github.com/acme/app.git", "docker://ghcr.io/acme/tool:1",
        "remote:https://gitlab.example.com/ci.yml", "https://gitlab.example.com/other.yml"}) {
    // The surrounding quotes require the address to be a whole JSON string, so a leftover user
    // part, query or fragment would fail the match.
    EXPECT_NE(json.find(std::string("\"") + kept + "\""), std::string::npos) << kept;
  }
}

}  // namespace
}  // namespace tovrik::deployables

/*
 * Feeds small manifests through ReadYAML and compares the definitions and references that come
 * out, flattened to short strings by two helpers so that a row can state its result in one line.
 * Image depth and cron schedules are tested on the functions directly, as their limits are easier
 * to reach there. The expected evidence lines depend on the exact layout of the texts, so adding
 * or moving a line in one changes them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "deployables/readers.h"
#include "deployables/yaml_frame.h"
#include "yaml/decode.h"

namespace tovrik::deployables::internal {
namespace {

// Expects a read without error. It uses EXPECT because gtest's ASSERT macros need a function
// returning void, so the result comes back even after a failure.
ReadResult Manifest(const std::string& content, std::string_view path = "deploy/app.yaml") {
  ReadResult r = ReadYAML(path, content);
  EXPECT_FALSE(r.error) << r.error.message();
  return r;
}

// "kind:provider:name k8s_kind namespace" of each definition.
std::vector<std::string> Shapes(const ReadResult& r) {
  std::vector<std::string> out;
  for (const Definition& d : r.definitions) {
    // An empty kind or namespace still leaves its space, which is why some expected shapes end in
    // one or two blanks.
    out.push_back(d.Kind + ":" + d.Provider + ":" + d.Name + " " + d.K8sKind + " " + d.Namespace);
  }
  return out;
}

// "kind=value(qualification)@line" of each reference.
std::vector<std::string> Refs(const Definition& d) {
  std::vector<std::string> out;
  for (const Reference& r : d.References) {
    // The line is part of the text, so a comparison also pins where the evidence points.
    out.push_back(r.Kind + "=" + r.Value + "(" + r.Qualification + ")@" + std::to_string(r.Evidence.Line));
  }
  return out;
}

// Covers where the name, namespace and definition kind come from, and the inputs that give no
// definition.
TEST(Kubernetes, IdentityOfObjects) {
  struct Row {
    std::string content;
    std::vector<std::string> shapes;
  };
  // A number is not a string: namespace 7 is dropped, and name 42 gives way to the object kind
  // "Pod". The Tekton row without kind or name has nothing left to be called by, so it gives no
  // definition. A lower-case "service" is an ordinary resource.
  const std::vector<Row> rows = {
      {"apiVersion: v1\nkind: Service\n", {"service:kubernetes:Service Service "}},
      {"apiVersion: apps/v1\nkind: Deployment\nmetadata: {name: api, namespace: shop}\n",
       {"workload:kubernetes:api Deployment shop"}},
      {"apiVersion: v1\nkind: ConfigMap\nmetadata: {name: cfg, namespace: 7}\n",
       {"infrastructure:kubernetes:cfg ConfigMap "}},
      {"apiVersion: networking.k8s.io/v1\nkind: Ingress\nmetadata: {name: web}\n",
       {"resource:kubernetes:web Ingress "}},
      {"apiVersion: example.com/v1\nkind: service\nmetadata: {name: x}\n", {"resource:kubernetes:x service "}},
      {"apiVersion: v1\nkind: Pod\nmetadata: {name: 42}\n", {"workload:kubernetes:Pod Pod "}},
      {"apiVersion: v1\nkind: Pod\nmetadata: [name]\n", {"workload:kubernetes:Pod Pod "}},
      {"apiVersion: v1\nkind: Pod\nmetadata: {name: ''}\n", {}},
      // Tekton by its API group: any kind, or none.
      {"apiVersion: tekton.dev/v1beta1\nkind: Task\nmetadata: {name: build}\n", {"workflow:tekton:build Task "}},
      {"apiVersion: tekton.dev/v1\nmetadata: {name: run}\n", {"workflow:tekton:run  "}},
      {"apiVersion: tekton.dev/v1\n", {}},
      {"apiVersion: triggers.tekton.dev/v1beta1\nkind: EventListener\nmetadata: {name: el}\n",
       {"resource:kubernetes:el EventListener "}},
      // Neither identity: an empty or missing kind, a kind that is not a string.
      {"apiVersion: v1\nkind: ''\nmetadata: {name: a}\n", {}},
      {"apiVersion: v1\nkind: [Pod]\nmetadata: {name: a}\n", {}},
      {"kind: Pod\nmetadata: {name: a}\n", {}},
  };
  for (const Row& row : rows) {
    ReadResult r = Manifest(row.content);
    EXPECT_EQ(Shapes(r), row.shapes) << row.content;
    // An empty list of shapes stands for a document that was not recognised, so one column serves
    // both checks.
    EXPECT_EQ(r.recognised, !row.shapes.empty()) << row.content;
    for (const Definition& d : r.definitions) {
      EXPECT_EQ(d.Coverage, "qualified");
      ASSERT_EQ(d.Evidence.size(), 1u);
      EXPECT_EQ(d.Evidence[0].Field, "kind");
      EXPECT_EQ(d.Evidence[0].Value, d.K8sKind);
      // The basis is built from the provider, giving "kubernetes-field" or "tekton-field".
      EXPECT_EQ(d.Evidence[0].Basis, d.Provider + "-field");
    }
  }
  // These two are the last entries of their tables, so the searches must run to the end; the
  // lower-case name shows that case counts.
  EXPECT_EQ(KubernetesDefinitionKind("ReplicationController"), "workload");
  EXPECT_EQ(KubernetesDefinitionKind("PersistentVolumeClaim"), "infrastructure");
  EXPECT_EQ(KubernetesDefinitionKind("deployment"), "resource");
}

TEST(Kubernetes, ImagesOfPodTemplates) {
  // Three documents in one file: a workload, a Service whose containers must be ignored, and a
  // Tekton task. In the task only the list under "containers" counts, not its steps or sidecars.
  const std::string content =
      "# kind: in a comment first\n"                                  // 1
      "apiVersion: apps/v1\n"                                         // 2
      "kind: Deployment\n"                                            // 3
      "metadata: {name: api}\n"                                       // 4
      "spec:\n"                                                       // 5
      "  template:\n"                                                 // 6
      "    spec:\n"                                                   // 7
      "      initContainers:\n"                                       // 8
      "        - {name: migrate, image: 'app:${TAG}'}\n"              // 9
      "      containers:\n"                                           // 10
      "        - {name: a, image: nginx:1.25}\n"                      // 11
      "        - {name: b, image: nginx:1.25}\n"                      // 12
      "        - {name: c, image: 3}\n"                               // 13
      "        - {name: d, image: ''}\n"                              // 14
      "        - robot:s3cr3t@registry.example.com/x:1\n"             // 15 (not a mapping)
      "        - {image: 'robot:s3cr3t@registry.example.com/y:1'}\n"  // 16
      "      ephemeralContainers:\n"                                  // 17
      "        - {name: debug, image: busybox}\n"                     // 18
      "---\n"
      "apiVersion: v1\n"
      "kind: Service\n"
      "metadata: {name: api}\n"
      "spec:\n"
      "  containers:\n"
      "    - {image: never-read}\n"
      "---\n"
      "apiVersion: tekton.dev/v1\n"
      "kind: Task\n"
      "metadata: {name: build}\n"
      "spec:\n"
      "  steps:\n"
      "    - {name: s, image: golang}\n"
      "  sidecars:\n"
      "    - {image: docker:dind}\n"
      "  x:\n"
      "    containers:\n"
      "      - {image: kaniko}\n";
  ReadResult r = Manifest(content);
  ASSERT_EQ(r.definitions.size(), 3u);
  // Every evidence line is the first "kind:" or "image:" of the whole file.
  for (const Definition& d : r.definitions) EXPECT_EQ(d.Evidence[0].Line, 1);
  std::vector<std::string> images = Refs(r.definitions[0]);
  // Sorted so that the check does not depend on the order in which the container lists are
  // visited.
  std::sort(images.begin(), images.end());
  EXPECT_EQ(images, (std::vector<std::string>{"image=(external)@9", "image=app:${TAG}(unresolved)@9",
                                              "image=nginx:1.25(external)@9", "image=nginx:1.25(external)@9",
                                              "image=registry.example.com/y:1(external)@9"}));
  for (const Reference& ref : r.definitions[0].References) {
    EXPECT_EQ(ref.Evidence.Field, "image");
    EXPECT_EQ(ref.Evidence.Value, ref.Value);
    EXPECT_EQ(ref.Evidence.Basis, "kubernetes-container-field");
  }
  EXPECT_TRUE(r.definitions[1].References.empty());
  EXPECT_EQ(Refs(r.definitions[2]), std::vector<std::string>{"image=kaniko(external)@9"});
}

TEST(Kubernetes, ImageDepth) {
  // A containers list at depth 64 below spec is read; one level deeper is not.
  auto nested = [](int levels) {
    std::string text = "{containers: [{image: deep}]}";
    for (int i = 0; i < levels; ++i) text = "{a: " + text + "}";
    base::Result<yaml::Value> v = yaml::DecodeFirst("spec: " + text + "\n", {.top = yaml::Options::Top::kAny});
    EXPECT_TRUE(v.ok());
    // The images are copied out as strings, so they remain usable after the decoded tree goes away
    // with this call.
    return KubernetesImages(*v->Find("spec"), 0);
  };
  EXPECT_EQ(nested(64), std::vector<std::string>{"deep"});
  EXPECT_TRUE(nested(65).empty());
  // A list level counts too.
  base::Result<yaml::Value> list =
      yaml::DecodeFirst("- - {containers: [{image: a}]}\n", {.top = yaml::Options::Top::kAny});
  // Starting at 62, the outer list is at 62, the inner list at 63 and the mapping at 64, the last
  // depth read. Starting at 63 puts the mapping at 65.
  EXPECT_EQ(KubernetesImages(*list, 62), std::vector<std::string>{"a"});
  EXPECT_TRUE(KubernetesImages(*list, 63).empty());
}

TEST(Kubernetes, CronSchedules) {
  struct Row {
    std::string schedule;
    bool valid;
  };
  // The bounds are tried on both sides: 59, 23, 31 and 12 pass, while hour 24, month 13 and day of
  // month 0 fail. Runs of spaces between fields are harmless, but the count must be five, so four
  // or six fields are refused.
  const std::vector<Row> rows = {
      {"*/5 * * * *", true},
      {"0 0 * * 7", true},
      {"0 0 1,15 * ?", true},
      {"5/ * * * *", true},
      {" 0  0 * * 0 ", true},
      {"@hourly", true},
      {"@annually", true},
      {"59 23 31 12 0-7", true},
      {"0 24 * * *", false},
      {"@reboot", false},
      {"@every 5m", false},
      {"* * * * MON", false},
      {"0 0 * * * *", false},
      {"1-2-3 * * * *", false},
      {",5 * * * *", false},
      {"5/1/2 * * * *", false},
      {"0 0 0 * *", false},
      {"0 0 * 13 *", false},
      {"- * * * *", false},
      {"@HOURLY", false},
      {" @daily", false},
      {"* * * *", false},
      {"99999999999999999999 * * * *", false},
  };
  for (const Row& row : rows) EXPECT_EQ(ValidCronSchedule(row.schedule), row.valid) << row.schedule;
}

TEST(Kubernetes, CronJobReferences) {
  struct Row {
    std::string spec;
    std::vector<std::string> refs;
  };
  // An unquoted yes or Off is read as a boolean and reported as true or false; the quoted 'yes' is
  // a string and gives nothing. A zone shows only its qualification, never its name.
  const std::vector<Row> rows = {
      {"schedule: '*/5 * * * *'", {"cron_schedule=*/5 * * * *(declared)@0"}},
      {"schedule: '0 24 * * *'", {}},
      {"schedule: '${SCHEDULE}'", {"cron_schedule=(unresolved)@0"}},
      {"schedule: 5", {}},
      {"suspend: true", {"cron_suspend=true(declared)@0"}},
      {"suspend: yes", {"cron_suspend=true(declared)@0"}},
      {"suspend: Off", {"cron_suspend=false(declared)@0"}},
      {"suspend: 'yes'", {}},
      {"suspend: '{{ .Values.suspend }}'", {"cron_suspend=(unresolved)@0"}},
      {"timeZone: Europe/Paris", {"cron_timezone=(withheld_value)@0"}},
      {"timeZone: '{{ .Values.tz }}'", {"cron_timezone=(unresolved)@0"}},
      {"timeZone: 1", {}},
  };
  for (const Row& row : rows) {
    ReadResult r = Manifest("apiVersion: batch/v1\nkind: CronJob\nmetadata: {name: nightly}\nspec:\n  " + row.spec +
                            "\n  jobTemplate: {spec: {template: {spec: {containers: [{image: 'tool:1'}]}}}}\n");
    ASSERT_EQ(r.definitions.size(), 1u);
    std::vector<std::string> want = {"image=tool:1(external)@6"};
    // The image comes first because ResourceDefinition adds the cron fields last.
    want.insert(want.end(), row.refs.begin(), row.refs.end());
    std::vector<std::string> got = Refs(r.definitions[0]);
    EXPECT_EQ(got, want) << row.spec;
    for (const Reference& ref : r.definitions[0].References) {
      if (ref.Kind == "image") continue;
      EXPECT_EQ(ref.Evidence.Basis, "kubernetes-cronjob-field");
      EXPECT_EQ(ref.Evidence.Value, ref.Value);
    }
  }
  // Only a Kubernetes CronJob: a Job or a Tekton resource of that kind gives no schedule.
  for (std::string_view head : {"apiVersion: batch/v1\nkind: Job\n", "apiVersion: tekton.dev/v1\nkind: CronJob\n"}) {
    // The schedule is a valid macro, so only the object kind or the provider can be the reason for
    // its absence.
    ReadResult r = Manifest(std::string(head) + "metadata: {name: n}\nspec: {schedule: '@daily'}\n");
    ASSERT_EQ(r.definitions.size(), 1u);
    EXPECT_TRUE(r.definitions[0].References.empty()) << head;
  }
}

TEST(Kubernetes, RepeatedObjectsAndOtherDispatch) {
  // The leading "---" makes each copy a document of its own when the text is joined to itself.
  const std::string deployment = "---\napiVersion: apps/v1\nkind: Deployment\nmetadata: {name: api}\n";
  ReadResult r = Manifest(deployment + deployment + deployment);
  // The first object keeps its plain name and the later ones get a suffix, so the three can be
  // told apart.
  EXPECT_EQ(Shapes(r), (std::vector<std::string>{"workload:kubernetes:api Deployment ",
                                                 "workload:kubernetes:api#document-2 Deployment ",
                                                 "workload:kubernetes:api#document-3 Deployment "}));
  // An object that also has Resources is a Kubernetes object; a chart file never is.
  EXPECT_EQ(Shapes(Manifest("apiVersion: v1\nkind: Pod\nmetadata: {name: p}\nResources: {}\n")),
            std::vector<std::string>{"workload:kubernetes:p Pod "});
  // The same text gives a definition under Chart.yml but none under Chart.yaml: the file name
  // decides here, not the content.
  EXPECT_TRUE(Manifest(deployment, "chart/Chart.yaml").definitions.empty());
  EXPECT_EQ(Shapes(Manifest(deployment, "chart/Chart.yml")),
            std::vector<std::string>{"workload:kubernetes:api Deployment "});
}

}  // namespace
}  // namespace tovrik::deployables::internal

// Kubernetes objects and Tekton resources: one definition per document that names an object, with the images of
// its pod templates and, for a CronJob, its schedule, suspension and whether it names a time zone. Nothing is
// resolved against a cluster; templated values are reported as unresolved, never expanded.
#include <array>
#include <string>
#include <vector>

#include "base/credentials.h"
#include "base/lazy_regex.h"
#include "base/strings.h"
#include "deployables/yaml_frame.h"

namespace tovrik::deployables::internal {
namespace {

// The object kinds whose objects are read beyond their definition kind.
constexpr std::string_view kServiceObject = "Service";
// Used both in the workload table and for the cron fields, so a CronJob gives its images as well
// as its schedule.
constexpr std::string_view kCronJobObject = "CronJob";

// Lets through digits and cron punctuation alone, so names such as MON fail before any number is
// parsed.
const base::LazyRegex kCronField(R"(^[0-9*/?,\-]+$)");

// A text of a string value that is templated.
bool TemplatedScalar(const yaml::Value* v) { return v != nullptr && v->is_string() && Dynamic(v->string_value()); }

// Checks one field as a comma list of ranges with an optional step. For "1-5/2" the range is "1-5"
// and both 1 and 5 must lie within low and high. The step is held only to the permitted
// characters, so "5/" passes.
bool ValidCronField(std::string_view field, int64_t low, int64_t high) {
  if (!kCronField->Match(field)) return false;
  for (std::string_view item : base::Split(field, ",")) {
    std::vector<std::string_view> step = base::Split(item, "/");
    if (step.size() > 2) return false;
    std::string_view range = step[0];
    // A wildcard has no bounds to check; the next list item still has to pass.
    if (range == "*" || range == "?") continue;
    std::vector<std::string_view> bounds = base::Split(range, "-");
    if (bounds.size() > 2) return false;
    for (std::string_view b : bounds) {
      int64_t n = 0;
      // An empty bound comes from texts such as ",5" or a lone "-", which the character test lets
      // through.
      if (b.empty() || !base::ParseInt64(b, &n) || n < low || n > high) return false;
    }
  }
  return true;
}

void AddCronReferences(const yaml::Value& spec, Definition& d) {
  // The value goes into both the reference and its evidence within one call, and C++ does not fix
  // the order of arguments, so it is copied while the other texts are moved.
  auto add = [&d](std::string kind, std::string value, std::string qualification, std::string field) {
    d.References.push_back(NewReference(std::move(kind), value, std::move(qualification),
                                        {std::move(field), value, 0, "kubernetes-cronjob-field"}));
  };
  if (const std::string* schedule = FindString(spec, "schedule")) {
    if (Dynamic(*schedule)) {
      add("cron_schedule", "", "unresolved", "schedule");
    } else if (ValidCronSchedule(*schedule)) {
      add("cron_schedule", Bounded(*schedule), "declared", "schedule");
    }
  }
  if (const yaml::Value* suspend = spec.Find("suspend")) {
    // A quoted 'yes' is a string and not a boolean, so it gives nothing unless it is templated.
    if (suspend->is_bool()) {
      add("cron_suspend", suspend->bool_value() ? "true" : "false", "declared", "suspend");
    } else if (TemplatedScalar(suspend)) {
      add("cron_suspend", "", "unresolved", "suspend");
    }
  }
  // The zone itself is withheld: only that one is named, or that it is templated.
  if (const yaml::Value* zone = spec.Find("timeZone"); zone != nullptr && zone->is_string()) {
    add("cron_timezone", "", TemplatedScalar(zone) ? "unresolved" : "withheld_value", "timeZone");
  }
}

// Walks the tree below value and takes images only from mappings listed under the two container
// keys; an "image" key elsewhere is ignored. The depth limit bounds the recursion, and each
// mapping or list entered costs one level.
void CollectImages(const yaml::Value& value, int depth, std::vector<std::string>& out) {
  if (depth > kKubernetesImageDepth) return;
  if (value.is_map()) {
    for (const yaml::Value::Entry& e : value.entries()) {
      if (!e.key.is_string() || !e.value.is_list()) continue;
      const std::string& key = e.key.string_value();
      if (key != "containers" && key != "initContainers") continue;
      for (const yaml::Value& item : e.value.items()) {
        if (!item.is_map()) continue;
        if (const std::string* image = FindString(item, "image")) out.push_back(*image);
      }
    }
    // This second pass also enters the container lists just read. Their images are not added
    // twice, because an image is taken only through the key that holds the list.
    for (const yaml::Value::Entry& e : value.entries()) CollectImages(e.value, depth + 1, out);
  } else if (value.is_list()) {
    for (const yaml::Value& item : value.items()) CollectImages(item, depth + 1, out);
  }
}

}  // namespace

// The match is exact and case-sensitive: "Deployment" is a workload, "deployment" falls through to
// resource. The views returned point at constants, so they outlive the call.
std::string_view KubernetesDefinitionKind(std::string_view object_kind) {
  static constexpr std::array<std::string_view, 8> kWorkloads = {"Job",          "Pod",
                                                                 kCronJobObject, "DaemonSet",
                                                                 "Deployment",   "ReplicaSet",
                                                                 "StatefulSet",  "ReplicationController"};
  static constexpr std::array<std::string_view, 12> kInfrastructure = {
      "Role",           "Secret",           "ConfigMap",          "Namespace",
      "ClusterRole",    "RoleBinding",      "StorageClass",       "NetworkPolicy",
      "ServiceAccount", "PersistentVolume", "ClusterRoleBinding", "PersistentVolumeClaim"};
  for (std::string_view k : kWorkloads) {
    if (k == object_kind) return kinds::kWorkload;
  }
  if (object_kind == kServiceObject) return kinds::kService;
  for (std::string_view k : kInfrastructure) {
    if (k == object_kind) return kinds::kInfrastructure;
  }
  return kinds::kResource;
}

std::vector<std::string> KubernetesImages(const yaml::Value& value, int depth) {
  std::vector<std::string> out;
  CollectImages(value, depth, out);
  return out;
}

// Macros are compared before the text is split, so " @daily" with its leading space is no macro
// and then fails as a single field.
bool ValidCronSchedule(std::string_view text) {
  static constexpr std::array<std::string_view, 7> kMacros = {"@yearly", "@annually", "@monthly", "@weekly",
                                                              "@daily",  "@midnight", "@hourly"};
  for (std::string_view m : kMacros) {
    if (text == m) return true;
  }
  std::vector<std::string_view> fields = base::FieldsASCII(text);
  if (fields.size() != 5) return false;
  // Minute, hour, day of month, month and day of week, in that order. The last goes to 7 because
  // cron accepts both 0 and 7 for Sunday.
  static constexpr std::array<std::pair<int64_t, int64_t>, 5> kBounds = {{{0, 59}, {0, 23}, {1, 31}, {1, 12}, {0, 7}}};
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!ValidCronField(fields[i], kBounds[i].first, kBounds[i].second)) return false;
  }
  return true;
}

DocumentResult ResourceDefinition(const yaml::Value& document, std::string_view content,
                                  std::string_view definition_kind, std::string_view provider,
                                  std::string_view object_kind) {
  DocumentResult result;
  // The object kind stands in when metadata gives no string name. A name that is present but empty
  // replaces it, and the document then gives no definition.
  std::string name(object_kind);
  std::string ns;
  if (const yaml::Value* metadata = FindMap(document, "metadata")) {
    if (const std::string* n = FindString(*metadata, "name")) name = *n;
    if (const std::string* n = FindString(*metadata, "namespace")) ns = *n;
  }
  if (name.empty()) return result;
  Definition d;
  d.Kind = std::string(definition_kind);
  d.Provider = std::string(provider);
  d.Name = Bounded(name);
  d.Coverage = kCoverageQualified;
  d.K8sKind = Bounded(object_kind);
  d.Namespace = Bounded(ns);
  // The line is that of the first "kind:" in the content passed in, not of this document's own
  // key.
  d.Evidence.push_back({"kind", d.K8sKind, LineOf(content, "kind:"), std::string(provider) + "-field"});
  const yaml::Value* spec = FindMap(document, "spec");
  const bool kubernetes = provider == providers::kKubernetes;
  // A Kubernetes object must be a workload for its images to be read, so a containers list in a
  // Service is ignored. For another provider a spec mapping is enough.
  if (spec != nullptr && (!kubernetes || definition_kind == kinds::kWorkload)) {
    const int64_t line = LineOf(content, "image:");
    for (const std::string& image : KubernetesImages(*spec, 0)) {
      // Credentials come off before the text is bounded and stored. Whether the image is templated
      // is judged on the original text.
      std::string kept = Bounded(base::WithoutCredentials(image));
      d.References.push_back(NewReference("image", kept, Dynamic(image) ? "unresolved" : "external",
                                          {"image", kept, line, "kubernetes-container-field"}));
    }
  }
  // Comes after the images, so they precede the cron references, an order the tests compare. The
  // provider test keeps out a Tekton resource whose kind happens to be CronJob.
  if (spec != nullptr && kubernetes && object_kind == kCronJobObject) AddCronReferences(*spec, d);
  result.definitions.push_back(std::move(d));
  result.recognised = true;
  return result;
}

}  // namespace tovrik::deployables::internal

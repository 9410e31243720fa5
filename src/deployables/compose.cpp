// Compose files: one service definition per entry of the top-level "services" map, with its build context,
// Dockerfile, build target, image and service dependencies. Nothing is interpolated: a value holding "${" is
// reported as unresolved, never expanded.
#include "deployables/compose.h"

#include "base/credentials.h"
#include "base/lazy_regex.h"
#include "base/path.h"
#include "base/strings.h"

namespace tovrik::deployables::internal {
namespace {

// Catches a value such as C:/app, which has neither a backslash nor a leading slash.
const base::LazyRegex kDriveLetter(R"(^[A-Za-z]:)");

}  // namespace

// A build target names a stage rather than a path, so it has only to be non-empty and free of
// placeholders; the path rules below apply to the other kinds.
bool SafeComposePath(std::string_view path, std::string_view kind, std::string_view value) {
  if (kind == kComposeBuildTarget) return !value.empty() && !Dynamic(value);
  if (value.empty() || base::ContainsByte(value, '\\') || base::HasPrefix(value, "/") || kDriveLetter->Match(value)) {
    return false;
  }
  if (base::path::IsExternal(value)) return false;
  // The value is judged from the compose file's own directory: in web/compose.yaml, ../api joins
  // to api and passes, while ../../api joins to ../api and leaves the repository.
  return !base::path::ClimbsOut(base::path::Join({base::path::Dir(path), value}));
}

Reference ComposeRef(std::string_view path, std::string_view kind, std::string_view value, std::string_view content,
                     std::string_view line_needle) {
  std::string qualification = "local";
  std::string kept;
  if (base::path::IsExternal(value)) {
    // A remote build context (a Git URL): outside the repository, and its credentials never leave the reader.
    kept = Bounded(base::WithoutCredentials(value));
    qualification = Dynamic(value) ? "unresolved" : "external";
  } else {
    kept = Bounded(base::WithoutCredentials(value));
    // The checks use the raw value, while kept is stripped and shortened for the report, so a long
    // value is not judged by its cut form.
    if (Dynamic(value) || !SafeComposePath(path, kind, value)) qualification = "unresolved";
  }
  const int64_t line = LineOf(content, line_needle);
  return NewReference(std::string(kind), kept, qualification,
                      {std::string(kind), kept, line, std::string("compose-build-field")});
}

DocumentResult ComposeDefinitions(std::string_view path, const yaml::Value& document, std::string_view content,
                                  const base::Context& ctx) {
  DocumentResult result;
  const yaml::Value* services = FindMap(document, "services");
  if (services == nullptr || services->size() == 0) return result;
  // Keys are taken in sorted order, so definitions do not depend on how the file arranges its
  // services: web before db in the file still gives db first.
  for (const std::string& key : SortedKeys(*services)) {
    if (ctx.Done()) return result;  // cut short: the caller drops it
    const yaml::Value* service = FindMap(*services, key);
    // An entry that is not a map, such as a service left blank, gives no definition.
    if (service == nullptr) continue;
    Definition d;
    d.Kind = kinds::kService;
    d.Provider = providers::kCompose;
    d.Name = Bounded(key);
    d.Coverage = kCoverageComplete;
    d.Evidence.push_back({"service", d.Name, LineOf(content, key + ":"), "compose-services-map"});
    // build has two forms: a plain string is the context itself, while a map may name context,
    // Dockerfile and target separately, and a part that is missing adds no reference.
    if (const std::string* build = FindString(*service, "build")) {
      d.References.push_back(ComposeRef(path, "build_context", *build, content, "build:"));
    } else if (const yaml::Value* build_map = FindMap(*service, "build")) {
      if (const std::string* v = FindString(*build_map, "context")) {
        d.References.push_back(ComposeRef(path, "build_context", *v, content, "context:"));
      }
      if (const std::string* v = FindString(*build_map, "dockerfile")) {
        d.References.push_back(ComposeRef(path, "dockerfile", *v, content, "dockerfile:"));
      }
      if (const std::string* v = FindString(*build_map, "target")) {
        d.References.push_back(ComposeRef(path, kComposeBuildTarget, *v, content, "target:"));
      }
    }
    if (const std::string* image = FindString(*service, "image")) {
      std::string kept = Bounded(base::WithoutCredentials(*image));
      std::string qualification = "external";
      if (Dynamic(*image)) {
        qualification = "unresolved";
        d.Coverage = kCoverageQualified;
      }
      d.References.push_back(
          NewReference("image", kept, qualification, {"image", kept, LineOf(content, "image:"), "compose-field"}));
    }
    // Dependencies name services, not paths, so they skip SafeComposePath and are marked local.
    if (const yaml::Value* depends = service->Find("depends_on")) {
      const int64_t line = LineOf(content, "depends_on:");
      for (const std::string& name : NamesOf(*depends)) {
        std::string kept = Bounded(name);
        d.References.push_back(
            NewReference("service_dependency", kept, "local", {"depends_on", kept, line, "compose-field"}));
      }
    }
    result.definitions.push_back(std::move(d));
  }
  // Without a usable service the file counts as unrecognised: ParseShown then computes no digest
  // and Finish moves on without counting it as parsed.
  result.recognised = !result.definitions.empty();
  return result;
}

}  // namespace tovrik::deployables::internal

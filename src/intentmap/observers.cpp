// The registration table of the intent detector's readers, in dispatch order: contracts, protocol definitions,
// Go, Python, compose, Kubernetes, Dockerfile, .NET/JavaScript imports, JVM, Prisma, configuration.
#include <string_view>

#include "base/strings.h"
#include "intentmap/config_files.h"
#include "intentmap/contracts.h"
#include "intentmap/entry_declarations.h"
#include "intentmap/observer.h"
#include "intentmap/ports.h"

namespace tovrik::intentmap {
namespace {

std::string_view BaseOf(std::string_view p) {
  while (!p.empty() && p.back() == '/') p.remove_suffix(1);
  auto at = p.rfind('/');
  return at == std::string_view::npos ? p : p.substr(at + 1);
}

}  // namespace

bool IsPrismaSchemaCandidate(std::string_view lower_path) { return BaseOf(lower_path) == "schema.prisma"; }

bool IsJvmCandidate(std::string_view lower_path) {
  if (base::HasSuffix(lower_path, ".java") || base::HasSuffix(lower_path, ".kt")) return true;
  std::string_view b = BaseOf(lower_path);
  return b == "pom.xml" || b == "build.gradle" || b == "build.gradle.kts";
}

const std::vector<const Observer*>& RegisteredObservers() {
  static const std::vector<const Observer*> observers = {
      &ContractReader(),         &ProtoReader(),          &GoSourceReader(),
      &PythonSourceReader(),     &ComposePortReader(),    &K8sContainerPortReader(),
      &DockerfileExposeReader(), &DotnetImportReader(),   &JsImportReader(),
      &JvmImportReader(),        &BuildMainClassReader(), &PrismaSchemaReader(),
      &ConfigFileReader(),
  };
  return observers;
}

}  // namespace tovrik::intentmap

// The registration table of the intent detector's readers, in dispatch order: contracts, protocol definitions,
// Go, Python, compose, Kubernetes, Dockerfile, .NET/JavaScript imports, JVM, Prisma, configuration.
#include <string_view>

#include "base/path.h"
#include "base/strings.h"
#include "intentmap/config_files.h"
#include "intentmap/contracts.h"
#include "intentmap/entry_declarations.h"
#include "intentmap/observer.h"
#include "intentmap/ports.h"

namespace tovrik::intentmap {

bool IsPrismaSchemaCandidate(std::string_view lower_path) { return base::path::Base(lower_path) == "schema.prisma"; }

bool IsJvmCandidate(std::string_view lower_path) {
  if (base::HasSuffix(lower_path, ".java") || base::HasSuffix(lower_path, ".kt")) return true;
  std::string_view b = base::path::Base(lower_path);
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

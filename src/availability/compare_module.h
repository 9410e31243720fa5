// The six "availability_*" comparison modules: LFS pointers, gitlinks, submodules, sparse checkout indications,
// missing references correlated with acquisition boundaries, and the retained diagnostics.
#pragma once

#include <string_view>

#include "comparison/modules.h"

namespace tovrik::availability {

struct Report;

// What the references module reads of the report's declarations, which the declarations section gives (it sits
// above this folder): whether they leave nothing out, and the provenance texts the module's policy names.
struct DeclarationFacts {
  bool complete = false;  // status "complete", no file or diagnostic omitted, no diagnostic
  std::string_view provider;
  std::string_view provider_version;
  std::string_view source;
  std::string_view selection;
};

class DeclarationFactsSource {
 public:
  virtual ~DeclarationFactsSource() = default;
  virtual DeclarationFacts ComparedDeclarations() const = 0;
};

// The six records; the references record reads `declarations` (nullptr: the report has none).
void CompareModules(const Report& s, const DeclarationFactsSource* declarations, comparison::ModuleTable& t);
// The module rows and builder the section catalog binds.
extern const comparison::ModuleSource kCompareModules;

}  // namespace tovrik::availability

// Reads arbitrary bytes with the YAML descriptor frame under a path picked from the first input byte (a Compose
// file, a workflow, a GitLab CI file, a chart template, a plain manifest). Checks: a failure is one of the frame's
// three texts and keeps nothing; otherwise the file is recognised exactly when it gave definitions; every name,
// reference value and evidence value is within the bound; the document limit comes only with its own code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "deployables/readers.h"
#include "deployables/yaml_frame.h"

using namespace tovrik::deployables;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static constexpr std::string_view kPaths[] = {"docker-compose.yml", ".github/workflows/ci.yml", ".gitlab-ci.yml",
                                                "chart/templates/deployment.yaml", "k8s/app.yaml"};
  std::string_view path = kPaths[data[0] % 5];
  std::string_view content(reinterpret_cast<const char*>(data + 1), size - 1);
  internal::ReadResult r = internal::ReadYAML(path, content);
  if (r.error) {
    std::string_view m = r.error.message();
    Check(m == internal::kYamlBinary || m == internal::kYamlTooDeep || StartsWith(m, internal::kYamlMalformed));
    Check(r.definitions.empty() && !r.recognised && r.issues.empty());
    return 0;
  }
  Check(r.recognised == !r.definitions.empty());
  Check(r.issues.empty() || (r.issues.size() == 1 && r.issues[0].first == code::kYamlDocumentLimit));
  for (const Definition& d : r.definitions) {
    Check(d.Name.size() <= kStringBound);
    Check(d.ID.empty() && d.Path.empty() && d.SourceSHA256.empty());
    for (const Evidence& e : d.Evidence) Check(e.Value.size() <= kStringBound && e.Line >= 0);
    for (const Reference& ref : d.References) {
      Check(ref.Value.size() <= kStringBound && ref.Evidence.Value.size() <= kStringBound);
      Check(ref.Qualification == "local" || ref.Qualification == "external" || ref.Qualification == "unresolved");
    }
  }
  return 0;
}

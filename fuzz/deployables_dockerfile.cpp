// Reads arbitrary bytes as a Dockerfile. Checks: an error exactly for content holding a NUL byte; a definition
// exactly when there is a serialised reference; every kind and qualification from the documented sets; every
// string within 8192 bytes; every line inside the file; every stage one the file opened (or "" before the first
// FROM), and the final stage that of the last FROM.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "deployables/readers.h"
#include "deployables/report.h"

using namespace tovrik;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckReference(const deployables::Reference& r, int64_t lines, const std::set<std::string>& stages) {
  static const std::set<std::string_view> kQualifications = {"local", "external", "unresolved", "declared",
                                                             "withheld_arguments"};
  Check(kQualifications.count(r.Qualification) > 0);
  for (const std::string* s : {&r.Value, &r.Evidence.Value, &r.SourcePath, &r.TargetPath}) {
    Check(s->size() <= deployables::kStringBound);
  }
  Check(r.Evidence.Line >= 1 && r.Evidence.Line <= lines);
  Check(r.Stage.empty() || stages.count(r.Stage) > 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view content(reinterpret_cast<const char*>(data), size);
  deployables::internal::ReadResult r = deployables::internal::ReadDockerfile("svc/Dockerfile", content);
  bool binary = content.find('\0') != std::string_view::npos;
  Check(static_cast<bool>(r.error) == binary);
  Check(r.recognised == !r.definitions.empty());
  static const std::set<std::string_view> kReferenceKinds = {"base_image_or_stage",         "docker_cmd",
                                                             "docker_entrypoint",           "docker_cmd_arguments",
                                                             "docker_entrypoint_arguments", "copy_from",
                                                             "copy_source_stage",           "copy_source"};
  static const std::set<std::string_view> kWriteKinds = {"copy_opaque", "add_source", "run_instruction",
                                                         "run_instruction_opaque"};
  if (r.definitions.empty()) return 0;
  Check(r.definitions.size() == 1);
  const deployables::Definition& d = r.definitions[0];
  Check(!d.References.empty());
  Check(d.Name == "svc" && d.DockerContextUnknown);
  int64_t lines = 1;
  for (char c : content) lines += c == '\n';
  std::set<std::string> stages;
  std::string last;
  for (const deployables::Reference& ref : d.References) {
    if (ref.Kind == "base_image_or_stage") stages.insert(last = ref.Stage);
  }
  Check(d.DockerFinalStage == last);
  for (const deployables::Reference& ref : d.References) {
    Check(kReferenceKinds.count(ref.Kind) > 0);
    CheckReference(ref, lines, stages);
  }
  for (const deployables::Reference& ref : d.DockerPathWrites) {
    Check(kWriteKinds.count(ref.Kind) > 0);
    CheckReference(ref, lines, stages);
  }
  for (const deployables::Reference& ref : d.DockerPathCopies) {
    Check(ref.Kind == "run_copy" && ref.SourcePath == ref.Value && ref.SourcePath[0] == '/' &&
          ref.TargetPath[0] == '/');
    CheckReference(ref, lines, stages);
  }
  for (const deployables::Evidence& e : d.Evidence) {
    Check(e.Value.size() <= deployables::kStringBound && e.Line >= 1 && e.Line <= lines);
  }
  return 0;
}

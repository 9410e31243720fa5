// Kbuild / Kconfig markers and their pairing into kernel projects.
#include "declarations/kernel_reader.h"

#include <memory>
#include <string>

#include "declarations/lines_common.h"

namespace tovrik::declarations {
namespace {

constexpr std::string_view kKbuild = "Kbuild";
constexpr std::string_view kKconfig = "Kconfig";

// The top directory gives the bare name, "Kbuild" and not "./Kbuild", because the result is looked
// up in the inventory as an exact path; "fs/ext4" gives "fs/ext4/Kbuild".
std::string joinMarker(std::string_view directory, std::string_view name) {
  if (directory == "." || directory.empty()) return std::string(name);
  return std::string(directory) + "/" + std::string(name);
}

}  // namespace

std::optional<Document> ParseKernelMarker(std::string_view path, std::string_view content) {
  const std::string_view base = baseName(path);
  if (base != kKbuild && base != kKconfig) return std::nullopt;
  Document doc = startStaticDocument(path, "kbuild-kconfig-marker", content, "invalid-kbuild-marker",
                                     "A Kbuild/Kconfig marker exceeds the byte limit or is not valid UTF-8.", "");
  // Set on refused markers too, so that the resolver finds them and withdraws their project as
  // well.
  doc.Data = std::make_unique<kernelMarkerData>();
  return doc;
}

void ResolveKernelProjects(std::vector<Document>& documents, const Inventory& files) {
  for (Document& doc : documents) {
    if (!doc.Project || dynamic_cast<const kernelMarkerData*>(doc.Data.get()) == nullptr) continue;
    // Root is copied and the ID tested before the reset below, which destroys the project holding
    // both.
    const std::string root = doc.Project->Root;
    const bool kbuild = baseName(doc.Project->ID) == kKbuild;
    doc.Project.reset();
    // A Kconfig ends here without a project; it counts only through its path in the inventory.
    if (!doc.Parsed || !kbuild) continue;
    // Each Kbuild document stands for its own directory, so pairing it touches no other document.
    const std::string k = joinMarker(root, kKbuild);
    const std::string c = joinMarker(root, kKconfig);
    if (!files.contains(k) || !files.contains(c)) continue;
    // Only the project is replaced; the requirements come after it because they belong to the new
    // one.
    doc.Project = NewDocument(k, "kbuild-kconfig").Project;
    AddRequirement(doc, Requirement{"kbuild-marker", "present", "declared", k, "", ""});
    AddRequirement(doc, Requirement{"kconfig-marker", "present", "declared", c, "", ""});
  }
}

}  // namespace tovrik::declarations

// Kernel-style build markers: Kbuild and Kconfig files are recognised by name only (never read for content)
// and paired per directory by ResolveKernelProjects, which makes one "kbuild-kconfig" project for each
// directory whose Kbuild was read and whose Kconfig is among the selected files.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "declarations/document.h"

namespace tovrik::declarations {

// The record on marker documents by which the resolver finds them.
class kernelMarkerData : public ReaderData {};

// For the base names "Kbuild" and "Kconfig", a document of kind "kbuild-kconfig-marker" carrying the marker
// record (not parsed, with "invalid-kbuild-marker", when the content is over 1 MiB or not UTF-8); none for any
// other name.
std::optional<Document> ParseKernelMarker(std::string_view path, std::string_view content);

// Withdraws the project of every marker document, then gives each parsed Kbuild marker whose directory's
// Kconfig is selected a project of kind "kbuild-kconfig" (id the Kbuild path) with a "kbuild-marker" and a
// "kconfig-marker" requirement. Independent of document order.
void ResolveKernelProjects(std::vector<Document>& documents, const Inventory& files);

}  // namespace tovrik::declarations

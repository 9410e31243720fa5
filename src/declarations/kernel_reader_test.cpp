/*
 * Checks the two stages of kernel marker handling: recognising a marker by its base name, then
 * pairing markers by directory. Resolve mimics a run by building documents and an inventory from
 * one list, then calling the resolver once both are complete. A null content separates a file that
 * is merely selected from one that was read, which is the difference the pairing rule depends on.
 */
#include "declarations/kernel_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "declarations/lines_test_util.h"
#include "declarations/readers.h"

namespace tovrik::declarations {
namespace {

using testing::Summary;

// Reads each file that has content (nullptr: selected but not read) and runs the kernel resolver over the
// documents with every listed path selected.
std::vector<std::string> Resolve(const std::vector<std::pair<std::string, const char*>>& files) {
  std::vector<Document> docs;
  Inventory inventory;
  for (const auto& [path, content] : files) {
    // Inserted before the null check, so an unread file still counts as selected.
    inventory.insert(path);
    if (content == nullptr) continue;
    if (std::optional<Document> d = Parse(path, content)) docs.push_back(std::move(*d));
  }
  ResolveKernelProjects(docs, inventory);
  std::vector<std::string> out;
  for (const Document& d : docs) out.push_back(Summary(d));
  return out;
}

TEST(KernelReader, Markers) {
  EXPECT_FALSE(ParseKernelMarker("Makefile", "obj-y += x.o").has_value());
  // The base name is compared with its case, so "kbuild" is no marker.
  EXPECT_FALSE(ParseKernelMarker("kbuild", "").has_value());
  std::optional<Document> marker = ParseKernelMarker("drivers/net/Kconfig", "config NET\n\tbool \"net\"\n");
  // No requirement appears, since markers start with an empty semantics string.
  EXPECT_EQ(Summary(marker), "kbuild-kconfig-marker - -");
  EXPECT_NE(dynamic_cast<const kernelMarkerData*>(marker->Data.get()), nullptr);
  // One byte over the 1 MiB bound, then a byte that is not valid UTF-8; the "." ends the hex
  // escape, so it stays a single byte.
  for (const std::string& refused : {std::string(1048577, '#'), std::string("obj-y += \xff.o")}) {
    std::optional<Document> doc = ParseKernelMarker("Kbuild", refused);
    EXPECT_EQ(Summary(doc), "kbuild-kconfig-marker - - unparsed; diag invalid-kbuild-marker");
    EXPECT_EQ(doc->Diagnostics[0].Message, "A Kbuild/Kconfig marker exceeds the byte limit or is not valid UTF-8.");
  }
  EXPECT_TRUE(ParseKernelMarker("Kbuild", std::string(1048576, '#'))->Parsed);
}

TEST(KernelReader, PairsPerDirectory) {
  // Only the Kconfig requirement shows an "@" path, as its evidence differs from the project's id,
  // the Kbuild path. The Kconfig document itself ends with no project.
  EXPECT_EQ(Resolve({{"Kbuild", "obj-y += init/\n"}, {"Kconfig", "mainmenu \"x\"\n"}}),
            (std::vector<std::string>{
                "kbuild-kconfig - -; req kbuild-marker=present; req kconfig-marker=present @Kconfig", "no project"}));
  // The Kconfig need only be selected; a lone marker, or a Kbuild that was not parsed, gives nothing.
  EXPECT_EQ(Resolve({{"fs/ext4/Kbuild", "obj-y += ext4.o\n"},
                     {"fs/ext4/Kconfig", nullptr},
                     {"lib/Kbuild", "obj-y += a.o\n"},
                     {"mm/Kconfig", "config MMU\n"},
                     {"net/Kbuild", "\xff"},
                     {"net/Kconfig", "config NET\n"}}),
            (std::vector<std::string>{
                "kbuild-kconfig - -; req kbuild-marker=present; req kconfig-marker=present @fs/ext4/Kconfig",
                "no project", "no project", "no project unparsed; diag invalid-kbuild-marker", "no project"}));
  // Other documents are left alone.
  std::vector<Document> docs;
  docs.push_back(*Parse("Kconfig", ""));
  docs.push_back(*Parse("CMakeLists.txt", "project(k)"));
  // Kbuild is selected but has no document here, so the lone Kconfig gains nothing; the CMake
  // document carries no marker record and keeps its project.
  ResolveKernelProjects(docs, Inventory{"Kconfig", "CMakeLists.txt", "Kbuild"});
  EXPECT_FALSE(docs[0].Project.has_value());
  EXPECT_EQ(docs[1].Project->Name, "k");
}

}  // namespace
}  // namespace tovrik::declarations

// The raw capability tables (data/catalogue_data.cpp). Read through catalogue.h; nothing else includes this.
#pragma once

#include <span>

namespace tovrik::intentmap::data {

// One package of an ecosystem catalogue: its exact lower-case key and one or two capabilities ("" when one).
struct CatalogueEntry {
  const char* key;
  const char* first;
  const char* second;
};

// One prefix row and its capability.
struct PrefixRow {
  const char* prefix;
  const char* capability;
};

extern const std::span<const CatalogueEntry> kNpmCatalogue;
extern const std::span<const CatalogueEntry> kRubyGemsCatalogue;
extern const std::span<const CatalogueEntry> kCargoCatalogue;
extern const std::span<const CatalogueEntry> kComposerCatalogue;
extern const std::span<const CatalogueEntry> kNuGetCatalogue;
extern const std::span<const CatalogueEntry> kPyPICatalogue;
extern const std::span<const CatalogueEntry> kPythonImportsCatalogue;
extern const std::span<const CatalogueEntry> kPubCatalogue;
// Go import paths, then Maven coordinates, then npm rows, in this fixed order.
extern const std::span<const PrefixRow> kPrefixTable;
extern const std::span<const PrefixRow> kJavaImportTable;
extern const std::span<const PrefixRow> kDotNetNamespaceTable;
// The closed vocabulary of capability names.
extern const std::span<const char* const> kCapabilityNames;

}  // namespace tovrik::intentmap::data

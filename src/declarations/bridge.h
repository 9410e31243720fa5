// The bridge from the project inventory: a .NET or JVM file is read once, by the project inventory's reader,
// and its document is converted here into a declarations document (withholding text that cannot be vouched
// for); after every reader and resolver has run, the converted references are resolved against the
// declarations inventory and Gradle projects take the root name of their settings file.
//
// The converted document carries LegacyData, by which `resolveLegacy` recognises it. All three functions run
// inside the collector's finish step, on its task.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "declarations/document.h"
#include "projects/records.h"

namespace tovrik::declarations {

Document fromLegacy(std::string_view path, const projects::Document& legacy);
// True for text holding "://", a control character, a drive-letter path, a backslash, or a "/" at the start or
// after white space, a quote, "(", "=" or "@".
bool unsafeLegacyText(std::string_view text);
void resolveLegacy(std::vector<Document>& documents, const Inventory& files,
                   const std::map<std::string, int64_t, std::less<>>& file_sizes);
void resolveGradleNames(std::vector<Document>& documents);

}  // namespace tovrik::declarations

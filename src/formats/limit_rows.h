// The fixed bounds of this folder's section in the map settings: the catalog's row points here (sections/catalog.h).
#pragma once

#include "formats/census.h"
#include "formats/inspect.h"
#include "profile/limit_row.h"

namespace tovrik::formats {

inline constexpr profile::LimitRow kLimitRows[] = {
    {"formats.files", kFiles, "files",
     "Retained format-inspection files; admission is lexical and omissions are disclosed in the format coverage."},
    {"formats.file_bytes", kFileBytes, "bytes",
     "Inspected prefix per format candidate; archives are not expanded and content is not executed."},
    {"formats.input_bytes", kInputBytes, "bytes", "Total format-inspection input, independent of the inventory size."},
    {"formats.output_bytes", kOutputBytes, "bytes", "Serialised format report."},
    {"formats.parser_depth", kParserDepth, "levels", "Structured format parser depth."},
    {"formats.parser_tokens", kParserTokens, "tokens", "Structured format parser tokens."},
};

}  // namespace tovrik::formats

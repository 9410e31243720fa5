// The Terraform reader's brace scanning and module sources (the reader itself, ReadTerraform, is in readers.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik::deployables::internal {

// The matching "}" of the "{" at `open`, or npos. The scan counts braces outside strings and comments: a double
// quote opens a string (a backslash in it makes the next byte ordinary), "#" or "//" opens a comment that ends
// at the next line feed. Block comments and heredocs get no special treatment.
size_t TerraformBlockEnd(std::string_view content, size_t open);
// TerraformBlockEnd of every position in `opens`, in one pass over the content (never a scan per block, so a
// file of unclosed blocks costs what one scan costs).
std::vector<size_t> TerraformBlockEnds(std::string_view content, const std::vector<size_t>& opens);

struct ModuleSource {
  std::string text;  // the literal source
  int64_t line = 0;  // the index, within the body, of the line that holds it
  bool inspected = false;
};
// The one literal `source = "..."` at the top level of a module block's body (the text between its braces; the
// rest of the header line is line 0). Not inspected when no source line or more than one is at the top level,
// or when the one there is not a single literal string.
ModuleSource TerraformModuleSource(std::string_view body);

}  // namespace tovrik::deployables::internal

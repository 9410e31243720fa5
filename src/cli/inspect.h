// Single-file inspection: what the root command (and `analyze languages`) prints for a path that exists and is
// not a directory: line counts, type, MIME type, language and the large / generated / vendored flags.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "cli/options.h"

namespace tovrik::command {
class Command;
}

namespace tovrik::cli {

// Files above this many bytes are "large": no line counts, and the text form says so.
inline constexpr int64_t kLargeFileBytes = 1048576;

// What the inspection of one file gives the front end (the scan engine's `Inspection`, the fields read here).
struct InspectedFile {
  int64_t Size = 0;      // the file's full size
  std::string Content;   // the bounded leading content the inspection read
  std::string Language;  // empty: none found
  std::string Strategy;  // the deciding strategy's text; may be empty
  bool Generated = false;
  bool Vendored = false;
  bool Binary = false;
};

// FileOutput: the inspection result in its JSON key order.
struct FileOutput {
  int64_t lines = 0;
  int64_t sloc = 0;
  std::string type = "Text";  // "Text", "Binary" or "Image"
  std::string mime_type;
  std::optional<std::string> language;  // null in JSON when none
  bool large = false;
  bool generated = false;
  bool vendored = false;
};

// RunFile: inspects `path` (its language at the committed HEAD of its repository, or on disk) and writes the
// compact JSON object {path: fileOutput} with `json`, else the text form. Reads `source`, `maxFileBytes`,
// `strategies` and `json`; the revision of `options` is always empty here.
base::Error RunFile(command::Command& cmd, const std::string& path, const Options& options);

// The output for one inspected file (steps after the inspection itself).
FileOutput MakeFileOutput(std::string_view path, const InspectedFile& file);
// Writes `output` for `path` in the JSON or the text form; `strategy` is shown in text with `strategies`.
base::Error WriteFileOutput(std::ostream& out, const std::string& path, const FileOutput& output,
                            std::string_view strategy, const Options& options);

// CountLines: (lines, source lines) of content whose newlines may be UTF-16 or UTF-32 encoded (by its
// byte-order mark). A final line end (CR LF, CR or LF as bytes) is dropped first; a source line holds more than
// blanks, tabs, CR, LF, VT and FF.
std::pair<int64_t, int64_t> CountLines(std::string_view content);

// EncodedNewlines: the newline sequences of the content's encoding, CR LF first, then CR, then LF.
std::vector<std::string_view> EncodedNewlines(std::string_view content);

// NextNewline: (position, length) of the earliest newline sequence, the first listed winning at equal
// positions; (-1, 0) when there is none. Searched as bytes, without code-unit alignment.
std::pair<int64_t, int64_t> NextNewline(std::string_view content, const std::vector<std::string_view>& newlines);

}  // namespace tovrik::cli

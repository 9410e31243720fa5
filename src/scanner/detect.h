// The scan engine's language decision for one file: the binary preflight, the wide-text byte-order marks, the Git
// LFS pointer test and `DetectLanguage`, which runs the eight ordered detection strategies and names the one that
// decided. Single-file inspection (`Inspect`, detect_inspect.h) builds on them.
//
// Everything here is a pure function of its arguments and safe to call from any number of threads once the
// language tables are built (`vexalang::Initialize`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace tovrik::scanner {

// Bytes at the start of a file that its language decision looks at: the binary preflight, detection, the generated
// and pointer tests, single-file inspection's cut, and the classification limit an explanation reports.
inline constexpr int64_t kClassificationWindow = 131072;
// Bytes the preflight searches for a NUL.
inline constexpr size_t kBinaryNulWindowBytes = 1048576;

// True for content beginning with a UTF-32 or UTF-16 byte-order mark (either byte order).
bool hasWideTextBOM(std::string_view content);
// PostScript text is never binary; PNG, GIF, PDF and JPEG signatures always are; otherwise a NUL in the first
// MiB makes content binary unless it begins with a wide byte-order mark.
bool isBinaryContent(std::string_view content);
// A Git LFS v1 pointer: the version line, an "oid sha256:" line, and a final size line.
bool isLFSPointer(std::string_view content);

// The language and the label of the deciding strategy ("Modeline", "Filename", "Shebang", "Extension", "XML",
// "Manpage", "Heuristics", "Classifier"); both empty for empty or binary content or when nothing decided.
std::pair<std::string, std::string> DetectLanguage(std::string_view filename, std::string_view content);

}  // namespace tovrik::scanner

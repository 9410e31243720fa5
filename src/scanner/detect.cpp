/*
 * Screens a file's bytes and then asks the detection strategies for its language. DetectLanguage
 * returns an empty pair for empty or binary content before any strategy runs. The binary test
 * relies on the wide-mark test to spare UTF-16 and UTF-32 text. The LFS pointer test stands apart:
 * DetectLanguage does not consult it.
 */
#include "scanner/detect.h"

#include "base/lazy_regex.h"
#include "base/strings.h"
#include "vexalang/strategies.h"

namespace tovrik::scanner {

namespace {

constexpr std::string_view kPostScript = "%!PS-Adobe-";
constexpr std::string_view kBinarySignatures[] = {
    std::string_view("\x89PNG\r\n\x1a\n", 8),  // PNG
    "GIF87a",
    "GIF89a",
    "%PDF-",
    "\xff\xd8\xff",  // JPEG
};
// The UTF-32 marks contain NUL bytes, so they need explicit lengths; a plain literal would end at
// the first NUL.
constexpr std::string_view kWideMarks[] = {
    std::string_view("\x00\x00\xfe\xff", 4),  // UTF-32 big endian
    std::string_view("\xff\xfe\x00\x00", 4),  // UTF-32 little endian
    "\xfe\xff",                               // UTF-16 big endian
    "\xff\xfe",                               // UTF-16 little endian
};
constexpr std::string_view kLFSVersionLine = "version https://git-lfs.github.com/spec/v1\n";

const base::Regex& LFSSizeLine() {
  static const base::LazyRegex kSize("\nsize [0-9]+\n?$");
  return *kSize;
}

}  // namespace

bool hasWideTextBOM(std::string_view content) {
  for (std::string_view mark : kWideMarks) {
    if (base::HasPrefix(content, mark)) return true;
  }
  return false;
}

bool isBinaryContent(std::string_view content) {
  if (base::HasPrefix(content, kPostScript)) return false;
  for (std::string_view sig : kBinarySignatures) {
    if (base::HasPrefix(content, sig)) return true;
  }
  // Has to precede the NUL search, because ASCII characters in UTF-16 each carry a zero byte.
  if (hasWideTextBOM(content)) return false;
  return content.substr(0, kBinaryNulWindowBytes).find('\0') != std::string_view::npos;
}

bool isLFSPointer(std::string_view content) {
  static_assert(kLFSVersionLine.size() == 43);
  // The cheap prefix check spares ordinary files the search and the regular expression.
  if (content.size() < kLFSVersionLine.size() || !base::HasPrefix(content, kLFSVersionLine)) return false;
  if (!base::Contains(content, "\noid sha256:")) return false;
  return LFSSizeLine().Match(content);
}

std::pair<std::string, std::string> DetectLanguage(std::string_view filename, std::string_view content) {
  if (content.empty() || isBinaryContent(content)) return {};
  const vexalang::Detection d = vexalang::RunDetectionStrategies(filename, content);
  if (d.language.empty()) return {};
  return {std::string(d.language), std::string(d.strategy)};
}

}  // namespace tovrik::scanner

/*
 * Tells whether bytes are binary or a Git LFS pointer, names a file's language, and answers
 * attribute requests with empty results. It is compiled only when TOVRIK_SCANNER_HAS_ATTRIBUTES is
 * zero or undefined. DetectLanguage runs the binary test before the detection strategies; it does
 * not run the pointer test, which a caller must ask for.
 */
#include "scanner/seam.h"

#if !TOVRIK_SCANNER_HAS_ATTRIBUTES

#include "base/context.h"
#include "base/strings.h"
#include "vexalang/strategies.h"

namespace tovrik::scanner {

parsedAttributes parseAttributesBoundedFrom(std::string_view, std::string_view, std::string_view, int64_t) {
  return {};
}

base::Result<resolvedAttributes> resolveAttributeRuleSets(const base::Context& ctx, std::string_view,
                                                          const std::vector<std::vector<attributeRule>>&, bool) {
  if (ctx.Done()) return ctx.Err();
  return resolvedAttributes{};
}

bool isBinaryContent(std::string_view content) {
  if (base::HasPrefix(content, "%!PS-Adobe-")) return false;
  static constexpr std::string_view kSignatures[] = {
      std::string_view("\x89PNG\r\n\x1a\n", 8), "GIF87a", "GIF89a", "%PDF-", "\xff\xd8\xff"};
  for (std::string_view s : kSignatures) {
    if (base::HasPrefix(content, s)) return true;
  }
  // UTF-16 and UTF-32 text may hold many zero bytes, so a byte order mark must answer before the
  // zero search. The explicit lengths keep zeros that would end a plain literal.
  static constexpr std::string_view kWideMarks[] = {std::string_view("\x00\x00\xfe\xff", 4),
                                                    std::string_view("\xff\xfe\x00\x00", 4), "\xfe\xff", "\xff\xfe"};
  for (std::string_view m : kWideMarks) {
    if (base::HasPrefix(content, m)) return false;
  }
  // Only the first 1 MiB is searched: a zero at offset 1048576 or later goes unnoticed.
  return content.substr(0, 1048576).find('\0') != std::string_view::npos;
}

bool isLFSPointer(std::string_view content) {
  static constexpr std::string_view kVersion = "version https://git-lfs.github.com/spec/v1\n";
  if (content.size() < kVersion.size() || !base::HasPrefix(content, kVersion)) return false;
  if (!base::Contains(content, "\noid sha256:")) return false;
  // One final newline is dropped: "size 12" passes with or without it, while a blank line after it
  // fails.
  std::string_view rest = base::TrimSuffix(content, "\n");
  const size_t nl = rest.rfind('\n');
  if (nl == std::string_view::npos) return false;
  std::string_view last = rest.substr(nl + 1);
  if (!base::HasPrefix(last, "size ") || last.size() == 5) return false;
  for (char c : last.substr(5)) {
    if (!base::IsDigitASCII(c)) return false;
  }
  return true;
}

std::pair<std::string, std::string> DetectLanguage(std::string_view filename, std::string_view content) {
  if (content.empty() || isBinaryContent(content)) return {};
  const vexalang::Detection d = vexalang::RunDetectionStrategies(filename, content);
  return {std::string(d.language), std::string(d.strategy)};
}

}  // namespace tovrik::scanner

#endif

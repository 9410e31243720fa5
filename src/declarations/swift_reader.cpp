// Package.swift into one declaration document.
#include "declarations/swift_reader.h"

#include <string>

#include "base/lazy_regex.h"
#include "declarations/lines_common.h"

namespace tovrik::declarations {
namespace {

// The first name label with a literal wins, whichever declaration it belongs to: the package's own comes
// first in every manifest written the usual way.
const base::LazyRegex kSwiftName(R"re((?m)\bname:\s*"([A-Za-z0-9][A-Za-z0-9_.-]{0,127})")re");

}  // namespace

std::optional<Document> ParseSwift(std::string_view path, std::string_view content) {
  Document doc =
      startStaticDocument(path, "swift-package", content, "invalid-swift-package",
                          "Package.swift exceeds the byte limit or is not valid UTF-8.", "swift-package-manifest-v1");
  if (!doc.Parsed) return doc;
  takeStaticName(doc, content,
                 {&kSwiftName, false, staticFieldOK, "swift-package-name", "missing-swift-package-name",
                  "A static name: \"Literal\" was not found in Package.swift; the file was not executed."});
  return doc;
}

}  // namespace tovrik::declarations

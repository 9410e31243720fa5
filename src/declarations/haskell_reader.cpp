// *.cabal and stack.yaml into one declaration document each.
#include "declarations/haskell_reader.h"

#include <string>

#include "base/lazy_regex.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "declarations/lines_common.h"

namespace tovrik::declarations {
namespace {

// With the m flag, `^` matches at each line start, so an indented "  name:" is not taken, while
// `\s*` also crosses line feeds and finds a value written on the following line. One letter plus
// up to 128 more characters caps the capture at 129.
const base::LazyRegex kCabalName(R"re((?im)^name:\s*([A-Za-z][A-Za-z0-9_-]{0,128}))re");
// The anchor keeps "Cabal-Version: >= 1.10" from matching, since that line does not begin with
// "version:".
const base::LazyRegex kCabalVersion(R"re((?im)^version:\s*([0-9][A-Za-z0-9._-]{0,63}))re");

Document readCabal(std::string_view path, std::string_view content) {
  Document doc = startStaticDocument(path, "haskell-cabal", content, "invalid-haskell-cabal",
                                     "*.cabal exceeds the byte limit or is not valid UTF-8.", "cabal-file-static-v1");
  if (!doc.Parsed) return doc;
  takeStaticName(doc, content,
                 {&kCabalName, true, staticFieldOK, "haskell-package-name", "missing-haskell-package-name",
                  "A static name: field was not found in *.cabal."});
  // A missing version adds no diagnostic, unlike a missing name.
  takeStaticVersion(doc, content, *kCabalVersion, true);
  return doc;
}

Document readStack(std::string_view path, std::string_view content) {
  Document doc =
      startStaticDocument(path, "haskell-stack", content, "invalid-haskell-stack",
                          "stack.yaml exceeds the byte limit or is not valid UTF-8.", "stack-yaml-static-v1");
  // Added only to a parsed document, so a refused one keeps the invalid-input diagnostic as its
  // only one.
  if (doc.Parsed) {
    AddDiagnostic(doc, "haskell-stack-name-from-directory",
                  "stack.yaml has no package name field; the component name derives from its directory.");
  }
  return doc;
}

}  // namespace

std::optional<Document> ParseHaskell(std::string_view path, std::string_view content) {
  if (base::HasSuffix(baseName(path), ".cabal")) return readCabal(path, content);
  return readStack(path, content);
}

}  // namespace tovrik::declarations

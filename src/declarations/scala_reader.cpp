// build.sbt into one declaration document.
#include "declarations/scala_reader.h"

#include <string>

#include "base/lazy_regex.h"
#include "declarations/lines_common.h"

namespace tovrik::declarations {
namespace {

// Only white space or "ThisBuild /" may precede name on its line, so an inline settings(name :=
// "x") is skipped. The closing quote is part of the pattern, so a value over 128 characters gives
// no match instead of a cut name.
const base::LazyRegex kSbtName(R"re((?m)^\s*(?:ThisBuild\s*/\s*)?name\s*:=\s*"([^"]{1,128})")re");
const base::LazyRegex kSbtVersion(R"re((?m)^\s*(?:ThisBuild\s*/\s*)?version\s*:=\s*"([^"]{1,64})")re");

}  // namespace

std::optional<Document> ParseScala(std::string_view path, std::string_view content) {
  // The path is not checked, so a document comes back for whatever file the caller passes.
  Document doc = startStaticDocument(path, "scala-sbt", content, "invalid-scala-sbt",
                                     "build.sbt exceeds the byte limit or is not valid UTF-8.", "build-sbt-static-v1");
  if (!doc.Parsed) return doc;
  takeStaticName(doc, content,
                 {&kSbtName, false, staticFieldOK, "scala-project-name", "missing-scala-project-name",
                  "A static name := \"Literal\" was not found in build.sbt; the file was not executed."});
  takeStaticVersion(doc, content, *kSbtVersion, false);
  return doc;
}

}  // namespace tovrik::declarations

/*
 * Loads one saved map: open, bounded read, a check of the document's kind, then strict decoding.
 * The kind is examined before decoding so that a document meant for another command gets advice on
 * which command to use instead of a decoding error.
 */
#include "cli/saved_map.h"

#include <string_view>

#include "base/context.h"
#include "base/quote.h"
#include "cli/diagnostics.h"
#include "cli/input_file.h"
#include "cli/saved_input.h"
#include "platform/named_file.h"

namespace tovrik::cli {
base::Result<mapdoc::Document> loadMapDocument(const base::Context& ctx, const std::string& path,
                                               const std::string& label, const std::string& name) {
  auto file = openInputFile(path, label);
  if (!file.ok()) {
    return NewDiagnosticError("cannot open " + label + "; supply a readable regular JSON document saved by " + name +
                                  " map --json",
                              file.error());
  }
  auto bytes = platform::ReadNamedFile(ctx, **file, kMapInputBytes, label);
  // Tested ahead of the read result, since a cancelled read would otherwise be reported as a
  // failure to read the label.
  TOVRIK_RETURN_IF_ERROR(ctx.Err());
  if (!bytes.ok()) {
    if (base::Is(bytes.error(), platform::ErrFileTooLarge)) {
      return base::NewError(label + " exceeds the " + std::to_string(kMapInputBytes) + "-byte input limit");
    }
    return base::Wrap(bytes.error(), "read " + label);
  }

  const std::string kind = documentKind(*bytes);
  if (!kind.empty() && kind != mapdoc::kDocumentKind) {
    return base::NewError(label + " is not a map document (kind: " + base::Quote(kind) + "); use: " + name +
                          " compare");
  }
  // Applies only to a document without a kind; one that is not a profile either goes on to the
  // strict decoder, which decides.
  if (kind.empty() && isProfileDocument(*bytes)) {
    return base::NewError(label + " appears to be a legacy profile document (no kind field); use: " + name +
                          " compare");
  }
  auto doc = mapdoc::UnmarshalStrict(*bytes);
  TOVRIK_RETURN_IF_ERROR(ctx.Err());
  if (!doc.ok()) return base::Wrap(doc.error(), label);
  return doc;
}

}  // namespace tovrik::cli

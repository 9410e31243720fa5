/*
 * Hands the base reader a view past one leading byte-order mark, and replaces whatever error its
 * Finish gives with one sentinel.
 */
#include "providerjoin/lenient.h"

#include "base/strings.h"

namespace tovrik::providerjoin::internal {

namespace {

std::string_view dropBOM(std::string_view b) { return base::HasPrefix(b, "\xEF\xBB\xBF") ? b.substr(3) : b; }

}  // namespace

Lenient::Lenient(std::string_view bytes) : json::Lenient(dropBOM(bytes)) {}

base::Error Lenient::Finish() { return json::Lenient::Finish() ? kErrNotOneValue : base::Error(); }

}  // namespace tovrik::providerjoin::internal

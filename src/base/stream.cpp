/*
 * Both forms of Put go through one helper that judges the stream's state after the write, so a
 * stream that had already failed is reported too.
 */
#include "base/stream.h"

#include <ostream>

namespace tovrik::base {
namespace {

bool Write(std::ostream& out, std::string_view text) {
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(out);
}

}  // namespace

Error Put(std::ostream& out, std::string_view text) {
  return Write(out, text) ? Error() : NewError("write output: the output stream failed");
}

Error Put(std::ostream& out, std::string_view text, const Error& failed) { return Write(out, text) ? Error() : failed; }

}  // namespace tovrik::base

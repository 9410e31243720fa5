// Writing text to an output stream with the stream's failure as an error value.
#pragma once

#include <iosfwd>
#include <string_view>

#include "base/error.h"

namespace tovrik::base {

// Writes `text`; a failed stream is returned as "write output: the output stream failed", or as `failed` where a
// writer names its own failure. The first failure ends the caller's output.
Error Put(std::ostream& out, std::string_view text);
Error Put(std::ostream& out, std::string_view text, const Error& failed);

}  // namespace tovrik::base

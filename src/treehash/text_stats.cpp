/*
 * Sorts every byte into line-ending, NUL, printable or non-printable counts; a CR is held until
 * the next byte, perhaps in a later chunk, shows whether it opens a CRLF.
 */
#include "treehash/text_stats.h"

namespace tovrik::treehash {

void statsGatherer::write(std::string_view chunk) {
  for (char ch : chunk) {
    auto b = static_cast<uint8_t>(ch);
    if (pendingCR_) {
      pendingCR_ = false;
      if (b == '\n') {
        ++crlf;
        last_ = b;
        continue;
      }
      ++loneCR;
    }
    last_ = b;
    seen_ = true;
    if (b == '\r') {
      pendingCR_ = true;
    } else if (b == '\n') {
      ++loneLF;
    } else if (b == 0) {
      ++nul;
      ++nonPrintable;
    } else if (b == 0x08 || b == 0x09 || b == 0x0C || b == 0x1B || (b >= 0x20 && b != 0x7F)) {
      ++printable;
    } else {
      ++nonPrintable;
    }
  }
}

void statsGatherer::close() {
  if (pendingCR_) {
    ++loneCR;
    pendingCR_ = false;
  }
  // write() counted that 0x1A as non-printable, so one is taken back.
  if (seen_ && last_ == 0x1A) --nonPrintable;
}

}  // namespace tovrik::treehash

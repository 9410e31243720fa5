// Byte statistics of one file, gathered chunk by chunk, that decide whether Git's automatic line-ending
// conversion treats the file as binary. The result does not depend on where the chunks are cut.
#pragma once

#include <cstdint>
#include <string_view>

namespace tovrik::treehash {

class statsGatherer {
 public:
  void write(std::string_view chunk);
  // Ends the input: a CR still pending is a lone CR, and a final 0x1A (end-of-file mark) is not held against
  // the file. Call once, after the last chunk.
  void close();
  // A lone CR, a NUL, or too many non-printable bytes (printable / 128 below non-printable).
  bool binary() const { return loneCR > 0 || nul > 0 || printable / 128 < nonPrintable; }

  int64_t nul = 0;
  int64_t loneCR = 0;
  int64_t loneLF = 0;
  int64_t crlf = 0;
  int64_t printable = 0;
  int64_t nonPrintable = 0;

 private:
  bool pendingCR_ = false;
  uint8_t last_ = 0;
  bool seen_ = false;
};

}  // namespace tovrik::treehash

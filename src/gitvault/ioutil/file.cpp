/*
 * Turns file reads that may come back short into one positional read that ends only when full, at
 * an error or at the end.
 */
#include "gitvault/ioutil/file.h"

namespace tovrik::gitvault::ioutil {

IoResult FileReaderAt::ReadAt(uint8_t* p, size_t len, int64_t offset) {
  size_t done = 0;
  while (done < len) {
    auto n = f_->ReadAt(std::span<uint8_t>(p + done, len - done), offset + static_cast<int64_t>(done));
    if (!n.ok()) return {done, n.error()};
    if (*n == 0) return {done, ErrEndOfStream};
    done += *n;
  }
  return {done, base::Error()};
}

}  // namespace tovrik::gitvault::ioutil

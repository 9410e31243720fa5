#include "gitvault/ioutil/file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

IoResult MappedFileReader::Read(uint8_t* p, size_t len) {
  const auto size = static_cast<int64_t>(bytes_.size());
  if (pos_ >= size) return {0, len == 0 ? base::Error() : ErrEndOfStream};
  const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(len), size - pos_));
  std::memcpy(p, bytes_.data() + pos_, n);
  pos_ += static_cast<int64_t>(n);
  return {n, base::Error()};
}

std::optional<std::string_view> MappedFileReader::ReadInPlace(size_t max) {
  const auto size = static_cast<int64_t>(bytes_.size());
  if (pos_ >= size) return std::string_view();
  const size_t n =
      static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(std::min<size_t>(max, SIZE_MAX / 2)), size - pos_));
  std::string_view out = bytes_.substr(static_cast<size_t>(pos_), n);
  pos_ += static_cast<int64_t>(n);
  return out;
}

IoResult MappedFileReader::ReadAt(uint8_t* p, size_t len, int64_t offset) {
  if (offset < 0) return {0, ErrNegativeRead};
  if (static_cast<uint64_t>(offset) >= bytes_.size()) return {0, ErrEndOfStream};
  const size_t n = std::min(len, bytes_.size() - static_cast<size_t>(offset));
  std::memcpy(p, bytes_.data() + offset, n);
  return {n, n < len ? ErrEndOfStream : base::Error()};
}

base::Result<int64_t> MappedFileReader::Seek(int64_t offset, Whence whence) {
  const int64_t base = whence == Whence::kStart     ? 0
                       : whence == Whence::kCurrent ? pos_
                                                    : static_cast<int64_t>(bytes_.size());
  if (base + offset < 0) return ErrNegativeRead;
  pos_ = base + offset;
  return pos_;
}

}  // namespace tovrik::gitvault::ioutil

// Reads a loose object file: a zlib stream of "<type> <size>\0" followed by the content.
//
// The reader does not own its source. The header is bounded: a type word or size text longer than
// kMaxHeaderField bytes is refused ("objfile: invalid header") instead of reading the whole stream for it. The
// size is decimal digits only: a sign makes the header malformed, so a declared size is never negative.
#pragma once

#include <cstdint>
#include <memory>

#include "base/error.h"
#include "gitvault/ioutil/io.h"
#include "gitvault/plumbing/object.h"
#include "gitvault/sync/pools.h"

namespace tovrik::gitvault::format::objfile {

inline const base::Error ErrHeader = base::NewSentinel("objfile: invalid header");
inline const base::Error ErrHeaderNotRead = base::NewSentinel("objfile: Header must be called before Read");
inline const base::Error ErrContentPastSize = base::NewSentinel("objfile: content exceeds declared size");
inline constexpr size_t kMaxHeaderField = 32;

class Reader final : public ioutil::ReadCloser {
 public:
  ~Reader() override;
  // The type and the declared size, at least 0; a malformed header gives ErrHeader.
  base::Result<std::pair<plumbing::ObjectType, int64_t>> Header();
  ioutil::IoResult Read(uint8_t* p, size_t len) override;
  base::Error Close() override;

 private:
  friend base::Result<std::unique_ptr<Reader>> NewReader(ioutil::Reader* src);
  Reader() = default;
  base::Result<std::string> ReadUntil(uint8_t delim);
  sync::ZLibReader zlib_;
  bool header_done_ = false;
  bool closed_ = false;
};

// Starts the inflater on `src` (reads the zlib header). A damaged header fails with packfile::ErrZlibRead.
base::Result<std::unique_ptr<Reader>> NewReader(ioutil::Reader* src);

// Reads a whole loose object into memory: header, then exactly the declared size of content. Content past the
// declared size (ErrContentPastSize) and content short of it (ErrUnexpectedEOF) are refused; room is reserved
// only up to `max_reserve` bytes ahead of the data.
base::Result<std::shared_ptr<plumbing::MemoryObject>> ReadObject(ioutil::Reader* src, int64_t max_reserve = 1 << 20);

// Copies the rest of the content after Header into `obj`, through a 32 KiB buffer of the calling thread, refusing
// content past the declared size (ErrContentPastSize) and content short of it (ErrUnexpectedEOF), so that a
// damaged or hostile file never grows the object beyond what its header announced.
inline constexpr size_t kCopyBufferBytes = 32768;
base::Error CopyContent(Reader& r, plumbing::MemoryObject& obj, int64_t declared);

}  // namespace tovrik::gitvault::format::objfile

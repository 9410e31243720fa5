// Big-endian field readers of Git's binary storage files. Each pulls exactly its field's bytes from the source and
// returns the source's error unchanged: ErrEndOfStream when no byte of the item could be read,
// ErrUnexpectedEOF when it stopped inside the item.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "base/error.h"
#include "gitvault/ioutil/io.h"
#include "gitvault/plumbing/hash.h"

namespace tovrik::gitvault::binary {

inline const base::Error ErrVariableWidthIntOverflow = base::NewSentinel("variable-width integer overflow");

base::Result<uint8_t> ReadUint8(ioutil::Reader& r);
base::Result<uint16_t> ReadUint16(ioutil::Reader& r);
base::Result<uint32_t> ReadUint32(ioutil::Reader& r);
base::Result<plumbing::Hash> ReadHash(ioutil::Reader& r);
// Reads consecutive fields of the given widths into `out` (their total); the error is that of the first field
// that could not be read whole (ErrEndOfStream when it stopped exactly before that field).
base::Error ReadFields(ioutil::Reader& r, uint8_t* out, std::initializer_list<size_t> widths);
// Bytes up to the first delimiter (consumed, not returned); an error before it returns no bytes.
base::Result<std::string> ReadUntil(ioutil::Reader& r, uint8_t delim);
base::Result<std::string> ReadUntilFromBufioReader(ioutil::BufReader& r, uint8_t delim);
// Git's pack offset encoding (also used by version-4 index names).
base::Result<int64_t> ReadVariableWidthInt(ioutil::Reader& r);

inline uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
inline uint64_t BigEndian64(const uint8_t* p) { return uint64_t{BigEndian32(p)} << 32 | BigEndian32(p + 4); }
inline uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

}  // namespace tovrik::gitvault::binary

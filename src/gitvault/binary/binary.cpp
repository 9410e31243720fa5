/*
 * Decodes fixed-width, delimited and variable-width items from a byte source. The fixed-width
 * readers fill a small buffer through ReadFull and then assemble the value, while ReadUntil and
 * ReadVariableWidthInt advance through OneByte. None of them looks ahead on an unbuffered source,
 * so the next call starts at the byte after the item.
 */
#include "gitvault/binary/binary.h"

#include <cstring>

namespace tovrik::gitvault::binary {
namespace {

// A source that is a ByteReader serves the byte itself; another source goes through a one-byte
// ReadFull.
base::Result<uint8_t> OneByte(ioutil::Reader& r) {
  if (auto* br = dynamic_cast<ioutil::ByteReader*>(&r)) return br->ReadByte();
  uint8_t b;
  ioutil::IoResult got = ioutil::ReadFull(r, &b, 1);
  if (got.err) return got.err;
  return b;
}

}  // namespace

base::Result<uint8_t> ReadUint8(ioutil::Reader& r) { return OneByte(r); }

base::Result<uint16_t> ReadUint16(ioutil::Reader& r) {
  uint8_t b[2];
  ioutil::IoResult got = ioutil::ReadFull(r, b, 2);
  if (got.err) return got.err;
  return BigEndian16(b);
}

base::Result<uint32_t> ReadUint32(ioutil::Reader& r) {
  uint8_t b[4];
  ioutil::IoResult got = ioutil::ReadFull(r, b, 4);
  if (got.err) return got.err;
  return BigEndian32(b);
}

base::Result<plumbing::Hash> ReadHash(ioutil::Reader& r) {
  plumbing::Hash h;
  ioutil::IoResult got = ioutil::ReadFull(r, h.bytes.data(), h.bytes.size());
  if (got.err) return got.err;
  return h;
}

base::Error ReadFields(ioutil::Reader& r, uint8_t* out, std::initializer_list<size_t> widths) {
  size_t total = 0;
  for (size_t w : widths) total += w;
  ioutil::IoResult got = ioutil::ReadFull(r, out, total);
  if (!got.err) return base::Error();
  if (!got.err.SameAs(ioutil::ErrEndOfStream) && !got.err.SameAs(ioutil::ErrUnexpectedEOF)) return got.err;
  // Finds the field in which the data stopped. With widths {4, 4} and 6 bytes read, the first
  // field passes, `at` becomes 4, and 6 < 8 gives ErrUnexpectedEOF; with 4 bytes, n equals `at`
  // and gives ErrEndOfStream.
  size_t at = 0;
  for (size_t w : widths) {
    if (got.n == at) return ioutil::ErrEndOfStream;
    if (got.n < at + w) return ioutil::ErrUnexpectedEOF;
    at += w;
  }
  return ioutil::ErrUnexpectedEOF;
}

base::Result<std::string> ReadUntilFromBufioReader(ioutil::BufReader& r, uint8_t delim) { return r.ReadUntil(delim); }

base::Result<std::string> ReadUntil(ioutil::Reader& r, uint8_t delim) {
  if (auto* br = dynamic_cast<ioutil::BufReader*>(&r)) return ReadUntilFromBufioReader(*br, delim);
  std::string out;
  out.reserve(16);
  for (;;) {
    auto b = OneByte(r);
    if (!b.ok()) return b.error();
    if (*b == delim) return out;
    out.push_back(static_cast<char>(*b));
  }
}

base::Result<int64_t> ReadVariableWidthInt(ioutil::Reader& r) {
  auto c = OneByte(r);
  if (!c.ok()) return c.error();
  uint64_t v = *c & 0x7F;
  while (*c & 0x80) {
    // The largest v let through is 2^56 - 2, and the step below turns it into at most 2^63 - 1,
    // which still fits int64_t. Testing before the read leaves the next byte unconsumed on
    // overflow.
    if (v >= (uint64_t{1} << 56) - 1) return ErrVariableWidthIntOverflow;
    c = OneByte(r);
    if (!c.ok()) return c.error();
    // Adding one makes two-byte values start at 128, just past the one-byte range. For 0x81 0x7f,
    // v is 1, then (1 + 1) << 7 is 256, and 127 more gives 383.
    v = ((v + 1) << 7) | (*c & 0x7F);
  }
  return static_cast<int64_t>(v);
}

}  // namespace tovrik::gitvault::binary

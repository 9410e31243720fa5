// Applies Git's delta encoding: instructions that build a target from a source (the base object's content).
//
// Two forms: in memory (ApplyDelta, PatchDelta) and streaming (ReaderFromDeltaWithMetrics), which makes the
// target as the consumer reads it, in the consumer's task (no second task, no hand-over between tasks). Both check
// every instruction against the two sizes the stream declares; neither reads the source past its end, and neither
// recurses.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "gitvault/ioutil/io.h"
#include "gitvault/plumbing/object.h"

namespace tovrik::gitvault::format::packfile {

// The in-memory form reserves at most this much of the target in advance.
inline constexpr size_t kMaxDeltaPrealloc = 65536;

// Builds the target of `delta` over `base` into `target` (size set, content written) or leaves it unwritten.
base::Error ApplyDelta(plumbing::EncodedObject& target, plumbing::EncodedObject& base, std::string_view delta);
// The in-memory application into `dst` (appended).
base::Error PatchDelta(std::string* dst, std::string_view src, std::string_view delta);
base::Error PatchDelta(plumbing::ObjectBytes* dst, std::string_view src, std::string_view delta);

// Reads the two sizes from `instructions` and returns a stream of the target, made as it is read. The consumer
// must close the stream, which releases the instruction stream and the base's reader; it may close it early.
base::Result<std::unique_ptr<ioutil::ReadCloser>> ReaderFromDeltaWithMetrics(
    std::shared_ptr<plumbing::EncodedObject> base, std::unique_ptr<ioutil::ReadCloser> instructions);

// Size decoding. In memory: a number cut off by the end of `bytes` ends there; `consumed` says how many bytes
// were used. A tenth byte gives ErrVarintOverflow.
base::Result<uint64_t> DecodeLEB128(std::string_view bytes, size_t* consumed);
base::Result<uint64_t> DecodeLEB128ByteReader(ioutil::ByteReader& r);
base::Result<uint64_t> DecodeOffsetByteReader(uint8_t cmd, ioutil::ByteReader& r);
base::Result<uint64_t> DecodeSizeByteReader(uint8_t cmd, ioutil::ByteReader& r);

}  // namespace tovrik::gitvault::format::packfile

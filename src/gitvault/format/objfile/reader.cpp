/*
 * Inflates a loose object through a pooled zlib reader, parses its header and copies its content
 * into memory. Header must succeed before Read gives content, and both draw on the same stream
 * position. ReadObject runs the whole path: open, header, size limit, bounded reservation, checked
 * copy, close.
 */
#include "gitvault/format/objfile/reader.h"

#include <algorithm>
#include <vector>

#include "base/strings.h"
#include "gitvault/format/packfile/errors.h"
#include "gitvault/plumbing/errors.h"

namespace tovrik::gitvault::format::objfile {

base::Result<std::unique_ptr<Reader>> NewReader(ioutil::Reader* src) {
  auto [z, err] = sync::GetZlibReader(src);
  if (err) {
    // The reader goes back to the pool even when opening failed.
    sync::PutZlibReader(std::move(z));
    return packfile::AddDetails(packfile::ErrZlibRead, err.message());
  }
  std::unique_ptr<Reader> r(new Reader());
  r->zlib_ = std::move(z);
  return r;
}

Reader::~Reader() { (void)Close(); }

// Takes one byte at a time so that nothing past the delimiter is consumed. The delimiter is tested
// before the limit, so a 32-byte field passes and a 33rd byte fails.
base::Result<std::string> Reader::ReadUntil(uint8_t delim) {
  std::string out;
  for (;;) {
    uint8_t b;
    ioutil::IoResult got = zlib_.reader->Read(&b, 1);
    if (got.n == 1) {
      if (b == delim) return out;
      if (out.size() >= kMaxHeaderField) return ErrHeader;
      out.push_back(static_cast<char>(b));
      continue;
    }
    if (got.err) return got.err.SameAs(ioutil::ErrEndOfStream) ? ErrHeader : got.err;
  }
}

base::Result<std::pair<plumbing::ObjectType, int64_t>> Reader::Header() {
  auto word = ReadUntil(' ');
  if (!word.ok()) return word.error();
  auto type = plumbing::ParseObjectType(*word);
  if (!type.ok()) return type.error();
  auto size_text = ReadUntil('\0');
  if (!size_text.ok()) return size_text.error();
  // Decimal digits only, as Git writes them: a sign, even "+", makes the header malformed, so that no reader of
  // the header ever sees a negative size.
  int64_t size = 0;
  if (size_text->empty() || !std::all_of(size_text->begin(), size_text->end(), base::IsDigitASCII) ||
      !base::ParseInt64(*size_text, &size)) {
    return ErrHeader;
  }
  // Set only on success, so Read keeps refusing after a failed Header.
  header_done_ = true;
  return std::make_pair(*type, size);
}

ioutil::IoResult Reader::Read(uint8_t* p, size_t len) {
  if (!header_done_) return {0, ErrHeaderNotRead};
  return zlib_.reader->Read(p, len);
}

base::Error Reader::Close() {
  if (!closed_) {
    // Marked first, so the destructor after an explicit Close does not return the inflater twice.
    closed_ = true;
    sync::PutZlibReader(std::move(zlib_));
  }
  return base::Error();
}

base::Result<std::shared_ptr<plumbing::MemoryObject>> ReadObject(ioutil::Reader* src, int64_t max_reserve) {
  TOVRIK_ASSIGN_OR_RETURN(auto r, NewReader(src));
  TOVRIK_ASSIGN_OR_RETURN(auto header, r->Header());
  auto [type, size] = header;
  // Refused before any room is reserved; the early return closes `r` through its destructor.
  if (size > plumbing::kMaxWholeObjectBytes) return plumbing::ObjectTooLarge("read loose Git object", size);
  auto obj = std::make_shared<plumbing::MemoryObject>();
  obj->SetType(type);
  obj->SetSize(size);
  // A header declaring 134217728 bytes reserves only 1048576 by default; a negative `max_reserve`
  // counts as 0.
  obj->Reserve(static_cast<size_t>(std::min(size, std::max<int64_t>(max_reserve, 0))));
  TOVRIK_RETURN_IF_ERROR(CopyContent(*r, *obj, size));
  TOVRIK_RETURN_IF_ERROR(r->Close());
  return obj;
}

base::Error CopyContent(Reader& r, plumbing::MemoryObject& obj, int64_t declared) {
  thread_local std::vector<uint8_t> buf(kCopyBufferBytes);
  int64_t left = declared;
  for (;;) {
    // Ask for one byte more than what is left, so that content past the declared size shows.
    size_t want = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(buf.size()) - 1) + 1);
    ioutil::IoResult got = r.Read(buf.data(), want);
    if (static_cast<int64_t>(got.n) > left) return ErrContentPastSize;
    if (got.n) (void)obj.Write(buf.data(), got.n);
    left -= static_cast<int64_t>(got.n);
    // Checked after the bytes are stored, since one read may bring both. Success needs the
    // stream's own end, not just `left` at 0.
    if (got.err) {
      if (!got.err.SameAs(ioutil::ErrEndOfStream)) return got.err;
      return left == 0 ? base::Error() : ioutil::ErrUnexpectedEOF;
    }
  }
}

}  // namespace tovrik::gitvault::format::objfile

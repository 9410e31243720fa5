// Git readers over files of the platform seam.
#pragma once

#include <memory>

#include "gitvault/ioutil/io.h"
#include "platform/fs.h"

namespace tovrik::gitvault::ioutil {

// Positional reads of an open file; the handle keeps the file open as long as this lives.
class FileReaderAt final : public ReaderAt, public Sizer {
 public:
  explicit FileReaderAt(platform::FileHandle f) : f_(std::move(f)) {}
  IoResult ReadAt(uint8_t* p, size_t len, int64_t offset) override;
  base::Result<int64_t> StatSize() override { return f_->Info().size; }
  const platform::FileHandle& handle() const { return f_; }

 private:
  platform::FileHandle f_;
};

// A sequential, seekable reader over a whole open file (size taken at open).
class FileReader final : public ReadSeeker, public ReaderAt, public Sizer, public Closer {
 public:
  explicit FileReader(platform::FileHandle f) : at_(std::move(f)), section_(&at_, at_.handle()->Info().size) {}
  IoResult Read(uint8_t* p, size_t len) override { return section_.Read(p, len); }
  IoResult ReadAt(uint8_t* p, size_t len, int64_t offset) override { return section_.ReadAt(p, len, offset); }
  base::Result<int64_t> Seek(int64_t offset, Whence whence) override { return section_.Seek(offset, whence); }
  base::Result<int64_t> StatSize() override { return section_.StatSize(); }
  base::Error Close() override { return base::Error(); }

 private:
  FileReaderAt at_;
  SectionReader section_;
};

// The same over a file mapped read-only: reads copy from the mapping, which this keeps alive, with no system call
// and with the results and errors of reads of the file it maps; its bytes can also be read in place or one by one.
class MappedFileReader final : public ReadSeeker, public ReaderAt, public ByteReader, public Sizer, public Closer {
 public:
  explicit MappedFileReader(std::shared_ptr<const platform::MappedFile> m) : all_(m->Bytes()), in_(all_, m) {}
  IoResult Read(uint8_t* p, size_t len) override { return in_.Read(p, len); }
  std::optional<std::string_view> ReadInPlace(size_t max) override { return in_.Take(max); }
  base::Result<uint8_t> ReadByte() override { return in_.ReadByte(); }
  IoResult ReadAt(uint8_t* p, size_t len, int64_t offset) override { return in_.ReadAt(p, len, offset); }
  base::Result<int64_t> Seek(int64_t offset, Whence whence) override { return in_.Seek(offset, whence); }
  base::Result<int64_t> StatSize() override { return static_cast<int64_t>(all_.size()); }
  base::Error Close() override { return base::Error(); }
  // Every byte of the file.
  std::string_view Bytes() const { return all_; }

 private:
  std::string_view all_;
  BytesReader in_;  // keeps the mapping
};

}  // namespace tovrik::gitvault::ioutil

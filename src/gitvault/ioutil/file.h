// Git readers over files of the platform seam.
#pragma once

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

}  // namespace tovrik::gitvault::ioutil

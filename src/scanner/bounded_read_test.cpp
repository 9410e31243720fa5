/*
 * Checks the bounded reads on real temporary directories, on an in-memory file system and on
 * hand-made streams, then the job-level readers cachedFileReader and candidateRead. One table of
 * cases goes through the plain, the listed and the buffered read, which holds them to the same
 * content, truncation flag, size and error text. The order of look-up and open is tested with a
 * file system that logs its calls and with one that swaps the file for a pipe inside Open. Each
 * test builds its own directory or stream, so none depends on another having run.
 */
#include "scanner/bounded_read.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/context.h"
#include "gitvault/ioutil/io.h"
#include "platform/mem_fs.h"
#include "scanner/analyze.h"
#include "scanner/scan_test_util.h"

namespace tovrik::scanner {
namespace {

using testing::TempDir;

// One entry of each kind the reads tell apart. dir is declared before fs, so it is destroyed after
// the fixture's own pointer to the file system rooted in it.
struct Fixture {
  TempDir dir;
  std::shared_ptr<platform::FileSystem> fs;
  Fixture() {
    dir.Write("empty", "");
    dir.Write("five", "12345");
    dir.Mkdir("sub");
    dir.Symlink("five", "link");
    dir.Fifo("pipe");
    fs = *platform::NewOSFileSystem(dir.path());
  }
};

TEST(BoundedReadTest, Cases) {
  Fixture f;
  struct Case {
    const char* path;
    int64_t limit;
    const char* content;
    bool truncated;
    int64_t size;
    const char* error;  // "" for success
  };
  // A read asks for limit + 1 bytes and is truncated when it gets more than limit. For the 5 bytes
  // of "five", limit 0 reads 1 byte and 1 > 0; limit 4 reads all 5, yet 5 > 4 still counts as
  // truncated; limit 5 asks for 6, gets 5 and is complete. Limit -1 asks for nothing, and 0 > -1
  // makes it truncated.
  const Case cases[] = {
      {"five", 0, "1", true, 5, ""},
      {"five", 4, "12345", true, 5, ""},
      {"five", 5, "12345", false, 5, ""},
      {"five", 100, "12345", false, 5, ""},
      {"five", -1, "", true, 5, ""},
      {"empty", 0, "", false, 0, ""},
      {"link", 10, "", false, 0, "read link: not a regular file"},
      {"sub", 10, "", false, 0, "read sub: not a regular file"},
      {"pipe", 10, "", false, 0, "read pipe: not a regular file"},
      {"missing", 10, "", false, 0, "inspect missing: lstat missing: file does not exist"},
      {"link/x", 10, "", false, 0, "inspect link/x: "},
  };
  // Either kind of read result against a case.
  auto check = [](const Case& c, const auto& r) {
    if (*c.error == '\0') {
      ASSERT_TRUE(r.ok()) << c.path << ": " << r.error().message();
      EXPECT_EQ(r->content, c.content) << c.path << " " << c.limit;
      EXPECT_EQ(r->truncated, c.truncated) << c.path << " " << c.limit;
      EXPECT_EQ(r->size, c.size) << c.path;
    } else {
      ASSERT_FALSE(r.ok()) << c.path;
      // rfind from position 0 matches a prefix only, which leaves the system's own text after
      // "inspect link/x: " open.
      EXPECT_EQ(r.error().message().rfind(c.error, 0), 0u) << r.error().message();
      EXPECT_TRUE(isRecoverableFileError(r.error())) << c.path;
    }
  };
  // A file the walk listed is read without a second look-up; every outcome is the same.
  for (auto read : {readBoundedSize, readListedFile})
    for (const Case& c : cases) check(c, read(*f.fs, c.path, c.limit));
  // The same reads into one reused buffer: a shorter file after a longer one shows only its own bytes.
  ReadBuffer buffer;
  // Each result is checked before the next read, because its content is a view into the buffer
  // that the next read may overwrite.
  for (const bool listed : {false, true})
    for (const Case& c : cases) check(c, readJobFileInto(*f.fs, c.path, listed, c.limit, buffer));
  // Marking an error recoverable must not hide its cause from base::Is, on either path.
  auto missing = readBoundedSize(*f.fs, "missing", 1);
  EXPECT_TRUE(base::Is(missing.error(), platform::ErrNotExist));
  EXPECT_TRUE(base::Is(readListedFile(*f.fs, "missing", 1).error(), platform::ErrNotExist));
}

// A file larger than the first room of a buffered read: the room grows and keeps what was read, up to the limit.
TEST(BoundedReadTest, BufferedReadOfALargeFile) {
  TempDir dir;
  std::string big(3 * 1048576 + 5, '\0');
  // The i / 4096 term sets blocks apart: byte 0 is 'a' and byte 1048576 is 'u', so a first
  // mebibyte repeated in place of the second would show.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  dir.Write("big", big);
  auto fs = *platform::NewOSFileSystem(dir.path());
  ReadBuffer buffer;
  // The first room is at most 1048576 bytes. Limit 10 needs only 11; limit 1048576 fills the first
  // room and grows by a single byte to 1048577; limit 2097155 goes through 2097152 to 2097156. The
  // largest int64_t is used as it stands, since adding one would overflow.
  for (const int64_t limit : {int64_t{10}, int64_t{1048576}, int64_t{2 * 1048576 + 3}, static_cast<int64_t>(big.size()),
                              std::numeric_limits<int64_t>::max()}) {
    auto want = readBoundedSize(*fs, "big", limit);
    auto got = readJobFileInto(*fs, "big", true, limit, buffer);
    ASSERT_TRUE(want.ok() && got.ok()) << limit;
    // Compared as a boolean, so that a mismatch does not print megabytes of text.
    EXPECT_TRUE(got->content == want->content) << limit;
    EXPECT_EQ(got->truncated, want->truncated) << limit;
    EXPECT_EQ(got->size, static_cast<int64_t>(big.size()));
  }
}

// The read of a listed file opens it and reads it, and looks it up only when the open fails.
TEST(BoundedReadTest, ListedFileNotLookedUpAgain) {
  platform::MemFileSystem mem;
  mem.AddFile("a.txt", "abc");
  mem.AddSpecial("pipe", platform::FileType::kFifo);
  // Returns the calls logged since the last look and empties the log, so each read is judged by
  // its own calls.
  auto kinds = [&] {
    std::vector<platform::FsEvent::Kind> out;
    for (const auto& e : mem.Events()) out.push_back(e.kind);
    mem.ClearEvents();
    return out;
  };
  mem.ClearEvents();
  auto r = readListedFile(mem, "a.txt", 10);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->content, "abc");
  for (auto k : kinds()) EXPECT_NE(k, platform::FsEvent::kLstat);
  auto pipe = readListedFile(mem, "pipe", 10);
  ASSERT_FALSE(pipe.ok());
  // This wording comes from the check before the open, so it shows that the listed read fell back
  // to readBoundedSize; the check of an opened file would say "file changed to a non-regular
  // file".
  EXPECT_EQ(pipe.error().message(), "read pipe: not a regular file");
  auto seen = kinds();
  EXPECT_NE(std::find(seen.begin(), seen.end(), platform::FsEvent::kLstat), seen.end());
}

// A root where the named file turns into a FIFO between the type check and the open.
class SwapFs : public platform::FileSystem {
 public:
  SwapFs(std::shared_ptr<platform::FileSystem> inner, TempDir& dir) : inner_(std::move(inner)), dir_(dir) {}
  // Lstat passes straight through, so a check made before the open still sees the regular file. A
  // second Open removes the pipe left by the first before making another.
  base::Result<platform::FileHandle> Open(std::string_view path) override {
    std::filesystem::remove(dir_ / std::string(path));
    dir_.Fifo(std::string(path));
    return inner_->Open(path);
  }
  base::Result<platform::FileInfo> Lstat(std::string_view p) override { return inner_->Lstat(p); }
  base::Result<platform::FileInfo> Stat(std::string_view p) override { return inner_->Stat(p); }
  base::Result<std::vector<platform::DirEntry>> ReadDir(std::string_view p) override { return inner_->ReadDir(p); }

 private:
  std::shared_ptr<platform::FileSystem> inner_;
  TempDir& dir_;
};

TEST(BoundedReadTest, FifoSwappedInDoesNotBlock) {
  Fixture f;
  SwapFs swap(f.fs, f.dir);
  auto r = readBoundedSize(swap, "five", 10);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "read five: file changed to a non-regular file");
  EXPECT_TRUE(isRecoverableFileError(r.error()));
  // Listed as a regular file, a pipe by the time it is read: refused as the pipe it now is.
  auto listed = readListedFile(swap, "five", 10);
  ASSERT_FALSE(listed.ok());
  // The first read left a pipe on disk, so the fallback's Lstat already meets it and the error
  // speaks of no change.
  EXPECT_EQ(listed.error().message(), "read five: not a regular file");
  EXPECT_TRUE(isRecoverableFileError(listed.error()));
}

TEST(BoundedReadTest, RecoverableMarking) {
  EXPECT_FALSE(recoverable(base::Error()));
  // A cancelled or timed-out run must stay unmarked, even when the error is wrapped, or it could
  // pass for a skipped file.
  EXPECT_FALSE(isRecoverableFileError(recoverable(base::kErrCanceled)));
  EXPECT_FALSE(isRecoverableFileError(recoverable(base::Wrap(base::kErrDeadlineExceeded, "read x"))));
  const base::Error plain = base::NewError("open x: boom");
  const base::Error marked = recoverable(plain);
  EXPECT_TRUE(isRecoverableFileError(marked));
  EXPECT_EQ(marked.message(), "open x: boom");
  EXPECT_TRUE(base::Is(marked, plain));
  EXPECT_TRUE(isRecoverableFileError(base::Wrap(marked, "outer")));
  // This sentinel carries no mark of its own; it is recognised by identity.
  EXPECT_TRUE(isRecoverableFileError(kErrRegistryRead));
  EXPECT_FALSE(isRecoverableFileError(plain));
}

// A stream handing out at most `chunk` bytes per read.
class ChunkReader : public gitvault::ioutil::Reader {
 public:
  ChunkReader(std::string data, size_t chunk) : data_(std::move(data)), chunk_(chunk) {}
  // The end is reported by a separate call after the last byte, with a count of 0.
  gitvault::ioutil::IoResult Read(uint8_t* p, size_t len) override {
    if (pos_ == data_.size()) return {0, gitvault::ioutil::ErrEndOfStream};
    const size_t n = std::min({len, chunk_, data_.size() - pos_});
    std::memcpy(p, data_.data() + pos_, n);
    pos_ += n;
    return {n, base::Error()};
  }

 private:
  std::string data_;
  size_t chunk_;
  size_t pos_ = 0;
};

TEST(BoundedReadTest, ReadAllBoundedHintsAndLimits) {
  const std::string data(5000, 'x');
  struct Case {
    int64_t limit;
    int64_t hint;
    size_t want;
  };
  // The result is the smaller of limit and 5000, whatever the hint: 4999 gives 4999 and 10000
  // gives 5000. Unlike a file read, no extra byte is returned.
  const Case cases[] = {{10000, 5000, 5000}, {10000, 0, 5000},   {10000, 10, 5000}, {100, 5000, 100},
                        {5000, 5000, 5000},  {4999, 5000, 4999}, {0, 5000, 0},      {10000, -1, 5000}};
  for (const Case& c : cases) {
    for (size_t chunk : {size_t{1}, size_t{7}, size_t{4096}, size_t{1} << 20}) {
      ChunkReader r(data, chunk);
      auto got = readAllBounded(r, c.limit, c.hint);
      ASSERT_TRUE(got.ok());
      EXPECT_EQ(got->size(), c.want) << c.limit << " " << c.hint << " " << chunk;
    }
  }
  class Failing : public gitvault::ioutil::Reader {
   public:
    gitvault::ioutil::IoResult Read(uint8_t*, size_t) override { return {0, base::NewError("disk gone")}; }
  } failing;
  // Only ErrEndOfStream counts as an end; another error comes back with its text unprefixed.
  auto bad = readAllBounded(failing, 10, 10);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "disk gone");
}

TEST(CachedReaderTest, ServesFromCacheAndRefusesChangedBytes) {
  TempDir dir;
  dir.Write("f", std::string(200000, 'a'));
  auto fs = *platform::NewOSFileSystem(dir.path());
  job j;
  j.path = "f";
  JobRead read = cachedFileReader(fs, j);
  auto first = read(131072);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->data.size(), 131072u);
  EXPECT_EQ(first->size, 200000);
  auto again = read(1000);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->data.size(), 1000u);
  auto whole = read(8388609);
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(whole->data.size(), 200000u);

  // The first reader has already returned the whole file, so a new one, holding only a prefix, is
  // needed to see the change.
  JobRead second = cachedFileReader(fs, j);
  ASSERT_TRUE(second(131072).ok());
  // The length stays 1 + 199999 = 200000, so comparing sizes alone would miss the change; the
  // differing byte lies in the prefix already read.
  dir.Write("f", "b" + std::string(199999, 'a'));
  auto changed = second(8388609);
  ASSERT_FALSE(changed.ok());
  EXPECT_EQ(changed.error().message(), "f changed during profiling");
  // Not recoverable, so the "continue" policy cannot turn it into a skipped file.
  EXPECT_FALSE(isRecoverableFileError(changed.error()));
}

TEST(CachedReaderTest, WholeFileIsNeverReadTwice) {
  int calls = 0;
  job j;
  j.path = "x";
  j.read = [&calls](int64_t n) -> base::Result<ReadResult> {
    ++calls;
    std::string data = "hello";
    if (static_cast<int64_t>(data.size()) > n) data.resize(static_cast<size_t>(n));
    return ReadResult{data, 5};
  };
  // There is no file system here, so the bytes can only come from j.read.
  JobRead read = cachedFileReader(nullptr, j);
  ASSERT_TRUE(read(131072).ok());
  auto more = read(1048577);
  ASSERT_TRUE(more.ok());
  EXPECT_EQ(more->data, "hello");
  // The first read returned 5 bytes of a file of size 5, so the larger request has nothing more to
  // fetch.
  EXPECT_EQ(calls, 1);
}

TEST(CandidateReadTest, ZeroBytesGiveTheSize) {
  TempDir dir;
  dir.Write("f", "abcdef");
  auto fs = *platform::NewOSFileSystem(dir.path());
  job j;
  j.path = "f";
  ReaderRead read = candidateRead(fs, j);
  const base::Context ctx;
  auto zero = read(ctx, 0);
  ASSERT_TRUE(zero.ok());
  EXPECT_EQ(zero->data, "");
  // The job was given only a path, so the size has to come from the file even when no bytes are
  // asked for.
  EXPECT_EQ(zero->size, 6);
  auto three = read(ctx, 3);
  EXPECT_EQ(three->data, "abc");
  base::Context done = base::Context::WithCancel(ctx);
  done.Cancel();
  // The file is still readable, so the refusal comes from the context.
  EXPECT_EQ(read(done, 3).error().message(), "context canceled");
}

}  // namespace
}  // namespace tovrik::scanner

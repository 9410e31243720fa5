#include "platform/named_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/mem_fs.h"

namespace tovrik::platform {
namespace {

namespace stdfs = std::filesystem;

// The same tree on disk (under a fresh temporary directory, the working directory of the relative paths) and in
// memory (at "/work", its working directory).
struct Tree {
  stdfs::path dir;
  std::shared_ptr<MemFileSystem> mem = std::make_shared<MemFileSystem>();

  Tree() {
    char tmpl[] = "/tmp/tovrik-named-XXXXXX";
    char* made = ::mkdtemp(tmpl);
    char* real = made ? ::realpath(made, nullptr) : nullptr;
    dir = real ? real : "";
    std::free(real);
    File("report.json", "{}");
    File("sub/exact.json", std::string(100, 'x'));
    File("sub/over.json", std::string(101, 'x'));
    File("empty.json", "");
    stdfs::create_directory(dir / "folder");
    mem->AddDir("work/folder");
    Link("link.json", "report.json");
    Link("folder-link", "folder");
    Link("sub-link", "sub");
    ::mkfifo((dir / "pipe").c_str(), 0644);
    mem->AddSpecial("work/pipe", FileType::kFifo);
  }
  ~Tree() { stdfs::remove_all(dir); }
  void File(const std::string& rel, const std::string& content) {
    stdfs::create_directories((dir / rel).parent_path());
    std::ofstream(dir / rel, std::ios::binary) << content;
    mem->AddFile("work/" + rel, content);
  }
  void Link(const std::string& rel, const std::string& target) {
    stdfs::create_symlink(target, dir / rel);
    mem->AddSymlink("work/" + rel, target);
  }
};

struct Side {
  const char* name;
  std::shared_ptr<Directories> dirs;
  std::string base;  // prefix that names the tree
};

// Every way a named file is taken or refused, the same on disk and in memory: what is read, the refusals of
// anything but a plain regular file (a trailing slash included), the lookup's error with its cause, and the bound
// by size.
TEST(NamedFileTest, OpensOnlyPlainRegularFilesWithinTheBound) {
  Tree tree;
  ASSERT_FALSE(tree.dir.empty());
  const Side sides[] = {
      {"os", OSDirectories(), tree.dir.string() + "/"},
      {"mem", NewMemDirectories(tree.mem, "/work"), ""},  // relative to the working directory
  };
  struct Case {
    const char* path;
    const char* content;       // when read
    const base::Error* error;  // else the error it wraps
    const char* message;       // with "<path>" for the path as given
  } cases[] = {
      {"report.json", "{}", nullptr, ""},
      {"sub/exact.json", nullptr, nullptr, ""},       // exactly the bound
      {"sub-link/exact.json", nullptr, nullptr, ""},  // a link before the last name is followed
      {"empty.json", "", nullptr, ""},
      {"sub/over.json", nullptr, &ErrFileTooLarge, "report exceeds 100-byte limit"},
      {"folder", nullptr, &ErrNotPlainFile, "report must be a regular file"},
      {"folder/", nullptr, &ErrNotPlainFile, "report must be a regular file"},
      {"report.json/", nullptr, &ErrNotPlainFile, "report must be a regular file"},
      {"folder-link/", nullptr, &ErrNotPlainFile, "report must be a regular file"},
      {"link.json", nullptr, &ErrNotPlainFile, "report must be a regular file"},
      {"folder-link", nullptr, &ErrNotPlainFile, "report must be a regular file"},
      {"pipe", nullptr, &ErrNotPlainFile, "report must be a regular file"},
      {"missing.json", nullptr, &ErrNotExist, "lstat <path>: no such file or directory"},
      {"gone/missing.json", nullptr, &ErrNotExist, "lstat <path>: no such file or directory"},
      {"report.json/x", nullptr, &ErrNotDirectory, "lstat <path>: not a directory"},
  };
  for (const Side& side : sides) {
    for (const Case& c : cases) {
      const std::string path = side.base + c.path;
      SCOPED_TRACE(std::string(side.name) + " " + path);
      auto got = OpenNamedFile(*side.dirs, path, "report");
      base::Result<std::string> bytes = got.ok() ? ReadNamedFile(base::Context::Background(), **got, 100, "report")
                                                 : base::Result<std::string>(got.error());
      if (c.error == nullptr) {
        ASSERT_TRUE(bytes.ok()) << bytes.error().message();
        EXPECT_EQ(*bytes, c.content ? std::string(c.content) : std::string(100, 'x'));
        continue;
      }
      ASSERT_FALSE(bytes.ok());
      EXPECT_TRUE(base::Is(bytes.error(), *c.error)) << bytes.error().message();
      std::string want = c.message;
      if (const size_t at = want.find("<path>"); at != std::string::npos) want.replace(at, 6, path);
      EXPECT_EQ(bytes.error().message(), want);
    }
  }
}

// Nothing of a refused entry is opened, and a file over the bound is refused by its size before any read; one
// within it is read at most to the bound and one byte more.
TEST(NamedFileTest, RefusalsOpenNothingAndReadsStayWithinTheBound) {
  Tree tree;
  auto dirs = NewMemDirectories(tree.mem, "/work");
  for (const char* refused : {"folder", "link.json", "pipe", "report.json/", "sub/over.json"}) {
    tree.mem->ClearEvents();
    auto file = OpenNamedFile(*dirs, refused, "report");
    if (file.ok()) {
      EXPECT_FALSE(ReadNamedFile(base::Context::Background(), **file, 100, "report").ok());
    }
    EXPECT_EQ(tree.mem->BytesRequested(std::string("work/") + refused), 0u) << refused;
  }
  tree.mem->ClearEvents();
  auto file = OpenNamedFile(*dirs, "sub/exact.json", "report");
  ASSERT_TRUE(file.ok());
  ASSERT_TRUE(ReadNamedFile(base::Context::Background(), **file, 1000, "report").ok());
  EXPECT_LE(tree.mem->BytesRequested("work/sub/exact.json"), 101u);
}

// A file whose reads the test controls: it may hold more than its size said, or fail at an offset.
class ScriptedFile final : public File {
 public:
  ScriptedFile(std::string content, int64_t size, int64_t fail_at = -1)
      : content_(std::move(content)), fail_at_(fail_at) {
    info_.type = FileType::kRegular;
    info_.size = size;
  }
  base::Result<size_t> ReadAt(std::span<uint8_t> buf, int64_t offset) override {
    largest_ = std::max(largest_, buf.size());
    if (fail_at_ >= 0 && offset >= fail_at_) return base::NewError("read scripted: input/output error");
    const auto at = static_cast<size_t>(std::min<int64_t>(offset, static_cast<int64_t>(content_.size())));
    const size_t n = std::min(buf.size(), content_.size() - at);
    std::copy_n(content_.data() + at, n, buf.data());
    return n;
  }
  const FileInfo& Info() const override { return info_; }
  const std::string& Path() const override { return path_; }
  size_t largest_ = 0;

 private:
  std::string content_;
  int64_t fail_at_;
  FileInfo info_;
  std::string path_ = "scripted";
};

// What the reads themselves decide: a file that grows past the bound while it is read, a read error kept as it
// is, the chunk size, and a cancelled context.
TEST(NamedFileTest, ReadsAreBoundedChunkedAndKeepTheirErrors) {
  const std::string big(3 * kNamedReadChunk, 'y');
  ScriptedFile grown(big, 10);
  auto over = ReadNamedFile(base::Context::Background(), grown, 2 * kNamedReadChunk, "SARIF report");
  ASSERT_FALSE(over.ok());
  EXPECT_TRUE(base::Is(over.error(), ErrFileTooLarge));
  EXPECT_EQ(over.error().message(), "SARIF report exceeds " + std::to_string(2 * kNamedReadChunk) + "-byte limit");
  EXPECT_LE(grown.largest_, kNamedReadChunk);

  ScriptedFile whole(big, static_cast<int64_t>(big.size()));
  auto read = ReadNamedFile(base::Context::Background(), whole, static_cast<int64_t>(big.size()), "report");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, big);
  EXPECT_EQ(whole.largest_, kNamedReadChunk);

  ScriptedFile failing(big, static_cast<int64_t>(big.size()), static_cast<int64_t>(kNamedReadChunk));
  auto failed = ReadNamedFile(base::Context::Background(), failing, 1 << 20, "report");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(), "read scripted: input/output error");

  base::Context ctx = base::Context::WithCancel(base::Context::Background());
  ctx.Cancel();
  ScriptedFile any(big, static_cast<int64_t>(big.size()));
  auto cancelled = ReadNamedFile(ctx, any, 1 << 20, "report");
  ASSERT_FALSE(cancelled.ok());
  EXPECT_TRUE(base::Is(cancelled.error(), base::kErrCanceled));
  EXPECT_EQ(any.largest_, 0u);
}

// What only the system has: a character device is refused, and a read that the system fails keeps its cause
// (reading /proc/self/mem at offset 0 fails with EIO: nothing is mapped there).
TEST(NamedFileTest, SystemDevicesAndReadErrors) {
  auto dirs = OSDirectories();
  auto device = OpenNamedFile(*dirs, "/dev/null", "rules file");
  ASSERT_FALSE(device.ok());
  EXPECT_TRUE(base::Is(device.error(), ErrNotPlainFile));
  EXPECT_EQ(device.error().message(), "rules file must be a regular file");

  auto mem = OpenNamedFile(*dirs, "/proc/self/mem", "saved report");
  ASSERT_TRUE(mem.ok()) << mem.error().message();
  auto read = ReadNamedFile(base::Context::Background(), **mem, 100, "saved report");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().message(), "read mem: Input/output error");
}

}  // namespace
}  // namespace tovrik::platform

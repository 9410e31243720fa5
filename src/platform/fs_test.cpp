#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "platform/mem_fs.h"

namespace tovrik::platform {
namespace {

namespace stdfs = std::filesystem;

// Builds the same small tree on disk and in memory.
struct Tree {
  stdfs::path dir;
  MemFileSystem mem;

  Tree() {
    char tmpl[] = "/tmp/tovrik-fs-XXXXXX";
    dir = ::mkdtemp(tmpl);
    File("a.txt", "hello");
    File("sub/b.txt", "0123456789");
    File("sub/deeper/c", "");
    stdfs::create_directory(dir / "emptydir");
    mem.AddDir("emptydir");
    Link("link-to-a", "a.txt");
    Link("link-to-sub", "sub");
    Link("escape", "../outside");
    ::mkfifo((dir / "fifo").c_str(), 0644);
    mem.AddSpecial("fifo", FileType::kFifo);
  }
  ~Tree() { stdfs::remove_all(dir); }
  void File(const std::string& rel, const std::string& content) {
    stdfs::create_directories((dir / rel).parent_path());
    std::ofstream(dir / rel, std::ios::binary) << content;
    mem.AddFile(rel, content);
  }
  void Link(const std::string& rel, const std::string& target) {
    stdfs::create_symlink(target, dir / rel);
    mem.AddSymlink(rel, target);
  }
};

struct Impl {
  const char* name;
  std::function<std::shared_ptr<FileSystem>(Tree&)> make;
};

class FsTest : public ::testing::TestWithParam<Impl> {
 protected:
  Tree tree;
  std::shared_ptr<FileSystem> fs = GetParam().make(tree);
};

TEST_P(FsTest, OpenRules) {
  struct Case {
    const char* path;
    const base::Error* want;  // nullptr: opens
    const char* content;
  } cases[] = {
      {"a.txt", nullptr, "hello"},       {"./sub//b.txt", nullptr, "0123456789"}, {"sub/deeper/c", nullptr, ""},
      {"missing", &ErrNotExist, ""},     {"sub/missing/x", &ErrNotExist, ""},     {"sub", &ErrNotRegular, ""},
      {"fifo", &ErrNotRegular, ""},  // must not block
      {"link-to-a", &ErrSymlink, ""},    {"link-to-sub/b.txt", &ErrSymlink, ""},  {"escape", &ErrSymlink, ""},
      {"../a.txt", &ErrInvalidPath, ""}, {"sub/../a.txt", &ErrInvalidPath, ""},   {"/etc/passwd", &ErrInvalidPath, ""},
      {"a.txt/x", &ErrNotDirectory, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto f = fs->Open(c.path);
    if (c.want == nullptr) {
      ASSERT_TRUE(f.ok()) << f.error().message();
      auto all = ReadAllBounded(**f, 100);
      ASSERT_TRUE(all.ok());
      EXPECT_EQ(*all, c.content);
      EXPECT_EQ((*f)->Info().size, static_cast<int64_t>(std::string(c.content).size()));
    } else {
      ASSERT_FALSE(f.ok());
      EXPECT_TRUE(base::Is(f.error(), *c.want)) << f.error().message();
    }
  }
}

TEST_P(FsTest, PositionalReadsShareNoState) {
  auto f = fs->Open("sub/b.txt");
  ASSERT_TRUE(f.ok());
  FileHandle h = *f;
  std::vector<std::thread> threads;
  std::atomic<int> bad{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([h, t, &bad] {
      for (int i = 0; i < 50; ++i) {
        uint8_t buf[3];
        auto n = ReadFullAt(*h, buf, t);
        if (!n.ok() || *n != 3 || buf[0] != '0' + t || buf[2] != '2' + t) ++bad;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
  uint8_t buf[8];
  auto n = ReadFullAt(*h, buf, 8);  // short at the end
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(*n, 2u);
  n = h->ReadAt(buf, 100);
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(*n, 0u);
}

TEST_P(FsTest, BoundedWholeFileRead) {
  struct Case {
    int64_t limit;
    bool ok;
  } cases[] = {{10, true}, {11, true}, {9, false}, {0, false}};
  for (const auto& c : cases) {
    auto r = ReadFileBounded(*fs, "sub/b.txt", c.limit);
    EXPECT_EQ(r.ok(), c.ok) << c.limit;
    if (r.ok()) {
      EXPECT_EQ(*r, "0123456789");
    } else {
      EXPECT_TRUE(base::Is(r.error(), ErrFileTooLarge));
    }
  }
  auto empty = ReadFileBounded(*fs, "sub/deeper/c", 0);
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty, "");
}

TEST_P(FsTest, StatAndLstat) {
  auto l = fs->Lstat("link-to-a");
  ASSERT_TRUE(l.ok());
  EXPECT_EQ(l->type, FileType::kSymlink);
  auto s = fs->Stat("link-to-a");
  ASSERT_TRUE(s.ok()) << s.error().message();
  EXPECT_EQ(s->type, FileType::kRegular);
  EXPECT_EQ(s->size, 5);
  EXPECT_FALSE(fs->Stat("escape").ok());
  auto d = fs->Lstat("sub");
  ASSERT_TRUE(d.ok());
  EXPECT_TRUE(d->IsDirectory());
  auto root = fs->Lstat("");
  ASSERT_TRUE(root.ok());
  EXPECT_TRUE(root->IsDirectory());
  auto fifo = fs->Lstat("fifo");
  ASSERT_TRUE(fifo.ok());
  EXPECT_EQ(fifo->type, FileType::kFifo);
  EXPECT_TRUE(base::Is(fs->Lstat("link-to-sub/b.txt").error(), ErrSymlink));
  EXPECT_TRUE(base::Is(fs->Lstat("nope").error(), ErrNotExist));
}

TEST_P(FsTest, ReadDirSortedByBytes) {
  auto entries = fs->ReadDir("");
  ASSERT_TRUE(entries.ok());
  std::vector<std::string> names;
  for (const auto& e : *entries) names.push_back(e.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"a.txt", "emptydir", "escape", "fifo", "link-to-a", "link-to-sub", "sub"}));
  EXPECT_EQ((*entries)[4].type, FileType::kSymlink);
  EXPECT_EQ((*entries)[6].type, FileType::kDirectory);
  auto empty = fs->ReadDir("emptydir");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
  EXPECT_TRUE(base::Is(fs->ReadDir("link-to-sub").error(), ErrSymlink));
  EXPECT_FALSE(fs->ReadDir("a.txt").ok());
}

// The typed listing names the same entries with the same types as the full one, in a sub-view too; only the
// metadata of entries that are no directories may be left out.
TEST_P(FsTest, ReadDirTypesAgreesWithReadDir) {
  auto sub = NewSubFileSystem(fs, "sub");
  ASSERT_TRUE(sub.ok());
  for (auto [view, dir] : {std::pair{fs, ""}, std::pair{fs, "sub"}, std::pair{*sub, ""}}) {
    auto full = view->ReadDir(dir);
    auto typed = view->ReadDirTypes(dir);
    ASSERT_TRUE(full.ok() && typed.ok()) << dir;
    ASSERT_EQ(full->size(), typed->size()) << dir;
    for (size_t i = 0; i < full->size(); ++i) {
      EXPECT_EQ((*typed)[i].name, (*full)[i].name);
      EXPECT_EQ((*typed)[i].type, (*full)[i].type) << (*full)[i].name;
      if ((*typed)[i].type == FileType::kDirectory) {
        EXPECT_EQ((*typed)[i].info.has_value(), (*full)[i].info.has_value());
      }
    }
  }
  EXPECT_TRUE(base::Is(fs->ReadDirTypes("link-to-sub").error(), ErrSymlink));
  EXPECT_TRUE(base::Is(fs->ReadDirTypes("nope").error(), ErrNotExist));
}

// Links are read, never followed: the stored target comes back whatever it points at, a link on the way and a
// target over the limit are refused, and anything that is not a link gives an error.
TEST_P(FsTest, ReadLinkGivesTheStoredTarget) {
  struct Case {
    const char* path;
    size_t limit;
    const char* target;  // nullptr: an error
  };
  for (const Case& c : std::vector<Case>{{"link-to-a", 4096, "a.txt"},
                                         {"link-to-sub", 4096, "sub"},
                                         {"escape", 4096, "../outside"},
                                         {"escape", 10, "../outside"},
                                         {"escape", 9, nullptr},
                                         {"a.txt", 4096, nullptr},
                                         {"sub", 4096, nullptr},
                                         {"nope", 4096, nullptr},
                                         {"link-to-sub/b.txt", 4096, nullptr},
                                         {"", 4096, nullptr},
                                         {"../x", 4096, nullptr}}) {
    auto got = fs->ReadLink(c.path, c.limit);
    if (c.target == nullptr) {
      EXPECT_FALSE(got.ok()) << c.path << " limit " << c.limit;
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.path << ": " << got.error().message();
    EXPECT_EQ(*got, c.target) << c.path;
  }
  EXPECT_TRUE(base::Is(fs->ReadLink("escape", 9).error(), ErrLinkTargetTooLong));
  EXPECT_TRUE(base::Is(fs->ReadLink("link-to-sub/b.txt", 4096).error(), ErrSymlink));
  EXPECT_TRUE(base::Is(fs->ReadLink("nope", 4096).error(), ErrNotExist));
  auto sub = NewSubFileSystem(fs, "sub");
  ASSERT_TRUE(sub.ok());
  EXPECT_FALSE((*sub)->ReadLink("../link-to-a", 4096).ok());
}

// Metadata taken with a listing is what Lstat of the entry gives (links and pipes as themselves).
TEST_P(FsTest, ListedMetadataMatchesLstat) {
  for (const char* dir : {"", "sub"}) {
    auto entries = fs->ReadDir(dir);
    ASSERT_TRUE(entries.ok());
    for (const auto& e : *entries) {
      if (!e.info) continue;
      const std::string path = std::string(dir).empty() ? e.name : std::string(dir) + "/" + e.name;
      auto want = fs->Lstat(path);
      ASSERT_TRUE(want.ok()) << path;
      EXPECT_EQ(e.info->type, want->type) << path;
      EXPECT_EQ(e.info->type, e.type) << path;
      EXPECT_EQ(e.info->size, want->size) << path;
      EXPECT_EQ(e.info->mode, want->mode) << path;
      EXPECT_EQ(e.info->mtime_ns, want->mtime_ns) << path;
    }
  }
  if (std::string(GetParam().name) != "mem") {
    auto entries = fs->ReadDir("");
    ASSERT_TRUE(entries.ok());
    for (const auto& e : *entries) EXPECT_TRUE(e.info.has_value()) << e.name;
  }
}

TEST_P(FsTest, SubViewStaysBelowItsDirectory) {
  auto sub = NewSubFileSystem(fs, "sub");
  ASSERT_TRUE(sub.ok()) << sub.error().message();
  auto f = (*sub)->Open("b.txt");
  ASSERT_TRUE(f.ok()) << f.error().message();
  EXPECT_EQ((*f)->Path(), "b.txt");
  EXPECT_EQ((*f)->Info().size, 10);
  auto entries = (*sub)->ReadDir("");
  ASSERT_TRUE(entries.ok());
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].name, "b.txt");
  EXPECT_TRUE((*sub)->Stat("deeper")->IsDirectory());
  EXPECT_TRUE(base::Is((*sub)->Open("../a.txt").error(), ErrInvalidPath));
  EXPECT_TRUE(base::Is((*sub)->Open("/a.txt").error(), ErrInvalidPath));
  EXPECT_TRUE(base::Is((*sub)->Lstat("nope").error(), ErrNotExist));
  // The root path names the directory, below the parent's.
  EXPECT_EQ((*sub)->RootPath(), fs->RootPath() == "/" ? "/sub" : fs->RootPath() + "/sub");
  auto deeper = NewSubFileSystem(*sub, "deeper");
  ASSERT_TRUE(deeper.ok());
  EXPECT_TRUE((*deeper)->Open("c").ok());
  // Only directories make views; a link to one is refused like everywhere else.
  EXPECT_TRUE(base::Is(NewSubFileSystem(fs, "a.txt").error(), ErrNotDirectory));
  EXPECT_TRUE(base::Is(NewSubFileSystem(fs, "nope").error(), ErrNotExist));
  EXPECT_TRUE(base::Is(NewSubFileSystem(fs, "..").error(), ErrInvalidPath));
  EXPECT_EQ(*NewSubFileSystem(fs, "."), fs);
}

INSTANTIATE_TEST_SUITE_P(
    Impls, FsTest,
    ::testing::Values(Impl{"openat2", [](Tree& t) { return *NewOSFileSystem(t.dir.string()); }},
                      Impl{"walk", [](Tree& t) { return *NewOSFileSystem(t.dir.string(), true); }},
                      Impl{"mem", [](Tree& t) { return std::shared_ptr<FileSystem>(&t.mem, [](FileSystem*) {}); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MemFileSystemTest, RecordsOpensAndReads) {
  MemFileSystem fs;
  fs.AddFile("x/y", std::string(100, 'a'));
  auto r = ReadFileBounded(fs, "x/y", 10);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(fs.Opened(), std::vector<std::string>{"x/y"});
  // The bounded read never asks for more than limit + 1 bytes.
  EXPECT_LE(fs.BytesRequested("x/y"), 11u);
  EXPECT_FALSE(fs.Open("x/z").ok());
  EXPECT_EQ(fs.Opened().size(), 1u);
  auto ev = fs.Events();
  EXPECT_EQ(ev.back().kind, FsEvent::kOpen);
  EXPECT_FALSE(ev.back().ok);
}

TEST(OSFileSystemTest, RootPathIsAbsoluteAndClean) {
  char tmpl[] = "/tmp/tovrik-fs-XXXXXX";
  std::string dir = ::mkdtemp(tmpl);
  auto fs = NewOSFileSystem(dir + "//./");
  ASSERT_TRUE(fs.ok());
  EXPECT_EQ((*fs)->RootPath(), dir);
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir("/tmp"), 0);
  auto rel = NewOSFileSystem(dir.substr(5));
  EXPECT_EQ(::chdir(cwd), 0);
  ASSERT_TRUE(rel.ok());
  EXPECT_EQ((*rel)->RootPath(), dir);
  // A relative root under a working directory that no longer exists has no absolute path: refused rather than
  // reported as the relative text.
  ASSERT_EQ(::mkdir((dir + "/gone").c_str(), 0755), 0);
  ASSERT_EQ(::chdir((dir + "/gone").c_str()), 0);
  ASSERT_EQ(::rmdir((dir + "/gone").c_str()), 0);
  auto orphan = NewOSFileSystem(".");
  EXPECT_EQ(::chdir(cwd), 0);
  ASSERT_FALSE(orphan.ok());
  EXPECT_EQ(orphan.error().message().rfind("open root .: getwd: ", 0), 0u) << orphan.error().message();
  std::filesystem::remove_all(dir);
}

// A mapping gives the file's bytes as they were opened, also through a sub-view and after the handle is gone; an
// empty file, and the in-memory files, give none (their callers read instead).
// A listing far longer than one read of the kernel's records: every entry once, in byte order, typed and with
// its metadata (the typed listing leaves the files' out).
TEST(OSFileSystemTest, LongListing) {
  Tree t;
  std::vector<std::string> want;
  stdfs::create_directory(t.dir / "long");
  for (int i = 0; i < 3000; ++i) {
    char name[80];
    std::snprintf(name, sizeof name, "entry-%04d-with-a-name-long-enough-to-fill-records-quickly", i);
    want.emplace_back(name);
    if (i % 100 == 0) {
      stdfs::create_directory(t.dir / "long" / name);
    } else {
      std::ofstream(t.dir / "long" / name) << i;
    }
  }
  for (bool force_walk : {false, true}) {
    auto fs = NewOSFileSystem(t.dir.string(), force_walk);
    ASSERT_TRUE(fs.ok());
    auto full = (*fs)->ReadDir("long");
    auto typed = (*fs)->ReadDirTypes("long");
    ASSERT_TRUE(full.ok() && typed.ok());
    ASSERT_EQ(full->size(), want.size());
    ASSERT_EQ(typed->size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      const FileType type = i % 100 == 0 ? FileType::kDirectory : FileType::kRegular;
      EXPECT_EQ((*full)[i].name, want[i]);
      EXPECT_EQ((*full)[i].type, type);
      ASSERT_TRUE((*full)[i].info.has_value());
      EXPECT_EQ((*full)[i].info->size, type == FileType::kRegular ? static_cast<int64_t>(std::to_string(i).size()) : 0);
      EXPECT_EQ((*typed)[i].name, want[i]);
      EXPECT_EQ((*typed)[i].type, type);
    }
  }
}

TEST(OSFileSystemTest, MapGivesTheWholeFile) {
  char tmpl[] = "/tmp/tovrik-fs-XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  stdfs::create_directories(dir + "/sub");
  std::string content(70000, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + 3);
  std::ofstream(dir + "/sub/data", std::ios::binary) << content;
  std::ofstream(dir + "/sub/empty").flush();
  auto fs = NewOSFileSystem(dir);
  ASSERT_TRUE(fs.ok());
  for (bool populate : {false, true}) {
    auto file = (*fs)->Open("sub/data");
    ASSERT_TRUE(file.ok());
    std::shared_ptr<const MappedFile> mapped = (*file)->Map(populate);
    ASSERT_NE(mapped, nullptr);
    file->reset();
    EXPECT_EQ(mapped->Bytes(), content);
  }
  auto sub = NewSubFileSystem(*fs, "sub");
  ASSERT_TRUE(sub.ok());
  auto through_sub = (*sub)->Open("data");
  ASSERT_TRUE(through_sub.ok());
  auto sub_mapped = (*through_sub)->Map(false);
  ASSERT_NE(sub_mapped, nullptr);
  EXPECT_EQ(sub_mapped->Bytes(), content);
  auto empty = (*fs)->Open("sub/empty");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ((*empty)->Map(true), nullptr);
  MemFileSystem mem;
  mem.AddFile("f", "bytes");
  auto in_memory = mem.Open("f");
  ASSERT_TRUE(in_memory.ok());
  EXPECT_EQ((*in_memory)->Map(true), nullptr);
  std::filesystem::remove_all(dir);
}

TEST(OSFileSystemTest, RootMustBeADirectory) {
  EXPECT_TRUE(base::Is(NewOSFileSystem("/nonexistent-tovrik-root").error(), ErrNotExist));
}

// A listing stays whole when some of its entries cannot be inspected (a directory readable but not searchable, a
// file replaced while it is listed): those entries are listed without metadata, the others keep theirs. The
// listing runs in a child without privileges, for which the missing search right holds.
TEST(OSFileSystemTest, ListingSurvivesEntriesThatCannotBeInspected) {
  char tmpl[] = "/tmp/tovrik-fs-XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  stdfs::create_directories(dir + "/listed/inner");
  for (const char* name : {"a", "b", "c"}) std::ofstream(dir + "/listed/" + name) << name;
  ASSERT_EQ(::chmod((dir + "/listed").c_str(), 0444), 0);  // readable, not searchable
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
    auto fs = NewOSFileSystem(dir);
    if (!fs.ok()) ::_exit(11);
    auto listed = (*fs)->ReadDir("listed");
    if (!listed.ok()) ::_exit(12);
    std::string names;
    for (const auto& e : *listed) names += e.name + (e.info ? "+" : "-") + " ";
    ::_exit(names == "a- b- c- inner- " ? 0 : 13);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::chmod((dir + "/listed").c_str(), 0755);
  stdfs::remove_all(dir);
  ASSERT_TRUE(WIFEXITED(status));
  // 10: the child could not drop its privileges; 12: the listing failed; 13: its entries differ.
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A path longer than the system takes is refused as such, keeping the system's own text, while the directory
// above it still lists. The chain is made and removed one level at a time through descriptors.
TEST(OSFileSystemTest, PathsPastTheSystemLimit) {
  char tmpl[] = "/tmp/tovrik-fs-XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  const std::string name(200, 'd');
  std::vector<int> levels = {::open(dir.c_str(), O_RDONLY | O_DIRECTORY)};
  std::string path, parent;
  for (int i = 0; i < 21; ++i) {  // 21 names and 20 slashes: 4220 bytes
    ASSERT_EQ(::mkdirat(levels.back(), name.c_str(), 0755), 0);
    levels.push_back(::openat(levels.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_GE(levels.back(), 0);
    parent = path;
    path += (i == 0 ? "" : "/") + name;
  }
  auto fs = NewOSFileSystem(dir);
  ASSERT_TRUE(fs.ok()) << fs.error().message();
  auto listed = (*fs)->ReadDir(path);
  ASSERT_FALSE(listed.ok());
  EXPECT_TRUE(base::Is(listed.error(), ErrNameTooLong)) << listed.error().message();
  EXPECT_EQ(listed.error().message(), "open " + path + ": File name too long");
  EXPECT_TRUE(base::Is((*fs)->Lstat(path + "/x").error(), ErrNameTooLong));
  EXPECT_TRUE(base::Is((*fs)->Open(path + "/x").error(), ErrNameTooLong));
  auto above = (*fs)->ReadDir(parent);
  ASSERT_TRUE(above.ok()) << above.error().message();
  EXPECT_EQ(above->size(), 1u);
  for (size_t i = levels.size() - 1; i > 0; --i) {
    ::close(levels[i]);
    EXPECT_EQ(::unlinkat(levels[i - 1], name.c_str(), AT_REMOVEDIR), 0);
  }
  ::close(levels[0]);
  stdfs::remove_all(dir);
}

// The directories of the system and of the fake agree: absolute paths, link resolution and the views they open,
// over the same tree (the fake's tree sits at "/").
TEST(DirectoriesTest, SystemAndFakeAgree) {
  Tree tree;
  tree.Link("loop", "loop");
  tree.Link("sub/up", "..");
  tree.Link("dangling", "missing");
  char* real = ::realpath(tree.dir.c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  const std::string disk_base = real;
  std::free(real);
  struct Side {
    const char* name;
    std::shared_ptr<Directories> dirs;
    std::string base;  // where the tree sits
  };
  const Side sides[] = {
      {"os", OSDirectories(), disk_base},
      {"mem", NewMemDirectories(std::shared_ptr<MemFileSystem>(&tree.mem, [](MemFileSystem*) {}), "/work"), ""},
  };
  struct Case {
    const char* path;
    const char* canonical;  // relative to the tree; nullptr: fails with `error`
    const base::Error* error;
  } canonical_cases[] = {
      {"", "", nullptr},
      {"a.txt", "a.txt", nullptr},
      {"link-to-sub/b.txt", "sub/b.txt", nullptr},
      {"link-to-sub/../a.txt", "a.txt", nullptr},  // ".." after a link climbs from where the link leads
      {"sub/deeper/../b.txt", "sub/b.txt", nullptr},
      {"sub/up/link-to-a", "a.txt", nullptr},
      {"sub//./b.txt/", nullptr, &ErrNotDirectory},
      {"a.txt/x", nullptr, &ErrNotDirectory},
      {"missing", nullptr, &ErrNotExist},
      {"sub/missing/..", nullptr, &ErrNotExist},
      {"loop", nullptr, &ErrSymlink},
  };
  struct OpenCase {
    const char* path;
    const base::Error* error;  // nullptr: opens, and lists `first`
    const char* first;
  } open_cases[] = {
      {"sub", nullptr, "b.txt"},
      {"link-to-sub/deeper", nullptr, "c"},  // a link before the last component is
                                             // followed
      {"sub/deeper/..", nullptr, "b.txt"},
      {"link-to-sub", nullptr, "b.txt"},  // and so is a last one: the root is the directory it leads to
      {"link-to-sub/.", nullptr, "b.txt"},
      {"sub/up/link-to-sub", nullptr, "b.txt"},
      {"a.txt", &ErrNotDirectory, ""},
      {"link-to-a", &ErrNotDirectory, ""},  // the target is no directory: the one case that says so
      {"dangling", &ErrNotExist, ""},       // a link to nothing names nothing
      {"loop", &ErrSymlink, ""},
      {"missing", &ErrNotExist, ""},
  };
  struct LstatCase {
    const char* path;
    FileType type;             // when found
    const base::Error* error;  // else what it wraps
  } lstat_cases[] = {
      {"a.txt", FileType::kRegular, nullptr},
      {"link-to-sub/b.txt", FileType::kRegular, nullptr},  // links before the last name are followed
      {"link-to-a", FileType::kSymlink, nullptr},          // the last one is not
      {"link-to-sub/", FileType::kDirectory, nullptr},     // unless a slash follows it
      {"sub/deeper/..", FileType::kDirectory, nullptr},
      {"fifo", FileType::kFifo, nullptr},
      {"missing", FileType::kOther, &ErrNotExist},
      {"a.txt/x", FileType::kOther, &ErrNotDirectory},
      {"loop/x", FileType::kOther, &ErrSymlink},
  };
  // A failure of the kind expected, its text beginning with the call's own words and the path.
  const auto expect_failure = [](const base::Error& err, const base::Error& kind, const std::string& prefix,
                                 const char* side) {
    EXPECT_TRUE(base::Is(err, kind)) << side << " " << prefix << err.message();
    EXPECT_EQ(err.message().rfind(prefix, 0), 0u) << side << " " << err.message();
  };
  for (const Side& side : sides) {
    for (const LstatCase& c : lstat_cases) {
      const std::string path = side.base + "/" + c.path;
      auto got = side.dirs->Lstat(path);
      if (c.error != nullptr) {
        ASSERT_FALSE(got.ok()) << side.name << " " << c.path;
        expect_failure(got.error(), *c.error, "lstat " + path + ": ", side.name);
        continue;
      }
      ASSERT_TRUE(got.ok()) << side.name << " " << c.path << ": " << got.error().message();
      EXPECT_EQ(got->type, c.type) << side.name << " " << c.path;
    }
    for (const Case& c : canonical_cases) {
      const std::string path = side.base + "/" + c.path;
      auto got = side.dirs->Canonical(path);
      if (c.canonical == nullptr) {
        ASSERT_FALSE(got.ok()) << side.name << " " << c.path << " gave " << *got;
        expect_failure(got.error(), *c.error, path + ": ", side.name);
        continue;
      }
      ASSERT_TRUE(got.ok()) << side.name << " " << c.path << ": " << got.error().message();
      const std::string want = side.base + (*c.canonical ? std::string("/") + c.canonical : std::string());
      EXPECT_EQ(*got, want.empty() ? "/" : want) << side.name << " " << c.path;
    }
    for (const OpenCase& c : open_cases) {
      const std::string path = side.base + "/" + c.path;
      auto got = side.dirs->OpenDir(path);
      if (c.error != nullptr) {
        ASSERT_FALSE(got.ok()) << side.name << " " << c.path;
        expect_failure(got.error(), *c.error, "open root " + path + ": ", side.name);
        continue;
      }
      ASSERT_TRUE(got.ok()) << side.name << " " << c.path << ": " << got.error().message();
      auto listed = (*got)->ReadDir("");
      ASSERT_TRUE(listed.ok() && !listed->empty()) << side.name << " " << c.path;
      EXPECT_EQ(listed->front().name, c.first) << side.name << " " << c.path;
    }
    // Absolute paths are joined to the working directory as written.
    auto cwd = side.dirs->Absolute("");
    ASSERT_TRUE(cwd.ok());
    EXPECT_TRUE(cwd->front() == '/') << *cwd;
    EXPECT_EQ(side.dirs->Absolute("x/../y").value(), *cwd + "/x/../y") << side.name;
    EXPECT_EQ(side.dirs->Absolute("/a/./b").value(), "/a/./b") << side.name;
  }
  EXPECT_EQ(sides[1].dirs->Absolute("").value(), "/work");
}

// The one bounded-read loop: the prefix it returns, how far its reads reach (never past the bound, whatever the
// hint or the chunking), and the source's failure passed on as it is.
TEST(ReadUpToTest, BoundsHintsAndFailures) {
  const std::string data(5000, 'x');
  struct Case {
    int64_t max, hint;
    size_t want;
  } cases[] = {{10000, 5000, 5000}, {10000, 0, 5000}, {10000, 10, 5000}, {100, 5000, 100},   {5000, 5000, 5000},
               {4999, 5000, 4999},  {0, 5000, 0},     {10000, -1, 5000}, {5001, 5000, 5000}, {1, 0, 1}};
  for (const Case& c : cases) {
    for (size_t chunk : {size_t{1}, size_t{7}, size_t{4096}, size_t{1} << 20}) {
      size_t pos = 0, reach = 0;
      auto got = ReadUpTo(
          [&](std::span<uint8_t> buf) -> base::Result<size_t> {
            reach = std::max(reach, pos + buf.size());
            const size_t n = std::min({buf.size(), chunk, data.size() - pos});
            std::memcpy(buf.data(), data.data() + pos, n);
            pos += n;
            return n;
          },
          c.max, c.hint);
      ASSERT_TRUE(got.ok());
      EXPECT_EQ(got->size(), c.want) << c.max << " " << c.hint << " " << chunk;
      EXPECT_LE(reach, static_cast<size_t>(std::max<int64_t>(c.max, 0))) << c.max << " " << c.hint << " " << chunk;
    }
  }
  // The first buffer: a claimed size is trusted up to a MiB, a size the caller has held to the bound whole.
  const std::string big((size_t{3} << 20) + 5, 'y');
  for (bool checked : {false, true}) {
    size_t pos = 0, first = 0;
    auto got = ReadUpTo(
        [&](std::span<uint8_t> buf) -> base::Result<size_t> {
          if (first == 0) first = buf.size();
          const size_t n = std::min(buf.size(), big.size() - pos);
          std::memcpy(buf.data(), big.data() + pos, n);
          pos += n;
          return n;
        },
        int64_t{64} << 20, static_cast<int64_t>(big.size()), checked);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(*got, big) << checked;
    EXPECT_EQ(first, checked ? big.size() : size_t{1048577}) << checked;
  }
  const base::Error gone = base::NewError("disk gone");
  auto bad = ReadUpTo([&](std::span<uint8_t>) -> base::Result<size_t> { return gone; }, 10, 10);
  ASSERT_FALSE(bad.ok());
  EXPECT_TRUE(base::Is(bad.error(), gone));
  // A file read through it: the prefix, and the whole-file read that refuses one byte more than its limit.
  MemFileSystem fs;
  fs.AddFile("f", "0123456789");
  auto f = fs.Open("f");
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(ReadPrefix(**f, 4).value(), "0123");
  EXPECT_EQ(ReadPrefix(**f, 40).value(), "0123456789");
  EXPECT_EQ(ReadAllBounded(**f, std::numeric_limits<int64_t>::max()).value(), "0123456789");
  EXPECT_EQ(ReadAllBounded(**f, 9).error().message(), "read f: more than 9 bytes: file too large");
}

}  // namespace
}  // namespace tovrik::platform

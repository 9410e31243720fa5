#include "scanner/heads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/context.h"
#include "platform/mem_fs.h"
#include "scanner/scan.h"
#include "scanner/scan_test_util.h"

namespace tovrik::scanner {
namespace {

using profile::SectionId;

// The paths HeadMarks chooses for one reader, in the order the jobs are put.
std::vector<std::string> Chosen(const HeadDemand& d, const std::vector<std::pair<std::string, int64_t>>& files,
                                bool foreseen) {
  HeadReaders readers{{nullptr, d}};
  HeadMarks marks(readers);
  if (foreseen) {
    std::vector<ForeseenFile> all;
    for (const auto& [path, size] : files) all.push_back({path, size});
    EXPECT_FALSE(marks.foresee(all));
  }
  std::vector<std::string> out;
  for (const auto& [path, size] : files) {
    job j;
    j.path = path;
    j.size = size;
    marks.mark(j);
    if (j.headFor != 0) out.push_back(path);
  }
  return out;
}

TEST(HeadMarks, LexicallyFirstWhenForeseenElseFirstPut) {
  // Put in neither path order nor walk order.
  const std::vector<std::pair<std::string, int64_t>> files = {{"d", 1},     {"a/x", 1}, {"big", 500},
                                                              {"a.txt", 1}, {"c", 1},   {"b", 1}};
  HeadDemand d;
  d.bytes = 8;
  d.admits = [](std::string_view, int64_t size) { return size <= 100; };
  struct Case {
    size_t files;
    bool foreseen;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {2, true, {"a/x", "a.txt"}},                 // "a.txt" < "a/x" < "b": the two first, put in their order
      {2, false, {"d", "a/x"}},                    // the first two admitted as they come
      {5, true, {"d", "a/x", "a.txt", "c", "b"}},  // every admitted file, "big" never
      {9, false, {"d", "a/x", "a.txt", "c", "b"}},
      {0, true, {}},
  };
  for (const Case& c : cases) {
    d.files = c.files;
    EXPECT_EQ(Chosen(d, files, c.foreseen), c.want) << c.files << " " << c.foreseen;
  }
  // Without a byte count nothing is chosen.
  d.bytes = 0;
  d.files = 9;
  EXPECT_TRUE(Chosen(d, files, true).empty());
}

// Many files, given in path order (as a Git walk gives them) or not, and readers that each choose on a task of
// their own: each reader marks the lexically first files it admits.
TEST(HeadMarks, ManyFilesInAnyOrder) {
  std::vector<std::pair<std::string, int64_t>> sorted;
  for (int i = 0; i < 6000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "d%02d/f%05d.c", i % 37, i);
    sorted.emplace_back(name, i % 5);
  }
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::pair<std::string, int64_t>> mixed = sorted;
  std::reverse(mixed.begin(), mixed.begin() + 3000);
  HeadDemand small;
  small.bytes = 8;
  small.files = 100;
  small.admits = [](std::string_view, int64_t size) { return size <= 1; };
  HeadDemand any = small;
  any.files = 10;
  any.admits = nullptr;
  const HeadReaders readers{{nullptr, small}, {nullptr, any}, {nullptr, small}};
  std::vector<std::string> want_small, want_any;
  for (const auto& [path, size] : sorted) {
    if (size <= 1 && want_small.size() < 100) want_small.push_back(path);
    if (want_any.size() < 10) want_any.push_back(path);
  }
  for (const auto* files : {&sorted, &mixed}) {
    HeadMarks marks(readers);
    std::vector<ForeseenFile> all;
    for (const auto& [path, size] : *files) all.push_back({path, size});
    EXPECT_FALSE(marks.foresee(all));
    std::vector<std::vector<std::string>> chosen(3);
    for (const auto& [path, size] : *files) {
      job j;
      j.path = path;
      j.size = size;
      marks.mark(j);
      for (size_t k = 0; k < 3; ++k) {
        if ((j.headFor & (1u << k)) != 0) chosen[k].push_back(path);
      }
    }
    for (auto& c : chosen) std::sort(c.begin(), c.end());
    EXPECT_EQ(chosen[0], want_small);
    EXPECT_EQ(chosen[1], want_any);
    EXPECT_EQ(chosen[2], want_small);
  }
}

TEST(HeadMarks, EachReaderHasItsBit) {
  HeadDemand few;
  few.bytes = 4;
  few.files = 1;
  HeadDemand all = few;
  all.files = 10;
  HeadReaders readers{{nullptr, few}, {nullptr, all}};
  HeadMarks marks(readers);
  EXPECT_FALSE(marks.foresee({{"b", 1}, {"a", 1}}));
  job a, b;
  a.path = "a";
  b.path = "b";
  marks.mark(b);
  marks.mark(a);
  EXPECT_EQ(a.headFor, 3u);
  EXPECT_EQ(b.headFor, 2u);
}

// A collector that wants the first 4 bytes of the first `files` files no larger than 100 bytes, and a note of
// every other file: it records what each note held, by path.
struct Probe final : Accumulator {
  struct Note final : HeadNote {
    explicit Note(std::string t) : text(std::move(t)) {}
    std::string text;
  };
  Probe(size_t files, std::shared_ptr<std::map<std::string, std::string>> seen) : files_(files), seen_(seen) {}
  base::Error Add(result& r) override {
    if (r.path.empty()) return base::Error();
    const HeadNote* note = r.headOf(this);
    (*seen_)[r.path] = note ? static_cast<const Note&>(*note).text : "none";
    return base::Error();
  }
  base::Error Finish(const FinishContext&) override { return base::Error(); }
  HeadDemand headDemand() const override {
    HeadDemand d;
    d.bytes = 4;
    d.files = files_;
    d.admits = [](std::string_view, int64_t size) { return size <= 100; };
    d.everyFile = true;
    return d;
  }
  std::unique_ptr<HeadNote> inspectHead(const FileHead& h) const override {
    if (!h.read) return std::make_unique<Note>("bare");
    return std::make_unique<Note>(std::string(h.data) + "/" + std::to_string(h.size));
  }
  size_t files_;
  std::shared_ptr<std::map<std::string, std::string>> seen_;
};

class ProbeReaders final : public SectionReaders {
 public:
  explicit ProbeReaders(size_t files) : files_(files) {}
  base::Result<std::unique_ptr<Accumulator>> NewCollector(SectionId id, const CollectorSetup&) const override {
    if (id != SectionId::kFormats) return std::unique_ptr<Accumulator>();
    return std::unique_ptr<Accumulator>(std::make_unique<Probe>(files_, seen));
  }
  std::shared_ptr<std::map<std::string, std::string>> seen = std::make_shared<std::map<std::string, std::string>>();

 private:
  size_t files_;
};

TEST(HeadsInAScan, EachFileIsReadOnceByItsWorker) {
  testing::InitLanguages();
  auto fs = std::make_shared<platform::MemFileSystem>();
  fs->AddFile("a/x.py", "print(1)\n");
  fs->AddFile("a.txt", "alphabet\n");
  fs->AddFile("node_modules/m.js", "module.exports = 1;\n");  // vendored: analysis does not read it
  fs->AddFile("big.txt", std::string(200, 'b'));
  fs->AddFile("z.txt", "zz");
  for (int workers : {1, 16}) {
    ProbeReaders readers(3);
    Options o;
    o.Source = "directory";
    o.Sections.Add(SectionId::kFormats);
    o.Workers = workers;
    fs->ClearEvents();
    auto r = internal::ScanFileSystem(base::Context(), "/root", fs, o, readers);
    ASSERT_TRUE(r.ok()) << r.error().message();
    // The first three admitted files in the walk's order ("a/x.py" is walked before "a.txt") get their bytes,
    // the vendored one from a read of its own; the others a note without bytes.
    EXPECT_EQ(*readers.seen, (std::map<std::string, std::string>{{"a.txt", "alph/9"},
                                                                 {"a/x.py", "prin/9"},
                                                                 {"big.txt", "bare"},
                                                                 {"node_modules/m.js", "modu/20"},
                                                                 {"z.txt", "bare"}}))
        << workers;
    std::map<std::string, int> opened;
    for (const std::string& p : fs->Opened()) ++opened[p];
    EXPECT_EQ(opened, (std::map<std::string, int>{
                          {"a.txt", 1}, {"a/x.py", 1}, {"big.txt", 1}, {"node_modules/m.js", 1}, {"z.txt", 1}}))
        << workers;
  }
}

TEST(HeadsInAScan, AGitTreeGivesTheLexicallyFirstFiles) {
  testing::InitLanguages();
  testing::TempDir dir;
  dir.Write("a/x.py", "print(1)\n");
  dir.Write("a.txt", "alphabet\n");
  dir.Write("node_modules/m.js", "module.exports = 1;\n");
  dir.Write("z.txt", "zz");
  ASSERT_EQ(testing::Sh(dir.path(),
                        "git init -q -b main . && git add -A && "
                        "git -c user.name=t -c user.email=t@example.com commit -q -m fixture"),
            0);
  for (int workers : {1, 16}) {
    ProbeReaders readers(2);
    Options o;
    o.Source = "git";
    o.Sections.Add(SectionId::kFormats);
    o.Workers = workers;
    auto r = Scan(base::Context(), dir.path(), o, readers);
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(*readers.seen,
              (std::map<std::string, std::string>{
                  {"a.txt", "alph/9"}, {"a/x.py", "prin/9"}, {"node_modules/m.js", "bare"}, {"z.txt", "bare"}}))
        << workers;
  }
}

}  // namespace
}  // namespace tovrik::scanner

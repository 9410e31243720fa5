#include "scanner/tree_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "base/context.h"
#include "base/quote.h"
#include "base/strings.h"
#include "scanner/git_test_snapshot.h"
#include "vexalang/strategies.h"

namespace tovrik::scanner {
namespace {

using gittest::FakeObjects;
using gittest::Sh;
using gittest::TempTree;
using gittest::Trim;

plumbing::Hash AddTree(FakeObjects& store,
                       const std::vector<std::tuple<std::string, std::string, plumbing::Hash>>& entries) {
  std::string content;
  for (const auto& [mode, name, id] : entries) {
    content += mode + " " + name + std::string(1, '\0');
    content.append(reinterpret_cast<const char*>(id.bytes.data()), 20);
  }
  const plumbing::Hash id = plumbing::ComputeHash(plumbing::ObjectType::ObjectTree, content);
  store.objects[id] = {plumbing::ObjectType::ObjectTree, content};
  return id;
}

plumbing::Hash AddBlob(FakeObjects& store, const std::string& content) {
  const plumbing::Hash id = plumbing::ComputeHash(plumbing::ObjectType::ObjectBlob, content);
  store.objects[id] = {plumbing::ObjectType::ObjectBlob, content};
  return id;
}

struct Walked {
  base::Error err;
  std::vector<result> results;
  std::vector<job> jobs;
  std::vector<size_t> batches;  // the number of jobs in each batch, in the order they were handed over
};

Walked Walk(gitSnapshot& s, const base::Context& ctx = base::Context::Background(), HeadMarks* marks = nullptr) {
  Walked w;
  JobBatchQueue batches(1000000);
  JobSink sink(batches, marks);
  w.err = walk(ctx, s, sink, [&](result r) {
    w.results.push_back(std::move(r));
    return true;
  });
  batches.Close();
  // As a worker takes them: each job's attributes resolved first.
  while (auto b = batches.TryPop()) {
    w.batches.push_back(b->size());
    for (job& j : *b) {
      EXPECT_FALSE(resolveJobAttributes(base::Context::Background(), j));
      w.jobs.push_back(std::move(j));
    }
  }
  return w;
}

class TreeWalkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vexalang::Initialize(); }

  // A snapshot over a synthetic root tree in a store of its own.
  std::unique_ptr<gitSnapshot> Synthetic(std::shared_ptr<FakeObjects> store, const plumbing::Hash& root) {
    auto s = std::make_unique<gitSnapshot>();
    s->lanes = std::make_shared<gitObjectLanes>(std::vector<std::shared_ptr<GitObjects>>{store});
    s->storages = {store};
    s->storage = store;
    s->tree = *store->GetTree(root);
    return s;
  }
  std::shared_ptr<FakeObjects> EmptyStore() {
    empty_ = std::make_unique<TempTree>();
    Sh(empty_->path(), "git init -q .");
    return std::make_shared<FakeObjects>(empty_->path() + "/.git");
  }
  std::unique_ptr<TempTree> empty_;
};

TEST_F(TreeWalkTest, MatchesGitLsTree) {
  TempTree t;
  Sh(t.path(),
     "git init -q . && mkdir -p a/b sub && echo x > a-b && echo yy > a.c && echo z > a/x && echo deep > a/b/c.txt && "
     "echo 0 > a0 && printf '#!/bin/sh\\n' > run.sh && chmod +x run.sh && ln -s a.c link && "
     "printf 'int main(){}\\n' > sub/-first.c && printf '*.c linguist-vendored\\n' > sub/.gitattributes && "
     "printf '*.c linguist-generated\\n!neg x\\n' > .gitattributes && git add -A && "
     "git update-index --add --cacheinfo 160000,1111111111111111111111111111111111111111,mod && "
     "git commit -qm one");
  auto store = std::make_shared<FakeObjects>(t / ".git");
  Options o;
  o.Sections.Add(SectionId::kAvailability);
  auto opened = gittest::OpenFake(t.path(), o, store);
  ASSERT_TRUE(opened.ok()) << opened.error().message();
  ASSERT_TRUE(opened->snapshot);
  Walked w = Walk(*opened->snapshot);
  ASSERT_FALSE(w.err) << w.err.message();

  std::vector<std::string> want_jobs, want_skips;
  std::map<std::string, int64_t> sizes;
  for (const std::string& line : gittest::Lines(Sh(t.path(), "git ls-tree -r -l HEAD"))) {
    // mode type id size\tpath
    const size_t tab = line.find('\t');
    std::vector<std::string_view> f = base::FieldsASCII(std::string_view(line).substr(0, tab));
    const std::string path = line.substr(tab + 1);
    if (f[0] == "100644" || f[0] == "100755") {
      want_jobs.push_back(path);
      sizes[path] = std::stoll(std::string(f[3]));
    } else {
      want_skips.push_back(path);
    }
  }
  std::vector<std::string> got_jobs, got_skips;
  for (const job& j : w.jobs) {
    got_jobs.push_back(j.path);
    EXPECT_EQ(j.size, sizes[j.path]) << j.path;
    auto content = j.read(1 << 20);
    ASSERT_TRUE(content.ok()) << content.error().message();
    EXPECT_EQ(content->size, j.size);
    EXPECT_EQ(content->data, Sh(t.path(), "git cat-file blob HEAD:" + gittest::ShellQuote(j.path))) << j.path;
  }
  EXPECT_EQ(got_jobs, want_jobs);
  // The first result carries the attribute warnings, then one result per skipped entry.
  ASSERT_FALSE(w.results.empty());
  EXPECT_EQ(w.results[0].path, "");
  EXPECT_EQ(w.results[0].warnings,
            (std::vector<profile::Warning>{{".gitattributes", "unsupported_gitattributes",
                                            "line 2: negative patterns are not allowed by Git attributes"}}));
  for (size_t i = 1; i < w.results.size(); ++i) {
    EXPECT_TRUE(w.results[i].skipped);
    got_skips.push_back(w.results[i].path);
    if (w.results[i].path == "mod") {
      ASSERT_TRUE(w.results[i].gitlink);
      EXPECT_EQ(w.results[i].gitlink->Commit, std::string(40, '1'));
    } else {
      EXPECT_FALSE(w.results[i].gitlink);
    }
  }
  EXPECT_EQ(got_skips, want_skips);
  // sub/.gitattributes sorts after sub/-first.c and still governs it; the root rule applies too.
  for (const job& j : w.jobs) {
    if (j.path == "sub/-first.c") {
      EXPECT_EQ(j.attrs.vendored, std::optional<bool>(true));
      EXPECT_EQ(j.attrs.generated, std::optional<bool>(true));
    }
    if (j.path == "a.c") {
      EXPECT_EQ(j.attrs.vendored, std::nullopt);
    }
  }
  // Without availability the gitlink carries no record.
  opened->snapshot->gitlinks = false;
  Walked plain = Walk(*opened->snapshot);
  for (const result& r : plain.results) EXPECT_FALSE(r.gitlink);
}

TEST_F(TreeWalkTest, ModesAndLimits) {
  auto store = EmptyStore();
  const plumbing::Hash blob = AddBlob(*store, "hello\n");
  const plumbing::Hash sub = AddTree(*store, {{"100644", "f", blob}});
  const plumbing::Hash root = AddTree(*store, {{"100664", "old.txt", blob},
                                               {"120000", "link", blob},
                                               {"160000", "mod", blob},
                                               {"40000", "d", sub},
                                               {"100755", "x", blob}});
  struct Case {
    int64_t limit;
    bool over;
  };
  // Four non-directory entries plus one inside d: five in all; directories do not count. One over the limit, at
  // it, one under it, and far over.
  for (const Case c : {Case{4, true}, Case{5, true}, Case{6, false}, Case{1, true}}) {
    auto s = Synthetic(store, root);
    s->maxTreeSize = c.limit;
    Walked w = Walk(*s);
    ASSERT_FALSE(w.err) << w.err.message();
    if (c.over) {
      ASSERT_EQ(w.results.size(), 1u) << c.limit;
      EXPECT_EQ(w.results[0].warnings,
                (std::vector<profile::Warning>{
                    {".", "tree_size_limit",
                     "Git tree has at least " + std::to_string(c.limit) + " entries; language analysis omitted"}}));
      EXPECT_TRUE(w.jobs.empty());
    } else {
      std::vector<std::string> jobs, skips;
      for (const job& j : w.jobs) jobs.push_back(j.path);
      for (const result& r : w.results) skips.push_back(r.path);
      EXPECT_EQ(jobs, (std::vector<std::string>{"old.txt", "d/f", "x"}));
      EXPECT_EQ(skips, (std::vector<std::string>{"link", "mod"}));
    }
  }
}

TEST_F(TreeWalkTest, UnsafeNamesAndDepth) {
  auto store = EmptyStore();
  const plumbing::Hash blob = AddBlob(*store, "x");
  const std::string names[] = {".GIT", "Git~1", "a\\..\\b", "\xff", "\\\\", ".", ".."};
  for (const std::string& name : names) {
    const plumbing::Hash root = AddTree(*store, {{"100644", "ok", blob}, {"100644", name, blob}});
    auto s = Synthetic(store, root);
    Walked w = Walk(*s);
    ASSERT_TRUE(w.err) << base::Quote(name);
    EXPECT_EQ(w.err.message(), "walk Git tree: unsafe Git tree component " + base::Quote(name));
  }
  // A stored tree cannot hold these names, but path components can.
  for (const std::string& bad : {std::string("x\0y", 3), std::string(), std::string("a/b"), std::string("GIT~1\\x")}) {
    auto err = validateGitTreeComponent(bad);
    ASSERT_TRUE(err) << base::Quote(bad);
    EXPECT_EQ(err.message(), "unsafe Git tree component " + base::Quote(bad));
  }
  for (const std::string& ok : {std::string("with space"), std::string(".hidden"), std::string("caf\xc3\xa9"),
                                std::string("a\\b"), std::string(".gitx")}) {
    EXPECT_FALSE(validateGitTreeComponent(ok)) << ok;
  }
  // 1024 directory levels are entered; one more is refused.
  auto chain = [&](int levels) {
    plumbing::Hash id = AddTree(*store, {{"100644", "leaf", blob}});
    for (int i = 0; i < levels; ++i) id = AddTree(*store, {{"40000", "d", id}});
    return id;
  };
  {
    auto s = Synthetic(store, chain(1024));
    Walked w = Walk(*s);
    ASSERT_FALSE(w.err) << w.err.message();
    ASSERT_EQ(w.jobs.size(), 1u);
  }
  {
    auto s = Synthetic(store, chain(1025));
    Walked w = Walk(*s);
    ASSERT_TRUE(w.err);
    EXPECT_EQ(w.err.message(), "walk Git tree: maximum tree depth exceeded");
    EXPECT_TRUE(base::Is(w.err, ErrTreeDepthExceeded));
  }
}

// Under "continue" an unsafe name, a directory past the depth limit or a directory entry naming no tree is one
// explicit omission with its warning: the rest of the tree is still walked, and the tree-size count leaves the
// omitted entries out.
TEST_F(TreeWalkTest, ContinueOmitsUnsafeNamesAndDeepDirectories) {
  auto store = EmptyStore();
  const plumbing::Hash blob = AddBlob(*store, "x");
  plumbing::Hash deep = AddTree(*store, {{"100644", "leaf", blob}});
  for (int i = 0; i < 1025; ++i) deep = AddTree(*store, {{"40000", "d", deep}});
  struct Case {
    std::string name;
    std::string mode;
    plumbing::Hash id;
    std::string path, code, warning;
  };
  const std::string chain = [] {
    std::string p = "deep";
    for (int i = 0; i < 1024; ++i) p += "/d";
    return p;
  }();
  const Case cases[] = {
      {"bad\xff.txt", "100644", blob, "bad\xef\xbf\xbd.txt", "unsafe_git_path",
       "unsafe Git tree component \"bad\\xff.txt\"; entry omitted"},
      {".git", "40000", deep, ".git", "unsafe_git_path", "unsafe Git tree component \".git\"; entry omitted"},
      {"deep", "40000", deep, chain, "tree_depth_limit", "maximum tree depth exceeded; directory omitted"},
      {"sub", "40000", blob, "sub", "git_object_type_mismatch",
       "Git tree entry \"sub\": object is a blob, not a tree; entry omitted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code + " " + base::Quote(c.name));
    const plumbing::Hash root =
        AddTree(*store, {{"100644", "a.c", blob}, {c.mode, c.name, c.id}, {"100644", "z.c", blob}});
    auto s = Synthetic(store, root);
    s->errorPolicy = kPolicyContinue;
    s->maxTreeSize = 3;  // the omitted entries are not counted: two files stay below it
    Walked w = Walk(*s);
    ASSERT_FALSE(w.err) << w.err.message();
    std::vector<std::string> jobs;
    for (const job& j : w.jobs) jobs.push_back(j.path);
    EXPECT_EQ(jobs, (std::vector<std::string>{"a.c", "z.c"}));
    int omitted = 0;
    for (const result& r : w.results) {
      if (r.omission.empty()) continue;
      ++omitted;
      EXPECT_EQ(r.path, c.path);
      EXPECT_EQ(r.omission, c.code);
      EXPECT_TRUE(r.skipped);
      ASSERT_EQ(r.warnings.size(), 1u);
      EXPECT_EQ(r.warnings[0].code, c.code);
      EXPECT_EQ(r.warnings[0].message, c.warning);
    }
    EXPECT_EQ(omitted, 1);
    // Under "fail" the same tree ends the walk.
    s->errorPolicy = profile::ErrorPolicy::kFail;
    EXPECT_TRUE(Walk(*s).err);
  }
}

TEST_F(TreeWalkTest, MissingObjectsAndAttributeFiles) {
  auto store = EmptyStore();
  const plumbing::Hash blob = AddBlob(*store, "x");
  const plumbing::Hash missing = plumbing::NewHash(std::string(40, 'e'));
  const plumbing::Hash big = AddBlob(*store, std::string(kAttributeFileMaxBytes + 1, '#'));
  const plumbing::Hash exact =
      AddBlob(*store, "*.c linguist-vendored\n" + std::string(kAttributeFileMaxBytes - 23, '#'));
  const plumbing::Hash broken = AddBlob(*store, "*.c text\n");
  store->broken_blobs.insert(broken);
  {
    // Under "continue" a missing blob is skipped with its warning; under "fail" the walk ends.
    const plumbing::Hash root = AddTree(*store, {{"100644", "a.txt", missing}, {"100644", "b.txt", blob}});
    auto s = Synthetic(store, root);
    s->errorPolicy = profile::ErrorPolicy::kContinue;
    Walked w = Walk(*s);
    ASSERT_FALSE(w.err);
    ASSERT_EQ(w.results.size(), 1u);
    EXPECT_EQ(w.results[0].path, "a.txt");
    EXPECT_TRUE(w.results[0].skipped);
    EXPECT_EQ(w.results[0].omission, "missing_git_object");
    EXPECT_EQ(w.results[0].warnings,
              (std::vector<profile::Warning>{
                  {"a.txt", "missing_git_object", "Git object could not be read; file skipped: object not found"}}));
    ASSERT_EQ(w.jobs.size(), 1u);
    s->errorPolicy = profile::ErrorPolicy::kFail;
    Walked failed = Walk(*s);
    ASSERT_TRUE(failed.err);
    EXPECT_EQ(failed.err.message(), "read Git object size a.txt: object not found");
  }
  {
    const plumbing::Hash dir = AddTree(*store, {{"100644", ".gitattributes", big}, {"100644", "a.c", blob}});
    const plumbing::Hash root =
        AddTree(*store, {{"100644", ".gitattributes", exact}, {"100644", "a.c", blob}, {"40000", "big", dir}});
    auto s = Synthetic(store, root);
    Walked w = Walk(*s);
    ASSERT_FALSE(w.err) << w.err.message();
    ASSERT_EQ(w.results.size(), 1u);
    EXPECT_EQ(w.results[0].warnings, (std::vector<profile::Warning>{{"big/.gitattributes", "unsupported_gitattributes",
                                                                     "attribute file exceeds 1 MiB; rules ignored"}}));
    for (const job& j : w.jobs) {
      if (j.path == "a.c" || j.path == "big/a.c") {
        EXPECT_EQ(j.attrs.vendored, std::optional<bool>(true)) << j.path;
      }
    }
  }
  {
    const plumbing::Hash root = AddTree(*store, {{"100644", ".gitattributes", broken}, {"100644", "a.c", blob}});
    auto s = Synthetic(store, root);
    s->errorPolicy = profile::ErrorPolicy::kContinue;
    Walked w = Walk(*s);
    ASSERT_TRUE(w.err);
    EXPECT_EQ(w.err.message(), "read Git blob .gitattributes: zlib: invalid header");
  }
}

// With several lanes the sizes of a large tree are looked up by several tasks at once; the walk's outcome is the
// one lane's: every job in walk order with its size, the skipped results of missing blobs under "continue", and
// under "fail" the first missing blob in walk order.
TEST_F(TreeWalkTest, SizesOnSeveralLanesAsOnOne) {
  auto store = EmptyStore();
  const plumbing::Hash missing_a = plumbing::NewHash(std::string(40, 'e'));
  const plumbing::Hash missing_b = plumbing::NewHash(std::string(40, 'f'));
  std::vector<std::tuple<std::string, std::string, plumbing::Hash>> files;
  for (int i = 0; i < 700; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%04d.txt", i);
    files.emplace_back("100644", name, i == 450 ? missing_b : AddBlob(*store, std::string(i % 97, 'x')));
  }
  const plumbing::Hash sub = AddTree(*store, files);
  const plumbing::Hash root =
      AddTree(*store, {{"100644", "a.txt", AddBlob(*store, "a")}, {"40000", "d", sub}, {"100644", "z.txt", missing_a}});
  auto outcome = [&](size_t lanes, const std::string& policy) {
    auto s = Synthetic(store, root);
    s->lanes = std::make_shared<gitObjectLanes>(std::vector<std::shared_ptr<GitObjects>>(lanes, store));
    s->errorPolicy = *profile::ParseErrorPolicy(policy);
    Walked w = Walk(*s);
    std::string text = w.err ? w.err.message() + "\n" : "";
    for (const result& r : w.results) text += r.path + " " + r.omission + "\n";
    for (const job& j : w.jobs) text += j.path + " " + std::to_string(j.size) + "\n";
    return text;
  };
  const std::string one = outcome(1, "continue");
  EXPECT_NE(one.find("d/f0450.txt missing_git_object\n"), std::string::npos);
  EXPECT_NE(one.find("z.txt missing_git_object\n"), std::string::npos);
  EXPECT_NE(one.find("d/f0096.txt 96\n"), std::string::npos);
  EXPECT_EQ(outcome(8, "continue"), one);
  EXPECT_EQ(outcome(8, "fail"), "read Git object size d/f0450.txt: object not found\n");
  EXPECT_EQ(outcome(1, "fail"), outcome(8, "fail"));
}

// With several lanes the directories are read by several tasks at once; the walk's outcome is still the one
// lane's, entry for entry: the jobs and results in walk order with their sizes, every omission of "continue" at its
// place, under "fail" the first failure in walk order (not the first a task met), and the tree-size limit wherever
// the walk in order meets it first.
TEST_F(TreeWalkTest, DirectoriesOnSeveralLanesAsOnOne) {
  auto store = EmptyStore();
  const plumbing::Hash blob = AddBlob(*store, "x");
  plumbing::Hash deep = AddTree(*store, {{"100644", "leaf", blob}});
  for (int i = 0; i < 1025; ++i) deep = AddTree(*store, {{"40000", "d", deep}});
  // A wide and nested tree: 40 directories of 3 levels, each level with files, a symbolic link and a gitlink.
  auto level = [&](const std::string& tag, const std::optional<plumbing::Hash>& below) {
    std::vector<std::tuple<std::string, std::string, plumbing::Hash>> entries;
    for (int i = 0; i < 4; ++i) entries.emplace_back("100644", tag + "-" + std::to_string(i) + ".c", blob);
    entries.emplace_back("120000", "link", blob);
    entries.emplace_back("160000", "mod", blob);
    if (below) entries.emplace_back("40000", "z", *below);
    return AddTree(*store, entries);
  };
  std::vector<std::tuple<std::string, std::string, plumbing::Hash>> top;
  for (int i = 0; i < 40; ++i) {
    const std::string tag = "t" + std::to_string(i);
    top.emplace_back("40000", "d" + std::to_string(100 + i), level(tag, level(tag, level(tag, std::nullopt))));
  }
  const plumbing::Hash wide = AddTree(*store, top);
  struct Case {
    std::string name;
    std::vector<std::tuple<std::string, std::string, plumbing::Hash>> root;
  };
  const Case cases[] = {
      {"clean", {{"100644", "a.c", blob}, {"40000", "w", wide}, {"100644", "z.c", blob}}},
      // Two failures: the earlier in walk order (a mistyped directory under "b") must win over a later unsafe
      // name and a later chain past the depth limit, whichever task meets its own first.
      {"failures",
       {{"40000", "b", AddTree(*store, {{"100644", "f.c", blob}, {"40000", "sub", blob}})},
        {"40000", "c", AddTree(*store, {{"100644", ".GIT", blob}})},
        {"40000", "deep", deep},
        {"40000", "w", wide}}},
      // A failure that the walk in order meets only after the tree-size limit.
      {"late failure", {{"40000", "w", wide}, {"40000", "b", AddTree(*store, {{"40000", "sub", blob}})}}},
  };
  auto outcome = [&](const Case& c, size_t lanes, const std::string& policy, int64_t limit) {
    auto s = Synthetic(store, AddTree(*store, c.root));
    s->lanes = std::make_shared<gitObjectLanes>(std::vector<std::shared_ptr<GitObjects>>(lanes, store));
    s->errorPolicy = *profile::ParseErrorPolicy(policy);
    s->maxTreeSize = limit;
    s->gitlinks = true;
    Walked w = Walk(*s);
    std::string text = w.err ? w.err.message() + "\n" : "";
    for (const result& r : w.results) {
      text += r.path + " " + r.omission + (r.gitlink ? " gitlink" : "") + "\n";
      for (const profile::Warning& warning : r.warnings) text += "  " + warning.code + ": " + warning.message + "\n";
    }
    for (const job& j : w.jobs) text += j.path + " " + std::to_string(j.size) + "\n";
    return text;
  };
  for (const Case& c : cases) {
    for (const std::string policy : {"continue", "fail"}) {
      // No limit, a limit met in the middle of the wide tree, and one met early.
      for (const int64_t limit : {int64_t{100000}, int64_t{1000}, int64_t{10}}) {
        SCOPED_TRACE(c.name + " " + policy + " " + std::to_string(limit));
        const std::string one = outcome(c, 1, policy, limit);
        EXPECT_EQ(outcome(c, 8, policy, limit), one);
        EXPECT_EQ(outcome(c, 3, policy, limit), one);
      }
    }
  }
  // What the cases are meant to show, seen on one lane.
  EXPECT_NE(outcome(cases[0], 1, "fail", 100000).find("w/d139/z/z/t39-3.c 1\n"), std::string::npos);
  EXPECT_EQ(outcome(cases[1], 1, "fail", 100000),
            "walk Git tree: Git tree entry \"b/sub\": object is a blob, not a tree\n");
  const std::string kept = outcome(cases[1], 1, "continue", 100000);
  EXPECT_NE(kept.find("b/sub git_object_type_mismatch\n"), std::string::npos);
  EXPECT_NE(kept.find("c/.GIT unsafe_git_path\n"), std::string::npos);
  EXPECT_NE(kept.find(" tree_depth_limit\n"), std::string::npos);
  EXPECT_EQ(outcome(cases[1], 1, "fail", 10).find("tree_size_limit"), std::string::npos);
  EXPECT_NE(outcome(cases[0], 1, "fail", 10).find("tree_size_limit"), std::string::npos);
  EXPECT_NE(outcome(cases[2], 1, "fail", 10).find("tree_size_limit"), std::string::npos);
  EXPECT_EQ(outcome(cases[2], 1, "fail", 100000),
            "walk Git tree: Git tree entry \"b/sub\": object is a blob, not a tree\n");
  // A context done before the walk ends it on several lanes as on one.
  auto s = Synthetic(store, AddTree(*store, cases[0].root));
  s->lanes = std::make_shared<gitObjectLanes>(std::vector<std::shared_ptr<GitObjects>>(8, store));
  base::Context ctx = base::Context::WithCancel(base::Context::Background());
  ctx.Cancel();
  EXPECT_TRUE(base::Is(Walk(*s, ctx).err, base::kErrCanceled));
}

// The files of 64 KiB and more are handed out first, largest first (equal sizes in read order, which without read
// places is walk order), each in a batch of its own; then the rest in read order, in batches that shrink toward the
// end. The same jobs in the same order on several lanes as on one.
TEST_F(TreeWalkTest, LargeFilesFirstEachAlone) {
  auto store = EmptyStore();
  auto blob = [&](size_t size, char c) { return AddBlob(*store, std::string(size, c)); };
  std::vector<std::tuple<std::string, std::string, plumbing::Hash>> many;
  for (int i = 0; i < 40; ++i) many.emplace_back("100644", "m" + std::to_string(10 + i), blob(10 + i, 'm'));
  const plumbing::Hash d = AddTree(*store, {{"100644", "c.bin", blob(200000, 'c')},
                                            {"100644", "e.txt", blob(3, 'e')},
                                            {"40000", "many", AddTree(*store, many)}});
  const plumbing::Hash root = AddTree(*store, {{"100644", "a.txt", blob(1, 'a')},
                                               {"100644", "b.bin", blob(70000, 'b')},
                                               {"40000", "d", d},
                                               {"100644", "f.bin", blob(70000, 'f')},
                                               {"100644", "g.txt", blob(65535, 'g')},
                                               {"100644", "h.bin", blob(65536, 'h')}});
  std::vector<std::string> want = {"d/c.bin", "b.bin", "f.bin", "h.bin", "a.txt", "d/e.txt"};
  for (int i = 0; i < 40; ++i) want.push_back("d/many/m" + std::to_string(10 + i));
  want.push_back("g.txt");
  // After the four large files alone, the 43 jobs left go in batches of the jobs left shared by twice the lanes
  // (at least one), shrinking to single jobs.
  const std::map<size_t, std::vector<size_t>> tails = {{1, {21, 11, 5, 3, 1, 1, 1}},
                                                       {3, {7, 6, 5, 4, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
                                                       {8, {2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                            1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}};
  for (const auto& [lanes, tail] : tails) {
    SCOPED_TRACE(lanes);
    auto s = Synthetic(store, root);
    s->lanes = std::make_shared<gitObjectLanes>(std::vector<std::shared_ptr<GitObjects>>(lanes, store));
    Walked w = Walk(*s);
    ASSERT_FALSE(w.err) << w.err.message();
    std::vector<std::string> got;
    for (const job& j : w.jobs) {
      got.push_back(j.path);
      auto content = j.read(1 << 20);
      ASSERT_TRUE(content.ok()) << content.error().message();
      EXPECT_EQ(content->size, j.size) << j.path;
      EXPECT_EQ(static_cast<int64_t>(content->data.size()), j.size) << j.path;
    }
    EXPECT_EQ(got, want);
    std::vector<size_t> batches(4, 1);
    batches.insert(batches.end(), tail.begin(), tail.end());
    EXPECT_EQ(w.batches, batches);
  }
}

// The head marks see every file before the first job, whichever task lists it: the jobs each reader marks are the
// lexically first files it admits, on several lanes as on one.
TEST_F(TreeWalkTest, HeadMarksSeeEveryFile) {
  auto store = EmptyStore();
  std::vector<std::tuple<std::string, std::string, plumbing::Hash>> top;
  std::vector<std::string> admitted;
  for (int i = 0; i < 30; ++i) {
    std::vector<std::tuple<std::string, std::string, plumbing::Hash>> entries;
    for (int k = 0; k < 5; ++k) {
      const std::string name = "f" + std::to_string(k) + ".c";
      entries.emplace_back("100644", name, AddBlob(*store, std::string(static_cast<size_t>(k + i % 3), 'x')));
      if (k + i % 3 >= 2) admitted.push_back("d" + std::to_string(100 - i) + "/" + name);
    }
    top.emplace_back("40000", "d" + std::to_string(100 - i), AddTree(*store, entries));
  }
  std::reverse(top.begin(), top.end());  // stored order: d71 .. d100
  const plumbing::Hash root = AddTree(*store, top);
  std::sort(admitted.begin(), admitted.end());
  HeadDemand some;
  some.bytes = 8;
  some.files = 7;
  some.admits = [](std::string_view, int64_t size) { return size >= 2; };
  HeadDemand all;
  all.bytes = 8;
  all.files = 1000;
  const HeadReaders readers{{nullptr, some}, {nullptr, all}};
  for (const size_t lanes : {size_t{1}, size_t{3}, size_t{8}}) {
    SCOPED_TRACE(lanes);
    auto s = Synthetic(store, root);
    s->lanes = std::make_shared<gitObjectLanes>(std::vector<std::shared_ptr<GitObjects>>(lanes, store));
    HeadMarks marks(readers);
    Walked w = Walk(*s, base::Context::Background(), &marks);
    ASSERT_FALSE(w.err) << w.err.message();
    ASSERT_EQ(w.jobs.size(), 150u);
    std::vector<std::string> marked;
    for (const job& j : w.jobs) {
      EXPECT_EQ(j.headFor & 2u, 2u) << j.path;
      if ((j.headFor & 1u) != 0) marked.push_back(j.path);
    }
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(marked, std::vector<std::string>(admitted.begin(), admitted.begin() + 7));
  }
}

TEST_F(TreeWalkTest, RuleBudgetAcrossFiles) {
  auto store = EmptyStore();
  const plumbing::Hash blob = AddBlob(*store, "x");
  std::string many, ten;
  for (int i = 0; i < 9995; ++i) many += "f" + std::to_string(i) + " text\n";
  for (int i = 0; i < 10; ++i) ten += "*.c linguist-vendored\n";
  const plumbing::Hash a = AddTree(*store, {{"100644", ".gitattributes", AddBlob(*store, ten + "!bad x\n")}});
  const plumbing::Hash b = AddTree(*store, {{"100644", ".gitattributes", AddBlob(*store, "*.c linguist-generated\n")},
                                            {"100644", "x.c", blob}});
  const plumbing::Hash root =
      AddTree(*store, {{"100644", ".gitattributes", AddBlob(*store, many)}, {"40000", "a", a}, {"40000", "b", b}});
  auto s = Synthetic(store, root);
  Walked w = Walk(*s);
  ASSERT_FALSE(w.err);
  ASSERT_EQ(w.results.size(), 1u);
  // a/.gitattributes passes the limit: its rules and its line warning are dropped; b's later file still counts.
  EXPECT_EQ(w.results[0].warnings,
            (std::vector<profile::Warning>{{"a/.gitattributes", "unsupported_gitattributes",
                                            "attribute rules exceed 10000 rule limit; rules ignored"}}));
  for (const job& j : w.jobs) {
    if (j.path == "b/x.c") {
      EXPECT_EQ(j.attrs.generated, std::optional<bool>(true));
    }
  }
}

TEST_F(TreeWalkTest, FindEntry) {
  auto store = EmptyStore();
  const plumbing::Hash blob = AddBlob(*store, "x");
  const plumbing::Hash sub = AddTree(*store, {{"100644", "f.c", blob}});
  const plumbing::Hash root =
      AddTree(*store, {{"100644", "file", blob}, {"40000", "dir", sub}, {"40000", "mistyped", blob}});
  auto s = Synthetic(store, root);
  struct Case {
    std::string path, error;
    uint32_t mode;
  };
  const Case cases[] = {
      {"dir/f.c", "", 0100644},
      {"dir", "", 040000},
      {"file", "", 0100644},
      {"file/x", "directory not found", 0},
      {"dir/none", "entry not found", 0},
      {"none/f.c", "entry not found", 0},
      {"/dir", "unsafe Git path \"/dir\"", 0},
      {"dir/", "unsafe Git path \"dir/\"", 0},
      {"", "unsafe Git path \"\"", 0},
      {"dir//f.c", "unsafe Git tree component \"\"", 0},
      {".git/x", "unsafe Git tree component \".git\"", 0},
      {"mistyped/x", "Git tree entry \"mistyped\": object is a blob, not a tree", 0},
  };
  for (const Case& c : cases) {
    auto e = findEntry(*s, c.path);
    if (c.error.empty()) {
      ASSERT_TRUE(e.ok()) << c.path << ": " << e.error().message();
      EXPECT_EQ(e->Mode, c.mode) << c.path;
    } else {
      ASSERT_FALSE(e.ok()) << c.path;
      EXPECT_EQ(e.error().message(), c.error) << c.path;
    }
  }
}

TEST_F(TreeWalkTest, CancelledAndRefused) {
  auto store = EmptyStore();
  const plumbing::Hash blob = AddBlob(*store, "x");
  const plumbing::Hash root = AddTree(*store, {{"100644", "a", blob}, {"120000", "l", blob}});
  auto s = Synthetic(store, root);
  base::Context ctx = base::Context::WithCancel(base::Context::Background());
  ctx.Cancel();
  Walked w = Walk(*s, ctx);
  EXPECT_TRUE(base::Is(w.err, base::kErrCanceled)) << w.err.message();
  JobQueue jobs(10);
  JobSink sink(jobs);
  base::Error refused = walk(base::Context::Background(), *s, sink, [](result) { return false; });
  EXPECT_TRUE(refused);
}

}  // namespace
}  // namespace tovrik::scanner

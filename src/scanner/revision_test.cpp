/*
 * Checks revision resolution against a real repository, with Git's own rev-parse giving most of
 * the expected ids. The suite builds the repository once through the shell and opens one object
 * store on it, which the cases share. Cases that need another branch create it in that repository
 * and remove it again, while the tag chain is added to the store's objects in memory. Further
 * cases cover the parser by itself and three small repositories for the unborn test.
 */
#include "scanner/revision.h"

#include <gtest/gtest.h>

#include "base/strings.h"
#include "gitvault/plumbing/errors.h"
#include "gitvault/test_fixture.h"
#include "scanner/git_fake_objects.h"

namespace tovrik::scanner {
namespace {

using gittest::FakeObjects;
using gittest::Sh;
using gittest::TempTree;
using gittest::Trim;

// One repository with merges, tags (light, annotated, chained, of a tree), a remote-tracking reference, packed and
// loose references, and 2,000 extra blobs so that some four-digit prefixes are shared.
class RevisionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Built once per machine and shared by the test processes (ctest runs each case in a process of its own).
    const std::string d =
        gitvault::testing::CachedFixtureDir("scanner-revision", {__FILE__}, [](const std::string& dir) {
          // The main line ends up as c1, c2, c3, merge, c4, so HEAD~1 is the merge, HEAD~2 is c3,
          // HEAD~3 is c2 and HEAD~4 is c1. The side branch leaves at c1 and adds s1 and s2, which
          // makes main~1^2 s2. The branches "both" and "abc" and the tag "both" are made after
          // pack-refs and so stay loose.
          Sh(dir,
             "git init -q -b main r && cd r && "
             "echo 1 > a && git add a && git commit -qm c1 && git branch side && "
             "echo 2 > a && git commit -qam c2 && git tag v-light && "
             "echo 3 > a && git commit -qam c3 && git tag -a v1 -m v1 && git tag -a v1-of-v1 -m chain v1 && "
             "git tag -a treetag -m t 'HEAD^{tree}' && "
             "git checkout -q side && echo s > s && git add s && git commit -qm s1 && echo s2 > s && git commit -qam "
             "s2 && "
             "git checkout -q main && git merge -q --no-ff side -m merge && echo 4 > a && git commit -qam c4 && "
             "git update-ref refs/remotes/origin/main HEAD~1 && git pack-refs --all && "
             "git branch both HEAD~2 && git tag both HEAD~3 && git branch abc HEAD~1 && "
             "mkdir blobs && for i in $(seq 1 2000); do echo \"blob $i\" > blobs/$i; done && "
             "ls blobs/* | git hash-object -w --stdin-paths > /dev/null && rm -rf blobs");
        });
    repo_ = new std::string(d + "/r");
    store_ = new FakeObjects(*repo_ + "/.git");
  }
  static void TearDownTestSuite() {
    delete store_;
    delete repo_;
  }

  // A failing command throws std::runtime_error, which the Errors case relies on to see that Git
  // refuses a revision.
  static std::string Git(const std::string& args) { return Trim(Sh(*repo_, "git " + args)); }

  // Static because gtest makes a new fixture object for each test, while the repository and store
  // serve the whole suite.
  static std::string* repo_;
  static FakeObjects* store_;
};

std::string* RevisionTest::repo_ = nullptr;
FakeObjects* RevisionTest::store_ = nullptr;

// Covers each kind of base and step. "abc" is hexadecimal but one digit too short for an object
// prefix, so it must resolve as a branch; the uppercase prefix must match ids regardless of case.
TEST_F(RevisionTest, AgreesWithGitRevParse) {
  FakeObjects& store = *store_;
  const std::string c2 = Git("rev-parse HEAD~3");
  std::vector<std::string> revisions = {
      "HEAD",
      "main",
      "HEAD~3",
      "HEAD~0",
      "HEAD^0",
      "HEAD^",
      "HEAD^^",
      "main~1^2",
      "main~1^2~1",
      "HEAD~1^1",
      "main~003",
      "v-light",
      "v1",
      "v1-of-v1",
      "v1-of-v1^0",
      "origin/main",
      "refs/heads/side",
      "side~1",
      "refs/tags/v1",
      c2,
      c2.substr(0, 7),
      c2.substr(0, 12),
      base::ToUpperASCII(c2.substr(0, 9)),
      "abc",
  };
  // The shortest unique prefix git itself gives.
  revisions.push_back(Git("rev-parse --short=4 HEAD"));
  for (const std::string& rev : revisions) {
    auto got = resolveLocalRevision(store, rev);
    ASSERT_TRUE(got.ok()) << rev << ": " << got.error().message();
    // The "^{commit}" suffix makes Git peel tags as the resolver does; for "v1" alone it would
    // print the id of the tag object.
    EXPECT_EQ(got->String(), Git("rev-parse --verify -q " + gittest::ShellQuote(rev + "^{commit}"))) << rev;
  }
}

TEST_F(RevisionTest, Errors) {
  FakeObjects& store = *store_;
  const std::string blob = Git("rev-parse HEAD:a");
  // Two objects sharing a four-digit prefix.
  std::string shared;
  std::string previous;
  for (const auto& [id, o] : store.objects) {
    const std::string s = id.String();
    // Compares neighbours only, which finds a shared prefix when ids come in sorted order. With
    // 2,000 blobs over 65,536 four-digit prefixes, about 30 pairs are to be expected.
    if (!previous.empty() && s.compare(0, 4, previous, 0, 4) == 0) {
      shared = s.substr(0, 4);
      break;
    }
    previous = s;
  }
  ASSERT_FALSE(shared.empty());
  struct Case {
    std::string revision, error;
    bool git_accepts = false;  // git also reads "^{...}" and narrows an ambiguous prefix to the one commit
  };
  // The rows fail at different stages: text without a base or with a bad step in the parser,
  // unknown names and the shared prefix in the base lookup, the tree, blob and all-zero ids in
  // peeling, and the missing parents in the walk. HEAD is c4 with a single parent, so "^2" fails
  // at once and "~100" runs out at c1 after four steps.
  const Case cases[] = {
      {"", "reference not found"},
      {"~1", "invalid Git revision \"~1\""},
      {"HEAD~x", "invalid Git revision \"HEAD~x\""},
      {"HEAD^{commit}", "invalid Git revision \"HEAD^{commit}\"", true},
      {"HEAD~2147483648",
       "invalid Git revision \"HEAD~2147483648\": strconv.ParseUint: parsing \"2147483648\": value out of range"},
      {"HEAD^2", "commit parent not found"},
      {"HEAD~100", "commit parent not found"},
      {"treetag", "object not found"},
      {blob, "object not found"},
      {std::string(40, '0'), "object not found"},
      {"nosuch", "reference not found"},
      {"refs/nosuch", "reference not found"},
      {shared, "ambiguous abbreviated object ID \"" + shared + "\"", true},
  };
  for (const Case& c : cases) {
    auto got = resolveLocalRevision(store, c.revision);
    ASSERT_FALSE(got.ok()) << c.revision;
    EXPECT_EQ(got.error().message(), c.error) << c.revision;
    // git refuses every one of them too.
    if (!c.revision.empty() && !c.git_accepts) {
      // The empty revision is left out above because Git would then be asked about the bare
      // suffix.
      EXPECT_THROW(Git("rev-parse --verify -q " + gittest::ShellQuote(c.revision + "^{commit}")), std::runtime_error)
          << c.revision;
    }
  }
  // The messages were compared as text; callers tell errors apart by identity, which has to
  // survive the whole resolution.
  EXPECT_TRUE(base::Is(resolveLocalRevision(store, "").error(), plumbing::ErrReferenceMissing));
  EXPECT_TRUE(base::Is(resolveLocalRevision(store, "HEAD^2").error(), gitvault::object::ErrParentMissing));
  EXPECT_TRUE(base::Is(resolveLocalRevision(store, blob).error(), plumbing::ErrObjectMissing));
}

// Where resolution deliberately differs from git: a branch shadows a tag of the same name, and an object prefix
// shadows a reference spelled in hexadecimal digits.
TEST_F(RevisionTest, BranchesAndObjectPrefixesComeFirst) {
  FakeObjects& store = *store_;
  // The branch "both" is at c3 and the tag "both" at c2, so the id shows which of them was taken.
  auto both = resolveLocalRevision(store, "both");
  ASSERT_TRUE(both.ok());
  EXPECT_EQ(both->String(), Git("rev-parse refs/heads/both"));

  const std::string c1 = Git("rev-parse HEAD~4");
  const std::string c3 = Git("rev-parse HEAD~2");
  const std::string prefix = c3.substr(0, 6);
  // The branch is named after the first digits of c3 but points to c1, so a result of c3 proves
  // that the object search came first.
  Sh(*repo_, "git branch " + prefix + " " + c1);
  auto shadowed = resolveLocalRevision(store, prefix);
  // Deleted before the assertion, because a failing ASSERT leaves the test at once and the branch
  // would remain in the shared repository.
  Sh(*repo_, "git branch -D " + prefix);
  ASSERT_TRUE(shadowed.ok());
  EXPECT_EQ(shadowed->String(), c3);

  // A hexadecimal name that no object starts with is a branch.
  std::string free_prefix;
  // Four hexadecimal digits are enough to start the object search, so each word tests the fall
  // through to references, provided no stored id begins with it.
  for (const char* p : {"cafe", "beef", "dead", "face", "fade", "bead"}) {
    bool used = false;
    for (const auto& [id, o] : store.objects) used = used || id.String().rfind(p, 0) == 0;
    if (!used) {
      free_prefix = p;
      break;
    }
  }
  ASSERT_FALSE(free_prefix.empty());
  Sh(*repo_, "git branch " + free_prefix + " " + c1);
  auto branch = resolveLocalRevision(store, free_prefix);
  Sh(*repo_, "git branch -D " + free_prefix);
  ASSERT_TRUE(branch.ok());
  EXPECT_EQ(branch->String(), c1);
}

TEST_F(RevisionTest, ParsesOperations) {
  // Steps without a number get depth 1, while the written 0 is kept.
  auto p = parseRevisionOperations("release-2.0^0~^~12^");
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->base, "release-2.0");
  std::vector<std::pair<char, uint32_t>> ops;
  for (const auto& op : p->operations) ops.emplace_back(op.kind, op.depth);
  EXPECT_EQ(ops, (std::vector<std::pair<char, uint32_t>>{{'^', 0}, {'~', 1}, {'^', 1}, {'~', 12}, {'^', 1}}));
  // Braces are refused after a step but are ordinary characters in a base. The depth is the
  // largest one accepted.
  auto braces = parseRevisionOperations("a{b}~2147483647");
  ASSERT_TRUE(braces.ok());
  EXPECT_EQ(braces->base, "a{b}");
  EXPECT_EQ(braces->operations[0].depth, 2147483647u);
}

TEST_F(RevisionTest, TagChainLimit) {
  FakeObjects& store = *store_;
  const plumbing::Hash commit = plumbing::NewHash(Git("rev-parse HEAD"));
  // Builds tags that each point to the previous one, the first to the commit, and returns the
  // outermost. The contents depend only on the position, so the longer chain below repeats the
  // first 1023 ids and adds one.
  auto chain = [&](int tags) {
    plumbing::Hash target = commit;
    for (int i = 0; i < tags; ++i) {
      std::string content = "object " + target.String() + "\ntype tag\ntag t" + std::to_string(i) + "\n\nm\n";
      const plumbing::Hash id = plumbing::ComputeHash(plumbing::ObjectType::ObjectTag, content);
      store.objects[id] = {plumbing::ObjectType::ObjectTag, content};
      target = id;
    }
    return target;
  };
  // 1023 tags and the commit make exactly 1024 objects; one more tag passes the limit.
  auto ok = peelCommit(store, chain(1023));
  ASSERT_TRUE(ok.ok()) << ok.error().message();
  EXPECT_EQ(ok->Hash, commit);
  auto over = peelCommit(store, chain(1024));
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().message(), "Git tag chain exceeds 1024 objects");
}

TEST_F(RevisionTest, UnbornRepositories) {
  TempTree t;
  // "fresh" has no commit, so its HEAD names a branch that does not exist. "orphan" also has a
  // HEAD without a branch, but main remains. "detached" has no branch left, but its HEAD holds an
  // id.
  Sh(t.path(),
     "git init -q -b main fresh && git init -q -b main orphan && cd orphan && "
     "echo x > x && git add x && git commit -qm one && git checkout -q --orphan other && "
     "cd .. && git init -q -b main detached && cd detached && echo x > x && git add x && "
     "git commit -qm one && git checkout -q --detach && git branch -D main -q");
  FakeObjects fresh(t / "fresh/.git");
  FakeObjects orphan(t / "orphan/.git");
  FakeObjects detached(t / "detached/.git");
  EXPECT_TRUE(isUnbornRepository(fresh));
  EXPECT_FALSE(isUnbornRepository(orphan));
  EXPECT_FALSE(isUnbornRepository(detached));
  // An unborn HEAD exists yet leads to no id, so resolving it reports a missing reference, not a
  // missing object.
  auto head = resolveLocalRevision(fresh, "HEAD");
  ASSERT_FALSE(head.ok());
  EXPECT_TRUE(base::Is(head.error(), plumbing::ErrReferenceMissing));
}

}  // namespace
}  // namespace tovrik::scanner

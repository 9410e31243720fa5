/*
 * Checks the storer's iterators, its reference resolution and the ioutil stream adapters against
 * small in-memory fakes. ListIter reports its closes through a counter the test owns, so a test
 * can see which calls close the iterators beneath them. MapStorer answers lookups from a map and
 * counts them, which makes the depth of a resolution measurable. FailingCloser returns a chosen
 * error from Close, so the tests can tell which of two errors wins.
 */
#include <gtest/gtest.h>

#include <map>

#include "gitvault/plumbing/errors.h"
#include "gitvault/storer/storer.h"

namespace tovrik::gitvault::storer {
namespace {

using plumbing::ReferencePtr;

// An iterator over a fixed list that counts its Close calls and can fail once at a position.
class ListIter final : public EncodedObjectIter {
 public:
  // `fail_at` is compared with the number of objects already handed out: 0 fails the first call, 1
  // the call after one object. The default -1 never matches, as the position starts at 0 and only
  // grows. `closes` must outlive the iterator.
  ListIter(int n, int* closes, int fail_at = -1) : n_(n), closes_(closes), fail_at_(fail_at) {}
  base::Result<ObjectPtr> Next() override {
    if (pos_ == fail_at_) {
      // Disarmed before failing, with the position unmoved, so the next call yields the object
      // this error held back.
      fail_at_ = -1;
      return base::NewError("boom");
    }
    if (pos_ >= n_) return ErrEndOfStream;
    ++pos_;
    auto o = std::make_shared<plumbing::MemoryObject>();
    // The size is the object's 1-based position, which lets a test check the order: a list of 2
    // gives sizes 1 and 2.
    o->SetSize(pos_);
    return ObjectPtr(o);
  }
  void Close() override { ++*closes_; }

 private:
  int n_, pos_ = 0;
  int* closes_;
  int fail_at_;
};

TEST(ForEachTest, EndStopAndErrors) {
  int closes = 0;
  ListIter empty(0, &closes);
  int calls = 0;
  // An empty base::Error counts as false, so EXPECT_FALSE here means that ForEach succeeded:
  // reaching the end is not an error.
  EXPECT_FALSE(empty.ForEach([&](const ObjectPtr&) {
    ++calls;
    return base::Error();
  }));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(closes, 1);

  closes = 0;
  ListIter stop(5, &closes);
  calls = 0;
  // Stops at the second of five objects; ForEach turns the stop value into success and still
  // closes the iterator.
  EXPECT_FALSE(stop.ForEach([&](const ObjectPtr&) { return ++calls == 2 ? ErrIterationStop : base::Error(); }));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(closes, 1);

  closes = 0;
  ListIter fail(5, &closes);
  base::Error mine = base::NewError("mine");
  base::Error got = fail.ForEach([&](const ObjectPtr&) { return mine; });
  EXPECT_TRUE(got.SameAs(mine));
  EXPECT_EQ(closes, 1);

  closes = 0;
  // The first object is delivered and the second Next fails, so the callback runs once.
  ListIter next_fails(5, &closes, 1);
  calls = 0;
  got = next_fails.ForEach([&](const ObjectPtr&) {
    ++calls;
    return base::Error();
  });
  EXPECT_EQ(got.message(), "boom");
  EXPECT_EQ(calls, 1);

  // A wrapped stop value is an ordinary error.
  closes = 0;
  ListIter wrapped(3, &closes);
  got = wrapped.ForEach([&](const ObjectPtr&) { return base::Wrap(ErrIterationStop, "x"); });
  EXPECT_TRUE(got);
}

TEST(MultiIterTest, ChainsAndCloses) {
  int c1 = 0, c2 = 0, c3 = 0;
  std::vector<std::unique_ptr<EncodedObjectIter>> list;
  list.push_back(std::make_unique<ListIter>(2, &c1));
  // An empty list in the middle must not end the chain: sizes 1 and 2 come from the first list,
  // then 1 from the third.
  list.push_back(std::make_unique<ListIter>(0, &c2));
  list.push_back(std::make_unique<ListIter>(1, &c3));
  auto multi = NewMultiEncodedObjectIter(std::move(list));
  std::vector<int64_t> sizes;
  for (;;) {
    auto o = multi->Next();
    if (!o.ok()) {
      EXPECT_TRUE(o.error().SameAs(ErrEndOfStream));
      break;
    }
    sizes.push_back((*o)->Size());
  }
  EXPECT_EQ(sizes, (std::vector<int64_t>{1, 2, 1}));
  EXPECT_EQ(c1 + c2 + c3, 3);
  // Reaching the end has already closed the sub-iterators, so this Close must add nothing to the
  // counters.
  multi->Close();
  EXPECT_EQ(c1 + c2 + c3, 3);

  c1 = c2 = c3 = 0;
  std::vector<std::unique_ptr<EncodedObjectIter>> again;
  again.push_back(std::make_unique<ListIter>(2, &c1));
  again.push_back(std::make_unique<ListIter>(0, &c2));
  again.push_back(std::make_unique<ListIter>(1, &c3, 0));
  auto m2 = NewMultiEncodedObjectIter(std::move(again));
  ASSERT_TRUE(m2->Next().ok());
  // Closing after one object must also close the sub-iterators that were never reached.
  m2->Close();
  EXPECT_EQ(c1 + c2 + c3, 3);
}

TEST(MultiIterTest, ErrorKeepsSubIterator) {
  int c = 0;
  std::vector<std::unique_ptr<EncodedObjectIter>> list;
  list.push_back(std::make_unique<ListIter>(1, &c, 0));
  auto multi = NewMultiEncodedObjectIter(std::move(list));
  EXPECT_FALSE(multi->Next().ok());
  EXPECT_TRUE(multi->Next().ok());  // asked again, it goes on
  EXPECT_TRUE(multi->Next().error().SameAs(ErrEndOfStream));
}

TEST(ReferenceSliceIterTest, CloseMovesToEnd) {
  auto it = NewReferenceSliceIter(
      {plumbing::NewHashReference("refs/heads/a", {}), plumbing::NewHashReference("refs/heads/b", {})});
  EXPECT_EQ((*it->Next())->Name().String(), "refs/heads/a");
  // Closing skips the unread second reference; a second Close changes nothing.
  it->Close();
  EXPECT_TRUE(it->Next().error().SameAs(ErrEndOfStream));
  it->Close();
  EXPECT_TRUE(it->Next().error().SameAs(ErrEndOfStream));
  std::vector<std::string> seen;
  auto all = NewReferenceSliceIter({plumbing::NewHashReference("refs/heads/a", {})});
  EXPECT_FALSE(all->ForEach([&](const ReferencePtr& r) {
    seen.push_back(r->Name().String());
    return base::Error();
  }));
  EXPECT_EQ(seen.size(), 1u);
}

// Only Reference does real work here; the other overrides are stubs that report success or nothing
// stored.
class MapStorer final : public ReferenceStorer {
 public:
  std::map<std::string, ReferencePtr> refs;
  int lookups = 0;
  base::Error CheckAndSetReference(const ReferencePtr&, const ReferencePtr&) override { return base::Error(); }
  base::Result<int> CountLooseRefs() override { return 0; }
  base::Result<std::unique_ptr<ReferenceIter>> IterReferences() override { return NewReferenceSliceIter({}); }
  base::Error PackRefs() override { return base::Error(); }
  base::Result<ReferencePtr> Reference(const plumbing::ReferenceName& name) override {
    // Counted before the search, so misses count too.
    ++lookups;
    auto it = refs.find(name.String());
    if (it == refs.end()) return plumbing::ErrReferenceMissing;
    return it->second;
  }
  base::Error RemoveReference(const plumbing::ReferenceName&) override { return base::Error(); }
  base::Error SetReference(const ReferencePtr&) override { return base::Error(); }
};

TEST(ResolveReferenceTest, Chains) {
  MapStorer s;
  plumbing::Hash id = plumbing::NewHash("95d09f2b10159347eece71399a7e2e907ea3df4f");
  s.refs["HEAD"] = plumbing::NewHashReference("HEAD", id);
  EXPECT_EQ((*ResolveReference(s, "HEAD"))->GetHash(), id);

  s.refs["HEAD"] = plumbing::NewSymbolicReference("HEAD", "refs/heads/main");
  auto missing = ResolveReference(s, "HEAD");
  EXPECT_TRUE(base::Is(missing.error(), plumbing::ErrReferenceMissing));
  EXPECT_EQ(missing.error().message(), "reference not found");

  // Builds n symbolic references ending in a hash reference, n + 1 entries in all: chain(2) is
  // refs/s0 to refs/s1 to refs/s2. It clears the map first, so HEAD is gone afterwards.
  auto chain = [&](int n) {
    s.refs.clear();
    for (int i = 0; i < n; ++i) {
      s.refs["refs/s" + std::to_string(i)] =
          plumbing::NewSymbolicReference("refs/s" + std::to_string(i), "refs/s" + std::to_string(i + 1));
    }
    s.refs["refs/s" + std::to_string(n)] = plumbing::NewHashReference("refs/s" + std::to_string(n), id);
    return ResolveReference(s, "refs/s0");
  };
  // Pins the limit from both sides: 1025 symbolic steps still resolve, one more fails.
  auto ok = chain(1025);
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ((*ok)->Name().String(), "refs/s1025");
  EXPECT_TRUE(base::Is(chain(1026).error(), ErrResolveDepthExceeded));

  s.refs.clear();
  s.refs["HEAD"] = plumbing::NewSymbolicReference("HEAD", "HEAD");
  s.lookups = 0;
  auto self = ResolveReference(s, "HEAD");
  EXPECT_EQ(self.error().message(), "max. recursion level reached");
  // A reference to itself ends through the depth limit, after as many lookups as the longest
  // permitted chain has entries.
  EXPECT_EQ(s.lookups, 1026);
}

class FailingCloser final : public ioutil::ReadCloser {
 public:
  explicit FailingCloser(base::Error e) : e_(std::move(e)) {}
  ioutil::IoResult Read(uint8_t*, size_t) override { return {0, ioutil::ErrEndOfStream}; }
  base::Error Close() override { return e_; }

 private:
  base::Error e_;
};

TEST(StreamAdaptersTest, ReadCloserCloser) {
  base::Error stream_err = base::NewError("stream"), action_err = base::NewError("action");
  bool ran = false;
  auto both = ioutil::NewReadCloserWithCloser(std::make_unique<FailingCloser>(stream_err), [&] {
    ran = true;
    return action_err;
  });
  // When both fail, the stream's error wins, yet the action must still run.
  EXPECT_TRUE(both->Close().SameAs(stream_err));
  EXPECT_TRUE(ran);
  auto action_only =
      ioutil::NewReadCloserWithCloser(std::make_unique<FailingCloser>(base::Error()), [&] { return action_err; });
  EXPECT_TRUE(action_only->Close().SameAs(action_err));
}

TEST(StreamAdaptersTest, ReaderAtAsReaderAndCheckClose) {
  std::string data(200, '\0');
  // Each byte holds its own offset, so a value read back tells where it came from; 199 still fits
  // in a byte.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i);
  ioutil::BytesReader src(data);
  // Starting at offset 100, the two reads cover 100 to 109 and 110 to 119.
  auto r = ioutil::NewReaderUsingReaderAt(&src, 100);
  uint8_t a[10], b[10];
  ASSERT_EQ(r->Read(a, 10).n, 10u);
  ASSERT_EQ(r->Read(b, 10).n, 10u);
  EXPECT_EQ(a[0], 100);
  EXPECT_EQ(b[9], 119);
  EXPECT_EQ(src.Remaining(), 200u);  // the source's own position did not move

  base::Error first = base::NewError("first");
  base::Error slot = first;
  FailingCloser c(base::NewError("close"));
  // A close error fills only an empty slot, so an earlier failure is not masked.
  ioutil::CheckClose(c, &slot);
  EXPECT_TRUE(slot.SameAs(first));
  base::Error empty;
  ioutil::CheckClose(c, &empty);
  EXPECT_EQ(empty.message(), "close");
}

}  // namespace
}  // namespace tovrik::gitvault::storer

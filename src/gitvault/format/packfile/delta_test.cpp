// Delta application against a plain reading of the format: deltas git made over files with many versions give
// git's bytes, through both in-memory destinations and through the object store; damaged deltas fail with the
// error the plain reading gives and leave the bytes it made before the failure.
#include <gtest/gtest.h>

#include <random>

#include "gitvault/format/idxfile/idxfile.h"
#include "gitvault/format/packfile/delta.h"
#include "gitvault/format/packfile/errors.h"
#include "gitvault/format/packfile/scanner.h"
#include "gitvault/plumbing/errors.h"
#include "gitvault/store_test_util.h"

namespace tovrik::gitvault::format::packfile {
namespace {

using plumbing::ObjectType;
using namespace tovrik::gitvault::testing;  // NOLINT

enum class Outcome { kOk, kInvalid, kWrongCommand, kOverflow, kTooLarge };

struct Applied {
  Outcome outcome = Outcome::kOk;
  std::string made;  // the target, or what was made of it before the failure
};

// The format read one byte at a time, each check where the format needs it.
Applied ReferenceApply(std::string_view src, std::string_view delta) {
  Applied a;
  size_t i = 0;
  auto size = [&](uint64_t* v) {
    *v = 0;
    for (int shift = 0; i < delta.size(); shift += 7) {
      if (shift > 57) return false;
      const auto b = static_cast<uint8_t>(delta[i++]);
      *v |= uint64_t{b & 0x7Fu} << shift;
      if ((b & 0x80) == 0) break;
    }
    return true;
  };
  auto fail = [&](Outcome o) {
    a.outcome = o;
    return a;
  };
  uint64_t src_size = 0, target_size = 0;
  if (!size(&src_size)) return fail(Outcome::kOverflow);
  if (src_size != src.size()) return fail(Outcome::kInvalid);
  if (!size(&target_size)) return fail(Outcome::kOverflow);
  if (target_size > static_cast<uint64_t>(plumbing::kMaxWholeObjectBytes)) return fail(Outcome::kTooLarge);
  while (a.made.size() < target_size) {
    const uint64_t left = target_size - a.made.size();
    if (i == delta.size()) return fail(Outcome::kInvalid);
    const auto cmd = static_cast<uint8_t>(delta[i++]);
    if (cmd == 0) return fail(Outcome::kWrongCommand);
    if (cmd & 0x80) {
      uint64_t offset = 0, n = 0;
      for (int bit = 0; bit < 7; ++bit) {
        if (!(cmd & (1 << bit))) continue;
        if (i == delta.size()) return fail(Outcome::kInvalid);
        const uint64_t b = static_cast<uint8_t>(delta[i++]);
        if (bit < 4) {
          offset |= b << (8 * bit);
        } else {
          n |= b << (8 * (bit - 4));
        }
      }
      if (n == 0) n = 0x10000;
      if (n > left || offset + n > src.size()) return fail(Outcome::kInvalid);
      a.made.append(src.substr(offset, n));
    } else {
      if (cmd > left || cmd > delta.size() - i) return fail(Outcome::kInvalid);
      a.made.append(delta.substr(i, cmd));
      i += cmd;
    }
  }
  if (i != delta.size()) return fail(Outcome::kInvalid);
  return a;
}

void ExpectOutcome(const base::Error& err, Outcome want) {
  switch (want) {
    case Outcome::kOk: EXPECT_FALSE(err) << err.message(); break;
    case Outcome::kInvalid: EXPECT_TRUE(err.SameAs(ErrDeltaInvalid)) << err.message(); break;
    case Outcome::kWrongCommand: EXPECT_TRUE(err.SameAs(ErrWrongDeltaCommand)) << err.message(); break;
    case Outcome::kOverflow:
      EXPECT_TRUE(plumbing::ErrorIs(err, ErrDeltaInvalid)) << err.message();
      EXPECT_TRUE(plumbing::ErrorIs(err, ErrVarintOverflow)) << err.message();
      EXPECT_EQ(err.message(), "invalid delta: variable-length integer overflow");
      break;
    case Outcome::kTooLarge: EXPECT_TRUE(base::Is(err, plumbing::ErrObjectTooLarge)) << err.message(); break;
  }
}

// Applies `delta` into a string and into object bytes, each holding `prefix` first, and holds both to the
// reference: the same error, and after the prefix exactly the bytes the reference made (on a failure too).
Applied ExpectAsReference(std::string_view src, std::string_view delta, std::string_view prefix = "") {
  Applied want = ReferenceApply(src, delta);
  std::string as_string(prefix);
  const base::Error err = PatchDelta(&as_string, src, delta);
  plumbing::ObjectBytes as_object(prefix);
  const base::Error object_err = PatchDelta(&as_object, src, delta);
  ExpectOutcome(err, want.outcome);
  EXPECT_EQ(object_err.message(), err.message());
  const std::string expected = std::string(prefix) + want.made;
  EXPECT_EQ(as_string, expected);
  EXPECT_EQ(as_object.view(), expected);
  return want;
}

// A repository whose files change over many commits in the ways real edits do (lines inserted, dropped and
// moved, bytes changed in place across more than 64 KiB, a file shrinking and growing), packed by git with
// deep delta chains and a wide window.
std::string VersionsRepo() {
  const std::string dir =
      CachedFixtureDir("delta-versions", {"src/gitvault/format/packfile/delta_test.cpp"}, [](const std::string& d) {
        Sh(d, "git init -q r");
        Sh(d + "/r",
           "python3 - <<'PY'\n"
           "import random, subprocess\n"
           "rnd = random.Random(7)\n"
           "words = ['alpha', 'beta', 'gamma', 'delta', 'import', 'return', 'const', 'value', '{', '}', '=']\n"
           "lines = [' '.join(rnd.choice(words) for _ in range(rnd.randint(1, 12))) for _ in range(1500)]\n"
           "blob = bytearray(rnd.getrandbits(8) for _ in range(200000))\n"
           "items = ['  \"item%d\": %d,' % (k, k) for k in range(400)]\n"
           "for v in range(90):\n"
           "    for _ in range(rnd.randint(1, 8)):\n"
           "        at = rnd.randrange(len(lines))\n"
           "        op = rnd.randrange(4)\n"
           "        if op == 0:\n"
           "            lines.insert(at, ' '.join(rnd.choice(words) for _ in range(rnd.randint(1, 12))))\n"
           "        elif op == 1 and len(lines) > 200:\n"
           "            del lines[at:at + rnd.randint(1, 30)]\n"
           "        elif op == 2:\n"
           "            block = lines[at:at + rnd.randint(5, 80)]\n"
           "            del lines[at:at + len(block)]\n"
           "            to = rnd.randrange(len(lines) + 1)\n"
           "            lines[to:to] = block\n"
           "        else:\n"
           "            lines[at] = lines[at].replace(rnd.choice(words), rnd.choice(words))\n"
           "    open('notes.txt', 'w').write('\\n'.join(lines) + '\\n')\n"
           "    for _ in range(rnd.randint(1, 20)):\n"
           "        blob[rnd.randrange(len(blob))] = rnd.getrandbits(8)\n"
           "    if v % 10 == 5:\n"
           "        cut = rnd.randrange(len(blob) - 5000)\n"
           "        blob[cut:cut + 4000] = bytes(rnd.getrandbits(8) for _ in range(4100))\n"
           "    open('data.bin', 'wb').write(blob)\n"
           "    items[rnd.randrange(len(items))] = '  \"item%d\": %d,' % (rnd.randrange(1000), v)\n"
           "    open('list.json', 'w').write('{\\n' + '\\n'.join(items) + '\\n}\\n')\n"
           "    n = 50 + (v * 37) % 700\n"
           "    open('tide.txt', 'w').write(''.join('row %d of %d\\n' % (k, v % 7) for k in range(n)))\n"
           "    subprocess.check_call(['git', 'add', '-A'])\n"
           "    subprocess.check_call(['git', 'commit', '-qm', 'v%d' % v])\n"
           "PY");
        Sh(d + "/r", "git repack -adfq --depth=50 --window=250");
      });
  return dir + "/r/.git";
}

// Every entry of the repository's one pack by offset: its id, header and inflated data (content or delta).
struct PackEntry {
  std::string id;
  ObjectHeader header;
  std::string data;
};

std::vector<PackEntry> ReadPack(const std::string& git_dir) {
  const std::string prefix = Sh(git_dir, "ls objects/pack/*.pack | sed 's/[.]pack$//'");
  const std::string path = git_dir + "/" + prefix.substr(0, prefix.find('\n'));
  const std::string idx_bytes = ReadFileBytes(path + ".idx");
  ioutil::BytesReader idx_reader(idx_bytes);
  idxfile::MemoryIndex idx;
  base::Error err = idxfile::Decoder(&idx_reader).Decode(&idx);
  if (err) throw std::runtime_error(err.message());
  const std::string pack = ReadFileBytes(path + ".pack");
  ioutil::BytesReader at(pack);
  ioutil::SectionReader file(&at, static_cast<int64_t>(pack.size()));
  Scanner scanner(&file);
  std::vector<PackEntry> out;
  auto entries = idx.EntriesByOffset();
  if (!entries.ok()) throw std::runtime_error(entries.error().message());
  for (;;) {
    auto e = (*entries)->Next();
    if (!e.ok()) break;
    auto h = scanner.SeekObjectHeader(static_cast<int64_t>(e->Offset));
    if (!h.ok()) throw std::runtime_error(h.error().message());
    PackEntry entry{e->Hash.String(), *h, {}};
    WriteCount wc = scanner.NextObjectInto(&entry.data);
    if (wc.err) throw std::runtime_error(wc.err.message());
    out.push_back(std::move(entry));
  }
  return out;
}

// Every delta of the pack, applied over its base's content as the reference made it, agrees with the reference
// (appended to an empty and to a non-empty destination), and every object comes out as git cat-file gives it.
TEST(DeltaGitTest, EveryDeltaOfARealPackAgreesWithTheReferenceAndGit) {
  const std::string git_dir = VersionsRepo();
  const Oracle oracle = CatFileAll(git_dir);
  const std::vector<PackEntry> entries = ReadPack(git_dir);
  ASSERT_EQ(entries.size(), oracle.size());
  std::map<int64_t, std::pair<std::string, int>> content_at;  // offset -> content, chain depth
  size_t deltas = 0;
  int max_depth = 0;
  for (const PackEntry& e : entries) {
    SCOPED_TRACE(e.id);
    std::string content = e.data;
    int depth = 0;
    if (e.header.Type == ObjectType::ObjectOffsetDelta) {
      const auto& [base, base_depth] = content_at.at(e.header.OffsetReference);
      Applied got = ExpectAsReference(base, e.data);
      ASSERT_EQ(got.outcome, Outcome::kOk);
      ExpectAsReference(base, e.data, "before the target ");
      content = std::move(got.made);
      depth = base_depth + 1;
      ++deltas;
    } else {
      ASSERT_NE(e.header.Type, ObjectType::ObjectReferenceDelta);
    }
    EXPECT_EQ(content, oracle.at(e.id).content);
    max_depth = std::max(max_depth, depth);
    content_at[e.header.Offset] = {std::move(content), depth};
  }
  EXPECT_GT(deltas, 300u);
  EXPECT_GT(max_depth, 20);

  // The object store applies the same deltas (in memory up to its streaming threshold, streamed above it).
  auto storage = filesystem::NewStorageWithOptions(OsFs(git_dir), NewCache(), LaneOptions());
  for (const auto& [id, want] : oracle) {
    SCOPED_TRACE(id);
    auto obj = storage->GetEncodedObject(ObjectType::ObjectAny, plumbing::NewHash(id));
    ASSERT_TRUE(obj.ok()) << obj.error().message();
    base::Error err;
    EXPECT_EQ(ReadContent(**obj, &err), want.content);
    EXPECT_FALSE(err) << err.message();
  }
  EXPECT_FALSE(storage->Close());
}

// Real deltas cut at every byte, and with bytes changed at random, fail or succeed exactly as the reference does.
TEST(DeltaGitTest, DamagedRealDeltasFailAsTheReferenceDoes) {
  const std::vector<PackEntry> entries = ReadPack(VersionsRepo());
  std::map<int64_t, std::string> content_at;
  std::mt19937 rng(3);
  size_t cut = 0;
  for (const PackEntry& e : entries) {
    if (e.header.Type != ObjectType::ObjectOffsetDelta) {
      content_at[e.header.Offset] = e.data;
      continue;
    }
    const std::string& base = content_at.at(e.header.OffsetReference);
    content_at[e.header.Offset] = ReferenceApply(base, e.data).made;
    if (e.data.size() > 1500 || cut >= 40) continue;
    ++cut;
    SCOPED_TRACE(e.id);
    for (size_t n = 0; n < e.data.size(); ++n) ExpectAsReference(base, std::string_view(e.data).substr(0, n));
    for (int k = 0; k < 50; ++k) {
      std::string changed = e.data;
      changed[rng() % changed.size()] = static_cast<char>(rng());
      ExpectAsReference(base, changed, "x");
    }
  }
  EXPECT_EQ(cut, 40u);
}

struct DamagedCase {
  const char* name;
  std::string base;
  std::string delta;
  Outcome want;
};

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}

// Hand-made deltas, good and damaged, each also cut at every byte, into empty and non-empty destinations. Targets
// of up to 64 KiB are sized at once; a larger one declared over few bytes is appended op by op.
TEST(DeltaTest, DamagedDeltasFailAsTheReferenceDoes) {
  const std::string ten = "0123456789";
  std::string big(70000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 13 + i / 251);
  const std::string size70000 = Bytes({0xf0, 0xa2, 0x04});
  const std::string size65536 = Bytes({0x80, 0x80, 0x04});
  // 70 copies of the whole of a 1000-byte base: a 70000-byte target from 215 delta bytes.
  std::string seventy = Bytes({0xe8, 0x07}) + size70000;
  for (int k = 0; k < 70; ++k) seventy += Bytes({0xb0, 0xe8, 0x03});
  const std::string thousand(1000, 'k');
  DamagedCase cases[] = {
      {"copy and insert", ten, Bytes({0x0a, 0x08, 0x91, 0x07, 0x03, 0x02}) + "ab" + Bytes({0x90, 0x03}), Outcome::kOk},
      {"copy past the base", ten, Bytes({0x0a, 0x05, 0x91, 0x08, 0x05}), Outcome::kInvalid},
      {"copy past the base after an insert", ten, Bytes({0x0a, 0x08, 0x03}) + "abc" + Bytes({0x91, 0x08, 0x05}),
       Outcome::kInvalid},
      {"copy offset with every byte", big, Bytes({0xf0, 0xa2, 0x04, 0x10, 0x9f, 0x01, 0x01, 0x00, 0x00, 0x10}),
       Outcome::kOk},
      {"copy offset beyond 32 bits' worth", ten, Bytes({0x0a, 0x02, 0x9f, 0xff, 0xff, 0xff, 0xff, 0x02}),
       Outcome::kInvalid},
      {"size 0 is 0x10000", big, size70000 + size65536 + Bytes({0x80}), Outcome::kOk},
      {"size 0 is 0x10000 past the base", big, size70000 + size65536 + Bytes({0x82, 0x20}), Outcome::kInvalid},
      {"size 0 is 0x10000 past the target", big, size70000 + Bytes({0x64, 0x80}), Outcome::kInvalid},
      {"size 0 is 0x10000 then more", big, size70000 + Bytes({0xf0, 0xa2, 0x04, 0x80, 0xb1, 0x10, 0x70, 0x11}),
       Outcome::kOk},
      {"insert past the end", ten, Bytes({0x0a, 0x05, 0x05}) + "ab", Outcome::kInvalid},
      {"insert past the end after a copy", ten, Bytes({0x0a, 0x08, 0x90, 0x03, 0x05}) + "ab", Outcome::kInvalid},
      {"insert past the target", ten, Bytes({0x0a, 0x03, 0x05}) + "abcde", Outcome::kInvalid},
      {"target larger than the ops make", ten, Bytes({0x0a, 0x0c, 0x90, 0x06}), Outcome::kInvalid},
      {"large target larger than the ops make", ten, Bytes({0x0a}) + size70000 + Bytes({0x90, 0x06, 0x02}) + "hi",
       Outcome::kInvalid},
      {"target smaller than the ops make", ten, Bytes({0x0a, 0x04, 0x90, 0x03, 0x02}) + "hi", Outcome::kInvalid},
      {"ops after the target", ten, Bytes({0x0a, 0x03, 0x90, 0x03, 0x90, 0x01}), Outcome::kInvalid},
      {"empty target", ten, Bytes({0x0a, 0x00}), Outcome::kOk},
      {"empty target with an op", ten, Bytes({0x0a, 0x00, 0x01}) + "a", Outcome::kInvalid},
      {"command 0", ten, Bytes({0x0a, 0x03, 0x00}), Outcome::kWrongCommand},
      {"command 0 after a copy", ten, Bytes({0x0a, 0x05, 0x90, 0x02, 0x00, 0x90, 0x03}), Outcome::kWrongCommand},
      {"command 0 in a large target", ten, Bytes({0x0a}) + size70000 + Bytes({0x90, 0x04, 0x00}),
       Outcome::kWrongCommand},
      {"large target appended op by op", thousand, seventy, Outcome::kOk},
      {"base size differs", ten, Bytes({0x0b, 0x03, 0x90, 0x03}), Outcome::kInvalid},
      {"base size overflow", ten, std::string(10, '\xff'), Outcome::kOverflow},
      {"target size overflow", ten, Bytes({0x0a}) + std::string(10, '\x80'), Outcome::kOverflow},
      {"target above the whole-object limit", "", Bytes({0x00, 0x81, 0x80, 0x80, 0x40, 0x01}) + "a",
       Outcome::kTooLarge},
      {"target at the whole-object limit", "", Bytes({0x00, 0x80, 0x80, 0x80, 0x40, 0x01}) + "a", Outcome::kInvalid},
      // Pieces of up to 16 bytes with 16 bytes or fewer left in the target, in the base or in the delta.
      {"short pieces at the ends", big.substr(0, 40),
       Bytes({0x28, 0x28, 0x90, 0x0a, 0x04}) + "wxyz" + Bytes({0x91, 0x1e, 0x0a, 0x91, 0x05, 0x10}), Outcome::kOk},
      {"short insert at the end of the delta", ten, Bytes({0x0a, 0x05, 0x90, 0x02, 0x03}) + "xyz", Outcome::kOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExpectAsReference(c.base, c.delta).outcome, c.want);
    ExpectAsReference(c.base, c.delta, "kept");
    for (size_t n = 0; n < c.delta.size(); ++n) ExpectAsReference(c.base, std::string_view(c.delta).substr(0, n), "k");
  }
}

}  // namespace
}  // namespace tovrik::gitvault::format::packfile

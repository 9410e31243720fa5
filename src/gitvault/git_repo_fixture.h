// A repository with history that makes deltas (shared by the pack, pack-index and delta tests). Tests only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gitvault/test_fixture.h"

namespace tovrik::gitvault::testing {

struct PackEntryInfo {
  std::string id, type;
  int64_t size = 0, offset = 0;
  std::string base;  // delta base id, empty for whole objects
};

// Where the parts of a pack entry lie, read from the pack's bytes at the offset git lists for the entry: its
// header (type and size, at the entry's offset), its base reference (an offset delta's distance or a reference
// delta's base id; none for a whole object) and its zlib stream. A test that damages a pack picks its places
// from these, so that what it claims holds for any pack git makes.
struct EntryParts {
  int type = 0;          // the header's type bits: 1 to 4 a whole object, 6 an offset delta, 7 a reference delta
  int64_t base_ref = 0;  // where the base reference starts (where the data starts, for a whole object)
  int64_t data = 0;      // where the zlib stream starts
};

inline EntryParts PartsOf(const std::string& pack, int64_t offset) {
  EntryParts p;
  auto at = static_cast<size_t>(offset);
  p.type = (static_cast<unsigned char>(pack.at(at)) >> 4) & 7;
  while (static_cast<unsigned char>(pack.at(at)) & 0x80) ++at;
  p.base_ref = static_cast<int64_t>(++at);
  if (p.type == 6) {
    while (static_cast<unsigned char>(pack.at(at)) & 0x80) ++at;
    ++at;
  } else if (p.type == 7) {
    at += 20;
  }
  p.data = static_cast<int64_t>(at);
  return p;
}

// A pack file and the oracle's view of it.
struct PackFixture {
  std::string pack_path, idx_path;
  std::vector<PackEntryInfo> entries;  // from git verify-pack -v
};

// One repository and its packs, built once per machine (see CachedFixtureDir) and loaded once per process.
struct RepoFixture {
  std::string root;
  std::string repo;
  std::map<std::string, std::pair<std::string, std::string>> objects;  // id -> (type, content)
  PackFixture ofs, ref, deep, large_offsets;

  static RepoFixture& Get() {
    static RepoFixture* f = new RepoFixture();
    return *f;
  }

 private:
  RepoFixture() {
    root = CachedFixtureDir("history", {__FILE__, tovrik::testing::SourceFile("src/gitvault/test_fixture.h")},
                            [](const std::string& dir) { Build(dir); });
    repo = root + "/r";
    std::string batch = ReadFileBytes(root + "/batch.txt");
    size_t pos = 0;
    while (pos < batch.size()) {
      size_t nl = batch.find('\n', pos);
      std::string head = batch.substr(pos, nl - pos);
      size_t s1 = head.find(' '), s2 = head.rfind(' ');
      std::string id = head.substr(0, s1), type = head.substr(s1 + 1, s2 - s1 - 1);
      size_t size = std::stoul(head.substr(s2 + 1));
      objects[id] = {type, batch.substr(nl + 1, size)};
      pos = nl + 1 + size + 1;
    }
    ofs = Load("ofs");
    ref = Load("ref");
    deep = Load("deep");
    large_offsets = Load("large");
  }

  static void Build(const std::string& dir) {
    const std::string repo = dir + "/r";
    Sh(dir, "git init -q r");
    // Sixty commits: a growing text file, a 150 KB binary file edited in place (copies of 64 KiB and more), and a
    // file that flips between two forms.
    Sh(repo,
       "python3 - <<'PY'\n"
       "import random, subprocess\n"
       "rnd = random.Random(5)\n"
       "big = bytearray(rnd.getrandbits(8) for _ in range(150000))\n"
       "for i in range(1, 61):\n"
       "    open('a.txt','w').write(''.join('line %d\\n' % k for k in range(i * 20)))\n"
       "    for k in range(0, 150000, 9000):\n"
       "        big[(k + i * 37) % 150000] = i % 256\n"
       "    open('big.bin','wb').write(big)\n"
       "    open('flip.txt','w').write(('alpha\\n' * (50 + i % 2)) + ('omega %d\\n' % (i % 3)) * 40)\n"
       "    subprocess.check_call(['git','add','-A'])\n"
       "    subprocess.check_call(['git','commit','-qm','c%d' % i])\n"
       "PY");
    Sh(repo, "git cat-file --batch-all-objects --batch > ../batch.txt");
    Sh(repo, "mkdir -p ../packs");
    Sh(repo,
       "git repack -adfq && cp .git/objects/pack/*.pack ../packs/ofs.pack && cp .git/objects/pack/*.idx "
       "../packs/ofs.idx");
    Sh(repo,
       "git rev-list --objects --all | git pack-objects -q --window=50 ../packs/refx >/dev/null && "
       "mv ../packs/refx-*.pack ../packs/ref.pack && mv ../packs/refx-*.idx ../packs/ref.idx");
    Sh(repo,
       "git repack -adfq --depth=4095 --window=250 && cp .git/objects/pack/*.pack ../packs/deep.pack && "
       "cp .git/objects/pack/*.idx ../packs/deep.idx");
    Sh(dir + "/packs",
       "cp ofs.pack large.pack && git index-pack --index-version=2,0x40 -o large.idx large.pack "
       ">/dev/null");
    Sh(repo, "for p in ofs ref deep large; do git verify-pack -v ../packs/$p.idx > ../packs/$p.verify; done");
  }

  PackFixture Load(const std::string& name) {
    PackFixture p;
    p.pack_path = root + "/packs/" + name + ".pack";
    p.idx_path = root + "/packs/" + name + ".idx";
    std::istringstream lines(ReadFileBytes(root + "/packs/" + name + ".verify"));
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream f(line);
      std::vector<std::string> fields;
      std::string w;
      while (f >> w) fields.push_back(w);
      if ((fields.size() != 5 && fields.size() != 7) || fields[0].size() != 40) continue;
      PackEntryInfo e;
      e.id = fields[0];
      e.type = fields[1];
      e.size = std::stoll(fields[2]);
      e.offset = std::stoll(fields[4]);
      if (fields.size() == 7) e.base = fields[6];
      p.entries.push_back(e);
    }
    return p;
  }
};

}  // namespace tovrik::gitvault::testing

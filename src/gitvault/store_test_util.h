// Helpers of the object-store tests: git's own view of a repository, packs written from a list of entries, and
// Git directories assembled from packs. Tests only.
#pragma once

#include <zlib.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gitvault/filesystem/storage.h"
#include "gitvault/test_fixture.h"
#include "platform/mem_fs.h"

namespace tovrik::gitvault::testing {

struct OracleObject {
  std::string type, content;
};
using Oracle = std::map<std::string, OracleObject>;  // id -> object

// The output of git cat-file --batch.
inline Oracle ParseBatch(const std::string& batch) {
  Oracle out;
  size_t pos = 0;
  while (pos < batch.size()) {
    size_t nl = batch.find('\n', pos);
    std::string head = batch.substr(pos, nl - pos);
    size_t s1 = head.find(' '), s2 = head.rfind(' ');
    size_t size = std::stoul(head.substr(s2 + 1));
    out[head.substr(0, s1)] = {head.substr(s1 + 1, s2 - s1 - 1), batch.substr(nl + 1, size)};
    pos = nl + 1 + size + 1;
  }
  return out;
}

// Every object git lists for the repository (alternates included), with its type and content.
inline Oracle CatFileAll(const std::string& git_dir) {
  return ParseBatch(Sh(git_dir, "git --git-dir=. cat-file --batch-all-objects --batch"));
}

struct MadePack {
  std::string pack_id;
  std::vector<std::string> ids;  // entry ids in pack order
};

inline std::string MkpackScript() { return tovrik::testing::SourceDir() + "/src/gitvault/testdata/mkpack.py"; }

// What the pack writer printed: per pack, "== prefix", the pack id and the entry ids.
inline std::map<std::string, MadePack> ParseMadePacks(const std::string& out) {
  std::map<std::string, MadePack> made;
  std::istringstream lines(out);
  MadePack* cur = nullptr;
  for (std::string l; std::getline(lines, l);) {
    if (l.rfind("== ", 0) == 0) {
      cur = &made[l.substr(3)];
    } else if (cur->pack_id.empty()) {
      cur->pack_id = l;
    } else {
      cur->ids.push_back(l);
    }
  }
  return made;
}

// Writes `prefix`.pack and `prefix`.idx in `dir` for each (prefix, JSON list of entries) pair, with one run of
// testdata/mkpack.py (see there for the entry forms); its report is kept in `dir`/made.txt.
inline std::map<std::string, MadePack> MakePacks(const std::string& dir,
                                                 const std::vector<std::pair<std::string, std::string>>& packs) {
  std::string args;
  for (const auto& [prefix, json] : packs) {
    WriteFileBytes(dir + "/" + prefix + ".json", json);
    args += " " + ShellQuote(prefix + ".json") + " " + ShellQuote(prefix);
  }
  std::string out = Sh(dir, "python3 " + ShellQuote(MkpackScript()) + args);
  WriteFileBytes(dir + "/made.txt", out);
  return ParseMadePacks(out);
}

// The packs of `specs`, written once per machine for the recipe in `recipe_file` (see CachedFixtureDir).
struct CachedPacks {
  std::string dir;
  std::map<std::string, MadePack> made;
  CachedPacks(const std::string& name, const std::string& recipe_file,
              const std::function<std::vector<std::pair<std::string, std::string>>()>& specs) {
    dir = CachedFixtureDir(name, {recipe_file, MkpackScript()},
                           [&](const std::string& d) { (void)MakePacks(d, specs()); });
    made = ParseMadePacks(ReadFileBytes(dir + "/made.txt"));
  }
};

inline MadePack MakePack(const std::string& dir, const std::string& prefix, const std::string& json) {
  return MakePacks(dir, {{prefix, json}})[prefix];
}

// A bare Git directory at `git_dir` holding the given packs (moved in under their ids).
inline void InstallPack(const std::string& git_dir, const std::string& from_prefix, const std::string& pack_id) {
  Sh(git_dir, "mkdir -p objects/pack refs && { [ -f HEAD ] || echo 'ref: refs/heads/main' > HEAD; } && cp " +
                  ShellQuote(from_prefix + ".pack") + " objects/pack/pack-" + pack_id + ".pack && cp " +
                  ShellQuote(from_prefix + ".idx") + " objects/pack/pack-" + pack_id + ".idx");
}

inline std::string Deflate(std::string_view data) {
  uLongf n = compressBound(static_cast<uLong>(data.size()));
  std::string out(n, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.data()),
           static_cast<uLong>(data.size()));
  out.resize(n);
  return out;
}

// The bytes of a loose object file.
inline std::string LooseBytes(std::string_view type, std::string_view content) {
  return Deflate(std::string(type) + " " + std::to_string(content.size()) + std::string(1, '\0') +
                 std::string(content));
}

inline std::string LoosePath(const std::string& hex) { return "objects/" + hex.substr(0, 2) + "/" + hex.substr(2); }

// Copies a made pack into an in-memory Git directory under `dir` ("" for the root), named by `id`.
inline void AddPack(platform::MemFileSystem& fs, const std::string& from_prefix, const std::string& id,
                    const std::string& dir = "") {
  std::string base = (dir.empty() ? "" : dir + "/") + "objects/pack/pack-" + id;
  fs.AddFile(base + ".pack", ReadFileBytes(from_prefix + ".pack"));
  fs.AddFile(base + ".idx", ReadFileBytes(from_prefix + ".idx"));
}

inline std::shared_ptr<platform::FileSystem> OsFs(const std::string& dir) {
  auto fs = platform::NewOSFileSystem(dir);
  if (!fs.ok()) throw std::runtime_error(fs.error().message());
  return *fs;
}

// The store settings of a scan with one read lane.
inline filesystem::Options LaneOptions() {
  filesystem::Options o;
  o.MaxOpenDescriptors = 8;
  o.LargeObjectThreshold = 131072;
  return o;
}

inline std::shared_ptr<cache::Object> NewCache() {
  return std::shared_ptr<cache::Object>(cache::NewObjectLRUDefault());
}

inline std::string ReadContent(plumbing::EncodedObject& obj, base::Error* err) {
  std::string out;
  auto r = obj.Reader();
  if (!r.ok()) {
    *err = r.error();
    return out;
  }
  *err = ioutil::ReadAll(**r, &out);
  base::Error close = (*r)->Close();
  if (!*err) *err = close;
  return out;
}

// The content of a looked-up object, or "error: " and the message of the lookup's or the read's error.
inline std::string Content(const base::Result<storer::ObjectPtr>& obj) {
  if (!obj.ok()) return "error: " + obj.error().message();
  base::Error err;
  std::string c = ReadContent(**obj, &err);
  return err ? "error: " + err.message() : c;
}

}  // namespace tovrik::gitvault::testing

// A snapshot in memory for the NuGet tests: files by path, an index over them and a walker that reads them
// through a counting read function.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "base/context.h"
#include "lockfiles/nuget.h"

namespace tovrik::lockfiles::test {

// Fill in the fields before the first call of walker(), index() or eval(): the index and the
// walker are built then and kept, so later changes to the file set, the limits or the policy have
// no effect. The object must stay in place afterwards, because the read function holds this and
// the walker a pointer to counted.
struct Snapshot {
  std::map<std::string, std::string> files;
  std::set<std::string> nonRegular;  // index entries that are not regular files
  bool complete = true;
  std::string policy = "fail";
  std::set<std::string> failing;
  int64_t fileBytes = kMaxFileBytes;
  int64_t inputBytes = kMaxInputBytes;

  std::map<std::string, int> reads;
  int64_t counted = 0;
  base::Context ctx = base::Context::WithCancel(base::Context::Background());

  internal::NuGetWalker& walker() {
    if (!walker_) {
      std::map<std::string, File> entries;
      for (const auto& [p, d] : files) entries[p] = File{p, static_cast<int64_t>(d.size()), false};
      // Runs after the regular files, so a path listed in both ends up not regular.
      for (const std::string& p : nonRegular) entries[p] = File{p, 0, true};
      index_ = std::make_unique<internal::NuGetFileIndex>(entries, complete);
      internal::WalkerInput in;
      in.read = [this](const base::Context&, std::string_view path, int64_t n) -> base::Result<ReadResult> {
        // Counts attempts, so a read that fails through failing is included.
        ++reads[std::string(path)];
        if (failing.count(std::string(path)) != 0) return base::NewError("disk on fire");
        const std::string& d = files.at(std::string(path));
        // The content is cut to n bytes but the size is the full one, which lets the caller notice
        // the cut.
        return ReadResult{d.substr(0, static_cast<size_t>(n)), static_cast<int64_t>(d.size())};
      };
      in.errorPolicy = *profile::ParseErrorPolicy(policy);
      in.fileBytes = fileBytes;
      in.inputBytes = inputBytes;
      in.inputBytesRead = &counted;
      walker_ = std::make_unique<internal::NuGetWalker>(ctx, std::move(in), *index_);
    }
    return *walker_;
  }
  const internal::NuGetFileIndex& index() {
    walker();
    return *index_;
  }
  std::unique_ptr<internal::NuGetEval> eval(const std::string& manifest) {
    auto ev = walker().evaluate(manifest);
    EXPECT_TRUE(ev.ok()) << ev.error().message();
    // A failed evaluation fails the test and yields null, so callers should check before using the
    // result.
    return ev.ok() ? std::move(*ev) : nullptr;
  }

 private:
  // Declared before walker_ and therefore destroyed after it, as the walker is built on this
  // index.
  std::unique_ptr<internal::NuGetFileIndex> index_;
  std::unique_ptr<internal::NuGetWalker> walker_;
};

// Inserts body and sdk unescaped, so body can hold XML elements.
inline std::string SdkProject(const std::string& body, const std::string& sdk = "Microsoft.NET.Sdk") {
  return "<Project Sdk=\"" + sdk + "\">" + body + "</Project>";
}

}  // namespace tovrik::lockfiles::test

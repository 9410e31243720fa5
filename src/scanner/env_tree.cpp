/*
 * Recognises directories that hold dependencies, caches or build output, and totals the entries
 * and bytes of such a tree. CheckEnvTree tries the bare name first, which needs no file access,
 * then markers inside the directory, then markers beside it, and the first rule that holds
 * decides. SummarizeEnvTree starts Walk on a match; the recursion adds to one shared summary and
 * ends through a shared stop flag once the entry cap is passed.
 */
#include "scanner/env_tree.h"

#include <vector>

#include "base/path.h"
#include "base/strings.h"

namespace tovrik::scanner {
namespace {

struct NameRule {
  std::string_view name;
  std::string_view kind;
  std::string_view ecosystem;
};

constexpr NameRule kNameRules[] = {
    {".nox", "cache", "nox"},
    {".tox", "cache", "tox"},
    {".terraform", "build_output", "terraform"},
    {".mypy_cache", "cache", "mypy"},
    {".ruff_cache", "cache", "ruff"},
    {"__pycache__", "cache", "python_cache"},
    {"node_modules", "dependency_tree", "npm"},
    {".pytest_cache", "cache", "pytest"},
};

// Tried in this order: where both build.gradle and settings.gradle exist, build.gradle becomes the
// marker.
constexpr std::string_view kGradleBuildFiles[] = {"build.gradle", "build.gradle.kts", "settings.gradle",
                                                  "settings.gradle.kts"};
constexpr std::string_view kCacheDirSignature = "Signature: 8a477f597d28d172789f06886806bc55";

std::string Child(std::string_view dir, std::string_view name) {
  if (dir.empty() || dir == ".") return std::string(name);
  return std::string(dir) + "/" + std::string(name);
}

bool IsRegularFile(platform::FileSystem& root, const std::string& path) {
  auto info = root.Lstat(path);
  return info.ok() && info->IsRegular();
}

bool IsCacheDirTag(platform::FileSystem& root, const std::string& path) {
  auto file = root.Open(path);
  if (!file.ok()) return false;
  // The signature takes 43 characters, so this holds it whole with room for surrounding spaces.
  uint8_t buf[200];
  auto n = (*file)->ReadAt(std::span<uint8_t>(buf, sizeof buf), 0);
  if (!n.ok() || *n == 0) return false;
  std::string_view text(reinterpret_cast<const char*>(buf), *n);
  // Text after the first line is free, but that line must be the signature and nothing else.
  const size_t nl = text.find('\n');
  if (nl != std::string_view::npos) text = text.substr(0, nl);
  return base::TrimSpaceASCII(text) == kCacheDirSignature;
}

EnvTreeMatch Make(std::string_view path, std::string_view kind, std::string_view eco, std::string marker,
                  std::string_view basis) {
  return EnvTreeMatch{std::string(path), std::string(kind), std::string(eco), std::move(marker), std::string(basis)};
}

// Directories below the summarised one that are entered at most (the walk recurses: this bounds its stack); one
// deeper counts as a walk error.
constexpr int kMaxSummaryDepth = 256;

void Walk(platform::FileSystem& root, const std::string& dir, int64_t cap, EnvTreeSummary& s, bool& stop,
          int depth = 0) {
  auto entries = root.ReadDir(dir);
  if (!entries.ok() || depth > kMaxSummaryDepth) {
    // An unreadable or too deep directory costs one error and the walk goes on with its siblings,
    // so the totals become a lower bound.
    ++s.WalkErrors;
    s.LowerBound = true;
    if (s.Reason.empty()) s.Reason = "walk_errors";
    return;
  }
  for (const platform::DirEntry& e : *entries) {
    // Counted before the check, so a cap of 3 stops at the fourth entry with Entries at 4 and that
    // entry's bytes left out.
    ++s.Entries;
    if (s.Entries > cap) {
      s.Bounded = false;
      s.LowerBound = true;
      s.Reason = s.WalkErrors > 0 ? "entry_cap_reached_and_walk_errors" : "entry_cap_reached";
      stop = true;
      return;
    }
    const std::string child = Child(dir, e.name);
    if (e.type == platform::FileType::kDirectory) {
      // A directory counts as an entry but adds no bytes of its own.
      Walk(root, child, cap, s, stop, depth + 1);
      if (stop) return;
      continue;
    }
    if (e.info) {
      s.Bytes += e.info->size;
      continue;
    }
    auto info = root.Lstat(child);
    if (info.ok()) s.Bytes += info->size;
  }
}

}  // namespace

std::optional<EnvTreeMatch> CheckEnvTree(platform::FileSystem& root, std::string_view path) {
  const std::string_view name = base::path::Base(path);
  // A name match wins over markers: node_modules with a pyvenv.cfg inside is still npm.
  for (const NameRule& r : kNameRules) {
    if (name == r.name) return Make(path, r.kind, r.ecosystem, std::string(path), "filename_hint");
  }
  const std::string venv = Child(path, "pyvenv.cfg");
  if (IsRegularFile(root, venv)) return Make(path, "dependency_tree", "python_venv", venv, "rule_inferred");
  const std::string tag = Child(path, "CACHEDIR.TAG");
  if (IsCacheDirTag(root, tag)) return Make(path, "cache", "cachedir_tagged", tag, "rule_inferred");
  const std::string parent = base::path::Dir(path);
  // A directory called build proves nothing by itself, so a Gradle build file must stand beside
  // it.
  if (name == ".gradle" || name == "build") {
    for (std::string_view build_file : kGradleBuildFiles) {
      const std::string marker = Child(parent, build_file);
      if (IsRegularFile(root, marker)) {
        return Make(path, "build_output", name == ".gradle" ? "gradle" : "gradle_build", marker, "rule_inferred");
      }
    }
  }
  if (name == "Pods") {
    const std::string podfile = Child(parent, "Podfile");
    if (IsRegularFile(root, podfile)) return Make(path, "dependency_tree", "cocoapods", podfile, "rule_inferred");
  }
  return std::nullopt;
}

EnvTreeSummary SummarizeEnvTree(platform::FileSystem& root, int64_t entry_cap, const EnvTreeMatch& match) {
  if (entry_cap < 1) entry_cap = kDefaultEnvTreeEntryCap;
  EnvTreeSummary s;
  s.Match = match;
  bool stop = false;
  // Lstat does not follow links, so a path that has become a link or a file since the match gives
  // one error and zero entries.
  auto self = root.Lstat(match.Path);
  if (!self.ok() || !self->IsDirectory()) {
    ++s.WalkErrors;
    s.LowerBound = true;
    s.Reason = "walk_errors";
    return s;
  }
  Walk(root, match.Path, entry_cap, s, stop);
  return s;
}

}  // namespace tovrik::scanner

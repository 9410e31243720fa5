/*
 * Turns one path into content and attribute overrides, then classifies that content. InspectIn
 * checks the options and tries to open a Git snapshot from the file's directory; FromGit supplies
 * the file when there is a snapshot, FromDisk when there is none. Both return a Found that owns
 * its data, so the snapshot can be closed before the classification the two sources share. Values
 * set by attributes replace the detected ones; FromDisk reads no attributes.
 */
#include "scanner/detect_inspect.h"

#include <limits>
#include <utility>

#include "base/context.h"
#include "base/path.h"
#include "base/quote.h"
#include "base/strings.h"
#include "gitvault/plumbing/filemode.h"
#include "scanner/attributes.h"
#include "scanner/bounded_read.h"
#include "scanner/detect.h"
#include "scanner/git_storage_objects.h"
#include "scanner/tree_walk.h"
#include "vexalang/lookups.h"

namespace tovrik::scanner {

namespace {

namespace filemode = gitvault::filemode;

constexpr int64_t kDirectoryReadLimit = 1048576;

base::Error WrapText(const base::Error& cause, const std::string& context) {
  return base::WrapWithText(cause, context + ": " + cause.message());
}

base::Error TooLarge(const std::string& name, int64_t limit) {
  return base::NewError("file " + name + " exceeds " + std::to_string(limit) + " byte limit");
}

// `path` split at its last slash: the directory part (the root stays "/") and the name ("" after a final slash).
std::pair<std::string, std::string> SplitLast(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

// Empty and "." parts are dropped, so "/repo//a/./b" gives repo, a, b; ".." stays an ordinary
// part, hence the need for clean paths. The parts are views, so the text behind `path` must
// outlive them.
std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> out;
  for (std::string_view part : base::Split(path, "/")) {
    if (!part.empty() && part != ".") out.push_back(part);
  }
  return out;
}

// `target` relative to `base`, both absolute and clean: "." for the same path, ".." steps where `target` lies
// outside `base`.
std::string RelativeTo(std::string_view target, std::string_view base) {
  const std::vector<std::string_view> t = Components(target);
  const std::vector<std::string_view> b = Components(base);
  // Whole parts are compared, so /repo2 is not taken as lying in /repo. For target /x/a and base
  // /repo/y nothing is shared, and the result is "../../x/a".
  size_t common = 0;
  while (common < t.size() && common < b.size() && t[common] == b[common]) ++common;
  std::string out;
  for (size_t i = common; i < b.size(); ++i) out += out.empty() ? ".." : "/..";
  for (size_t i = common; i < t.size(); ++i) {
    if (!out.empty()) out.push_back('/');
    out.append(t[i]);
  }
  return out.empty() ? "." : out;
}

struct Found {
  std::string path;
  int64_t size = 0;
  std::string content;
  overrides attrs;
};

base::Result<Found> FromGit(const base::Context& ctx, platform::Directories& dirs, gitSnapshot& s,
                            const std::string& file, const Options& o) {
  const auto [parent, name] = SplitLast(file);
  // Only the parent is resolved through links. The last name stays as given, so a link to a file
  // is found as a link entry and refused by the mode check instead of being followed.
  TOVRIK_ASSIGN_OR_RETURN(std::string dir, dirs.Canonical(parent));
  // The root is resolved as well, or a link above the repository would leave the two paths without
  // a common start and give a ".." path.
  TOVRIK_ASSIGN_OR_RETURN(std::string root, dirs.Canonical(s.root));
  std::string rel = RelativeTo(base::path::Join({dir, name}), root);
  rel = base::ReplaceAll(rel, "\\", "/");

  auto entry = findEntry(s, rel);
  if (!entry.ok()) return WrapText(entry.error(), "file " + rel + " is absent from Git revision");
  const filemode::FileMode m = entry->Mode;
  if (m != filemode::ModeRegular && m != filemode::ModeRegularGroupWritable && m != filemode::ModeExecutable) {
    return base::NewError("inspect " + rel + ": not a regular Git file");
  }
  auto blob = s.storage->GetBlob(entry->Hash);
  if (!blob.ok()) return WrapText(blob.error(), "read Git blob " + rel);
  // The recorded size is checked before the content is read; a limit of zero means none.
  if (o.MaxFileBytes > 0 && blob->Size > o.MaxFileBytes) return TooLarge(rel, o.MaxFileBytes);
  TOVRIK_ASSIGN_OR_RETURN(ReadResult content, blobRead(*blob, rel, kClassificationWindow));

  std::vector<attributeRule> rules;
  const std::vector<std::string_view> parts = base::Split(rel, "/");
  std::string dir_path;
  // Goes from the root down to the file's own directory: for sub/docs/README.md it looks up
  // .gitattributes, sub/.gitattributes and sub/docs/.gitattributes. Rules nearer the file come
  // later, since Git lets them outrank those above.
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string attr_path = dir_path.empty() ? ".gitattributes" : dir_path + "/.gitattributes";
    auto attr = findEntry(s, attr_path);
    if (!attr.ok()) {
      // A level without an attribute file is normal; other lookup errors end the inspection rather
      // than classify with part of the rules.
      if (!base::Is(attr.error(), ErrEntryMissing) && !base::Is(attr.error(), ErrDirectoryMissing)) {
        return WrapText(attr.error(), "inspect attribute file " + attr_path);
      }
    } else if (attr->Mode == filemode::ModeRegular || attr->Mode == filemode::ModeRegularGroupWritable ||
               attr->Mode == filemode::ModeExecutable) {
      TOVRIK_ASSIGN_OR_RETURN(GitBlob ablob, s.storage->GetBlob(attr->Hash));
      if (ablob.Size > kAttributeFileMaxBytes) {
        return base::NewError("attribute file " + attr_path + " exceeds 1 MiB");
      }
      TOVRIK_ASSIGN_OR_RETURN(ReadResult text, blobRead(ablob, attr_path, kAttributeFileMaxBytes));
      // One limit covers the rules of all files together: with 10 info rules and 30 collected so
      // far, this file may add the limit less 40.
      const int64_t budget = kAttributeScanRuleLimit - static_cast<int64_t>(rules.size() + s.infoRules.size());
      parsedAttributes parsed = parseGitAttributesBoundedFrom(attr_path, attr_path, text.data, budget);
      if (parsed.exceeded) {
        return base::NewError("attribute rules exceed " + std::to_string(kAttributeScanRuleLimit) + " rule limit");
      }
      for (attributeRule& r : parsed.rules) rules.push_back(std::move(r));
    }
    if (i + 1 < parts.size())
      dir_path = dir_path.empty() ? std::string(parts[i]) : dir_path + "/" + std::string(parts[i]);
  }
  // The info rules go last because Git ranks info/attributes above the attribute files in the
  // tree.
  rules.insert(rules.end(), s.infoRules.begin(), s.infoRules.end());
  TOVRIK_ASSIGN_OR_RETURN(overrides attrs, resolveAttributesContext(ctx, rel, rules));
  Found f;
  f.path = rel;
  f.size = content.size;
  f.content = std::move(content.data);
  f.attrs = std::move(attrs);
  return f;
}

base::Result<Found> FromDisk(platform::Directories& dirs, const std::string& file, const Options& o) {
  const auto [parent, name] = SplitLast(file);
  TOVRIK_ASSIGN_OR_RETURN(std::shared_ptr<platform::FileSystem> dir, dirs.OpenDir(parent));
  TOVRIK_ASSIGN_OR_RETURN(platform::FileInfo info, dir->Lstat(name));
  if (o.MaxFileBytes > 0 && info.size > o.MaxFileBytes) return TooLarge(name, o.MaxFileBytes);
  // A user limit of 100 bounds the read at 100; zero or 5 MiB leaves it at 1 MiB.
  const int64_t limit =
      o.MaxFileBytes >= 1 && o.MaxFileBytes < kDirectoryReadLimit ? o.MaxFileBytes : kDirectoryReadLimit;
  TOVRIK_ASSIGN_OR_RETURN(BoundedRead read, readBoundedSize(*dir, name, limit));
  // The file may have grown since Lstat, so the limit is checked again. A truncated read counts as
  // too large only when cut at the user's limit: with 5 MiB allowed, a 2 MiB file is cut at 1 MiB
  // and still accepted.
  if (o.MaxFileBytes > 0 && (read.size > o.MaxFileBytes || (limit == o.MaxFileBytes && read.truncated))) {
    return TooLarge(name, o.MaxFileBytes);
  }
  Found f;
  f.path = name;
  f.size = read.size;
  f.content = std::move(read.content);
  // A file of exactly 1 MiB stays whole; a longer one arrives as more than 1 MiB of content and is
  // cut, while `size` keeps its full length.
  if (static_cast<int64_t>(f.content.size()) > kDirectoryReadLimit)
    f.content.resize(static_cast<size_t>(kClassificationWindow));
  return f;
}

}  // namespace

base::Result<Inspection> Inspect(const base::Context& ctx, const std::string& path, const Options& options) {
  return InspectIn(ctx, *platform::OSDirectories(), path, options);
}

base::Result<Inspection> InspectIn(const base::Context& ctx, platform::Directories& dirs, const std::string& path,
                                   const Options& options) {
  if (options.MaxFileBytes < 0 || options.MaxFileBytes == std::numeric_limits<int64_t>::max()) {
    return base::NewError("max file bytes must be between zero and MaxInt64-1");
  }
  if (ctx.Done()) return ctx.Err();
  auto absolute = dirs.Absolute(path);
  if (!absolute.ok()) return base::NewError(path + ": " + absolute.error().message());
  const std::string& abs = *absolute;
  Options o = options;
  if (o.Source.empty()) o.Source = std::string(kSourceAuto);
  if (o.Source != kSourceAuto && o.Source != kSourceGit && o.Source != kSourceDirectory) {
    return base::NewError("unknown source " + base::Quote(o.Source));
  }
  // The option checks run before a repository is looked for, so a bad combination gives the same
  // error inside and outside one.
  if (!o.Revision.empty() && !o.Tree.empty()) return base::NewError("revision and tree are mutually exclusive");
  if (base::ContainsByte(o.Revision, ':')) {
    return base::NewError("revision must select a commit, not a rev:path expression");
  }
  if (o.Source == kSourceDirectory && (!o.Revision.empty() || !o.Tree.empty())) {
    return base::NewError("revision and tree require Git source");
  }

  const AttributeRootOpener attribute_root = [&dirs](const std::string& git_dir) {
    return attributeRootIn(dirs, git_dir);
  };
  TOVRIK_ASSIGN_OR_RETURN(openedGitSnapshot opened,
                          openGitSnapshotWith(ctx, SplitLast(abs).first, true, 1, attribute_root, o,
                                              openGitStorageObjects, dirs));
  base::Result<Found> found = base::NewError("inspection not run");
  if (opened.snapshot) {
    found = FromGit(ctx, dirs, *opened.snapshot, abs, o);
    // Closed whether or not the read succeeded; a close failure is reported only when there is no
    // earlier error to hide.
    base::Error close_err = opened.snapshot->close();
    if (close_err && found.ok()) return WrapText(close_err, "close Git storage");
  } else {
    found = FromDisk(dirs, abs, o);
  }
  if (!found.ok()) return found.error();
  if (ctx.Done()) return ctx.Err();

  Inspection out;
  out.Path = std::move(found->path);
  out.Size = found->size;
  out.Content = std::move(found->content);
  const overrides& attrs = found->attrs;
  out.Binary = isBinaryContent(out.Content);
  const size_t slash = out.Path.rfind('/');
  // Language detection gets the bare name, the path checks below the whole Path. From disk Path is
  // itself the bare name, so a parent such as docs/ has no effect there.
  const std::string base_name = slash == std::string::npos ? out.Path : out.Path.substr(slash + 1);
  auto [language, strategy] = DetectLanguage(base_name, out.Content);
  out.Language = language;
  out.Strategy = strategy;
  // A file detected as Python by extension and set to Ruby reads "Extension (overridden by
  // .gitattributes)"; when nothing was detected the text starts with "Unknown".
  if (attrs.languageSet) {
    out.Strategy = (strategy.empty() ? std::string("Unknown") : strategy) + " (" +
                   (language == attrs.language ? "confirmed" : "overridden") + " by .gitattributes)";
    out.Language = attrs.language;
  }
  // An attribute set to false also wins over detection, as it still holds a value. The detector
  // runs either way, because value_or evaluates its argument first.
  out.Generated = attrs.generated.value_or(vexalang::IsGenerated(out.Path, out.Content));
  out.Vendored = attrs.vendored.value_or(vexalang::IsVendor(out.Path));
  out.Documentation = attrs.documentation.value_or(vexalang::IsDocumentation(out.Path));
  return out;
}

}  // namespace tovrik::scanner

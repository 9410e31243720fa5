#include "scanner/tree_walk.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "base/context.h"
#include "base/quote.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "gitvault/ioutil/io.h"
#include "gitvault/plumbing/filemode.h"

namespace tovrik::scanner {

const base::Error ErrEntryMissing = base::NewSentinel("entry not found");
const base::Error ErrDirectoryMissing = base::NewSentinel("directory not found");
const base::Error ErrTreeDepthExceeded = base::NewSentinel("maximum tree depth exceeded");

namespace {

namespace filemode = gitvault::filemode;

bool IsRegularMode(filemode::FileMode m) {
  return m == filemode::ModeRegular || m == filemode::ModeRegularGroupWritable || m == filemode::ModeExecutable;
}

base::Error WrapText(const base::Error& cause, const std::string& context) {
  return base::WrapWithText(cause, context + ": " + cause.message());
}

// One entry of the tree as the collection keeps it until its turn: directories are not kept, and an omitted entry's
// code and warning live beside the records (there are few).
struct WalkRecord {
  std::string path;
  plumbing::Hash id;
  filemode::FileMode mode = filemode::ModeEmpty;
  size_t omitted = 0;  // 0, or 1 + the index of its omission
};

// Where a job's blob is read from.
class BlobAt final : public ContentViews {
 public:
  BlobAt(std::shared_ptr<gitObjectLanes> lanes, std::shared_ptr<const base::Context> ctx, std::string path,
         const plumbing::Hash& id)
      : lanes_(std::move(lanes)), ctx_(std::move(ctx)), path_(std::move(path)), id_(id) {}
  base::Result<ContentView> view(int64_t limit) const override { return lanes_->readView(*ctx_, path_, limit, id_); }
  base::Result<ReadResult> read(int64_t limit) const { return lanes_->read(*ctx_, path_, limit, id_); }

 private:
  std::shared_ptr<gitObjectLanes> lanes_;
  std::shared_ptr<const base::Context> ctx_;
  std::string path_;  // names the blob in messages
  plumbing::Hash id_;
};

struct Omission {
  std::string code;
  std::string warning;
};

std::string_view BaseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

size_t ScopeDepth(const attributeRule& r) {
  return r.scope.empty() ? 0 : 1 + static_cast<size_t>(std::count(r.scope.begin(), r.scope.end(), '/'));
}

base::Error Refused(const base::Context& ctx) { return ctx.Err() ? ctx.Err() : base::kErrCanceled; }

// Below this many files one lane looks their sizes up faster than several tasks started for it.
constexpr size_t kParallelSizesFrom = 256;
// How many consecutive ids a lookup task takes at a time.
constexpr size_t kSizesRun = 64;

// The recorded sizes of `ids` and their read places, looked up on every free lane at once (each lane by one task,
// the calling task among them), or on `primary` alone when there is one lane or few ids. A size slot stays empty
// only when the context was done before its lookup.
std::vector<std::optional<base::Result<int64_t>>> LookUpSizes(const base::Context& ctx, GitObjects& primary,
                                                              gitObjectLanes* lanes,
                                                              const std::vector<plumbing::Hash>& ids,
                                                              std::vector<std::optional<GitReadPlace>>& places) {
  std::vector<std::optional<base::Result<int64_t>>> sizes(ids.size());
  places.assign(ids.size(), std::nullopt);
  const size_t tasks = lanes == nullptr || ids.size() < kParallelSizesFrom ? 1 : lanes->size();
  if (tasks <= 1) {
    for (size_t i = 0; i < ids.size() && !ctx.Done(); ++i) {
      sizes[i] = primary.EncodedObjectSize(ids[i]);
      places[i] = primary.ReadPlace(ids[i]);
    }
    return sizes;
  }
  std::atomic<size_t> next{0};
  std::mutex mu;
  std::exception_ptr thrown;  // the first failure that escaped a lookup, raised again in the calling task
  auto look_up = [&] {
    auto lease = lanes->acquire(ctx);
    if (!lease.ok()) return;
    try {
      // Runs of ids, not one at a time: the shared counter is taken once a run, and neighbouring slots (several
      // share a cache line) are written by one task.
      for (size_t from = next.fetch_add(kSizesRun); from < ids.size(); from = next.fetch_add(kSizesRun)) {
        const size_t to = std::min(ids.size(), from + kSizesRun);
        for (size_t i = from; i < to && !ctx.Done(); ++i) {
          sizes[i] = lease->storage->EncodedObjectSize(ids[i]);
          places[i] = lease->storage->ReadPlace(ids[i]);
        }
        if (ctx.Done()) break;
      }
    } catch (...) {
      std::lock_guard lock(mu);
      if (!thrown) thrown = std::current_exception();
      next = ids.size();
    }
    lease->release();
  };
  std::vector<std::thread> helpers;
  try {
    for (size_t t = 1; t < tasks; ++t) helpers.emplace_back(look_up);
  } catch (const std::system_error&) {
    // Fewer tasks than lanes: the ones started and this one share the lookups.
  }
  look_up();
  for (std::thread& h : helpers) h.join();
  if (thrown) std::rethrow_exception(thrown);
  return sizes;
}

// The tree of the directory entry at `path`; one whose id names another type of object says so, with the path.
base::Result<GitTree> ReadSubtree(GitObjects& store, const GitTreeEntry& entry, std::string_view path) {
  auto tree = store.GetTree(entry.Hash);
  if (tree.ok()) return tree;
  const base::Error err = NameMistypedObject(store, entry.Hash, plumbing::ObjectType::ObjectTree, tree.error());
  if (!base::Is(err, ErrObjectTypeMismatch)) return err;
  return WrapText(err, "Git tree entry " + base::Quote(path));
}

}  // namespace

base::Error validateGitTreeComponent(std::string_view name) {
  auto unsafe = [&] { return base::NewError("unsafe Git tree component " + base::Quote(name)); };
  if (name.empty() || base::ContainsByte(name, '/') || base::ContainsByte(name, '\0') || !base::utf8::Valid(name)) {
    return unsafe();
  }
  bool any = false;
  for (std::string_view piece : base::Split(name, "\\")) {
    if (piece.empty()) continue;
    any = true;
    if (piece == "." || piece == ".." || base::unicode::EqualFold(piece, ".git") ||
        base::unicode::EqualFold(piece, "git~1")) {
      return unsafe();
    }
  }
  if (!any) return unsafe();
  return base::Error();
}

gitTreeIterator::gitTreeIterator(GitObjects& store, GitTree root, bool omit) : store_(store), omit_(omit) {
  stack_.push_back(gitTreeFrame{std::move(root), std::string(), 0});
}

base::Result<gitTreeIterator::Item> gitTreeIterator::Next() {
  while (!stack_.empty()) {
    gitTreeFrame& top = stack_.back();
    if (top.next >= top.tree.Entries.size()) {
      stack_.pop_back();
      continue;
    }
    Item item;
    item.entry = top.tree.Entries[top.next++];
    item.path = top.base.empty() ? item.entry.Name : top.base + "/" + item.entry.Name;
    if (base::Error unsafe = validateGitTreeComponent(item.entry.Name)) {
      if (!omit_) return unsafe;
      item.omission = kOmissionUnsafeGitPath;
      item.warning = unsafe.message() + "; entry omitted";
      return item;
    }
    if (item.entry.Mode == filemode::ModeDirectory) {
      if (stack_.size() > kMaxGitTreeDepth) {
        if (!omit_) return ErrTreeDepthExceeded;
        item.omission = kOmissionTreeDepthLimit;
        item.warning = ErrTreeDepthExceeded.message() + "; directory omitted";
        return item;
      }
      auto sub = ReadSubtree(store_, item.entry, item.path);
      if (!sub.ok()) {
        if (!omit_ || !base::Is(sub.error(), ErrObjectTypeMismatch)) return sub.error();
        item.omission = kOmissionGitObjectType;
        item.warning = sub.error().message() + "; entry omitted";
        return item;
      }
      stack_.push_back(gitTreeFrame{std::move(sub).value(), item.path, 0});
    }
    return item;
  }
  return gitvault::ioutil::ErrEndOfStream;
}

base::Error resolveJobAttributes(const base::Context& ctx, job& j) {
  if (!j.attributeRules) return base::Error();
  TOVRIK_ASSIGN_OR_RETURN(resolvedAttributes resolved, j.attributeRules->resolve(ctx, j.path, j.traceAttributes));
  j.attrs = std::move(resolved.attrs);
  j.traceOverrides = std::move(resolved.trace);
  j.attributeRules.reset();
  return base::Error();
}

base::Error walk(const base::Context& ctx, gitSnapshot& snapshot, JobSink& jobs, const SendFunction& send) {
  std::vector<profile::Warning> warnings = snapshot.infoWarnings;
  const std::string code(kUnsupportedGitattributes);
  const int64_t info_rules = static_cast<int64_t>(snapshot.infoRules.size());
  std::shared_ptr<gitObjectLanes> lanes = snapshot.lanes;
  GitObjects& primary = *snapshot.storage;
  const bool keep_going = snapshot.errorPolicy == kPolicyContinue;

  // Collection: the tree's entries in walk order, read once, which is also the tree-size check (it ends at the
  // entry that reaches the limit, and its errors, cancellation included, are the check's). No job exists before
  // it ends, so a tree at the limit has handed none out.
  gitTreeIterator it(primary, snapshot.tree, keep_going);
  std::vector<WalkRecord> records;
  std::vector<Omission> omissions;
  int64_t counted = 0;  // entries that are not directories, as the tree-size check counts them
  for (;;) {
    if (ctx.Done()) return WrapText(ctx.Err(), "walk Git tree");
    auto next = it.Next();
    if (!next.ok()) {
      if (base::Is(next.error(), gitvault::ioutil::ErrEndOfStream)) break;
      return WrapText(next.error(), "walk Git tree");
    }
    gitTreeIterator::Item& item = *next;
    const bool omitted = !item.omission.empty();
    if (!omitted && item.entry.Mode != filemode::ModeDirectory && ++counted >= snapshot.maxTreeSize) {
      result r;
      r.warnings.push_back(
          {".", "tree_size_limit",
           "Git tree has at least " + std::to_string(snapshot.maxTreeSize) + " entries; language analysis omitted"});
      if (!send(std::move(r))) return Refused(ctx);
      return base::Error();
    }
    if (!omitted && item.entry.Mode == filemode::ModeDirectory) continue;
    WalkRecord rec{std::move(item.path), item.entry.Hash, item.entry.Mode, 0};
    if (omitted) {
      omissions.push_back({std::move(item.omission), std::move(item.warning)});
      rec.omitted = omissions.size();
    }
    records.push_back(std::move(rec));
  }

  // The recorded sizes of the files and their read places, looked up on all lanes at once; then, in walk order,
  // what fails the walk (a size that cannot be had under the failing policy, an attribute file that cannot be
  // read) and the attribute files, as if each size had been looked up right when its entry was met. No job
  // exists before this ends: every job's attributes depend on all attribute files, and no failure of the walk
  // can come after a job is out.
  std::vector<plumbing::Hash> file_ids;
  std::vector<size_t> file_records;
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].omitted == 0 && IsRegularMode(records[i].mode)) {
      file_ids.push_back(records[i].id);
      file_records.push_back(i);
    }
  }
  std::vector<std::optional<GitReadPlace>> places;
  std::vector<std::optional<base::Result<int64_t>>> sizes = LookUpSizes(ctx, primary, lanes.get(), file_ids, places);
  file_ids = std::vector<plumbing::Hash>();
  std::vector<attributeRule> rules;
  for (size_t f = 0; f < file_records.size(); ++f) {
    const WalkRecord& rec = records[file_records[f]];
    if (ctx.Done()) return ctx.Err();
    if (!sizes[f]) return Refused(ctx);
    const base::Result<int64_t>& size = *sizes[f];
    if (!size.ok()) {
      if (!keep_going) return WrapText(size.error(), "read Git object size " + rec.path);
      continue;
    }
    if (BaseName(rec.path) != ".gitattributes") continue;
    if (*size > kAttributeFileMaxBytes) {
      warnings.push_back({rec.path, code, "attribute file exceeds 1 MiB; rules ignored"});
      continue;
    }
    TOVRIK_ASSIGN_OR_RETURN(ReadResult content, lanes->read(ctx, rec.path, kAttributeFileMaxBytes, rec.id));
    const int64_t budget = kAttributeScanRuleLimit - static_cast<int64_t>(rules.size()) - info_rules;
    parsedAttributes parsed = parseGitAttributesBoundedFrom(rec.path, rec.path, content.data, budget);
    if (parsed.exceeded) {
      warnings.push_back(
          {rec.path, code,
           "attribute rules exceed " + std::to_string(kAttributeScanRuleLimit) + " rule limit; rules ignored"});
      continue;
    }
    for (attributeRule& r : parsed.rules) rules.push_back(std::move(r));
    for (std::string& w : parsed.warnings) warnings.push_back({rec.path, code, std::move(w)});
  }
  std::stable_sort(rules.begin(), rules.end(),
                   [](const attributeRule& a, const attributeRule& b) { return ScopeDepth(a) < ScopeDepth(b); });
  rules.insert(rules.end(), snapshot.infoRules.begin(), snapshot.infoRules.end());
  const auto resolver = std::make_shared<const attributeResolver>(std::move(rules));
  const auto read_ctx = std::make_shared<const base::Context>(ctx);

  if (!warnings.empty()) {
    result r;
    r.warnings = std::move(warnings);
    if (!send(std::move(r))) return Refused(ctx);
  }

  // Emission: the entries' own results (omitted entries, entries that are no regular file, files whose object is
  // missing), then the jobs in read order (see gitReadOrder), which no result depends on, handed out in batches as
  // they are made; the workers resolve each job's attributes.
  for (size_t i = 0; i < records.size(); ++i) {
    if (ctx.Done()) return ctx.Err();
    WalkRecord& rec = records[i];
    if (rec.omitted != 0) {
      // An omitted entry is a skipped result with its warning; a name that is not valid UTF-8 is shown with
      // replacement characters (the warning's quoted name keeps its bytes as escapes).
      Omission& o = omissions[rec.omitted - 1];
      result r;
      r.path = base::utf8::ReplaceInvalid(rec.path);
      r.skipped = true;
      r.omission = o.code;
      r.warnings.push_back({r.path, std::move(o.code), std::move(o.warning)});
      if (!send(std::move(r))) return Refused(ctx);
      continue;
    }
    if (IsRegularMode(rec.mode)) continue;
    result r;
    r.skipped = true;
    if (snapshot.gitlinks && rec.mode == filemode::ModeGitlink) r.gitlink = Gitlink{rec.path, rec.id.String()};
    r.path = std::move(rec.path);
    if (!send(std::move(r))) return Refused(ctx);
  }
  for (size_t f = 0; f < file_records.size(); ++f) {
    const base::Result<int64_t>& size = *sizes[f];
    if (size.ok()) continue;
    const std::string& path = records[file_records[f]].path;
    result r;
    r.path = path;
    r.skipped = true;
    r.omission = "missing_git_object";
    r.warnings.push_back(
        {path, "missing_git_object", "Git object could not be read; file skipped: " + size.error().message()});
    if (!send(std::move(r))) return Refused(ctx);
  }
  if (jobs.foresees()) {
    std::vector<ForeseenFile> files;
    files.reserve(file_records.size());
    for (size_t f = 0; f < file_records.size(); ++f) {
      if (sizes[f]->ok()) files.push_back(ForeseenFile{records[file_records[f]].path, **sizes[f]});
    }
    jobs.foresee(files);
  }
  for (size_t f : gitReadOrder(places)) {
    if (!sizes[f]->ok()) continue;
    WalkRecord& rec = records[file_records[f]];
    job j;
    j.size = **sizes[f];
    j.attributeRules = resolver;
    j.traceAttributes = !snapshot.explainPath.empty() && rec.path == snapshot.explainPath;
    auto blob = std::make_shared<const BlobAt>(lanes, read_ctx, rec.path, rec.id);
    j.read = [blob](int64_t limit) { return blob->read(limit); };
    j.readView = std::move(blob);
    j.path = std::move(rec.path);
    base::Error err = jobs.Put(ctx, std::move(j));
    if (err) return ctx.Err() ? ctx.Err() : err;
  }
  base::Error err = jobs.Flush(ctx);
  if (err) return ctx.Err() ? ctx.Err() : err;
  return base::Error();
}

base::Result<GitTreeEntry> findEntry(gitSnapshot& snapshot, std::string_view path) {
  if (path.empty() || path.front() == '/' || path.back() == '/') {
    return base::NewError("unsafe Git path " + base::Quote(path));
  }
  const std::vector<std::string_view> parts = base::Split(path, "/");
  const GitTree* current = &snapshot.tree;
  GitTree held;
  size_t entered = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    TOVRIK_RETURN_IF_ERROR(validateGitTreeComponent(parts[i]));
    const GitTreeEntry* found = nullptr;
    for (const GitTreeEntry& e : current->Entries) {
      if (e.Name == parts[i]) {
        found = &e;
        break;
      }
    }
    if (found == nullptr) return ErrEntryMissing;
    if (i + 1 == parts.size()) return *found;
    if (found->Mode != filemode::ModeDirectory) return ErrDirectoryMissing;
    if (entered == kMaxGitTreeDepth) return ErrTreeDepthExceeded;
    const size_t upto = static_cast<size_t>(parts[i].data() + parts[i].size() - path.data());
    TOVRIK_ASSIGN_OR_RETURN(GitTree sub, ReadSubtree(*snapshot.storage, *found, path.substr(0, upto)));
    held = std::move(sub);
    current = &held;
    ++entered;
  }
  return ErrEntryMissing;
}

}  // namespace tovrik::scanner

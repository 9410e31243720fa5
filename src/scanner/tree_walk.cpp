#include "scanner/tree_walk.h"

#include <algorithm>
#include <atomic>
#include <deque>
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

// A pending item of the collection phase: a file job, or a skipped entry (its result is built at emission, so
// that collection holds only what it needs).
struct Pending {
  bool isJob = false;
  job j;
  size_t file = 0;  // a job's index among the files whose sizes were looked up
  std::string skippedPath;
  std::optional<Gitlink> gitlink;
};

size_t ScopeDepth(const attributeRule& r) {
  return r.scope.empty() ? 0 : 1 + static_cast<size_t>(std::count(r.scope.begin(), r.scope.end(), '/'));
}

base::Error Refused(const base::Context& ctx) { return ctx.Err() ? ctx.Err() : base::kErrCanceled; }

// Below this many files one lane looks their sizes up faster than several tasks started for it.
constexpr size_t kParallelSizesFrom = 256;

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
      for (size_t i = next++; i < ids.size() && !ctx.Done(); i = next++) {
        sizes[i] = lease->storage->EncodedObjectSize(ids[i]);
        places[i] = lease->storage->ReadPlace(ids[i]);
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
      TOVRIK_ASSIGN_OR_RETURN(GitTree sub, store_.GetTree(item.entry.Hash));
      stack_.push_back(gitTreeFrame{std::move(sub), item.path, 0});
    }
    return item;
  }
  return gitvault::ioutil::ErrEndOfStream;
}

base::Error walk(const base::Context& ctx, gitSnapshot& snapshot, JobQueue& jobs, const SendFunction& send) {
  std::vector<profile::Warning> warnings = snapshot.infoWarnings;
  std::vector<attributeRule> rules;
  // A deque: the items never move once made (a vector would copy every job each time it grows).
  std::deque<Pending> pending;
  const std::string code(kUnsupportedGitattributes);
  const int64_t info_rules = static_cast<int64_t>(snapshot.infoRules.size());
  std::shared_ptr<gitObjectLanes> lanes = snapshot.lanes;
  GitObjects& primary = *snapshot.storage;

  // Collection, in three steps: the tree's entries in walk order, read once, which is also the tree-size check
  // (it ends at the entry that reaches the limit, and its errors, cancellation included, are the check's); the
  // recorded sizes of its files, looked up on all lanes at once; then each entry in walk order, as if its size
  // had been looked up right when it was met.
  gitTreeIterator it(primary, snapshot.tree, snapshot.errorPolicy == kPolicyContinue);
  std::vector<gitTreeIterator::Item> items;
  std::vector<plumbing::Hash> file_ids;
  int64_t counted = 0;  // entries that are not directories, as the tree-size check counts them
  for (;;) {
    if (ctx.Done()) return WrapText(ctx.Err(), "walk Git tree");
    auto next = it.Next();
    if (!next.ok()) {
      if (base::Is(next.error(), gitvault::ioutil::ErrEndOfStream)) break;
      return WrapText(next.error(), "walk Git tree");
    }
    if (next->omission.empty() && next->entry.Mode != filemode::ModeDirectory && ++counted >= snapshot.maxTreeSize) {
      result r;
      r.warnings.push_back(
          {".", "tree_size_limit",
           "Git tree has at least " + std::to_string(snapshot.maxTreeSize) + " entries; language analysis omitted"});
      if (!send(std::move(r))) return Refused(ctx);
      return base::Error();
    }
    if (next->omission.empty() && IsRegularMode(next->entry.Mode)) file_ids.push_back(next->entry.Hash);
    items.push_back(std::move(next).value());
  }
  std::vector<std::optional<GitReadPlace>> places;
  std::vector<std::optional<base::Result<int64_t>>> sizes = LookUpSizes(ctx, primary, lanes.get(), file_ids, places);
  size_t file_index = 0;
  for (gitTreeIterator::Item& item : items) {
    if (ctx.Done()) return ctx.Err();
    if (!item.omission.empty()) {
      // An omitted entry is a skipped result with its warning; a name that is not valid UTF-8 is shown with
      // replacement characters (the warning's quoted name keeps its bytes as escapes).
      result r;
      r.path = base::utf8::ReplaceInvalid(item.path);
      r.skipped = true;
      r.omission = item.omission;
      r.warnings.push_back({r.path, item.omission, item.warning});
      if (!send(std::move(r))) return Refused(ctx);
      continue;
    }
    const filemode::FileMode mode = item.entry.Mode;
    if (mode == filemode::ModeDirectory) continue;
    if (!IsRegularMode(mode)) {
      Pending p;
      p.skippedPath = item.path;
      if (snapshot.availability && mode == filemode::ModeGitlink) {
        p.gitlink = Gitlink{item.path, item.entry.Hash.String()};
      }
      pending.push_back(std::move(p));
      continue;
    }
    std::optional<base::Result<int64_t>>& looked_up = sizes[file_index++];
    if (!looked_up) return Refused(ctx);
    base::Result<int64_t>& size = *looked_up;
    if (!size.ok()) {
      if (snapshot.errorPolicy != kPolicyContinue) {
        return WrapText(size.error(), "read Git object size " + item.path);
      }
      result r;
      r.path = item.path;
      r.skipped = true;
      r.omission = "missing_git_object";
      r.warnings.push_back(
          {item.path, "missing_git_object", "Git object could not be read; file skipped: " + size.error().message()});
      if (!send(std::move(r))) return Refused(ctx);
      continue;
    }
    Pending p;
    p.isJob = true;
    p.file = file_index - 1;
    p.j.path = item.path;
    p.j.size = *size;
    const plumbing::Hash id = item.entry.Hash;
    const std::string path = item.path;
    const base::Context walk_ctx = ctx;
    p.j.read = [lanes, walk_ctx, path, id](int64_t limit) { return lanes->read(walk_ctx, path, limit, id); };
    pending.push_back(std::move(p));

    const size_t slash = item.path.rfind('/');
    const std::string_view base_name =
        slash == std::string::npos ? std::string_view(item.path) : std::string_view(item.path).substr(slash + 1);
    if (base_name != ".gitattributes") continue;
    if (*size > kAttributeFileMaxBytes) {
      warnings.push_back({item.path, code, "attribute file exceeds 1 MiB; rules ignored"});
      continue;
    }
    TOVRIK_ASSIGN_OR_RETURN(ReadResult content, lanes->read(ctx, item.path, kAttributeFileMaxBytes, id));
    const int64_t budget = kAttributeScanRuleLimit - static_cast<int64_t>(rules.size()) - info_rules;
    parsedAttributes parsed = parseGitAttributesBoundedFrom(item.path, item.path, content.data, budget);
    if (parsed.exceeded) {
      warnings.push_back(
          {item.path, code,
           "attribute rules exceed " + std::to_string(kAttributeScanRuleLimit) + " rule limit; rules ignored"});
      continue;
    }
    for (attributeRule& r : parsed.rules) rules.push_back(std::move(r));
    for (std::string& w : parsed.warnings) warnings.push_back({item.path, code, std::move(w)});
  }

  std::stable_sort(rules.begin(), rules.end(),
                   [](const attributeRule& a, const attributeRule& b) { return ScopeDepth(a) < ScopeDepth(b); });
  rules.insert(rules.end(), snapshot.infoRules.begin(), snapshot.infoRules.end());

  if (!warnings.empty()) {
    result r;
    r.warnings = std::move(warnings);
    if (!send(std::move(r))) return Refused(ctx);
  }

  // Skipped entries go out in walk order; the jobs in read order (see gitReadOrder), which no result depends on.
  std::vector<Pending*> by_file(file_ids.size(), nullptr);
  for (Pending& p : pending) {
    if (p.isJob) {
      by_file[p.file] = &p;
      continue;
    }
    result r;
    r.path = std::move(p.skippedPath);
    r.skipped = true;
    r.gitlink = std::move(p.gitlink);
    if (!send(std::move(r))) return Refused(ctx);
  }
  for (size_t file : gitReadOrder(places)) {
    Pending* p = by_file[file];
    if (p == nullptr) continue;
    if (!snapshot.explainPath.empty() && p->j.path == snapshot.explainPath) {
      TOVRIK_ASSIGN_OR_RETURN(resolvedAttributes resolved, resolveAttributesTraceContext(ctx, p->j.path, rules));
      p->j.attrs = std::move(resolved.attrs);
      p->j.traceOverrides = std::move(resolved.trace);
    } else {
      TOVRIK_ASSIGN_OR_RETURN(p->j.attrs, resolveAttributesContext(ctx, p->j.path, rules));
    }
    base::Error err = jobs.Push(ctx, std::move(p->j));
    if (err) return ctx.Err() ? ctx.Err() : err;
  }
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
    TOVRIK_ASSIGN_OR_RETURN(GitTree sub, snapshot.storage->GetTree(found->Hash));
    held = std::move(sub);
    current = &held;
    ++entered;
  }
  return ErrEntryMissing;
}

}  // namespace tovrik::scanner

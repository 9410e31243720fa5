/*
 * Computes the Git tree id of a directory. Compute checks the options and hands them to a Walker,
 * whose walk lists the directories into a tree of DirNodes and queues one FileJob per file or link
 * it keeps. Only when the walk is over does hashAll read the contents in parallel and write each
 * id into its node, after which buildTree hashes the directories from the leaves up. Conditions
 * that end the digest early travel as errors with a StopDetail, which finish turns into a status;
 * things the digest could not reproduce are gathered as reasons along the way.
 */
#include "treehash/digest.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "base/hash.h"
#include "base/quote.h"
#include "base/task_group.h"
#include "platform/system.h"
#include "treehash/attributes.h"
#include "treehash/ignore.h"
#include "treehash/repo_state.h"
#include "treehash/text_stats.h"

namespace tovrik::treehash {

std::string Algorithm(std::string_view format) { return "git-" + std::string(format.empty() ? "sha1" : format); }

std::string_view ScopeFilter(std::string_view scope) { return scope.substr(0, scope.find('+')); }

std::string_view Normalization(std::string_view scope) {
  size_t plus = scope.find('+');
  return plus == std::string_view::npos ? std::string_view() : scope.substr(plus + 1);
}

namespace {

constexpr size_t kBatchJobs = 128;
constexpr size_t kReadBuffer = size_t{256} << 10;
constexpr size_t kMaxLinkTarget = 65536;

// A stop reason: ends the digest with status "unavailable" instead of failing the call.
struct StopDetail final : base::ErrorDetail {
  explicit StopDetail(std::string r) : reason(std::move(r)) {}
  std::string reason;
};

// The reason goes in twice: as the message, and as the detail that finish looks for to tell a stop
// from other errors.
base::Error Stop(std::string_view reason) {
  return base::WithDetail(std::string(reason), std::make_shared<StopDetail>(std::string(reason)));
}

// Hashes Git objects ("<type> <size>\0" then the content) in the digest's format.
class ObjectHasher {
 public:
  explicit ObjectHasher(bool sha256) : sha256_(sha256) {}
  // The size is part of the hashed header, so it must be known before the content: five bytes of
  // file content start with "blob 5" and a NUL. A caller that passes a listed size has to check
  // afterwards that exactly so many bytes followed.
  void Start(std::string_view type, int64_t size) {
    std::string header = std::string(type) + " " + std::to_string(size);
    header.push_back('\0');
    Update(header.data(), header.size());
  }
  void Update(const void* data, size_t n) {
    if (sha256_)
      s256_.Update(data, n);
    else
      s1_.Update(data, n);
  }
  // The raw identifier bytes; the hasher starts afresh.
  std::string Finish() {
    if (sha256_) {
      auto d = s256_.Finish();
      return std::string(reinterpret_cast<const char*>(d.data()), d.size());
    }
    auto d = s1_.Finish();
    return std::string(reinterpret_cast<const char*>(d.data()), d.size());
  }

 private:
  bool sha256_;
  base::Sha1 s1_;
  base::Sha256 s256_;
};

struct DirNode;

// The dir pointer is set for directories only. The id of a gitlink is known during the walk, that
// of a file or link comes from hashBatch, and that of a directory from buildTree. The mode is a
// view, so it has to point at a string literal.
struct Child {
  std::string name;
  std::string_view mode;  // "100644", "100755", "120000", "160000" or "40000"
  std::unique_ptr<DirNode> dir;
  std::string id;  // raw bytes
};

// FileJob keeps a pointer to the node and an index into its children, so nodes live on the heap
// and children may only be appended until the hashing is over.
struct DirNode {
  std::vector<Child> children;
};

struct FileJob {
  std::string dir;  // "." for the root
  std::string path;
  int64_t size = 0;
  crlfAction action = crlfAction::none;
  DirNode* node = nullptr;  // the job fills node->children[index].id
  size_t index = 0;
  bool symlink = false;
};

struct ListedEntry {
  std::string name;
  platform::FileInfo info;
  bool hasDotGit = false;
};

using AttrFiles = std::vector<std::shared_ptr<const attrFile>>;

struct HashOutcome {
  base::Error err;
  int64_t bytes = 0;
  bool flagTextAuto = false;
  std::string id;
};

class Walker {
 public:
  Walker(const base::Context& ctx, const Root& root, const Options& options, Result* result)
      : ctx_(ctx),
        root_(root),
        fs_(*root.fs),
        options_(options),
        result_(result),
        filtered_(options.Scope == kScopeFiltered),
        sha256_(options.Format == "sha256") {}

  base::Error Run() {
    ignoreStack ignores;
    std::shared_ptr<const attrFile> repoAttributes;
    // Ignore rules, attributes and the index matter to the filtered scope only; the raw scope
    // leaves them empty and takes entries regardless of them.
    if (filtered_) {
      if (auto gitDir = gitDirFor(fs_, ".")) {
        // "info/exclude" and "info/attributes" belong to the common directory, which linked
        // worktrees share, while each worktree has an index of its own in its Git directory. A
        // file that cannot be read just leaves its source out.
        std::string common = commonDirFor(fs_, *gitDir);
        if (auto ex = readSmall(fs_, common + "/info/exclude", kLargeFileLimit); ex.ok()) {
          ignores = ignores.with(parseIgnore(*ex, ""));
        }
        if (auto at = readSmall(fs_, common + "/info/attributes", kLargeFileLimit); at.ok()) {
          repoAttributes = std::make_shared<attrFile>(parseAttributes(*at, "", true));
        }
        if (auto idx = readRepositoryIndex(fs_, *gitDir); idx.ok()) {
          index_ = std::move(*idx);
          indexKnown_ = true;
        }
      }
    }
    repoAttributes_ = repoAttributes;
    AttrFiles none;
    auto rootStack = std::make_shared<const attrStack>(StackOf(none));
    auto root = walk(".", ignores, none, rootStack, false);
    return finish(root.ok() ? std::move(*root) : nullptr, root.ok() ? base::Error() : root.error());
  }

 private:
  attrStack StackOf(const AttrFiles& files) const {
    AttrFiles all = files;
    if (repoAttributes_) all.push_back(repoAttributes_);
    return attrStack(std::move(all));
  }

  // Kept in a set, so a reason met for many files is reported once and the list comes out in a
  // fixed order. The hashing tasks do not call this; hashAll adds their reason after they have
  // ended.
  void AddReason(std::string_view r) { reasons_.insert(std::string(r)); }

  static std::string Join(const std::string& dir, const std::string& name) {
    return dir == "." ? name : dir + "/" + name;
  }

  // Lists through the root's listDir when the caller gave one, else through the file system with
  // an Lstat for supported names that are not directories. An entry that cannot be examined stops
  // the digest, since leaving it out would give a wrong id.
  base::Result<std::vector<ListedEntry>> readDirectory(const std::string& dir) {
    std::vector<ListedEntry> out;
    if (root_.listDir) {
      auto list = root_.listDir(dir);
      if (!list.ok()) return Stop(kStopUnreadable);
      out.reserve(list->size());
      for (auto& e : *list) out.push_back(ListedEntry{std::move(e.name), e.info, false});
    } else {
      auto list = fs_.ReadDir(dir);
      if (!list.ok()) return Stop(kStopUnreadable);
      out.reserve(list->size());
      for (auto& e : *list) {
        ListedEntry le;
        le.name = std::move(e.name);
        if (e.type == platform::FileType::kDirectory) {
          le.info.type = platform::FileType::kDirectory;
        } else if (le.name != ".git" && NameSupported(le.name)) {
          auto info = fs_.Lstat(Join(dir, le.name));
          if (!info.ok()) return Stop(kStopUnreadable);
          le.info = *info;
        }
        out.push_back(std::move(le));
      }
    }
    // A fixed order makes limits, jobs and the first error independent of the order in which the
    // system lists names. It is plain name order, not the tree order, which buildTree applies
    // itself.
    std::sort(out.begin(), out.end(), [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; });
    if (filtered_) {
      for (auto& e : out) {
        if (e.info.IsDirectory() && e.name != ".git" && NameSupported(e.name)) {
          e.hasDotGit = fs_.Lstat(Join(dir, e.name) + "/.git").ok();
        }
      }
    }
    return out;
  }

  // A slash would read as a path and a NUL ends the name in a tree entry, so neither can be part
  // of a name.
  static bool NameSupported(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
  }

  bool Tracked(const std::string& path) const { return index_ && index_->tracked.count(path) > 0; }

  void CountIgnored() {
    ++result_->Ignored;
    anyIgnored_ = true;
  }

  // Limits are inclusive and 0 means none: with MaxEntries 3 the fourth entry stops the walk. The
  // bytes are the listed sizes, so a tree over the limit is stopped before its contents are
  // hashed.
  base::Error Count(int64_t size, bool gitlink) {
    ++entries_;
    if (!gitlink) bytes_ += size;
    if (options_.MaxEntries > 0 && entries_ > options_.MaxEntries) return Stop(kStopEntryLimit);
    if (options_.MaxBytes > 0 && bytes_ > options_.MaxBytes) return Stop(kStopByteLimit);
    return base::Error();
  }

  // Besides choosing the action, notes what this code does not carry out: a filter, ident or a
  // working-tree encoding changes what Git would store, so the digest can then only be partial.
  crlfAction fileAction(const std::string& path, const attrStack& stack) {
    if (stack.files().empty()) return crlfAction::none;
    attrTable t = stack.resolve(path);
    if (t.empty()) return crlfAction::none;
    if (auto f = t.find("filter"); f != t.end() && f->second.decided && !f->second.value.empty()) {
      AddReason(kReasonFilter);
    }
    if (auto i = t.find("ident"); i != t.end() && i->second.decided && i->second.set) AddReason(kReasonIdent);
    if (auto w = t.find("working-tree-encoding"); w != t.end() && w->second.decided && !w->second.value.empty()) {
      AddReason(kReasonEncoding);
    }
    return cleanAction(t);
  }

  // The commit a nested repository's HEAD names, as raw bytes.
  std::optional<std::string> nestedCommit(const std::string& path) {
    auto gitDir = gitDirFor(fs_, path);
    if (!gitDir) return std::nullopt;
    auto head = resolveHEAD(fs_, *gitDir, sha256_ ? "sha256" : "sha1");
    if (!head.ok()) return std::nullopt;
    auto raw = base::HexDecode(*head);
    if (!raw.ok()) return std::nullopt;
    return std::move(*raw);
  }

  // Returns the node of a directory with its subdirectories already walked. The excluded flag says
  // that the directory itself is ignored and was entered only for tracked paths; untracked files
  // in it are then ignored without asking the patterns.
  base::Result<std::unique_ptr<DirNode>> walk(const std::string& dir, const ignoreStack& inherited,
                                              const AttrFiles& aboveFiles,
                                              const std::shared_ptr<const attrStack>& aboveStack, bool excluded) {
    if (ctx_.Done()) return ctx_.Err();
    TOVRIK_ASSIGN_OR_RETURN(std::vector<ListedEntry> entries, readDirectory(dir));
    // Copies, so that the rules of this directory reach its subdirectories but not its siblings.
    ignoreStack ignores = inherited;
    AttrFiles files = aboveFiles;
    std::shared_ptr<const attrStack> stack = aboveStack;
    if (filtered_) {
      std::string base = dir == "." ? "" : dir;
      // A pass of its own, as these rules must be complete before the first entry is judged: names
      // such as "+x" or "-x" sort before ".gitignore". A symbolic link by either name is not read.
      for (const auto& e : entries) {
        if (!e.info.IsRegular()) continue;
        if (e.name == ".gitignore") {
          if (auto text = readSmall(fs_, Join(dir, e.name), kLargeFileLimit); text.ok()) {
            ignores = ignores.with(parseIgnore(*text, base));
          }
        } else if (e.name == ".gitattributes") {
          if (auto text = readSmall(fs_, Join(dir, e.name), kLargeFileLimit); text.ok()) {
            files.push_back(std::make_shared<attrFile>(parseAttributes(*text, base, dir == ".")));
            stack = std::make_shared<const attrStack>(StackOf(files));
          }
        }
      }
    }
    auto node = std::make_unique<DirNode>();
    ++result_->Directories;
    for (auto& e : entries) {
      if (ctx_.Done()) return ctx_.Err();
      if (e.name == ".git") continue;
      if (!NameSupported(e.name)) {
        AddReason(kReasonUnsupportedName);
        continue;
      }
      std::string path = Join(dir, e.name);
      bool tracked = Tracked(path);
      if (e.info.IsDirectory()) {
        if (!filtered_) {
          TOVRIK_ASSIGN_OR_RETURN(auto sub, walk(path, ignores, files, stack, false));
          // Git trees hold no empty directories, so one whose entries were all left out vanishes
          // as well.
          if (!sub->children.empty()) node->children.push_back({e.name, "40000", std::move(sub), ""});
          continue;
        }
        if (index_ && !e.hasDotGit) {
          // A recorded submodule that is not checked out has no ".git" of its own; the commit in
          // the index stands for it. This comes before the ignore test, so ignore rules do not
          // drop it.
          if (auto g = index_->gitlinks.find(path); g != index_->gitlinks.end()) {
            auto raw = base::HexDecode(g->second);
            node->children.push_back({e.name, "160000", nullptr, raw.ok() ? *raw : std::string(20, '\0')});
            ++result_->Gitlinks;
            TOVRIK_RETURN_IF_ERROR(Count(0, true));
            continue;
          }
        }
        bool dirExcluded = excluded || ignores.excluded(path, true);
        // Ignoring does not apply to what is tracked. With "build/" ignored and "build/keep.c" in
        // the index, the directory is entered with the excluded flag set, keep.c is hashed and its
        // untracked neighbours are ignored.
        bool trackedBelow = index_ && index_->trackedDirs.count(path) > 0;
        if (dirExcluded && !trackedBelow && !tracked) {
          CountIgnored();
          continue;
        }
        // A nested repository is represented by the commit of its HEAD, as Git does, and its files
        // are not walked.
        if (e.hasDotGit) {
          if (auto commit = nestedCommit(path)) {
            node->children.push_back({e.name, "160000", nullptr, std::move(*commit)});
            ++result_->Gitlinks;
            TOVRIK_RETURN_IF_ERROR(Count(0, true));
          } else {
            AddReason(kReasonNestedUnresolved);
          }
          continue;
        }
        TOVRIK_ASSIGN_OR_RETURN(auto sub, walk(path, ignores, files, stack, dirExcluded));
        if (!sub->children.empty()) node->children.push_back({e.name, "40000", std::move(sub), ""});
        continue;
      }
      bool regular = e.info.IsRegular();
      bool link = e.info.type == platform::FileType::kSymlink;
      if (filtered_ && !tracked && (excluded || ignores.excluded(path, false))) {
        CountIgnored();
        continue;
      }
      if (!regular && !link) {
        ++result_->SpecialFiles;
        AddReason(kReasonSpecialFiles);
        continue;
      }
      FileJob job;
      job.dir = dir;
      job.path = path;
      job.size = e.info.size;
      job.symlink = link;
      Child c{e.name, "100644", nullptr, ""};
      if (link) {
        c.mode = "120000";
        ++result_->Symlinks;
      } else {
        // Git keeps just the owner's execute bit: 0755 and 0700 become 100755, 0644 becomes
        // 100644.
        if (e.info.mode & 0100) c.mode = "100755";
        ++result_->Files;
        if (filtered_) job.action = fileAction(path, *stack);
      }
      TOVRIK_RETURN_IF_ERROR(Count(e.info.size, false));
      job.node = node.get();
      job.index = node->children.size();
      node->children.push_back(std::move(c));
      jobs_.push_back(std::move(job));
    }
    return node;
  }

  // Decides between error and status: a stop clears the id, replaces the reasons gathered so far
  // by its own and returns success, while other errors, such as cancellation, go to the caller.
  base::Error finish(std::unique_ptr<DirNode> root, base::Error walkErr) {
    auto unavailable = [&](const StopDetail& s) {
      result_->Status = std::string(kStatusUnavailable);
      result_->TreeID.clear();
      result_->Reasons = {s.reason};
      return base::Error();
    };
    if (walkErr) {
      if (const auto* s = base::As<StopDetail>(walkErr)) return unavailable(*s);
      return walkErr;
    }
    if (index_ && index_->skipWorktree > 0) AddReason(kReasonSparse);
    // Without the index it is unknown whether an ignored path is in fact tracked and belongs in
    // the tree.
    if (filtered_ && !indexKnown_ && anyIgnored_) AddReason(kReasonIgnoredWithoutIndex);
    base::Error hashErr = hashAll();
    if (hashErr) {
      if (const auto* s = base::As<StopDetail>(hashErr)) return unavailable(*s);
      return hashErr;
    }
    if (filtered_) AddReason(kReasonWindowsCheckout);
    DirNode empty;
    std::string id = buildTree(root ? *root : empty);
    result_->TreeID = base::Hex(id);
    result_->Reasons.assign(reasons_.begin(), reasons_.end());
    result_->Status = std::string(result_->Reasons.empty() ? kStatusComplete : kStatusPartial);
    return base::Error();
  }

  // Hashing: the batches go to the run's task group in path order; what each gathers is kept apart and summed
  // after, and the digest's error is that of the first failing batch in that order (its first failing file).
  struct Batch {
    size_t start, end;
  };
  struct Gathered {
    base::Error err;
    int64_t bytes = 0;
    bool textAuto = false;
  };
  // The read buffers and hasher of one task at a time.
  struct Tools {
    explicit Tools(bool sha256) : buf(kReadBuffer), out(kReadBuffer), hasher(sha256) {}
    std::vector<uint8_t> buf;
    std::vector<uint8_t> out;
    ObjectHasher hasher;
  };
  // Lends tools to tasks and takes them back, so that the two 256 KiB buffers are reused from
  // batch to batch. When the shelf is empty a new set is made outside the lock, so the allocation
  // does not hold up other tasks.
  class ToolShelf {
   public:
    explicit ToolShelf(bool sha256) : sha256_(sha256) {}
    std::unique_ptr<Tools> Take() {
      {
        std::lock_guard<std::mutex> lock(mu_);
        if (!free_.empty()) {
          std::unique_ptr<Tools> t = std::move(free_.back());
          free_.pop_back();
          return t;
        }
      }
      return std::make_unique<Tools>(sha256_);
    }
    void Give(std::unique_ptr<Tools> t) {
      std::lock_guard<std::mutex> lock(mu_);
      free_.push_back(std::move(t));
    }

   private:
    bool sha256_;
    std::mutex mu_;
    std::vector<std::unique_ptr<Tools>> free_;
  };

  // A batch is a run of neighbouring jobs from one directory: 300 files in a row give batches of
  // 128, 128 and 44. Files of one directory separated by those of a subdirectory fall into
  // different batches.
  base::Error hashAll() {
    std::vector<Batch> batches;
    for (size_t i = 0; i < jobs_.size();) {
      size_t end = i + 1;
      while (end < jobs_.size() && end - i < kBatchJobs && jobs_[end].dir == jobs_[i].dir) ++end;
      batches.push_back({i, end});
      i = end;
    }
    std::vector<Gathered> gathered(batches.size());
    ToolShelf shelf(sha256_);
    // What a batch lets out (an exhausted allocation) is its error, in its place.
    const base::Error failed =
        base::TaskGroup::Current().ForEach(base::Context::Background(), batches.size(),
                                           static_cast<size_t>(std::max(options_.Workers, 1)), [&](size_t k) {
                                             std::unique_ptr<Tools> tools = shelf.Take();
                                             hashBatch(batches[k], *tools, gathered[k]);
                                             shelf.Give(std::move(tools));
                                             return gathered[k].err;
                                           });
    bool textAuto = false;
    int64_t bytes = 0;
    for (const Gathered& g : gathered) {
      bytes += g.bytes;
      textAuto |= g.textAuto;
    }
    result_->BytesRead = bytes;
    if (failed) return failed;
    if (textAuto) AddReason(kReasonTextAutoAssumed);
    return base::Error();
  }

  void hashBatch(const Batch& b, Tools& tools, Gathered& g) {
    if (ctx_.Done()) {
      g.err = ctx_.Err();
      return;
    }
    // Looks again at the directory, as time has passed since the walk: if it has become a link or
    // a file, its paths would no longer name what was listed.
    auto dirInfo = fs_.Lstat(jobs_[b.start].dir);
    if (!dirInfo.ok() || !dirInfo->IsDirectory()) {
      g.err = Stop(kStopUnreadable);
      return;
    }
    for (size_t i = b.start; i < b.end; ++i) {
      HashOutcome o;
      if (ctx_.Done()) {
        o.err = ctx_.Err();
      } else {
        o = hashOne(jobs_[i], tools.buf, tools.out, tools.hasher);
      }
      g.bytes += o.bytes;
      if (o.flagTextAuto) g.textAuto = true;
      if (o.err) {
        g.err = std::move(o.err);
        return;
      }
      // Each job has its own child slot and the vectors no longer grow, so tasks write here
      // without a lock.
      jobs_[i].node->children[jobs_[i].index].id = std::move(o.id);
    }
  }

  HashOutcome hashOne(const FileJob& job, std::vector<uint8_t>& buf, std::vector<uint8_t>& out, ObjectHasher& hasher) {
    HashOutcome o;
    if (job.symlink) {
      if (!root_.readLink) {
        o.err = Stop(kStopUnreadable);
        return o;
      }
      auto target = root_.readLink(job.path, kMaxLinkTarget);
      if (!target.ok()) {
        o.err = Stop(base::Is(target.error(), ErrLinkTargetTooLong) ? kStopLinkTooLarge : kStopUnreadable);
        return o;
      }
      hasher.Start("blob", static_cast<int64_t>(target->size()));
      hasher.Update(target->data(), target->size());
      o.id = hasher.Finish();
      o.bytes = static_cast<int64_t>(target->size());
      return o;
    }
    auto file = fs_.Open(job.path);
    if (!file.ok()) {
      o.err = Stop(base::Is(file.error(), platform::ErrNotRegular) ? kStopChanged : kStopUnreadable);
      return o;
    }
    platform::File& f = **file;
    // The header is built from the listed size, so a file that has changed size or kind since the
    // walk cannot be hashed under it.
    if (!f.Info().IsRegular() || f.Info().size != job.size) {
      o.err = Stop(kStopChanged);
      return o;
    }
    bool gather = job.action != crlfAction::none;
    statsGatherer stats;
    hasher.Start("blob", job.size);
    int64_t total = 0;
    for (;;) {
      if (ctx_.Done()) {
        o.err = ctx_.Err();
        return o;
      }
      auto n = f.ReadAt(std::span<uint8_t>(buf.data(), buf.size()), total);
      if (!n.ok()) {
        o.err = Stop(kStopUnreadable);
        return o;
      }
      if (*n == 0) break;
      total += static_cast<int64_t>(*n);
      o.bytes = total;
      if (total > job.size) break;  // grown: never hash more than was listed
      hasher.Update(buf.data(), *n);
      if (gather) stats.write(std::string_view(reinterpret_cast<const char*>(buf.data()), *n));
    }
    if (total != job.size) {
      o.err = Stop(kStopChanged);
      return o;
    }
    std::string raw = hasher.Finish();
    if (!gather) {
      o.id = std::move(raw);
      return o;
    }
    stats.close();
    // There is nothing to convert without a CR LF. The automatic action also leaves binary content
    // alone, while normalize converts it regardless.
    if (stats.crlf == 0 || (job.action == crlfAction::automatic && stats.binary())) {
      o.id = std::move(raw);
      return o;
    }
    // If the index holds exactly these bytes, the file was stored with its CR LF and Git keeps it
    // so under "text=auto". For other tracked content conversion is assumed, and the flag makes
    // hashAll add a reason.
    if (job.action == crlfAction::automatic && index_) {
      auto b = index_->blobs.find(job.path);
      if (b != index_->blobs.end() && b->second == base::Hex(raw)) {
        o.id = std::move(raw);
        return o;
      }
      if (index_->tracked.count(job.path) > 0) o.flagTextAuto = true;
    }
    // Second pass: CR LF becomes LF; a lone CR stays, also one held across a chunk boundary or at the end.
    int64_t want = job.size - stats.crlf;
    // The shorter size has to be in the header before the bytes are produced, hence the count from
    // the first pass: "a\r\nb\r\n" has 6 bytes and 2 pairs, so 4 are announced.
    hasher.Start("blob", want);
    int64_t read2 = 0, produced = 0;
    bool pendingCR = false;
    for (;;) {
      if (ctx_.Done()) {
        o.err = ctx_.Err();
        return o;
      }
      auto n = f.ReadAt(std::span<uint8_t>(buf.data(), buf.size()), read2);
      if (!n.ok()) {
        o.err = Stop(kStopUnreadable);
        return o;
      }
      if (*n == 0) break;
      read2 += static_cast<int64_t>(*n);
      o.bytes = total + read2;
      if (read2 > job.size) break;
      size_t w = 0;
      for (size_t i = 0; i < *n; ++i) {
        uint8_t c = buf[i];
        if (pendingCR) {
          pendingCR = false;
          if (c != '\n') out[w++] = '\r';
        }
        if (c == '\r') {
          pendingCR = true;
          continue;
        }
        out[w++] = c;
        if (w == out.size()) {
          hasher.Update(out.data(), w);
          produced += static_cast<int64_t>(w);
          w = 0;
        }
      }
      hasher.Update(out.data(), w);
      produced += static_cast<int64_t>(w);
    }
    if (pendingCR) {
      uint8_t cr = '\r';
      hasher.Update(&cr, 1);
      ++produced;
    }
    std::string normalized = hasher.Finish();
    // A file rewritten between the passes may keep its size but hold another number of CR LF
    // pairs; the header would then be wrong, so both counts are compared.
    if (read2 != job.size || produced != want) {
      o.err = Stop(kStopChanged);
      return o;
    }
    o.id = std::move(normalized);
    return o;
  }

  std::string buildTree(DirNode& node) {
    for (auto& c : node.children) {
      if (c.dir) c.id = buildTree(*c.dir);
    }
    std::vector<const Child*> order;
    order.reserve(node.children.size());
    for (const auto& c : node.children) order.push_back(&c);
    // Git's tree order compares names as bytes, with a directory read as if it ended in a slash. A
    // directory "a" goes between the files "a.c" and "a0", since "." is 46, "/" is 47 and "0" is
    // 48. A gitlink has no dir pointer and sorts as a plain name.
    std::sort(order.begin(), order.end(), [](const Child* a, const Child* b) {
      size_t n = std::min(a->name.size(), b->name.size());
      int r = std::memcmp(a->name.data(), b->name.data(), n);
      if (r != 0) return r < 0;
      auto next = [n](const Child* c) -> unsigned {
        if (c->name.size() > n) return static_cast<unsigned char>(c->name[n]);
        return c->dir ? '/' : 0;
      };
      return next(a) < next(b);
    });
    std::string content;
    for (const Child* c : order) {
      content.append(c->mode);
      content.push_back(' ');
      content.append(c->name);
      content.push_back('\0');
      content.append(c->id);
    }
    ObjectHasher h(sha256_);
    h.Start("tree", static_cast<int64_t>(content.size()));
    h.Update(content.data(), content.size());
    return h.Finish();
  }

  const base::Context& ctx_;
  const Root& root_;
  platform::FileSystem& fs_;
  const Options& options_;
  Result* result_;
  bool filtered_;
  bool sha256_;
  std::optional<repositoryIndex> index_;
  bool indexKnown_ = false;
  std::shared_ptr<const attrFile> repoAttributes_;
  std::vector<FileJob> jobs_;
  std::set<std::string> reasons_;
  int64_t entries_ = 0;
  int64_t bytes_ = 0;
  bool anyIgnored_ = false;
};

}  // namespace

int DefaultWorkers() { return std::clamp(platform::ProcessorLimit(), 1, kMaxDefaultWorkers); }

base::Result<Result> Compute(const base::Context& ctx, const Root& root, const Options& options) {
  // A copy, so that defaults can be filled in; the Walker only refers to it, so it has to live as
  // long as the Walker does.
  Options o = options;
  if (o.Format.empty()) o.Format = "sha1";
  if (o.Scope.empty()) o.Scope = std::string(kScopeFiltered);
  if (o.Format != "sha1" && o.Format != "sha256") {
    return base::NewError("unsupported object format " + base::Quote(o.Format));
  }
  if (o.Scope != kScopeFiltered && o.Scope != kScopeRaw) {
    return base::NewError("unsupported digest scope " + base::Quote(o.Scope));
  }
  if (o.Workers < 1) o.Workers = DefaultWorkers();
  // Tested here because the Walker's constructor dereferences the file system.
  if (!root.fs) return base::NewError("digest: no root");
  Result result;
  result.Algorithm = Algorithm(o.Format);
  result.Scope = o.Scope;
  try {
    Walker w(ctx, root, o, &result);
    base::Error err = w.Run();
    if (err) return err;
  } catch (const std::exception& e) {  // allocation failure on a huge tree: an error, not a crash
    return base::NewError(std::string("directory digest: ") + e.what());
  }
  return result;
}

}  // namespace tovrik::treehash

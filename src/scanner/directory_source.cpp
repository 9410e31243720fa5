#include "scanner/directory_source.h"

#include <algorithm>
#include <cassert>
#include <optional>
#include <vector>

#include "base/context.h"
#include "base/scope_exit.h"
#include "base/strings.h"
#include "scanner/bounded_read.h"
#include "scanner/env_tree.h"
#include "scanner/tree_walk.h"

namespace tovrik::scanner {
namespace {

constexpr std::string_view kUnsupportedAttributes = "unsupported_gitattributes";

std::string Child(const std::string& dir, std::string_view name) {
  if (dir == ".") return std::string(name);
  return dir + "/" + std::string(name);
}

size_t DepthOf(const std::string& path) {
  return path == "." ? 0 : static_cast<size_t>(std::count(path.begin(), path.end(), '/')) + 1;
}

// What the walk does with the directory entry `name` at `path`; a kSummarize step fills `*env`.
DirectoryStep StepFor(platform::FileSystem& root, const Options& o, const std::string& path, std::string_view name,
                      std::optional<EnvTreeMatch>* env) {
  if (name == ".git") return DirectoryStep::kSkip;
  if (ExcludesPath(o, path)) return DirectoryStep::kSkip;
  if (o.SummarizeTrees && path != ".") {
    *env = CheckEnvTree(root, path);
    if (*env) return DirectoryStep::kSummarize;
  }
  // The same depth limit as a Git tree's.
  if (DepthOf(path) > kMaxGitTreeDepth) return DirectoryStep::kTooDeep;
  return DirectoryStep::kEnter;
}

// Whether the error says that one path cannot be reached from the root (no permission, or a path longer than the
// system takes), not that the file system failed: a "continue" run records such a directory as a skip and goes
// on, and takes such an attribute file as absent.
bool Unreachable(const base::Error& err) {
  return base::Is(err, platform::ErrPermission) || base::Is(err, platform::ErrNameTooLong);
}

result WarningOnly(std::string path, std::string code, std::string message) {
  result r;
  r.warnings.push_back({std::move(path), std::move(code), std::move(message)});
  return r;
}

class Walker {
 public:
  Walker(platform::FileSystem& root, const Options& o, const base::Context& ctx,
         base::BoundedQueue<ListedDirectory>& listings, JobSink& jobs, const SendFunction& send)
      : root_(root), o_(o), ctx_(ctx), listings_(listings), jobs_(jobs), send_(send) {}

  // Depth first in listing order, without recursion: a frame per directory being walked.
  base::Error Directory(const std::string& start) {
    std::vector<Frame> frames;
    TOVRIK_RETURN_IF_ERROR(Enter(start, frames));
    while (!frames.empty()) {
      Frame& top = frames.back();
      if (top.next == top.listed.entries.size()) {
        frames.pop_back();
        continue;
      }
      if (ctx_.Done()) return ctx_.Err();
      const size_t at = top.next++;
      const platform::DirEntry& e = top.listed.entries[at];
      const std::string child = Child(top.listed.path, e.name);
      switch (top.listed.steps[at]) {
        case DirectoryStep::kFile: TOVRIK_RETURN_IF_ERROR(Entry(child, e.info)); break;
        case DirectoryStep::kSkip: break;
        case DirectoryStep::kSummarize: TOVRIK_RETURN_IF_ERROR(SendTree(top.listed.summaries[top.summary++])); break;
        case DirectoryStep::kTooDeep: TOVRIK_RETURN_IF_ERROR(TooDeep(child)); break;
        case DirectoryStep::kEnter:
          TOVRIK_RETURN_IF_ERROR(Enter(child, frames));  // `top` and `e` are not used past this
          break;
      }
    }
    return Handed(jobs_.Flush(ctx_));
  }

 private:
  struct Frame {
    ListedDirectory listed;
    size_t next = 0;
    size_t summary = 0;  // the next of listed.summaries
  };

  // Takes the directory's listing and its rules; an unreadable one is reported and not entered. The listing
  // comes first so that it can tell whether the directory holds an attribute file, and with what metadata,
  // without a look-up by path; when it failed, the attribute file is looked up by path, so that its own failure
  // still comes first.
  base::Error Enter(const std::string& path, std::vector<Frame>& frames) {
    if (ctx_.Done()) return ctx_.Err();
    auto next = listings_.Pop(ctx_);
    if (!next.ok()) return ctx_.Err() ? ctx_.Err() : kErrListingEnded;
    ListedDirectory listed = std::move(next).value();
    assert(listed.path == path);
    if (listed.err) {
      TOVRIK_RETURN_IF_ERROR(PushRules(path, nullptr));
      return Unreadable(path, listed.err);
    }
    TOVRIK_RETURN_IF_ERROR(PushRules(path, &listed.entries));
    frames.push_back(Frame{std::move(listed), 0, 0});
    return base::Error();
  }

  // A failed hand-over of jobs ends the walk with the run's error when the run is done.
  base::Error Handed(const base::Error& err) {
    if (err) return ctx_.Err() ? ctx_.Err() : err;
    return base::Error();
  }

  base::Error TooDeep(const std::string& path) {
    if (o_.ErrorPolicy != kPolicyContinue) return ErrTreeDepthExceeded;
    result r;
    r.path = path;
    r.skipped = true;
    r.omission = kOmissionTreeDepthLimit;
    r.warnings.push_back({path, kOmissionTreeDepthLimit, ErrTreeDepthExceeded.message() + "; directory omitted"});
    return Send(std::move(r));
  }

  base::Error Send(result r) {
    if (!send_(std::move(r))) return ctx_.Err() ? ctx_.Err() : base::kErrCanceled;
    return base::Error();
  }

  base::Error Unreadable(const std::string& path, const base::Error& err) {
    if (o_.ErrorPolicy != kPolicyContinue) return err;
    result r;
    r.path = path;
    r.skipped = true;
    r.unreadableTree = true;
    if (base::Is(err, platform::ErrPermission)) {
      r.warnings.push_back({path, "permission_denied", "directory not accessible: " + err.message()});
    } else {
      r.warnings.push_back({path, "walk_error", err.message()});
    }
    return Send(std::move(r));
  }

  base::Error SendTree(const EnvTreeMatch& match) {
    const EnvTreeSummary s = SummarizeEnvTree(root_, o_.SummarizeTreeEntryCap, match);
    result r;
    r.envTree = profile::SummarizedTree{s.Match.Path, s.Match.Kind, s.Match.Ecosystem, s.Match.Marker, s.Match.Basis,
                                        s.Entries,    s.Bytes,      s.Bounded,         s.LowerBound,   s.Reason};
    return Send(std::move(r));
  }

  // The attribute file's metadata: from the directory's listing when it has it (no entry: it does not exist),
  // else looked up by path.
  base::Result<platform::FileInfo> AttributeFileInfo(const std::string& file,
                                                     const std::vector<platform::DirEntry>* listing) {
    if (listing == nullptr) return root_.Lstat(file);
    constexpr std::string_view kName = ".gitattributes";
    auto at = std::lower_bound(listing->begin(), listing->end(), kName,
                               [](const platform::DirEntry& e, std::string_view name) { return e.name < name; });
    if (at == listing->end() || at->name != kName) return base::Wrap(platform::ErrNotExist, "lstat " + file);
    if (at->info) return *at->info;
    return root_.Lstat(file);
  }

  base::Error PushRules(const std::string& dir, const std::vector<platform::DirEntry>* listing) {
    stack_.resize(std::min(stack_.size(), DepthOf(dir)));
    const std::string file = Child(dir, ".gitattributes");
    auto warn = [&](const char* message) {
      stack_.emplace_back();
      return Send(WarningOnly(file, std::string(kUnsupportedAttributes), message));
    };
    auto info = AttributeFileInfo(file, listing);
    if (!info.ok()) {
      const base::Error& err = info.error();
      if (base::Is(err, platform::ErrNotExist) || (Unreachable(err) && o_.ErrorPolicy == kPolicyContinue)) {
        stack_.emplace_back();
        return base::Error();
      }
      return base::WrapWithText(err, "inspect " + file + ": " + err.message());
    }
    if (!info->IsRegular()) return warn("attribute file is not a regular file; rules ignored");
    if (info->size > kAttributeFileLimit) return warn("attribute file exceeds 1 MiB; rules ignored");
    auto read = readBoundedSize(root_, file, kAttributeFileLimit);
    if (!read.ok()) return read.error();
    if (read->truncated) return warn("attribute file exceeds 1 MiB; rules ignored");
    parsedAttributes parsed = parseAttributesBoundedFrom(file, file, read->content, kAttributeRuleBudget - accepted_);
    if (parsed.exceeded) {
      stack_.emplace_back();
      return Send(
          WarningOnly(file, std::string(kUnsupportedAttributes),
                      "attribute rules exceed " + std::to_string(kAttributeRuleBudget) + " rule limit; rules ignored"));
    }
    accepted_ += static_cast<int64_t>(parsed.rules.size());
    stack_.push_back(std::move(parsed.rules));
    if (parsed.warnings.empty()) return base::Error();
    result r;
    for (std::string& text : parsed.warnings) {
      r.warnings.push_back({file, std::string(kUnsupportedAttributes), std::move(text)});
    }
    return Send(std::move(r));
  }

  // `listed` is the metadata the directory listing took for the entry, which spares a second look-up.
  base::Error Entry(const std::string& path, const std::optional<platform::FileInfo>& listed) {
    auto info = listed ? base::Result<platform::FileInfo>(*listed) : root_.Lstat(path);
    if (!info.ok()) return info.error();
    if (!info->IsRegular()) {
      result r;
      r.path = path;
      r.skipped = true;
      r.warnings.push_back({path, "non_regular_file", "symlink or special file skipped"});
      return Send(std::move(r));
    }
    stack_.resize(std::min(stack_.size(), DepthOf(path)));
    job j;
    j.path = path;
    j.size = info->size;
    j.listedRegular = true;
    // Without a rule above the file (and without a trace to show) nothing is resolved: the attributes stay unset.
    const bool traced = path == o_.ExplainPath;
    if (traced || std::any_of(stack_.begin(), stack_.end(), [](const auto& rules) { return !rules.empty(); })) {
      auto resolved = resolveAttributeRuleSets(ctx_, path, stack_, traced);
      if (!resolved.ok()) return resolved.error();
      j.attrs = std::move(resolved->attrs);
      j.traceOverrides = std::move(resolved->trace);
    }
    return Handed(jobs_.Put(ctx_, std::move(j)));
  }

  platform::FileSystem& root_;
  const Options& o_;
  const base::Context& ctx_;
  base::BoundedQueue<ListedDirectory>& listings_;
  JobSink& jobs_;
  const SendFunction& send_;
  std::vector<std::vector<attributeRule>> stack_;
  int64_t accepted_ = 0;
};

// The listing task's side: the directories in the walk's order, each listed once and handed over at once, and
// the count of the entries that count toward the limit, taken in the walk's order of entries.
class Lister {
 public:
  Lister(platform::FileSystem& root, const Options& o, const base::Context& ctx,
         base::BoundedQueue<ListedDirectory>& out)
      : root_(root), o_(o), ctx_(ctx), out_(out) {}

  // Returns true once the limit is reached. Iterative, like the walk.
  base::Result<bool> Directory(const std::string& start) {
    std::vector<Frame> frames;
    TOVRIK_RETURN_IF_ERROR(Enter(start, frames));
    while (!frames.empty()) {
      Frame& top = frames.back();
      if (top.next == top.steps.size()) {
        frames.pop_back();
        continue;
      }
      if (ctx_.Done()) return ctx_.Err();
      const DirectoryStep step = top.steps[top.next++];
      if (step == DirectoryStep::kEnter) {
        const std::string child = Child(top.path, top.entered[top.child++]);
        TOVRIK_RETURN_IF_ERROR(Enter(child, frames));  // `top` is not used past this
        continue;
      }
      if (step == DirectoryStep::kFile && ++count_ >= o_.MaxTreeSize) return true;
    }
    return false;
  }

 private:
  struct Frame {
    std::string path;
    std::vector<DirectoryStep> steps;
    std::vector<std::string> entered;  // the names of the kEnter steps, in order
    size_t next = 0;
    size_t child = 0;
  };

  // Lists the directory, decides each of its entries and hands the listing over. A directory that cannot be
  // listed fails the listing, except for an unreachable one in a "continue" run, which the walk reports.
  base::Error Enter(const std::string& path, std::vector<Frame>& frames) {
    if (ctx_.Done()) return ctx_.Err();
    ListedDirectory listed;
    listed.path = path;
    auto entries = root_.ReadDir(path);
    if (!entries.ok()) {
      if (o_.ErrorPolicy != kPolicyContinue || !Unreachable(entries.error())) {
        return entries.error();
      }
      listed.err = entries.error();
      return Hand(std::move(listed));
    }
    listed.entries = std::move(entries).value();
    Frame frame;
    frame.path = path;
    listed.steps.reserve(listed.entries.size());
    for (const platform::DirEntry& e : listed.entries) {
      DirectoryStep step = DirectoryStep::kFile;
      if (e.type == platform::FileType::kDirectory) {
        std::optional<EnvTreeMatch> env;
        step = StepFor(root_, o_, Child(path, e.name), e.name, &env);
        if (step == DirectoryStep::kSummarize) listed.summaries.push_back(std::move(*env));
        if (step == DirectoryStep::kEnter) frame.entered.push_back(e.name);
      }
      listed.steps.push_back(step);
    }
    frame.steps = listed.steps;
    TOVRIK_RETURN_IF_ERROR(Hand(std::move(listed)));
    frames.push_back(std::move(frame));
    return base::Error();
  }

  base::Error Hand(ListedDirectory listed) { return out_.Push(ctx_, std::move(listed)); }

  platform::FileSystem& root_;
  const Options& o_;
  const base::Context& ctx_;
  base::BoundedQueue<ListedDirectory>& out_;
  int64_t count_ = 0;
};

}  // namespace

const base::Error kErrListingEnded = base::NewSentinel("directory listing ended early");

base::Result<bool> DirectorySource::list(const base::Context& ctx, const std::function<void()>& stopped) {
  // The walk waits for listings until the queue is closed, whatever ends the listing (an exception included).
  base::ScopeExit close_on_exit([this] { listings_.Close(); });
  base::Result<bool> tripped = ctx.Done() ? base::Result<bool>(ctx.Err()) : base::Result<bool>(false);
  if (tripped.ok()) {
    Lister l(*root_, options_, ctx, listings_);
    tripped = l.Directory(".");
  }
  if ((!tripped.ok() || *tripped) && stopped) stopped();
  return tripped;
}

base::Error DirectorySource::walk(const base::Context& ctx, JobQueue& jobs, const SendFunction& send) {
  JobSink sink(jobs);
  Walker w(*root_, options_, ctx, listings_, sink, send);
  return w.Directory(".");
}

base::Error DirectorySource::walkBatches(const base::Context& ctx, JobBatchQueue& jobs, const SendFunction& send,
                                         HeadMarks* marks) {
  JobSink sink(jobs, marks);
  Walker w(*root_, options_, ctx, listings_, sink, send);
  return w.Directory(".");
}

}  // namespace tovrik::scanner

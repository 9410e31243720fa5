/*
 * Gathers the files of a scan that may declare builds, services or processes, keeps a bounded set
 * of them and turns the kept ones into one report. Detect may run on several workers: it notes a
 * file's directories and its path as a possible Procfile target, filters by name, path and size,
 * then parses outside the lock and puts the result into a list sorted by path. Finish works
 * through that list on a copy of the shared report, resolving targets, assigning ids, sorting and
 * cutting to the limits. It belongs after the last Detect, since targets are resolved against the
 * files seen so far.
 */
#include "deployables/collector.h"

#include <algorithm>
#include <exception>

#include "base/context.h"
#include "base/hash.h"
#include "base/path.h"
#include "base/strings.h"
#include "base/utf8.h"
#include "deployables/aspire_alias.h"
#include "deployables/procfile.h"

namespace tovrik::deployables {
namespace {

constexpr std::string_view kInvalidPathMessage = "A candidate path was invalid or exceeded the string limit.";
constexpr std::string_view kIncompleteMessage = "The scanner's bounded view did not contain the complete declaration.";
constexpr std::string_view kInventoryMessage =
    "Procfile target binding was disabled because the selected source-path inventory exceeded its bound.";
constexpr std::string_view kBudgetMessage =
    "Only the lexically first declaration candidates within the file and input-byte budgets were parsed.";
constexpr std::string_view kUnresolvedMessage = "Some Procfile targets did not resolve to one selected source file.";

bool ValidPath(std::string_view p, int64_t max_bytes) {
  return !p.empty() && static_cast<int64_t>(p.size()) <= max_bytes && base::utf8::Valid(p) &&
         base::path::Clean(p) == p && p != "." && p[0] != '/' && !base::path::ClimbsOut(p);
}

// Adds `dir` (a file's directory) and the directories above it, up to the first one already there.
void AddAncestors(std::set<std::string>& dirs, std::string dir) {
  // Stopping at a known directory is sound because a directory is inserted together with its
  // parents: after a/b/c.txt has added a/b and a, a/d.txt finds a and stops.
  while (dir != "." && dir != "/") {
    auto [at, added] = dirs.insert(std::move(dir));
    if (!added) return;
    dir = base::path::Dir(*at);
  }
}

}  // namespace

bool IsCandidate(std::string_view path) {
  // Only the first segment is tested, so docs/Dockerfile is excluded and src/docs/Dockerfile is
  // not. Without a slash, find gives npos and the whole name is compared.
  std::string first = base::ToLowerASCII(path.substr(0, path.find('/')));
  static constexpr std::string_view kExcluded[] = {"doc",     "docs",     "sample",       "samples",
                                                   "example", "examples", "documentation"};
  for (std::string_view e : kExcluded) {
    if (first == e) return false;
  }
  if (path == "Procfile") return true;
  std::string base = base::ToLowerASCII(base::path::Base(path));
  std::string dir = base::path::Dir(path);
  if (base == "makefile") return dir == ".";
  if (base == "dockerfile" || base::HasPrefix(base, "dockerfile.") || base == "jenkinsfile" ||
      base::HasPrefix(base, "jenkinsfile.") || base == "pom.xml") {
    return true;
  }
  if (base == "program.cs") return IsAppHostDir(dir);
  std::string_view ext = base::path::Ext(base);
  // The named compose, GitLab, chart and serverless files all end in one of these.
  return ext == ".tf" || ext == ".yml" || ext == ".yaml";
}

Collector::Collector(Source source, Limits limits)
    : targets_(std::make_unique<internal::ProcfileTargetInventory>()),
      aspire_(std::make_unique<internal::AspireAliasWatch>()) {
  report_.Source = std::move(source);
  report_.Limits = limits.Normalized();
}

Collector::~Collector() = default;

std::shared_ptr<Collector> NewCollector(Source source, Limits limits) {
  return std::make_shared<Collector>(std::move(source), limits);
}

base::Error Collector::Detect(const base::Context& ctx, const profile::File& file, std::vector<profile::Finding>&) {
  if (ctx.Done()) return ctx.Err();
  {
    // Every worker comes here for every file: the directory is made before the lock is taken.
    std::string dir = base::path::Dir(file.Path);
    std::lock_guard lock(mu_);
    AddAncestors(dirs_, std::move(dir));
    // Non-candidates count too: a Procfile target such as app.py is an ordinary source file and
    // may arrive after the Procfile naming it, so matching waits for Finish.
    targets_->Add(file.Path);
    if (file.Path == "Procfile") procfile_seen_ = true;
  }
  for (const std::string& root : internal::AspireAliasRoots(file.Path)) {
    ObserveAspireAliasSource(file.Path, root, file.Size, file.Content);
  }
  if (!IsCandidate(file.Path)) {
    std::lock_guard lock(mu_);
    ++report_.Coverage.SelectedFiles;
    return {};
  }
  const Limits& limits = report_.Limits;  // fixed after construction
  if (!ValidPath(file.Path, limits.StringBytes)) {
    std::lock_guard lock(mu_);
    ++report_.Coverage.SelectedFiles;
    ++report_.Coverage.CandidateFiles;
    report_.Omit(Bounded(file.Path), code::kInvalidPath, kInvalidPathMessage, 1);
    return {};
  }
  // A size that differs from the content length means the content is not the whole file. Past this
  // point the two agree, which lets pending_bytes_ grow by file.Size and shrink by content.size()
  // without drifting.
  if (file.Size != static_cast<int64_t>(file.Content.size()) || file.Size > limits.FileBytes) {
    std::lock_guard lock(mu_);
    ++report_.Coverage.SelectedFiles;
    ++report_.Coverage.CandidateFiles;
    report_.Omit(file.Path, code::kIncompleteRead, kIncompleteMessage, 1);
    return {};
  }
  // The file is read here, beside the other workers, unless the budget has already dropped its path: the finish,
  // which runs after the scan alone, then only assembles. A file the budget drops later was read for nothing.
  bool dropped = false;
  {
    std::lock_guard lock(mu_);
    // evicted_ must be asked first: cutoff_ starts empty, and any path compares greater than or
    // equal to an empty string.
    dropped = evicted_ && file.Path >= cutoff_;
  }
  Parsed parsed;
  if (!dropped) parsed = ParseShown(file.Path, file.Content, ctx);
  std::lock_guard lock(mu_);
  ++report_.Coverage.SelectedFiles;
  ++report_.Coverage.CandidateFiles;
  // Tested again because another worker may have evicted files while this one was parsing. cutoff_
  // only moves down, so the earlier test can never have skipped a parse that is needed here.
  if (evicted_ && file.Path >= cutoff_) {
    ++budget_drops_;
    return {};
  }
  auto at = std::lower_bound(pending_.begin(), pending_.end(), file.Path,
                             [](const PendingFile& f, std::string_view p) { return f.path < p; });
  pending_.insert(at, PendingFile{std::string(file.Path), std::string(file.Content), std::move(parsed)});
  pending_bytes_ += file.Size;
  // The greatest path leaves first, which may be the file just added. With InputBytes 50, a.yml of
  // 10 bytes and b.yml of 100 make 110, so b.yml goes and becomes the cutoff; c.yml of 5 bytes is
  // then refused although it would fit, which keeps the result independent of arrival order.
  while (static_cast<int64_t>(pending_.size()) > limits.Files || pending_bytes_ > limits.InputBytes) {
    PendingFile& last = pending_.back();
    if (!evicted_ || last.path < cutoff_) cutoff_ = last.path;
    evicted_ = true;
    pending_bytes_ -= static_cast<int64_t>(last.content.size());
    pending_.pop_back();
    ++budget_drops_;
  }
  return {};
}

void Collector::ObserveAspireAliasSource(std::string_view path, const std::string& root, int64_t size,
                                         std::string_view content) {
  {
    std::lock_guard lock(mu_);
    if (!aspire_->Admit(root, size)) return;
  }
  std::string_view issue = internal::ClassifyAspireAliasSource(path, size, content);
  if (issue.empty()) return;
  std::lock_guard lock(mu_);
  aspire_->Record({root, std::string(path), std::string(issue)});
}

// value() cannot meet an error here: the other overload returns one only for a done context, and
// the background context is never done.
Report Collector::Finish() const { return Finish(base::Context::Background()).value(); }

// Exceptions are held rather than let out on the worker, so Finish can raise them in path order
// and a file the budget drops never raises one.
Collector::Parsed Collector::ParseShown(std::string_view path, std::string_view content, const base::Context& ctx) {
  Parsed out;
  try {
    out.read = internal::Parse(path, content, ctx);
    if (out.read.recognised) out.digest = base::Hex(base::Sha256Sum(content));
  } catch (...) {
    out.thrown = std::current_exception();
  }
  out.complete = !ctx.Done();
  return out;
}

base::Result<Report> Collector::Finish(const base::Context& ctx) const {
  std::lock_guard lock(mu_);
  // The kept files' outcomes, taken in path order as if read one after another now; a file whose read stopped
  // short (the scan's context was done meanwhile) is read again here.
  Report r = report_;
  // Everything below changes r, which is a copy, so a second Finish does not add the same
  // omissions again.
  r.Directories = dirs_;
  if (procfile_seen_ && targets_->capped()) r.Omit("Procfile", code::kProcfileInventoryLimit, kInventoryMessage, 1);
  if (budget_drops_ > 0) r.Omit("", code::kSelectionBudget, kBudgetMessage, budget_drops_);
  std::vector<BuildContext> contexts;
  for (const PendingFile& f : pending_) {
    if (ctx.Done()) return ctx.Err();
    ++r.Coverage.ReadFiles;
    r.Coverage.InspectedBytes += static_cast<int64_t>(f.content.size());
    const Parsed again = f.parsed.complete ? Parsed{} : ParseShown(f.path, f.content, ctx);
    const Parsed& parsed = f.parsed.complete ? f.parsed : again;
    if (parsed.thrown) std::rethrow_exception(parsed.thrown);
    internal::ReadResult read = parsed.read;
    if (ctx.Done()) return ctx.Err();  // the reader may have stopped short
    // Issues win over an error: they are noted and the definitions that were read still go on. An
    // error without issues ends the file's part.
    if (!read.issues.empty()) {
      for (const auto& [code, n] : read.issues) r.Omit(f.path, code, read.issue_message, n);
    } else if (read.error) {
      r.Omit(f.path, code::kParseError, read.error.message(), 1);
      continue;
    }
    if (!read.recognised) continue;
    ++r.Coverage.ParsedFiles;
    const std::string& digest = parsed.digest;
    if (int64_t n = internal::ResolveProcfileTargets(read.definitions, *targets_); n > 0) {
      r.Omit(f.path, code::kProcfileTargetUnresolved, kUnresolvedMessage, n);
    }
    for (Definition& d : read.definitions) {
      d.Path = f.path;
      d.SourceSHA256 = digest;
      d.ID = StableID(d);
      std::stable_sort(d.Evidence.begin(), d.Evidence.end(), EvidenceLess);
      std::stable_sort(d.References.begin(), d.References.end(), ReferenceLess);
      // Makefile definitions do not reach the report as definitions. They serve only to pair a
      // local build context with a local Dockerfile; if several qualify, the last of each kind is
      // taken, and half a pair is dropped.
      if (d.Provider != providers::kMakefile) {
        r.Definitions.push_back(std::move(d));
        continue;
      }
      const Reference* file = nullptr;
      const Reference* context = nullptr;
      for (const Reference& ref : d.References) {
        if (ref.Qualification != "local") continue;
        if (ref.Kind == "dockerfile") file = &ref;
        if (ref.Kind == "build_context") context = &ref;
      }
      if (file != nullptr && context != nullptr) {
        contexts.push_back({f.path, context->Value, file->Value, context->Evidence, file->Evidence});
      }
    }
  }
  aspire_->Suppress(r);
  // Equal ids keep the order of their files (path order) and of their readers.
  std::stable_sort(r.Definitions.begin(), r.Definitions.end(),
                   [](const Definition& a, const Definition& b) { return a.ID < b.ID; });
  const Limits& limits = r.Limits;
  if (static_cast<int64_t>(r.Definitions.size()) > limits.Definitions) {
    r.Omissions[std::string(code::kDefinitionLimit)] += static_cast<int64_t>(r.Definitions.size()) - limits.Definitions;
    r.Definitions.resize(static_cast<size_t>(limits.Definitions));
    profile::MarkPartial(r.Status);
  }
  int64_t used = 0;
  for (Definition& d : r.Definitions) {
    // References share one allowance in id order. used never passes the limit, so room is at least
    // 0 and the resize is valid: with a limit of 2 and one reference each, a and b use it up and c
    // keeps none.
    int64_t room = limits.References - used;
    if (static_cast<int64_t>(d.References.size()) > room) {
      r.Omissions[std::string(code::kReferenceLimit)] += static_cast<int64_t>(d.References.size()) - room;
      d.References.resize(static_cast<size_t>(room));
      d.Coverage = kCoverageQualified;
      profile::MarkPartial(r.Status);
    }
    used += static_cast<int64_t>(d.References.size());
  }
  for (BuildContext& c : contexts) {
    // A build context holds two references, the context and the Dockerfile, and is kept whole or
    // not at all; a refused one adds 1 to the omissions, not 2.
    if (used + 2 > limits.References) {
      r.Omissions[std::string(code::kReferenceLimit)] += 1;
      profile::MarkPartial(r.Status);
      continue;
    }
    r.BuildContexts.push_back(std::move(c));
    used += 2;
  }
  r.Coverage.RetainedReferences = used;
  r.Coverage.RetainedDefinitions = static_cast<int64_t>(r.Definitions.size());
  std::stable_sort(r.Diagnostics.begin(), r.Diagnostics.end(), [](const Diagnostic& a, const Diagnostic& b) {
    return a.Path != b.Path ? a.Path < b.Path : a.Code < b.Code;
  });
  return r;
}

}  // namespace tovrik::deployables

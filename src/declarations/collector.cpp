#include "declarations/collector.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "base/context.h"
#include "base/parallel.h"
#include "base/path.h"
#include "base/strings.h"
#include "base/task_group.h"
#include "base/utf8.h"
#include "declarations/bridge.h"
#include "declarations/readers.h"
#include "platform/system.h"
#include "profile/section.h"
#include "projects/kinds.h"

namespace tovrik::declarations {

namespace kinds = projects::kinds;

const base::Error kErrManifestRead = base::NewSentinel("could not read a selected declaration manifest");
const base::Error kErrNoReader = base::NewSentinel("declaration candidate has no selected-source reader");

namespace {

constexpr int64_t kMaxPathBytes = 8192;
// The finish's reads ahead: at most this many candidates at once, on at most this many threads.
constexpr size_t kReadBatch = 64;
constexpr size_t kReadThreads = 8;

constexpr std::string_view kInvalidPathCode = "invalid-path-text";
constexpr std::string_view kInvalidPathMessage = "A selected filename cannot be represented faithfully as UTF-8.";
constexpr std::string_view kInventoryCode = "inventory-limit";
constexpr std::string_view kInventoryMessage = "The declaration inventory path limit was reached.";
constexpr std::string_view kCountCode = "manifest-count-limit";
constexpr std::string_view kCountMessage = "Only the lexically first supported manifests were retained.";
constexpr std::string_view kReadLimitCode = "manifest-read-limit";
constexpr std::string_view kReadLimitMessage =
    "One or more manifests exceeded the per-file or total manifest read limit.";
constexpr std::string_view kIncompleteCode = "incomplete-manifest";
constexpr std::string_view kIncompleteMessage =
    "One or more manifests changed, were incomplete, or exceeded a read limit.";
constexpr std::string_view kReportLimitCode = "report-limit";
constexpr std::string_view kReportLimitMessage = "The retained declaration report limit was reached.";
constexpr std::string_view kSkipMessage = "The selected inventory was not analyzed.";

bool underNodeModules(std::string_view path) {
  return ("/" + std::string(path) + "/").find("/node_modules/") != std::string::npos;
}

// Once files were omitted, no target can be said to be missing any more.
void unassertMissing(Report& r, bool keep_local_artifacts_unknown) {
  for (Project& p : r.Projects) {
    for (Reference& ref : p.References) {
      if (ref.TargetStatus != "missing") continue;
      ref.TargetStatus = keep_local_artifacts_unknown && ref.Kind == kinds::kLocalArtifact ? "unknown" : "unresolved";
      ref.State = "unresolved";
    }
  }
}

}  // namespace

Collector::Collector(std::string source, std::string tree, int64_t max_file_bytes)
    : report_(std::make_shared<Report>()), read_limit_(ManifestByteLimit(max_file_bytes)) {
  report_->Source = std::move(source);
  report_->Tree = std::move(tree);
  report_->Limits.ManifestBytes = read_limit_;
}

void Collector::SetErrorPolicy(profile::ErrorPolicy policy) { error_policy_ = policy; }

void Collector::EnableProjectRecords() {
  if (!finished_) retain_records_ = true;
}

void Collector::addReportDiagnosticOnce(std::string_view code, std::string_view message) {
  for (const Diagnostic& d : report_->Diagnostics) {
    if (d.Path == "." && d.Code == code) return;
  }
  report_->Diagnostics.push_back({".", std::string(code), std::string(message)});
}

void Collector::remember(std::vector<std::string>& list, const std::string& path) {
  if (omitted_paths_.size() + omitted_trees_.size() < kMaxRememberedOmissions) {
    list.push_back(path);
  } else {
    ++unattributed_omitted_;
  }
}

void Collector::OmitPath(const std::string& path) {
  ++report_->Coverage.OmittedFiles;
  if (IsManifest(path)) remember(omitted_paths_, path);
}

void Collector::OmitTree(const std::string& path) {
  ++report_->Coverage.OmittedFiles;
  if (underNodeModules(path)) return;
  remember(omitted_trees_, path);
}

void Collector::Add(const std::string& path, const Candidate* candidate) {
  Coverage& cov = report_->Coverage;
  ++cov.SelectedFiles;
  if (!base::utf8::Valid(path) || (candidate && !base::utf8::Valid(candidate->Path))) {
    OmitPath(path);
    report_->Status = profile::Spell(profile::Status::kPartial);
    addReportDiagnosticOnce(kInvalidPathCode, kInvalidPathMessage);
    if (candidate) ++cov.ManifestCandidates;
    return;
  }
  const bool long_path = static_cast<int64_t>(path.size()) > kMaxPathBytes;
  if (!long_path && static_cast<int64_t>(files_.size()) < kInventoryPaths) {
    // Below the limit the one search that inserts a new path also finds a path seen before.
    if (!files_.insert(path).second) return;
  } else if (files_.count(path) > 0) {
    return;
  } else {
    report_->Status = profile::Spell(profile::Status::kPartial);
    addReportDiagnosticOnce(kInventoryCode, kInventoryMessage);
    if (!long_path && !files_.empty() && path < *files_.rbegin()) {
      auto top = std::prev(files_.end());
      const std::string evicted = *top;
      files_.erase(top);
      file_sizes_.erase(evicted);
      OmitPath(evicted);
      files_.insert(path);
    } else {
      OmitPath(path);
    }
  }

  if (!candidate) return;
  if (static_cast<int64_t>(candidate->Path.size()) > kMaxPathBytes) {
    OmitPath(candidate->Path);
    return;
  }
  ++cov.ManifestCandidates;
  if (static_cast<int64_t>(candidates_.size()) < kDocuments) {
    candidates_.insert_or_assign(candidate->Path, *candidate);
    return;
  }
  report_->Status = profile::Spell(profile::Status::kPartial);
  addReportDiagnosticOnce(kCountCode, kCountMessage);
  auto top = std::prev(candidates_.end());
  if (candidate->Path >= top->first) {
    OmitPath(candidate->Path);
    return;
  }
  const std::string evicted = top->first;
  candidates_.erase(top);
  OmitPath(evicted);
  candidates_.insert_or_assign(candidate->Path, *candidate);
}

void Collector::RecordSelectedFileSize(const std::string& path, int64_t size) {
  const std::string_view ext = base::path::Ext(path);
  if ((!base::EqualFoldASCII(ext, ".jar") && !base::EqualFoldASCII(ext, ".dll")) || size < 0 ||
      files_.count(path) == 0) {
    return;
  }
  file_sizes_[path] = size;
}

base::Result<profile::SectionPtr> Collector::Finish(const base::Context& ctx, scanner::FinishReaders* readers) {
  if (!finished_) {
    finished_ = true;
    finish_err_ = finish(ctx, readers);
  }
  if (finish_err_) return finish_err_;
  return profile::SectionPtr(report_);
}

// What reading and parsing one candidate gave, made ahead of its turn.
struct Collector::Ahead {
  bool made = false;
  base::Error err;              // the read's error
  int64_t got = 0;              // bytes read
  int64_t size = 0;             // the size the read reported
  std::optional<Document> doc;  // parsed when the read was whole and within the limit
};

// Reads a candidate and parses it when the read was whole and within the limit.
Collector::Ahead Collector::readOne(const base::Context& ctx, const std::string& path,
                                    const Candidate& candidate) const {
  Ahead a;
  a.made = true;
  auto read = candidate.Read(ctx, read_limit_ + 1);
  if (!read.ok()) {
    a.err = read.error();
    return a;
  }
  a.got = static_cast<int64_t>(read->data.size());
  a.size = read->size;
  if (a.got == a.size && a.size <= read_limit_) a.doc = Parse(path, read->data);
  return a;
}

void Collector::readAhead(const base::Context& ctx, scanner::FinishReaders* readers,
                          const std::vector<std::pair<const std::string*, Candidate*>>& order, size_t from,
                          int64_t total, std::vector<Ahead>& ahead) {
  // The candidates from `from` on that would be read one after another if every read before them gave the size
  // the walk listed: while those sizes fit in the input budget left, their turns cannot depend on what the reads
  // give. Taken in path order afterwards, any outcome the budget does not cover after all (a file grown since the
  // walk) is dropped exactly as it would have been, and a candidate not read ahead is read at its turn: the reads
  // have no effect but their content, so what the section says is the same.
  std::vector<size_t> batch;
  int64_t planned = total;
  for (size_t i = from; i < order.size() && batch.size() < kReadBatch; ++i) {
    const Candidate& c = *order[i].second;
    if (c.Size > read_limit_ || c.Size < 0 || c.Size > kInputBytes - planned) {
      if (c.Size >= 0 && c.Size <= read_limit_) break;  // the budget ends here
      continue;                                         // never read, whatever the budget
    }
    planned += c.Size;
    if (!c.Legacy && c.Read && !ahead[i].made) batch.push_back(i);
  }
  if (batch.size() < 2) return;
  const scanner::FinishThreads threads(readers, workers_, kReadThreads, batch.size());
  if (threads.count() < 2) return;
  const base::Error crashed = base::ParallelFor(batch.size(), threads.count(), [&](size_t k) {
    const size_t i = batch[k];
    ahead[i] = readOne(ctx, *order[i].first, *order[i].second);
  });
  // A read that let something out is made again at its turn, where it raises as it always did.
  if (crashed) {
    for (size_t i : batch) ahead[i] = Ahead();
  }
}

void Collector::readCandidates(const base::Context& ctx, scanner::FinishReaders* readers,
                               std::vector<Document>& documents, base::Error& err) {
  Report& r = *report_;
  int64_t total = 0;
  std::vector<std::pair<const std::string*, Candidate*>> order;
  order.reserve(candidates_.size());
  for (auto& [path, candidate] : candidates_) order.emplace_back(&path, &candidate);
  const bool parallel = platform::BoundedThreads(workers_, kReadThreads) > 1;
  std::vector<Ahead> ahead(parallel ? order.size() : 0);
  for (size_t i = 0; i < order.size(); ++i) {
    const std::string& path = *order[i].first;
    Candidate& candidate = *order[i].second;
    if (ctx.Done()) {
      err = ctx.Err();
      return;
    }
    if (candidate.Size > read_limit_ || candidate.Size < 0 || candidate.Size > kInputBytes - total) {
      OmitPath(path);
      r.Status = profile::Spell(profile::Status::kPartial);
      addReportDiagnosticOnce(kReadLimitCode, kReadLimitMessage);
      continue;
    }
    std::optional<Document> doc;
    if (candidate.Legacy) {
      doc = fromLegacy(path, *candidate.Legacy);
      total += candidate.Size;
    } else {
      if (!candidate.Read) {
        err = kErrNoReader;
        return;
      }
      if (parallel && !ahead[i].made) readAhead(ctx, readers, order, i, total, ahead);
      Ahead made = parallel ? std::move(ahead[i]) : Ahead();
      if (!made.made) made = readOne(ctx, path, candidate);
      if (made.err) {
        const base::Error& e = made.err;
        if (ctx.Done()) {
          err = ctx.Err();
          return;
        }
        if (base::Is(e, base::kErrCanceled)) {
          err = base::kErrCanceled;
          return;
        }
        if (base::Is(e, base::kErrDeadlineExceeded)) {
          err = base::kErrDeadlineExceeded;
          return;
        }
        if (error_policy_ != profile::ErrorPolicy::kContinue) {
          err = kErrManifestRead;
          return;
        }
        OmitPath(path);
        r.Status = profile::Spell(profile::Status::kPartial);
        if (r.Diagnostics.size() >= kMaxReportDiagnostics) {
          ++r.Coverage.OmittedDiagnostics;
        } else {
          r.Diagnostics.push_back({path, "file-read-error", "A selected manifest could not be read."});
        }
        read_errors_.push_back(path);
        continue;
      }
      if (made.got != made.size || made.size > read_limit_ || made.size > kInputBytes - total) {
        OmitPath(path);
        r.Status = profile::Spell(profile::Status::kPartial);
        addReportDiagnosticOnce(kIncompleteCode, kIncompleteMessage);
        continue;
      }
      doc = std::move(made.doc);
      total += made.size;
    }
    if (!doc || doc->Parsed) interpreted_.push_back(path);
    if (doc) {
      if (doc->Parsed) ++r.Coverage.ParsedManifests;
      documents.push_back(std::move(*doc));
    }
  }
}

void Collector::mergeDocuments(std::vector<Document>& documents) {
  Report& r = *report_;
  int64_t encoded = 0;
  for (Document& doc : documents) {
    for (const Diagnostic& d : doc.Diagnostics) {
      if (r.Diagnostics.size() >= kMaxReportDiagnostics) {
        ++r.Coverage.OmittedDiagnostics;
        r.Status = profile::Spell(profile::Status::kPartial);
      } else {
        r.Diagnostics.push_back(d);
      }
    }
    if (!doc.Project) continue;
    Project& p = *doc.Project;
    sortJSON(p.Requirements);
    sortJSON(p.References);
    sortJSON(p.Interfaces);
    const int64_t n = p.Observations();
    const int64_t b = static_cast<int64_t>(CompactSize(p));
    if (r.Coverage.RetainedObservations + n > kTotalObservations || encoded + b > kOutputBytes) {
      OmitPath(p.ID);
      r.Status = profile::Spell(profile::Status::kPartial);
      addReportDiagnosticOnce(kReportLimitCode, kReportLimitMessage);
      continue;
    }
    r.Coverage.RetainedObservations += n;
    encoded += b;
    // The document keeps only its project's id (for the records); the lists move into the report.
    std::string id = p.ID;
    r.Projects.push_back(std::move(p));
    doc.Project->ID = std::move(id);
  }
}

void Collector::boundOutput() {
  Report& r = *report_;
  if (static_cast<int64_t>(CompactSize(r)) <= kOutputBytes) return;
  r.Status = profile::Spell(profile::Status::kPartial);
  addReportDiagnosticOnce(kReportLimitCode, kReportLimitMessage);
  unassertMissing(r, false);
  sortJSON(r.Diagnostics);
  int64_t length = static_cast<int64_t>(CompactSize(r));
  while (length > kOutputTrimBytes && !r.Projects.empty()) {
    const Project& last = r.Projects.back();
    r.Coverage.RetainedObservations -= last.Observations();
    OmitPath(last.ID);
    length -= static_cast<int64_t>(CompactSize(last));
    r.Projects.pop_back();
  }
  while (length > kOutputTrimBytes && r.Diagnostics.size() >= 2) {
    length -= static_cast<int64_t>(CompactSize(r.Diagnostics.back()));
    r.Diagnostics.pop_back();
    ++r.Coverage.OmittedDiagnostics;
  }
}

void Collector::buildRecords(const std::vector<Document>& documents) {
  std::unordered_map<std::string_view, const Project*> index;
  for (const Project& p : report_->Projects) index.emplace(p.ID, &p);
  for (const Document& doc : documents) {
    if (!doc.Project) continue;
    const auto it = index.find(doc.Project->ID);
    if (it == index.end()) continue;
    ProjectRecord rec;
    rec.Project = *it->second;
    rec.Parsed = doc.Parsed;
    rec.Complete = !doc.limited;
    rec.WorkspaceDeclared = doc.workspaceDeclared;
    rec.PythonBuildSystemSeen = doc.Data && doc.Data->PythonBuildSystemSeen();
    records_.push_back(std::move(rec));
  }
  std::sort(records_.begin(), records_.end(),
            [](const ProjectRecord& a, const ProjectRecord& b) { return a.Project.ID < b.Project.ID; });
}

base::Error Collector::finish(const base::Context& ctx, scanner::FinishReaders* readers) {
  std::vector<Document> documents;
  base::Error err;
  readCandidates(ctx, readers, documents, err);
  if (err) return err;
  for (const ResolverSlot& slot : Resolvers()) {
    if (ctx.Done()) return ctx.Err();
    if (slot.run) slot.run(documents, files_);
  }
  resolveLegacy(documents, files_, file_sizes_);
  resolveGradleNames(documents);
  mergeDocuments(documents);

  Report& r = *report_;
  if (!r.Diagnostics.empty() || r.Coverage.OmittedFiles > 0) r.Status = profile::Spell(profile::Status::kPartial);
  if (r.Coverage.OmittedFiles > 0) unassertMissing(r, true);
  sortJSON(r.Diagnostics);
  boundOutput();
  if (retain_records_) buildRecords(documents);
  // The inventory, which the finish no longer needs once it has resolved the documents, freed beside the caller:
  // taking apart the set of every selected path of a large tree one node at a time took the finish about as long
  // as its resolvers.
  struct Spent {
    Inventory files;
    std::map<std::string, int64_t, std::less<>> sizes;
  };
  base::TaskGroup::Current().Release(std::make_unique<Spent>(Spent{std::move(files_), std::move(file_sizes_)}));
  files_.clear();
  file_sizes_.clear();
  candidates_.clear();
  return base::Error();
}

void Collector::Skip(std::string_view code) {
  report_->Status = profile::Spell(profile::Status::kSkipped);
  report_->Diagnostics.push_back({".", std::string(code), std::string(kSkipMessage)});
}

void Collector::Skip(std::string_view code, std::string_view) { Skip(code); }

OmittedPathList Collector::OmittedPaths() const {
  OmittedPathList out{omitted_paths_, omitted_trees_, unattributed_omitted_ == 0};
  std::sort(out.Paths.begin(), out.Paths.end());
  std::sort(out.Trees.begin(), out.Trees.end());
  return out;
}

std::vector<std::string> Collector::InterpretedPaths() const {
  std::vector<std::string> out = interpreted_;
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<ProjectRecord> Collector::ProjectRecords() const {
  if (!finished_ || finish_err_ || !retain_records_) return {};
  return records_;  // each record holds its lists by value: the copy is deep
}

namespace {

// The collector in a scan: a selected file with its candidate (or none) and size, or the omission of a path or of
// a tree the walk could not read or summarized.
class ScanCollector final : public scanner::Accumulator {
 public:
  // Its steps read the result only: the candidate it keeps shares the project document that the projects
  // collector reads too, and neither changes it before the finish. The section depends on the collected files
  // only: all of it is made aside, and Finish takes the outcome. Not when the projects section is collected too
  // (`shares_documents`): its finish writes the lists it resolved into the documents that the candidates share
  // (their Legacy), which this finish reads, so it waits for its turn, after that one.
  ScanCollector(std::unique_ptr<Collector> c, bool shares_documents)
      : Accumulator({.mergesApart = true, .finishesAside = !shares_documents}), c_(std::move(c)) {}

  base::Error Add(scanner::result& r) override {
    if (r.declarationSelected) {
      c_->Add(r.path, r.declarationFile ? &*r.declarationFile : nullptr);
      c_->RecordSelectedFileSize(r.path, r.declarationFile ? r.declarationFile->Size : r.size);
    } else if (r.unreadableTree) {
      c_->OmitTree(r.path);
    } else if (!r.path.empty()) {
      c_->OmitPath(r.path);
    }
    return base::Error();
  }

  void AddSummarizedTree(std::string_view path) override { c_->OmitTree(std::string(path)); }

  base::Error FinishAside(const base::Context& ctx, platform::FileSystem*) override {
    base::Result<profile::SectionPtr> done = c_->Finish(ctx, finishReaders());
    return done.ok() ? base::Error() : done.error();
  }

  base::Error Finish(const scanner::FinishContext& fc) override {
    TOVRIK_ASSIGN_OR_RETURN(fc.report->declarations, c_->Finish(fc.Ctx()));
    if (fc.tree_limits == 0) return base::Error();
    for (size_t i = 0; i < fc.tree_limits; ++i) c_->Skip(scanner::kTreeSizeLimit, kNotAnalyzed);
    fc.report->declarations = c_->Current();
    return base::Error();
  }

  base::Error FinishTreeLimit(const scanner::FinishContext& fc) override {
    c_->Skip(scanner::kTreeSizeLimit, kNotAnalyzed);
    fc.report->declarations = c_->Current();
    return base::Error();
  }

  std::vector<std::string> ReadErrors() const override { return c_->ReadErrors(); }

  const Collector& collector() const { return *c_; }

 private:
  static constexpr std::string_view kNotAnalyzed = "The selected inventory was not analyzed.";
  std::unique_ptr<Collector> c_;
};

}  // namespace

const Collector* Collector::FromScan(const scanner::Accumulator* c) {
  const auto* scan = dynamic_cast<const ScanCollector*>(c);
  return scan != nullptr ? &scan->collector() : nullptr;
}

base::Result<std::unique_ptr<scanner::Accumulator>> NewScanCollector(const scanner::CollectorSetup& setup) {
  const scanner::Options& o = *setup.options;
  const std::string tree = setup.source.mode == "git" ? setup.source.tree : std::string();
  auto c = std::make_unique<Collector>(setup.source.mode, tree, o.MaxFileBytes);
  c->SetErrorPolicy(o.ErrorPolicy);
  c->SetWorkers(o.Workers);
  if (o.Focus || o.Sections.Has(profile::SectionId::kEnvironments) || o.Sections.Has(profile::SectionId::kLockfiles)) {
    c->EnableProjectRecords();
  }
  return std::unique_ptr<scanner::Accumulator>(
      std::make_unique<ScanCollector>(std::move(c), o.Sections.Has(profile::SectionId::kProjects)));
}

}  // namespace tovrik::declarations

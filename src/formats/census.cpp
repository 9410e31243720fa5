#include "formats/census.h"

#include <algorithm>

#include "base/context.h"
#include "base/parallel.h"
#include "base/path.h"
#include "base/utf8.h"
#include "formats/inspect.h"
#include "json/writer.h"
#include "platform/system.h"
#include "profile/section.h"

namespace tovrik::formats {
namespace {

constexpr size_t kReadThreads = 16;
// Candidates read and inspected together, at most.
constexpr size_t kBatch = 256;

void DowngradeToPrefix(Observation& o) {
  for (Evidence& e : o.evidence) {
    if (e.basis == "complete_validation") e.basis = "parsed_prefix";
  }
  o.read_scope = "prefix";
}

}  // namespace

Collector::Collector(std::string_view mode, std::string_view tree, int64_t max_source_bytes)
    : report_(std::make_shared<Report>()),
      // Paths are distinct: the candidates take room to keep the merge's offers free of reordering.
      candidates_(static_cast<size_t>(kFiles), PathKey(), static_cast<size_t>(kFiles) / 2),
      max_source_bytes_(max_source_bytes) {
  report_->source.mode = std::string(mode);
  report_->source.tree = std::string(tree);
  report_->source.consistency = mode == "git" ? "selected_git_tree" : "live_directory_reads";
  report_->limits.max_source_file_bytes = max_source_bytes;
}

void Collector::SetErrorPolicy(profile::ErrorPolicy policy) {
  continue_on_error_ = policy == profile::ErrorPolicy::kContinue;
}

void Collector::Omit(std::string_view reason) {
  ++report_->omissions[std::string(reason)];
  profile::MarkPartial(report_->status);
}

void Collector::Skip(std::string_view reason) {
  ++report_->omissions[std::string(reason)];
  report_->status = profile::Spell(profile::Status::kSkipped);
}

void Collector::SkipFile(std::string_view reason) {
  Omit(reason);
  ++report_->coverage.omitted_files;
}

// A backslash or a control is a byte of a name.
bool Collector::Representable(std::string_view p) {
  return base::path::IsRootRelative(p, {.max_bytes = static_cast<size_t>(kPathBytes), .utf8 = true, .backslash = true});
}

bool Collector::AdmitsSize(int64_t size) const {
  return size >= 0 && !(max_source_bytes_ > 0 && size > max_source_bytes_);
}

void Collector::Add(const Candidate& c, std::shared_ptr<Prepared> prepared, std::optional<bool> representable) {
  if (Admit(c, representable)) Keep(c, std::move(prepared));
}

bool Collector::Admit(const Candidate& c, std::optional<bool> representable) {
  Coverage& cov = report_->coverage;
  ++cov.selected_files;
  if (c.Size >= 0) cov.selected_bytes += c.Size;
  if (!(representable ? *representable : Representable(c.Path))) {
    SkipFile("unrepresentable_path");
    return false;
  }
  if (c.Size < 0) {
    SkipFile("invalid_file_size");
    return false;
  }
  if (max_source_bytes_ > 0 && c.Size > max_source_bytes_) {
    SkipFile("source_file_size_limit");
    return false;
  }
  if (!candidates_.full()) return true;
  // Past the limit every file loses one candidate, itself or the greatest kept one.
  if (fileCountOmissions_ == nullptr) fileCountOmissions_ = &report_->omissions["file_count_limit"];
  ++*fileCountOmissions_;
  profile::MarkPartial(report_->status);
  ++cov.omitted_files;
  // A path at or past the greatest kept one would be dropped: nothing of it is copied to find that out.
  if (candidates_.Admits(c.Path)) return true;
  candidates_.Refuse();
  return false;
}

void Collector::Keep(const Candidate& c, std::shared_ptr<Prepared> prepared) {
  candidates_.Offer(Held{c, std::move(prepared)});
}

base::Result<profile::SectionPtr> Collector::Finish(const base::Context& ctx, scanner::FinishReaders* readers) {
  if (finished_) {
    if (result_) return result_;
    return profile::SectionPtr(report_);
  }
  finished_ = true;
  if (ctx.Done()) {
    result_ = ctx.Err();
    return result_;
  }
  std::vector<Held> held = candidates_.TakeSorted();
  int64_t output_used = 0;
  const bool parallel = platform::BoundedThreads(workers_, kReadThreads) > 1;
  std::vector<Prepared> reads;
  std::vector<Prepared*> batch;
  std::vector<size_t> unread;
  for (size_t from = 0; from < held.size();) {
    // While the input budget left covers a whole window for every candidate of a batch, each of them is read with
    // the same request as when read one after another: the batch is read and inspected on a few threads, and its
    // outcomes are taken in path order. Past that point, one candidate at a time. A candidate prepared while the
    // scan held the file is taken as it is (not read again) when its request is the one it was prepared with.
    const Coverage& cov = report_->coverage;
    const int64_t left = kInputBytes - cov.inspected_bytes;
    size_t count = std::min<size_t>(held.size() - from, kBatch);
    if (parallel && left >= kRequest) {
      count = std::min<size_t>(count, static_cast<size_t>(left / kRequest));
    } else {
      count = 1;
    }
    batch.assign(count, nullptr);
    unread.clear();
    if (count == 1) {
      if (ctx.Done()) {
        result_ = ctx.Err();
        return result_;
      }
      if (left <= 0) {
        SkipFile("input_byte_limit");
        ++from;
        continue;
      }
      Held& h = held[from];
      const int64_t requested = std::min(kRequest, left);
      if (h.prepared && requested == kRequest) {
        batch[0] = h.prepared.get();
      } else {
        reads.assign(1, Read(ctx, h.candidate, requested));
        batch[0] = &reads[0];
      }
    } else {
      for (size_t k = 0; k < count; ++k) {
        if (held[from + k].prepared) {
          batch[k] = held[from + k].prepared.get();
        } else {
          unread.push_back(k);
        }
      }
      reads.assign(unread.size(), Prepared());
      if (!unread.empty()) {
        const scanner::FinishThreads threads(readers, workers_, kReadThreads, unread.size());
        TOVRIK_RETURN_IF_ERROR(base::ParallelFor(unread.size(), threads.count(), [&](size_t u) {
          reads[u] = Read(ctx, held[from + unread[u]].candidate, kRequest);
        }));
      }
      for (size_t u = 0; u < unread.size(); ++u) batch[unread[u]] = &reads[u];
    }
    for (size_t k = 0; k < count; ++k) {
      base::Error err = Take(ctx, held[from + k].candidate, *batch[k], &output_used);
      if (err) {
        result_ = err;
        return result_;
      }
    }
    from += count;
  }
  report_->coverage.retained_observations = static_cast<int64_t>(report_->observations.size());
  return profile::SectionPtr(report_);
}

Collector::Prepared Collector::Read(const base::Context& ctx, const Candidate& c, int64_t requested) const {
  if (!c.Read || ctx.Done()) return Prepared();
  auto read = c.Read(ctx, requested);
  if (!read.ok()) {
    Prepared p;
    p.read = true;
    p.read_error = read.error();
    return p;
  }
  return Prepare(c.Path, c.Size, requested, read->data, read->size);
}

Collector::Prepared Collector::Prepare(std::string_view path, int64_t listed, int64_t requested, std::string_view data,
                                       int64_t size) {
  Prepared p;
  p.read = true;
  const auto n = static_cast<int64_t>(data.size());
  p.n = n;
  if (n > requested) {
    p.overrun = true;
    return p;
  }
  const bool complete = size >= 0 && size == n && n <= kFileBytes;
  const std::string_view window = data.substr(0, static_cast<size_t>(std::min(n, kFileBytes)));
  formats::Inspection found = formats::Inspect(path, window, complete);
  Observation& o = p.observation;
  o.path = std::string(path);
  o.bytes = listed;
  o.bytes_read = n;
  o.read_scope = complete ? "complete" : "prefix";
  o.evidence = std::move(found.evidence);
  o.diagnostics = std::move(found.diagnostics);
  p.complete_scope = complete;
  if (listed != size || n > size || n < std::min(requested, size)) {
    p.changed = true;
    o.diagnostics.push_back("source_changed_or_incomplete_read");
    DowngradeToPrefix(o);
    p.complete_scope = false;
  }
  json::Writer counter = json::Writer::Counter(json::Style::kCompact);
  WriteJson(counter, o);
  p.cost_error = counter.error();
  p.cost = static_cast<int64_t>(counter.size()) + 1;
  return p;
}

base::Error Collector::Take(const base::Context& ctx, const Candidate& c, Prepared& p, int64_t* output_used) {
  if (ctx.Done()) return ctx.Err();
  Report& r = *report_;
  Coverage& cov = r.coverage;
  if (!c.Read) return kErrNoReader;
  if (!p.read) return ctx.Err();
  if (const base::Error& err = p.read_error) {
    if (ctx.Done()) return ctx.Err();
    if (base::Is(err, base::kErrCanceled) || base::Is(err, base::kErrDeadlineExceeded)) return err;
    if (!continue_on_error_) return base::WrapWithText(err, kErrReadFailed.message() + " " + c.Path);
    SkipFile("file_read_error");
    read_errors_.push_back(c.Path);
    return base::Error();
  }
  if (p.overrun) return kErrReaderOverrun;

  ++cov.inspected_files;
  cov.inspected_bytes += p.n;
  ++(p.complete_scope ? cov.complete_reads : cov.prefix_reads);
  if (p.changed) profile::MarkPartial(r.status);
  if (p.cost_error) return p.cost_error;
  if (*output_used + p.cost > kOutputBytes - kOutputReserve) {
    Omit("output_byte_limit");
    return base::Error();
  }
  *output_used += p.cost;
  r.observations.push_back(std::move(p.observation));
  return base::Error();
}

std::unique_ptr<Collector> New(std::string_view mode, std::string_view tree, int64_t max_source_bytes) {
  return std::make_unique<Collector>(mode, tree, max_source_bytes);
}

namespace {

// What the worker that held a file found for the census: whether its path is one the section can carry and, when
// it held the file's first bytes, the candidate prepared from them.
struct FileNote final : scanner::HeadNote {
  bool representable = false;
  std::optional<Collector::Prepared> prepared;
};

// The census in a scan: a result's format candidate, or the omission of a file that has none.
class ScanCensus final : public scanner::Accumulator {
 public:
  // Its Add reads the result only, but for the note the worker made for it alone, whose prepared candidate it takes
  // over.
  // The census depends on its candidates only: all of it is made aside, and Finish takes the outcome.
  explicit ScanCensus(std::unique_ptr<Collector> census)
      : Accumulator({.mergesApart = true, .finishesAside = true}), census_(std::move(census)) {}

  base::Error Add(scanner::result& r) override {
    if (r.formatFile) {
      // The census takes what the worker prepared over, to move it into the section at the finish.
      std::shared_ptr<FileNote> note(static_cast<FileNote*>(r.takeHead(this).release()));
      if (!census_->Admit(*r.formatFile, note ? std::optional<bool>(note->representable) : std::nullopt)) {
        return base::Error();
      }
      if (!note || !note->prepared) {
        census_->Keep(*r.formatFile, nullptr);
        return base::Error();
      }
      Collector::Prepared* prepared = &*note->prepared;
      census_->Keep(*r.formatFile, std::shared_ptr<Collector::Prepared>(std::move(note), prepared));
    } else if (!r.path.empty()) {
      census_->Omit(scanner::OmissionReason(r));
    }
    return base::Error();
  }

  base::Error FinishAside(const base::Context& ctx, platform::FileSystem*) override {
    base::Result<profile::SectionPtr> done = census_->Finish(ctx, finishReaders());
    return done.ok() ? base::Error() : done.error();
  }

  base::Error Finish(const scanner::FinishContext& fc) override {
    TOVRIK_ASSIGN_OR_RETURN(fc.report->formats, census_->Finish(fc.Ctx()));
    if (fc.tree_limits == 0) return base::Error();
    for (size_t i = 0; i < fc.tree_limits; ++i) census_->Skip(scanner::kTreeSizeLimit);
    fc.report->formats = census_->Current();
    return base::Error();
  }

  base::Error FinishTreeLimit(const scanner::FinishContext& fc) override {
    census_->Skip(scanner::kTreeSizeLimit);
    fc.report->formats = census_->Current();
    return base::Error();
  }

  std::vector<std::string> ReadErrors() const override { return census_->ReadErrors(); }

  // The window of every file the census can inspect, taken while a worker holds the file; the path check of
  // every file.
  scanner::HeadDemand headDemand() const override {
    scanner::HeadDemand d;
    d.bytes = Collector::kRequest;
    d.files = static_cast<size_t>(kFiles);
    // The path test is left to Add: it refuses next to no path, and a path it refuses only leaves the file past
    // the last chosen one to be read after the walk.
    d.admits = [census = census_.get()](std::string_view, int64_t size) { return census->AdmitsSize(size); };
    d.everyFile = true;
    return d;
  }
  std::unique_ptr<scanner::HeadNote> inspectHead(const scanner::FileHead& head) const override {
    auto note = std::make_unique<FileNote>();
    note->representable = Collector::Representable(head.path);
    if (!head.read) return note;
    note->prepared = Collector::Prepare(head.path, head.listed, Collector::kRequest, head.data, head.size);
    return note;
  }

 private:
  std::unique_ptr<Collector> census_;
};

}  // namespace

base::Result<std::unique_ptr<scanner::Accumulator>> NewCensus(const scanner::CollectorSetup& setup) {
  const int64_t max_bytes = setup.options != nullptr ? setup.options->MaxFileBytes : 0;
  auto census = New(setup.source.mode.empty() ? "directory" : setup.source.mode, setup.source.tree, max_bytes);
  if (setup.options != nullptr) {
    census->SetErrorPolicy(setup.options->ErrorPolicy);
    census->SetWorkers(setup.options->Workers);
  }
  return std::unique_ptr<scanner::Accumulator>(std::make_unique<ScanCensus>(std::move(census)));
}

void Report::WriteJson(json::Writer& w) const { json::WriteJson(w, *this); }

}  // namespace tovrik::formats

// The registry declarations collector: admission of candidates, bounded reads, per-ecosystem limits, NuGet
// ancestor candidates and the section's JSON form.
#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "base/context.h"
#include "base/hash.h"
#include "base/parallel.h"
#include "base/path.h"
#include "base/strings.h"
#include "base/utf8.h"
#include "json/writer.h"
#include "platform/system.h"
#include "profile/section.h"
#include "registries/registries.h"
#include "scanner/bounded_read.h"

namespace tovrik::registries {
namespace {

// Counters compared with this value are refused when they reach it, before an increment could
// overflow.
constexpr int64_t kMaxCount = std::numeric_limits<int64_t>::max();
// Files read ahead and then parsed together, and the threads that parse them: a batch holds at most
// kParseBatch contents of the file-size cap (16 MiB). Each batch ends when its slowest parse does, so a batch must
// be several times the thread count for a few expensive files (Cargo's TOML) not to leave the other threads idle.
constexpr size_t kParseBatch = 64;
constexpr size_t kParseThreads = 8;

// One admitted file between its read and its place in the report.
struct Slot {
  // The serial read loop fills a slot, one parse task may replace its config, and the serial merge
  // loop empties it. The phases do not overlap, so the flags need no lock.
  Configuration config;
  std::string data;
  int64_t bytes = 0;
  bool read = false;        // counted as read
  bool read_error = false;  // its read failed and the policy continues
  bool parse = false;       // complete content, to be parsed
  bool parse_ok = false;
};

bool ValidTree(std::string_view tree) { return tree.size() == 40 && base::IsLowerHex(tree); }

bool IsContextError(const base::Error& err) {
  return base::Is(err, base::kErrCanceled) || base::Is(err, base::kErrDeadlineExceeded);
}

Configuration Fresh(std::string_view path) {
  Configuration c;
  c.path = std::string(path);
  c.ecosystem = std::string(MatchPath(path));
  return c;
}

std::string DirOf(const std::string& path) { return base::path::Dir(path); }

}  // namespace

// ---- Configuration ----

void Configuration::omit(std::string_view reason) {
  // An omission makes the file partial even when its declarations are kept. The lookup comes first
  // so that a repeated reason does not build a new string.
  status = profile::Spell(profile::Status::kPartial);
  auto it = omissions.find(reason);
  if (it == omissions.end()) it = omissions.emplace(std::string(reason), 0).first;
  ++it->second;
}

// Drops what the parser has gathered so far, so a failed file reports one omission, its cause, and
// no declarations. The old omissions must be cleared before omit() adds that cause.
void Configuration::fail(std::string_view syntax, std::string_view reason) {
  syntax_status = std::string(syntax);
  declaration_count_complete = false;
  declarations.clear();
  observed_declarations = 0;
  omitted_declarations = 0;
  omissions.clear();
  omit(reason);
}

// Numbers a declaration before testing the limit, so indexes start at 1 and the observed count
// includes those not kept. Past the limit only the counters grow.
void Configuration::add(Declaration&& d) {
  ++observed_declarations;
  d.index = observed_declarations;
  if (static_cast<int64_t>(declarations.size()) >= kDeclarationsPerConfiguration) {
    ++omitted_declarations;
    omit("declaration_limit");
    return;
  }
  declarations.push_back(std::move(d));
}

// Turns weak labels and endpoints into omissions but still adds the declaration. One declaration
// can count several times: an unresolved name and an invalid endpoint make two omissions.
void Configuration::record(Declaration&& d) {
  for (const std::optional<Label>* l : {&d.name, &d.scope, &d.pattern}) {
    if (*l && (*l)->status != kLabelQualified) {
      omit((*l)->status == kLabelUnresolved ? "identifier_unresolved" : "identifier_omitted");
    }
  }
  // A local path is a complete answer and is not counted, the same as an origin.
  if (d.endpoint && d.endpoint->status != kEndpointOrigin && d.endpoint->status != kEndpointLocalPath) {
    const std::string_view s = d.endpoint->status;
    omit(s == kEndpointInvalid      ? "endpoint_invalid"
         : s == kEndpointUnresolved ? "endpoint_unresolved"
                                    : "endpoint_unsupported");
  }
  add(std::move(d));
}

Label Configuration::label(std::string_view value, std::string_view kind) const {
  return registries::label(value, kind, !full());
}

Endpoint Configuration::endpoint(std::string_view value) const { return registries::endpoint(value, !full()); }

// ---- Parse ----

base::Result<Configuration> Parse(std::string_view path, std::string_view data) {
  // This is the only error returned from here. Content that cannot be used comes back as a
  // Configuration marked by fail(), so the caller can still list the file.
  if (MatchPath(path).empty() || !safePath(path)) return kErrInvalidCandidate;
  Configuration c = Fresh(path);
  if (static_cast<int64_t>(data.size()) > kMaxFileBytes) {
    c.fail("not_read", "file_size_limit");
    return c;
  }
  // NUL is valid UTF-8, so it needs its own test.
  if (!base::utf8::Valid(data) || data.find('\0') != std::string_view::npos) {
    c.fail("unsupported", "unsupported_encoding");
    return c;
  }
  // At most one byte order mark is removed, before the readers see the text.
  if (base::HasPrefix(data, "\xEF\xBB\xBF")) data.remove_prefix(3);
  if (c.ecosystem == "npm") {
    parseNPM(c, data);
  } else if (c.ecosystem == "cargo") {
    parseCargoConfig(c, data);
  } else if (c.ecosystem == "maven") {
    parseMavenSettings(c, data);
  } else {
    parseXML(c, data);
  }
  return c;
}

// ---- Collector ----

base::Result<std::unique_ptr<Collector>> Collector::New(Source source, int64_t max_file_bytes) {
  if (max_file_bytes < 0) return kErrInvalidOptions;
  // A git source needs a tree of 40 lowercase hex digits, while a directory source must have none.
  // The consistency text is set here from the mode and replaces what the caller gave.
  if (source.mode == "git") {
    if (!ValidTree(source.tree)) return kErrInvalidOptions;
    source.consistency = "selected_git_tree";
  } else if (source.mode == "directory") {
    if (!source.tree.empty()) return kErrInvalidOptions;
    source.consistency = "live_directory";
  } else {
    return kErrInvalidOptions;
  }
  std::unique_ptr<Collector> c(new Collector());
  c->report_ = std::make_shared<Report>();
  c->report_->source = std::move(source);
  // Zero or a value at or above kMaxFileBytes means kMaxFileBytes, so the option can lower the cap
  // but not raise it.
  c->report_->scope.max_file_bytes =
      max_file_bytes >= 1 && max_file_bytes < kMaxFileBytes ? max_file_bytes : kMaxFileBytes;
  return c;
}

base::Error Collector::Add(scanner::Candidate candidate) {
  if (finished_) return kErrFinished;
  const std::string_view ecosystem = MatchPath(candidate.Path);
  // A path that no ecosystem claims is ignored without being counted as a candidate.
  if (ecosystem.empty()) return base::Error();
  if (report_->coverage.candidate_files == kMaxCount) return kErrInvalidOptions;
  ++report_->coverage.candidate_files;
  // An unsafe path stays in the candidate count but is not admitted, which leaves an omission to
  // explain the difference.
  if (!safePath(candidate.Path)) return Omit("unsupported_path");
  if (candidate.Size < 0 || !candidate.Read) return kErrInvalidCandidate;
  // Each list is kept sorted by path as it grows, which makes both the duplicate test and the
  // choice of what to drop cheap.
  std::vector<scanner::Candidate>& list = pending_[std::string(ecosystem)];
  auto at = std::lower_bound(list.begin(), list.end(), candidate.Path,
                             [](const scanner::Candidate& c, const std::string& p) { return c.Path < p; });
  if (at != list.end() && at->Path == candidate.Path) return kErrInvalidCandidate;
  // A full list keeps the smallest paths, whatever the order of arrival. With a limit of 2 and "a"
  // and "c" held, "b" pushes out "c", while "d" is itself dropped; both cases count one omission.
  if (static_cast<int64_t>(list.size()) >= kConfigurationsPerEcosystem) {
    TOVRIK_RETURN_IF_ERROR(Omit("configuration_limit"));
    if (at == list.end()) return base::Error();
    list.pop_back();
  }
  list.insert(at, std::move(candidate));
  return base::Error();
}

base::Error Collector::Omit(std::string_view reason) {
  if (finished_) return kErrFinished;
  int64_t& count = report_->omissions[std::string(reason)];
  if (count == kMaxCount) return kErrInvalidOptions;
  report_->status = profile::Spell(profile::Status::kPartial);
  ++count;
  // The walk stopped short, so the candidates may not be the whole inventory. finishReads uses the
  // flag to tell an empty result from an unfinished one.
  if (reason == "tree_size_limit") report_->coverage.enumeration_complete = false;
  return base::Error();
}

size_t parseThreads(int workers) { return platform::BoundedThreads(workers, kParseThreads); }

base::Result<std::shared_ptr<Report>> Collector::Finish(const base::Context& ctx) {
  if (finished_) return kErrFinished;
  if (ctx.Done()) return ctx.Err();
  // Set after the context test, so a call with a context already done leaves the collector open.
  // From here on a failure is final, because the reads move the candidates out of pending_.
  finished_ = true;
  auto result = finishReads(ctx);
  pending_.clear();
  return result;
}

base::Result<std::shared_ptr<Report>> Collector::finishReads(const base::Context& ctx) {
  Report& r = *report_;
  std::vector<scanner::Candidate> all;
  for (auto& [eco, list] : pending_) {
    for (scanner::Candidate& c : list) all.push_back(std::move(c));
  }
  // The lists are sorted only within their ecosystem; this gives one path order across them, on
  // which the report order and the choice of first error rest.
  std::sort(all.begin(), all.end(),
            [](const scanner::Candidate& a, const scanner::Candidate& b) { return a.Path < b.Path; });
  r.coverage.admitted_files = static_cast<int64_t>(all.size());
  std::map<std::string, int64_t> retained;
  const int64_t cap = r.scope.max_file_bytes;
  // Files are read one by one in path order, a batch at a time; the batch's files are then parsed on a few
  // threads (parsing is a pure function of path and content, and most of the cost); the results are taken in
  // path order, so the report and the first error are those of reading and parsing one file after another.
  const size_t workers = parseThreads(workers_);
  for (size_t from = 0; from < all.size(); from += kParseBatch) {
    const size_t to = std::min(all.size(), from + kParseBatch);
    std::vector<Slot> batch(to - from);
    // The value batch.size() means that no read ended the run; the merge loop then does not meet
    // it.
    size_t stop = batch.size();  // the first slot whose read ends the run
    base::Error stop_err;
    for (size_t k = 0; k < batch.size(); ++k) {
      if (ctx.Done()) return ctx.Err();
      const scanner::Candidate& cand = all[from + k];
      Slot& slot = batch[k];
      slot.config = Fresh(cand.Path);
      // The size from the walk is enough to refuse the file without a read, so it adds nothing to
      // read_files or bytes_read.
      if (cand.Size > cap) {
        slot.config.fail("not_read", "file_size_limit");
        continue;
      }
      // One byte more than the cap is asked for, so that a file that has grown past it shows up as
      // cap + 1 bytes instead of looking complete.
      auto read = cand.Read(ctx, cap + 1);
      // The context is tested before the result, so a read that failed because of cancellation is
      // not reported as a file error.
      if (ctx.Done()) return ctx.Err();
      if (!read.ok()) {
        if (IsContextError(read.error())) return read.error();
        if (policy_ != profile::ErrorPolicy::kContinue) {
          stop = k;
          stop_err = scanner::kErrRegistryRead;
          // Leaves the read loop instead of returning, so that the slots before this one are still
          // parsed and merged. If slot 3 does not parse and slot 5 cannot be read, the error of
          // slot 3 is returned.
          break;
        }
        slot.config.fail("not_read", "file_read_error");
        slot.read_error = true;
        continue;
      }
      const int64_t got = static_cast<int64_t>(read->data.size());
      // More bytes than were asked for means the reader broke its contract, which ends the run
      // under either error policy.
      if (got > cap + 1) {
        stop = k;
        stop_err = scanner::kErrRegistryRead;
        break;
      }
      slot.read = true;
      slot.bytes = got;
      // The size from the walk, the size the reader reports and the bytes received must agree. A
      // file of 100 bytes at the walk and 120 at the read is marked incomplete and not parsed, yet
      // its 120 bytes count as read.
      if (cand.Size == read->size && read->size == got && got <= cap) {
        slot.data = std::move(read->data);
        slot.parse = true;
      } else {
        slot.config.fail("incomplete", "incomplete_content");
      }
    }
    // Only slots before the stop are parsed. Each task writes to its own slot alone, and the
    // candidates are only read.
    TOVRIK_RETURN_IF_ERROR(base::ParallelFor(stop, workers, [&](size_t k) {
      Slot& slot = batch[k];
      if (!slot.parse) return;
      auto parsed = Parse(all[from + k].Path, slot.data);
      slot.parse_ok = parsed.ok();
      if (slot.parse_ok) slot.config = std::move(parsed).value();
      // Frees the content as soon as it is parsed, so that memory falls while slower files of the
      // batch are still running.
      slot.data = std::string();
    }));
    for (size_t k = 0; k < batch.size(); ++k) {
      if (k == stop) return stop_err;
      if (ctx.Done()) return ctx.Err();
      Slot& slot = batch[k];
      Configuration& c = slot.config;
      // A file whose read failed is listed with its omission and its path is kept in read_errors_,
      // but it adds nothing to the read and declaration counts.
      if (slot.read_error) {
        r.status = profile::Spell(profile::Status::kPartial);
        read_errors_.push_back(all[from + k].Path);
        r.configurations.push_back(std::move(c));
        continue;
      }
      if (slot.read) {
        ++r.coverage.read_files;
        r.coverage.bytes_read += slot.bytes;
      }
      if (slot.parse) {
        if (!slot.parse_ok) return kErrInvalidCandidate;
        // A file whose reader called fail() counts as read but not as parsed.
        if (c.declaration_count_complete) ++r.coverage.parsed_files;
      }
      r.coverage.observed_declarations += c.observed_declarations;
      int64_t& have = retained[c.ecosystem];
      const int64_t n = static_cast<int64_t>(c.declarations.size());
      int64_t keep = n;
      // Earlier paths use up the ecosystem's allowance first. With room for 3 more and 10
      // declarations in this file, excess is 7, keep is 3, and the last 7 are cut off. Later files
      // of the ecosystem then keep none.
      if (have + n > kDeclarationsPerEcosystem) {
        const int64_t excess = have + n - kDeclarationsPerEcosystem;
        c.omitted_declarations += excess;
        c.omissions["ecosystem_declaration_limit"] += excess;
        c.status = profile::Spell(profile::Status::kPartial);
        keep = kDeclarationsPerEcosystem - have;
        c.declarations.resize(static_cast<size_t>(keep));
      }
      have += keep;
      r.coverage.retained_declarations += keep;
      if (!profile::Is(c.status, profile::Status::kComplete)) r.status = profile::Spell(profile::Status::kPartial);
      r.configurations.push_back(std::move(c));
    }
  }
  for (Configuration& a : r.configurations) {
    if (a.ecosystem != "nuget") continue;
    const std::string da = DirOf(a.path);
    for (const Configuration& b : r.configurations) {
      if (b.ecosystem != "nuget" || b.path == a.path) continue;
      const std::string db = DirOf(b.path);
      // Only a directory strictly above counts: a file in "src/app" gets those in "." and "src",
      // not its neighbours. The added "/" keeps "src/ap" from matching "src/app".
      if ((db == "." && da != ".") || base::HasPrefix(da, db + "/")) a.ancestor_candidates.push_back(b.path);
    }
  }
  // Replaces the partial status: when the walk was cut short and no file was admitted, there is
  // nothing to report on.
  if (!r.coverage.enumeration_complete && r.coverage.admitted_files == 0)
    r.status = profile::Spell(profile::Status::kSkipped);
  if (ctx.Done()) return ctx.Err();
  return report_;
}

void Report::WriteJson(json::Writer& w) const { json::WriteJson(w, *this); }

}  // namespace tovrik::registries

/*
 * Collects signs that selected content is absent or only partly present (LFS pointers, gitlinks,
 * submodule declarations, sparse-checkout entries, missing references) and turns them into one
 * Report. The Add methods validate an item, offer it to a bounded set for its kind and record
 * losses through omit, which makes the report partial. Along the way addBoundary gathers paths
 * that could explain why a target is missing. PrepareCandidates empties the file set and inspects
 * the heads of files not yet inspected, so files must be added before it runs. Finish then adds up
 * the outcomes in path order, sorts the evidence, matches missing references against the
 * boundaries and finally trims the lists towards the output limit.
 */
#include "availability/collector.h"

#include <algorithm>
#include <unordered_map>

#include "base/context.h"
#include "base/parallel.h"
#include "base/path.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "json/writer.h"
#include "platform/system.h"
#include "profile/section.h"

namespace tovrik::availability {
namespace {

// These values down to kStringBytes serve as both the default and the ceiling in MakeBounds, so an
// option can lower a limit but not raise it.
constexpr int64_t kContentBytes = 16777216;
constexpr int64_t kMetadataBytes = 16777216;
constexpr int64_t kEvidence = 4096;
constexpr int64_t kDiagnostics = 1024;
constexpr int64_t kBoundaries = 16384;
constexpr int64_t kCorrelationWork = 1048576;
constexpr int64_t kOutputBytes = 8388608;
constexpr int64_t kStringBytes = 8192;
// The context is looked at when the correlation work is a multiple of this, which keeps
// cancellation checks out of most comparisons.
constexpr int64_t kCheckEvery = 256;
constexpr size_t kReadThreads = 16;

// Whether the simple lower-case form of `s` (as base::unicode::ToLower makes it) begins with the ASCII `prefix`,
// without building it: a rune that does not lower to the prefix's next byte ends the comparison.
bool LowerHasPrefix(std::string_view s, std::string_view prefix) {
  // `i` moves by the width of the rune, not in step with `prefix`: U+0130 takes two bytes but its
  // simple lower case is the ASCII `i`, so a multi-byte rune can match one prefix byte.
  size_t i = 0;
  for (const char want : prefix) {
    if (i >= s.size()) return false;
    base::unicode::Rune r;
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      r = static_cast<unsigned char>(s[i++]);
    } else {
      const base::utf8::Decoded d = base::utf8::DecodeRune(s.substr(i));
      if (d.rune == base::utf8::kRuneError && d.width <= 1) return false;  // an invalid byte is kept as it is
      r = d.rune;
      i += d.width;
    }
    if (base::unicode::ToLower(r) != static_cast<unsigned char>(want)) return false;
  }
  return true;
}

// 0 or less takes the default, then the minimum and the maximum apply.
int64_t Clamp(int64_t v, int64_t def, int64_t min, int64_t max) {
  // With the ContentBytes limits, 0 gives 16777216, 100 gives 1024 and 20000000 gives 16777216.
  if (v <= 0) v = def;
  return std::clamp(v, min, max);
}

Bounds MakeBounds(const Options& o) {
  Bounds b;
  // Zero is kept here instead of being replaced by a default, because admitFile reads 0 as no size
  // limit; negative values become 0 too.
  b.max_file_bytes = std::max<int64_t>(o.MaxFileBytes, 0);
  b.content_bytes = Clamp(o.ContentBytes, kContentBytes, 1024, kContentBytes);
  b.gitmodules_bytes = Clamp(o.GitmodulesBytes, kGitmodulesBytes, 1, kGitmodulesBytes);
  b.checkout_metadata_bytes = Clamp(o.CheckoutMetadataBytes, kMetadataBytes, 1, kMetadataBytes);
  b.evidence_per_kind = Clamp(o.EvidenceLimit, kEvidence, 1, kEvidence);
  b.diagnostics = Clamp(o.DiagnosticLimit, kDiagnostics, 1, kDiagnostics);
  b.boundary_paths = Clamp(o.BoundaryPaths, kBoundaries, 1, kBoundaries);
  b.correlation_work = Clamp(o.CorrelationWork, kCorrelationWork, 1, kCorrelationWork);
  b.output_bytes = Clamp(o.OutputBytes, kOutputBytes, 4096, kOutputBytes);
  b.string_bytes = Clamp(o.StringBytes, kStringBytes, 1, kStringBytes);
  return b;
}

size_t Limit(int64_t v) { return static_cast<size_t>(v); }

// Accepts the full hexadecimal length of a SHA-1 (40) or SHA-256 (64) object ID, lower case only;
// abbreviated IDs are refused.
bool Hex40or64(std::string_view s) {
  if (s.size() != 40 && s.size() != 64) return false;
  for (const char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Whether a boundary explains a missing target: the same path, or, for a directory-like boundary, a target
// below it.
bool Explains(const Collector::Boundary& b, std::string_view target) {
  if (b.path == target) return true;
  // An LFS pointer is a single file, so it can explain its own path but nothing below it.
  if (b.kind == "lfs_pointer") return false;
  const std::string_view dir = base::TrimSuffix(b.path, "/");
  // The separator test stops partial names from matching: for the boundary `vendor/lib/`, `dir`
  // has 10 bytes, so `vendor/lib/a.c` matches with `/` at index 10, while `vendor/library.c` has
  // `r` there and does not. The size test must come first, as it keeps that index in range.
  return target.size() > dir.size() && target[dir.size()] == '/' && base::HasPrefix(target, dir);
}

}  // namespace

// The initializers call MakeBounds themselves because `report_->bounds` is only assigned in the
// body. The file set is sized from the content budget at one candidate per 1024 bytes, so a budget
// of 10240 keeps 10 files.
Collector::Collector(const Options& o)
    : report_(std::make_shared<Report>()),
      workers_(o.Workers),
      // No room past the limit: at up to 16384 candidates, cutting back once costs the merge more than the
      // reordering of the offers it saves.
      files_(Limit(std::max<int64_t>(1, MakeBounds(o).content_bytes / 1024))),
      gitlinks_(Limit(MakeBounds(o).evidence_per_kind)),
      submodules_(Limit(MakeBounds(o).evidence_per_kind)),
      sparse_(Limit(MakeBounds(o).evidence_per_kind)),
      references_(Limit(MakeBounds(o).evidence_per_kind)),
      diagnostics_(Limit(MakeBounds(o).diagnostics)),
      boundaries_(Limit(MakeBounds(o).boundary_paths)) {
  Report& r = *report_;
  r.bounds = MakeBounds(o);
  r.source = o.source;
  if (r.source.consistency.empty()) {
    r.source.consistency = r.source.mode == "git" ? "selected_git_tree" : "live_directory";
  }
  if (r.source.checkout_metadata.empty()) r.source.checkout_metadata = "not_inspected";
  // A caller that says nothing about the inventory is taken to have supplied a complete one. An
  // incomplete one makes the report partial from the start and later turns unmatched references
  // into `unknown`.
  r.coverage.selected_inventory_complete = o.InventoryStatusSet ? o.InventoryComplete : true;
  if (!r.coverage.selected_inventory_complete) omit("selected_inventory_incomplete");
}

// Adds to the count for `code`, creating it at zero if needed. Even n = 0 would create the entry
// and make the report partial, so callers with a computed count test it first. It does not consult
// mutable_(), which lets Finish use it as well.
void Collector::omit(std::string_view code, int64_t n) {
  report_->omissions[std::string(code)] += n;
  report_->status = profile::Spell(profile::Status::kPartial);
}

// Does the work of omit for one file past the candidate limit, but looks the counter up only once,
// since this can run for a great many files. The cached pointer requires that the entry is not
// erased and that the map keeps its values in place as other codes are added.
void Collector::omitPastLimit() {
  Report& r = *report_;
  ++r.coverage.omitted_pointer_files;
  if (pastLimit_ == nullptr) pastLimit_ = &r.omissions["pointer_inspection_limit"];
  ++*pastLimit_;
  r.status = profile::Spell(profile::Status::kPartial);
}

bool Collector::validText(std::string_view t) const {
  // The limit is in bytes, not characters, and empty text is invalid; callers that permit an empty
  // field must test for that before calling.
  return !t.empty() && static_cast<int64_t>(t.size()) <= report_->bounds.string_bytes && base::utf8::Valid(t) &&
         !base::ContainsByte(t, '\0');
}

namespace {

// Evidence may lie inside `.git`, as sparse-checkout metadata does, so this check leaves that
// directory open; ValidPath adds the refusal for selected-source paths.
bool ValidEvidencePath(std::string_view p, int64_t string_bytes) {
  using Rule = base::path::RelativeRule;
  return base::path::IsRootRelative(p, {.max_bytes = static_cast<size_t>(string_bytes),
                                        .utf8 = true,
                                        .controls = Rule::Controls::kAscii,
                                        .colon = Rule::Colon::kRefused});
}

}  // namespace

bool Collector::validEvidencePath(std::string_view p) const {
  return ValidEvidencePath(p, report_->bounds.string_bytes);
}

bool Collector::ValidPath(std::string_view p, int64_t string_bytes) {
  if (!ValidEvidencePath(p, string_bytes)) return false;
  // Case is ignored, so `.GIT` and `.Git/config` are refused as well. The slash in the prefix test
  // below keeps `.gitmodules` and `.github/x` valid.
  if (base::unicode::EqualFold(p, ".git")) return false;
  return !LowerHasPrefix(p, ".git/");
}

bool Collector::validPath(std::string_view p) const { return ValidPath(p, report_->bounds.string_bytes); }

// Does the counting and checks shared by AddFile and CountFile. The regular-file and LFS-tracked
// totals rise before validation, so they include refused files. A caller that has already checked
// the path can pass the result as `valid_path` to avoid a second check.
bool Collector::admitFile(std::string_view path, int64_t size, std::string_view lfs_attribute, bool has_read,
                          std::optional<bool> valid_path) {
  Report& r = *report_;
  ++r.coverage.selected_regular_files;
  if (lfs_attribute == "tracked") ++r.counts.lfs_tracked_files;
  if (!(valid_path ? *valid_path : validPath(path)) || size < 0 || !has_read) {
    ++r.coverage.omitted_pointer_files;
    omit("invalid_file_candidate");
    return false;
  }
  // Counted before the size test, so an oversized file is both a candidate and an omitted one. A
  // file of exactly `max_file_bytes` is still accepted.
  ++r.coverage.pointer_candidates;
  if (r.bounds.max_file_bytes > 0 && size > r.bounds.max_file_bytes) {
    ++r.coverage.omitted_pointer_files;
    omit("file_size_limit");
    return false;
  }
  return true;
}

void Collector::AddFile(File f, std::optional<Inspected> inspected, std::optional<bool> valid_path) {
  if (!mutable_() || !admitFile(f.Path, f.Size, f.LFSAttribute, static_cast<bool>(f.read), valid_path)) return;
  // Once the set is full, one file is lost whichever way the test goes: this one if its path is
  // not admitted, otherwise a kept one that it displaces. The omission is therefore counted before
  // the choice is known.
  if (files_.full()) {
    omitPastLimit();
    if (!files_.Admits(f.Path)) {
      files_.Refuse();
      return;
    }
  }
  // Reduces the attribute to three values, so that later code and the report see only `tracked`,
  // `untracked` or `unknown`.
  if (f.LFSAttribute != "tracked" && f.LFSAttribute != "untracked") f.LFSAttribute = "unknown";
  files_.Offer(Candidate{std::move(f), std::move(inspected)});
}

// Leaves the same totals as AddFile's refusal branch without needing a File. The caller must
// already know that the set is full and would not admit this path; `true` stands in for the reader
// that is not passed.
void Collector::CountFile(std::string_view path, int64_t size, std::string_view lfs_attribute,
                          std::optional<bool> valid_path) {
  if (!mutable_() || !admitFile(path, size, lfs_attribute, true, valid_path)) return;
  // The candidates are full and keep only smaller paths: the file is the one the offer would drop.
  files_.Refuse();
  omitPastLimit();
}

void Collector::AddGitlink(const Gitlink& g) {
  if (!mutable_()) return;
  Report& r = *report_;
  // The total covers invalid and dropped gitlinks too, so it can exceed the number listed in the
  // report.
  ++r.counts.gitlinks;
  if (!validPath(g.path) || !Hex40or64(g.commit)) {
    AddDiagnostic(g.path, "invalid-gitlink", "Gitlink path or commit object ID is invalid.");
    omit("invalid_gitlink");
    return;
  }
  // Fullness is read before the offer because the item that fills the last slot displaces nothing.
  // With a limit of 2, the first two offers count no loss and the third counts one.
  const bool full = gitlinks_.full();
  gitlinks_.Offer(g);
  if (full) {
    ++r.coverage.omitted_evidence;
    omit("gitlink_evidence_limit");
  }
  // Added even when the evidence limit was hit, so a gitlink absent from the list can still
  // explain a missing target.
  addBoundary(g.path, "gitlink");
}

void Collector::AddSubmoduleDeclaration(const SubmoduleDeclaration& d) {
  if (!mutable_()) return;
  Report& r = *report_;
  ++r.counts.submodule_declarations;
  // The evidence path must satisfy validPath here, so a declaration citing a file under `.git` is
  // refused, unlike a sparse indication.
  if (!validPath(d.path) || !validPath(d.evidence)) {
    AddDiagnostic(d.evidence, "invalid-submodule-path",
                  "Submodule declaration path is not a normalized selected-source path.");
    omit("invalid_submodule_declaration");
    return;
  }
  const bool full = submodules_.full();
  submodules_.Offer(d);
  if (full) {
    ++r.coverage.omitted_evidence;
    omit("submodule_evidence_limit");
  }
}

void Collector::AddSparseIndication(const SparseIndication& s) {
  if (!mutable_()) return;
  // Comes before validation, since even an unusable indication shows that the checkout metadata
  // was looked at.
  MarkCheckoutMetadataInspected();
  Report& r = *report_;
  ++r.counts.sparse_indications;
  // An empty path is allowed for an indication that is not tied to one path; it then adds no
  // boundary below.
  if ((!s.path.empty() && !validPath(s.path)) || !validEvidencePath(s.evidence) || !validText(s.kind)) {
    AddDiagnostic(s.evidence, "invalid-sparse-indication", "Sparse-checkout indication contains invalid evidence.");
    omit("invalid_sparse_indication");
    return;
  }
  // An unsupported indication is still kept as evidence, but it marks the metadata incomplete, so
  // finishRelationships will not call an unmatched reference `unqualified`.
  if (!s.supported) MarkCheckoutMetadataIncomplete("unsupported_sparse_metadata");
  const bool full = sparse_.full();
  sparse_.Offer(s);
  if (full) {
    ++r.coverage.omitted_evidence;
    omit("sparse_evidence_limit");
  }
  // Only these two kinds name content left out of the checkout at a given path; other kinds remain
  // evidence without explaining any target.
  if (s.supported && !s.path.empty() && (s.kind == "skip_worktree" || s.kind == "sparse_directory")) {
    addBoundary(s.path, s.kind);
  }
}

void Collector::AddMissingReference(const MissingReference& m) {
  if (!mutable_()) return;
  Report& r = *report_;
  ++r.counts.missing_references;
  if (!validPath(m.target) || !validPath(m.evidence) || !validText(m.project) || !validText(m.kind)) {
    AddDiagnostic(m.evidence, "invalid-missing-reference", "Missing-reference evidence is not normalized.");
    omit("invalid_missing_reference");
    return;
  }
  const bool full = references_.full();
  references_.Offer(m);
  if (full) {
    ++r.coverage.omitted_evidence;
    omit("reference_evidence_limit");
  }
}

void Collector::AddDiagnostic(std::string_view path, std::string_view code, std::string_view message) {
  if (!mutable_()) return;
  // Text that fails validation is counted as an omitted diagnostic under the same code as one lost
  // to the limit. A caller reporting an invalid path may therefore lose the diagnostic, for
  // instance when the path is empty, but it still records its own omission.
  if (!validText(path) || !validText(code) || !validText(message)) {
    ++report_->coverage.omitted_diagnostics;
    omit("diagnostic_limit");
    return;
  }
  const bool full = diagnostics_.full();
  diagnostics_.Offer(Diagnostic{std::string(path), std::string(code), std::string(message)});
  if (full) {
    ++report_->coverage.omitted_diagnostics;
    omit("diagnostic_limit");
  }
}

void Collector::AddGitmodules(std::string_view path, std::string_view data, int64_t size) {
  if (!mutable_()) return;
  const GitmodulesResult res = ParseGitmodules(path, data, size, report_->bounds.gitmodules_bytes);
  // Parsed items go through the ordinary Add methods, which apply validation and the evidence
  // limits. The omitted counts below are those the parser itself dropped, so they are not part of
  // the `submodule_declarations` total.
  for (const SubmoduleDeclaration& d : res.Declarations) AddSubmoduleDeclaration(d);
  for (const Diagnostic& d : res.Diagnostics) AddDiagnostic(d.Path, d.Code, d.Message);
  if (res.OmittedDeclarations > 0) {
    report_->coverage.omitted_evidence += res.OmittedDeclarations;
    omit("gitmodules_evidence_limit", res.OmittedDeclarations);
  }
  if (res.OmittedDiagnostics > 0) {
    report_->coverage.omitted_diagnostics += res.OmittedDiagnostics;
    omit("gitmodules_diagnostic_limit", res.OmittedDiagnostics);
  }
  // Incomplete parsing may hide declarations, so the inventory is marked incomplete and unmatched
  // references become `unknown`.
  if (!res.Complete) MarkInventoryIncomplete("gitmodules_incomplete");
}

void Collector::OmitGitmodules(std::string_view path, std::string_view code) {
  if (!mutable_()) return;
  // The code is used both for the diagnostic and as the omission key, so it must not be empty.
  if (code.empty()) code = "gitmodules_omitted";
  AddDiagnostic(path, code, "The selected .gitmodules content was not read under the source file limit.");
  omit(code);
}

void Collector::AddSparseMetadata(const SparseMetadata& m) {
  if (!mutable_()) return;
  // Marks the inspection even if the metadata yields no indications, so that finding nothing
  // differs from not looking.
  MarkCheckoutMetadataInspected();
  for (const SparseIndication& s : m.Indications) AddSparseIndication(s);
  for (const Diagnostic& d : m.Diagnostics) AddDiagnostic(d.Path, d.Code, d.Message);
  if (m.OmittedIndications > 0) {
    report_->coverage.omitted_evidence += m.OmittedIndications;
    omit("sparse_evidence_limit", m.OmittedIndications);
  }
  if (m.OmittedDiagnostics > 0) {
    report_->coverage.omitted_diagnostics += m.OmittedDiagnostics;
    omit("sparse_diagnostic_limit", m.OmittedDiagnostics);
  }
  if (!m.Complete) MarkCheckoutMetadataIncomplete("sparse_metadata_incomplete");
}

void Collector::MarkInventoryIncomplete(std::string_view reason) {
  if (!mutable_()) return;
  report_->coverage.selected_inventory_complete = false;
  omit(reason);
}

void Collector::MarkCheckoutMetadataInspected() {
  // The early return matters: only the first call may set the metadata complete, otherwise a later
  // indication would undo an earlier MarkCheckoutMetadataIncomplete.
  if (!mutable_() || report_->coverage.checkout_metadata_inspected) return;
  report_->coverage.checkout_metadata_inspected = true;
  report_->coverage.checkout_metadata_complete = true;
}

void Collector::MarkCheckoutMetadataIncomplete(std::string_view reason) {
  if (!mutable_()) return;
  report_->coverage.checkout_metadata_inspected = true;
  report_->coverage.checkout_metadata_complete = false;
  omit(reason);
}

void Collector::addBoundary(std::string path, std::string kind) {
  const bool full = boundaries_.full();
  // Built before `path` and `kind` are moved into the Boundary. Including the kind lets one path
  // stand as two boundaries, for example as a gitlink and as `skip_worktree`.
  std::string key = JoinKey(path, kind);
  boundaries_.Offer(Boundary{std::move(path), std::move(kind), std::move(key)});
  if (full) {
    ++report_->coverage.omitted_boundary_paths;
    // A dropped boundary might have explained some target, so finishRelationships treats any such
    // loss as uncertainty.
    omit("boundary_path_limit");
  }
}

// Inspects at most kPointerBytes of the data. `bytes` is the length inspected while `size` is the
// size of the whole file, and Finish needs both to detect changed files and short reads. A null
// `pointer` means that the head gave no pointer observation.
Inspected InspectHead(std::string_view data, int64_t size) {
  if (static_cast<int64_t>(data.size()) > kPointerBytes) data = data.substr(0, static_cast<size_t>(kPointerBytes));
  Inspected out;
  out.bytes = static_cast<int64_t>(data.size());
  out.size = size;
  PointerInspection in = InspectLFSPointer(data, size);
  if (!in.Kind.empty()) out.pointer = std::make_shared<const PointerInspection>(std::move(in));
  return out;
}

void Collector::PrepareCandidates(const base::Context& ctx, scanner::FinishReaders* readers) {
  // Finish calls this as well, so an earlier call does the reading ahead of time and the later one
  // returns at once.
  if (prepared_) return;
  prepared_ = true;
  // A candidate whose first bytes were inspected without a pointer observation (most of them) adds only to sums,
  // whatever the order: it is summed here and not sorted. The others are put in path order.
  std::vector<Candidate> all = files_.Take();
  // Kept because plain candidates never reach `sorted_`; Finish needs the full number to decide
  // whether a done context matters.
  candidates_ = all.size();
  for (Candidate& c : all) {
    // A size that differs from the listed one sends the candidate here even if a pointer was seen,
    // because its content no longer belongs to the selected entry.
    if (c.inspected && (c.inspected->size != c.file.Size || !c.inspected->pointer)) {
      const Inspected& seen = *c.inspected;
      ++plain_.inspections;
      plain_.bytes += seen.bytes;
      if (seen.size != c.file.Size) {
        ++plain_.changed;
      } else if (c.file.LFSAttribute == "tracked" && seen.bytes == std::min<int64_t>(seen.size, kPointerBytes)) {
        ++plain_.attributed;
      }
      continue;
    }
    sorted_.push_back(std::move(c));
  }
  all = std::vector<Candidate>();
  std::sort(sorted_.begin(), sorted_.end(),
            [](const Candidate& a, const Candidate& b) { return a.file.Path < b.file.Path; });
  // The candidates the scan did not inspect are read on a few threads (each read and inspection stands alone);
  // Finish takes their outcomes in path order, so the section and the first failure are those of one read after
  // another.
  std::vector<size_t> unread;
  for (size_t i = 0; i < sorted_.size(); ++i) {
    if (!sorted_[i].inspected) unread.push_back(i);
  }
  // Gives each candidate its own error slot, at the same index as in `sorted_`.
  failed_.assign(sorted_.size(), base::Error());
  if (unread.empty()) return;
  const scanner::FinishThreads threads(readers, workers_, kReadThreads, unread.size());
  // The indices in `unread` are distinct, so each task writes only its own elements of `sorted_`
  // and `failed_` and needs no lock. Neither vector may be resized while the tasks run.
  prepareError_ = base::ParallelFor(unread.size(), threads.count(), [&](size_t u) {
    const size_t i = unread[u];
    Candidate& c = sorted_[i];
    // Leaves the candidate with neither an inspection nor an error; Finish turns that state into
    // the context's error.
    if (ctx.Done()) return;
    auto got = c.file.read(ctx, kPointerBytes);
    if (!got.ok()) {
      failed_[i] = got.error();
      return;
    }
    c.inspected = InspectHead(got->data, got->size);
  });
}

base::Result<std::shared_ptr<Report>> Collector::Finish(const base::Context& ctx) {
  // The first outcome is final: repeated calls return the same report or the same error without
  // doing the work again.
  if (finished_) {
    if (finishError_) return finishError_;
    return report_;
  }
  finished_ = true;
  auto fail = [&](base::Error err) {
    finishError_ = err;
    return err;
  };
  Report& r = *report_;
  PrepareCandidates(ctx);
  if (prepareError_) return fail(prepareError_);
  // With no candidates, a done context is not an error at this point; finishRelationships still
  // notices it if there are references to correlate.
  if (candidates_ > 0 && ctx.Done()) return fail(ctx.Err());
  r.coverage.pointer_inspections += plain_.inspections;
  r.coverage.content_bytes_read += plain_.bytes;
  if (plain_.changed > 0) omit("input_changed", plain_.changed);
  r.counts.lfs_attributed_non_pointer_files += plain_.attributed;
  const std::vector<Candidate> candidates = std::move(sorted_);
  const std::vector<base::Error> failed = std::move(failed_);
  for (size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& c = candidates[i];
    const File& f = c.file;
    if (ctx.Done()) return fail(ctx.Err());
    // Candidates are in path order, so the failure returned is that of the smallest failing path,
    // whichever read failed first in time.
    if (const base::Error& cause = failed[i]) {
      return fail(base::WrapWithText(cause, "read availability candidate " + f.Path + ": " + cause.message()));
    }
    // Left unread only by a context that was done while preparing, which the check above has seen.
    if (!c.inspected) return fail(ctx.Done() ? ctx.Err() : base::kErrCanceled);
    const Inspected& seen = *c.inspected;
    ++r.coverage.pointer_inspections;
    r.coverage.content_bytes_read += seen.bytes;
    // The bytes read are already counted, but the content is not interpreted, since it no longer
    // matches the listed size.
    if (seen.size != f.Size) {
      omit("input_changed");
      continue;
    }
    if (!seen.pointer) {
      // Requires the whole head: a file shorter than kPointerBytes must have been read to its end,
      // so a short read is not taken as proof that a tracked file holds no pointer.
      if (f.LFSAttribute == "tracked" && seen.bytes == std::min<int64_t>(seen.size, kPointerBytes)) {
        ++r.counts.lfs_attributed_non_pointer_files;
      }
      continue;
    }
    const PointerInspection& in = *seen.pointer;
    if (in.Kind == "valid_pointer") {
      ++r.counts.valid_pointers;
      if (in.Canonical) ++r.counts.canonical_pointers;
      // The totals and the boundary come before the evidence limit below, so pointers that are not
      // listed still count and still explain missing targets.
      addBoundary(f.Path, "lfs_pointer");
    } else {
      ++r.counts.pointer_like_files;
    }
    if (static_cast<int64_t>(r.lfs.size()) >= r.bounds.evidence_per_kind) {
      ++r.coverage.omitted_evidence;
      omit("lfs_evidence_limit");
      continue;
    }
    LFSObservation ob;
    ob.path = f.Path;
    ob.kind = in.Kind;
    ob.reason = in.Reason;
    ob.lfs_attribute = f.LFSAttribute;
    ob.source_file_bytes = f.Size;
    ob.metadata_complete = in.Kind == "valid_pointer";
    ob.version = in.Version;
    ob.oid_algorithm = in.OIDAlgorithm;
    ob.oid_digest = in.OIDDigest;
    ob.declared_object_bytes = in.DeclaredObjectBytes;
    ob.canonical = in.Canonical;
    ob.extension_count = in.ExtensionCount;
    r.lfs.push_back(std::move(ob));
  }
  // The sorted lists must be in the report before finishRelationships, which sets the matching
  // flags on them. Trimming comes last, so correlation sees all the kept evidence.
  r.gitlinks = gitlinks_.TakeSorted();
  r.submodules = submodules_.TakeSorted();
  r.sparse = sparse_.TakeSorted();
  r.diagnostics = diagnostics_.TakeSorted();
  if (base::Error err = finishRelationships(ctx)) return fail(err);
  r.coverage.indexed_boundary_paths = static_cast<int64_t>(boundaries_.size());
  boundOutput();
  return report_;
}

base::Error Collector::finishRelationships(const base::Context& ctx) {
  Report& r = *report_;
  // The keys are views of the paths in `r.gitlinks`, so that list must not change while the map is
  // in use. A path may have several gitlinks, and all of them are marked; `matched_submodules`
  // counts declarations, so two declarations for one gitlink add 2.
  std::unordered_map<std::string_view, std::vector<size_t>> gitlink_at;
  for (size_t i = 0; i < r.gitlinks.size(); ++i) gitlink_at[r.gitlinks[i].path].push_back(i);
  for (SubmoduleDeclaration& d : r.submodules) {
    auto it = gitlink_at.find(d.path);
    if (it == gitlink_at.end()) continue;
    d.has_gitlink = true;
    for (size_t i : it->second) r.gitlinks[i].declared = true;
    ++r.counts.matched_submodules;
  }

  const std::vector<Boundary> boundaries = boundaries_.Sorted();
  const std::vector<MissingReference> references = references_.TakeSorted();
  int64_t& w = r.coverage.correlation_work;
  const int64_t limit = r.bounds.correlation_work;
  // Any of these gaps could hide the boundary that explains a target, so a reference without a
  // match is then `unknown` and not `unqualified`.
  const bool uncertain = !r.coverage.selected_inventory_complete ||
                         (r.coverage.checkout_metadata_inspected && !r.coverage.checkout_metadata_complete) ||
                         r.coverage.omitted_boundary_paths > 0 || r.coverage.omitted_pointer_files > 0;
  auto cut = [&](ReferenceCorrelation& c) {
    c.qualification = "unknown";
    ++r.coverage.omitted_correlations;
    omit("correlation_work_limit");
  };
  r.references.reserve(references.size());
  for (const MissingReference& m : references) {
    if (w % kCheckEvery == 0 && ctx.Done()) return ctx.Err();
    ReferenceCorrelation c{m.project, m.kind, m.target, m.evidence, "", "", "unqualified"};
    if (w >= limit) {
      cut(c);
    } else {
      bool stopped = false;
      for (const Boundary& b : boundaries) {
        if (w % kCheckEvery == 0 && ctx.Done()) return ctx.Err();
        // The budget is shared by all references and costs one unit per comparison: 1048576 units
        // with 16384 boundaries cover 64 references that match nothing. A reference cut here has
        // seen only some boundaries, so its result is `unknown`.
        if (w >= limit) {
          cut(c);
          stopped = true;
          break;
        }
        ++w;
        // The first match in sorted order is the one reported, and it holds even when the inputs
        // are incomplete.
        if (Explains(b, m.target)) {
          c.qualification = "established_boundary";
          c.boundary_kind = b.kind;
          c.boundary_path = b.path;
          ++r.counts.qualified_missing_references;
          stopped = true;
          break;
        }
      }
      if (!stopped && uncertain) c.qualification = "unknown";
    }
    r.references.push_back(std::move(c));
  }
  return base::Error();
}

// Measures the compact JSON with a counting writer and shortens the lists until it fits. The
// omission entries added by a round change the output too, so each round measures again. The
// totals in `counts` are left as they were.
void Collector::boundOutput() {
  Report& r = *report_;
  for (;;) {
    json::Writer counter = json::Writer::Counter(json::Style::kCompact);
    r.WriteJson(counter);
    if (static_cast<int64_t>(counter.size()) <= r.bounds.output_bytes) return;
    int64_t removed = 0;
    auto trim = [&](auto& list) {
      if (list.empty()) return;
      // Removes an eighth from the end, but at least one item so that each round makes progress:
      // 100 items become 88, and 5 become 4.
      const size_t n = std::max<size_t>(1, list.size() / 8);
      list.resize(list.size() - n);
      removed += static_cast<int64_t>(n);
    };
    trim(r.references);
    trim(r.sparse);
    trim(r.submodules);
    trim(r.gitlinks);
    trim(r.lfs);
    trim(r.diagnostics);
    // All the lists are empty, so trimming cannot shrink the report further; the omission records
    // that the limit was still exceeded.
    if (removed == 0) {
      omit("output_limit");
      return;
    }
    r.coverage.omitted_evidence += removed;
    omit("output_limit", removed);
  }
}

void Report::WriteJson(json::Writer& w) const { json::WriteJson(w, *this); }

}  // namespace tovrik::availability

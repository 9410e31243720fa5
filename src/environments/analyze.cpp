// Analyze: the inventory, the toolchain files, the normalised requirements and their Python conflicts, then one
// .NET SDK selection per invocation context from its nearest global.json (each file read and parsed at most
// once per call), the final sort, the output bound and the validation of the finished section.
#include <algorithm>
#include <map>
#include <set>

#include "base/context.h"
#include "base/path.h"
#include "environments/environments.h"
#include "environments/internal.h"
#include "json/writer.h"
#include "profile/section.h"

namespace tovrik::environments {

// Each sentinel is one fixed refusal with its own message. The tests compare these messages word
// for word, so changing the text breaks them.
const base::Error kErrOmissionCount = base::NewSentinel("environment input omission count is invalid");
const base::Error kErrSourceIdentity = base::NewSentinel("environment input source identity is invalid");
const base::Error kErrDeclarationSource =
    base::NewSentinel("environment declaration source identity conflicts with selected input");
const base::Error kErrGlobalJSONRead = base::NewSentinel("could not read selected global.json");

namespace {

using internal::CutText;
using internal::RequiredText;

// Written into the applicability of each requirement; kIncomplete is appended to it when the
// project record was not both parsed and complete.
constexpr std::string_view kApplicability =
    "project declaration; applicability follows its recorded state and condition";
constexpr std::string_view kIncomplete = "; parser record incomplete";

// Accepts exactly 40 lowercase hex digits. Forty 'A' characters are refused, as is a shortened id.
bool hexTree(std::string_view t) {
  if (t.size() != 40) return false;
  return std::all_of(t.begin(), t.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string_view baseName(std::string_view path) { return base::path::Base(path); }

// A raw path as a diagnostic can carry it: within the text bound, never empty.
std::string diagnosticPath(std::string_view raw) {
  if (raw.empty()) return ".";
  return std::string(CutText(raw));
}

// The set of global.json paths whose only fault upstream was their JSON syntax, when that holds for the whole
// declarations report; they are read here again and must parse for the report to be complete.
// The declarations section of an input: an empty one when it has none.
const declarations::Report& declarationsOf(const EnvironmentInput& in) {
  // The empty report is a function-local static because a reference to it is returned; a plain
  // local would be gone before the caller used it.
  static const declarations::Report kNone;
  return in.Declarations ? *in.Declarations : kNone;
}

// Returns the paths to reparse when broken global.json syntax explains the whole partial status.
// No value means there is nothing this pass can make good: the report is not partial, something
// was omitted, or another fault is mixed in.
std::optional<std::set<std::string>> declarationGaps(const EnvironmentInput& in) {
  const declarations::Report& d = declarationsOf(in);
  if (!profile::Is(d.Status, profile::Status::kPartial) || d.Coverage.OmittedFiles != 0 ||
      d.Coverage.OmittedDiagnostics != 0 || d.Diagnostics.empty()) {
    return std::nullopt;
  }
  std::set<std::string> gaps;
  for (const declarations::Diagnostic& diag : d.Diagnostics) {
    // One foreign diagnostic voids the whole set. With global.json and a/a.csproj both listed,
    // reparsing the first could not restore what the second lost.
    if (diag.Code != "invalid-json" || baseName(diag.Path) != "global.json") return std::nullopt;
    gaps.insert(diag.Path);
  }
  // An unparsed or incomplete record must be explained by a gap with the same path as its ID.
  // Otherwise requirements are missing for a reason that reparsing global.json would not cure.
  for (const declarations::ProjectRecord& r : in.ProjectRecords) {
    if ((!r.Parsed || !r.Complete) && gaps.count(r.Project.ID) == 0) return std::nullopt;
  }
  return gaps;
}

// What reading one global.json settled, for the later contexts that reach the same file.
struct Parsed {
  // Carries the identifiers of the context that read the file first. Later contexts copy its SDK
  // fields and state and keep their own identifiers.
  Selection selection;
  std::string status;
  std::vector<Boundary> boundaries;
  std::vector<Diagnostic> diagnostics;
};

struct Context {
  std::string project_id;
  std::string directory;
};

// State of one call. Run fills the inventory first, because the toolchain pass and the SDK
// selection both look files up in it. The context and the input are held by reference and must
// outlive the object.
class Analysis {
 public:
  Analysis(const base::Context& ctx, const EnvironmentInput& in) : ctx_(ctx), in_(in) {}

  base::Result<std::shared_ptr<Report>> Run() {
    if (ctx_.Done()) return ctx_.Err();
    TOVRIK_RETURN_IF_ERROR(checkInput());
    limits_ = Defaults(in_.Limits);
    r_ = std::make_shared<Report>();
    r_->source = in_.Source;
    r_->tree = in_.Tree;
    r_->limits = limits_;
    r_->coverage.omitted_files = in_.OmittedFiles;
    // Omitted files lower the status even when the inventory calls itself complete, while usable_
    // follows InventoryComplete alone.
    if (!in_.InventoryComplete || in_.OmittedFiles > 0) partial();
    // Must be settled before the status test below, which picks its wording by it and leaves the
    // status alone when the faults can still be made good by reparsing.
    gaps_ = declarationGaps(in_);
    if (!profile::Is(declarationsOf(in_).Status, profile::Status::kComplete)) {
      Boundary b;
      b.reason = "declarations-partial";
      if (gaps_) {
        b.detail =
            "The upstream declarations pass rejected global.json syntax; selected files are reparsed "
            "independently and must succeed before environment coverage is complete.";
      } else {
        partial();
        b.detail =
            "The upstream declarations pass reported incomplete requirement coverage; environment "
            "requirements may be omitted.";
      }
      r_->boundaries.push_back(std::move(b));
    }
    TOVRIK_RETURN_IF_ERROR(buildInventory());
    TOVRIK_RETURN_IF_ERROR(
        internal::ObserveToolchainDeclarations(ctx_, inventory_, *r_, in_, limits_, toolchain_reads_));
    TOVRIK_RETURN_IF_ERROR(normalizeRequirements());
    // Works on the requirements already in the report, so it has to come after
    // normalizeRequirements.
    internal::DetectPythonConflicts(*r_);
    TOVRIK_RETURN_IF_ERROR(selectContexts());
    // The NUL between parts keeps field borders in the key: without it "ab" followed by "c" and
    // "a" followed by "bc" would give the same key.
    auto key = [](const Requirement& q) {
      std::string k = q.project_id;
      for (const std::string* part : {&q.dimension, &q.kind, &q.value, &q.evidence}) {
        k.push_back('\0');
        k += *part;
      }
      return k;
    };
    std::vector<std::pair<std::string, Requirement>> keyed;
    keyed.reserve(r_->requirements.size());
    // key(q) yields a finished string before the new pair is built, and std::move is only a cast,
    // so the key is taken from the requirement while it is still whole.
    for (Requirement& q : r_->requirements) keyed.emplace_back(key(q), std::move(q));
    // Compares the keys alone. Requirements with equal keys keep the order in which they were
    // normalised, so the same input gives the same report.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    r_->requirements.clear();
    for (auto& [k, q] : keyed) r_->requirements.push_back(std::move(q));
    // Selection erases each gap it manages to reparse. A path still in the set failed again, was
    // not read, or lies where no context reaches it, so the upstream loss stands.
    if (gaps_ && !gaps_->empty()) partial();
    // Trimming follows the sort, so the requirements that go are the last in key order, and it
    // precedes validation, so the trimmed report is what gets validated.
    if (!internal::BoundOutput(*r_, toolchain_reads_)) return kErrOutputLimit;
    TOVRIK_RETURN_IF_ERROR(ValidateReport(r_.get()));
    return r_;
  }

 private:
  // Nothing in this class sets the status back to complete, so one call at any step decides the
  // outcome for the whole report.
  void partial() { r_->status = profile::Spell(profile::Status::kPartial); }

  base::Error checkInput() const {
    if (in_.OmittedFiles < 0) return kErrOmissionCount;
    const bool git = in_.Source == "git";
    // A git source must name a tree, and a directory source must not have one.
    if ((!git && in_.Source != "directory") || (git && in_.Tree.empty()) || (!git && !in_.Tree.empty()) ||
        (git && !hexTree(in_.Tree))) {
      return kErrSourceIdentity;
    }
    const declarations::Report& d = declarationsOf(in_);
    // A declarations report with neither source nor tree is accepted as it stands. Once either is
    // set, both must equal the input's, so that requirements from one tree are not joined to files
    // of another.
    if ((!d.Source.empty() || !d.Tree.empty()) && (d.Source != in_.Source || d.Tree != in_.Tree)) {
      return kErrDeclarationSource;
    }
    return base::Error();
  }

  base::Error buildInventory() {
    // Pointers are sorted instead of the files, which leaves the caller's input untouched. Path
    // order also fixes which files fall past the limit.
    std::vector<const File*> files;
    files.reserve(in_.Files.size());
    for (const File& f : in_.Files) files.push_back(&f);
    std::stable_sort(files.begin(), files.end(), [](const File* a, const File* b) { return a->Path < b->Path; });
    // While this is true, a failed lookup means the file does not exist below the root. Any path
    // dropped in the loop ends that, since it might have been a nearer global.json.
    usable_ = in_.InventoryComplete;
    for (const File* f : files) {
      if (ctx_.Done()) return ctx_.Err();
      // Tested before cleaning and the duplicate check, so past the limit each further entry
      // counts as omitted, whatever its path. The loop goes on in order to count them all.
      if (r_->coverage.inventory_paths >= limits_.inventory_paths) {
        partial();
        ++r_->coverage.omitted_files;
        usable_ = false;
        continue;
      }
      std::optional<std::string> clean = internal::CleanRelative(f->Path);
      // A path past the text bound cannot be named by the report's records: it is refused like an unconfined one.
      if (!clean || clean->size() > kTextBytes) {
        r_->diagnostics.push_back({diagnosticPath(f->Path), "invalid-inventory-path",
                                   "Inventory path is not a confined root-relative path."});
        partial();
        usable_ = false;
        continue;
      }
      // The first spelling in raw path order wins. "./global.json" sorts before "global.json", so
      // its size is kept and the second entry is passed over without a diagnostic.
      if (inventory_.count(*clean) != 0) continue;
      inventory_.emplace(*clean, File{*clean, f->Size, f->NonRegular});
      ++r_->coverage.inventory_paths;
    }
    return base::Error();
  }

  // A requirement whose texts the report could not carry (an empty kind, state or evidence, a text past the
  // bound) is left out and counted.
  static bool carried(const std::string& project_id, const declarations::Requirement& q) {
    // Value and condition may be empty and are checked for length only; the other four must also
    // hold some text.
    return RequiredText(project_id) && RequiredText(q.Kind) && RequiredText(q.State) && RequiredText(q.Evidence) &&
           internal::BoundedText(q.Value) && internal::BoundedText(q.Condition);
  }

  base::Error normalizeRequirements() {
    std::vector<const declarations::ProjectRecord*> records;
    records.reserve(in_.ProjectRecords.size());
    for (const declarations::ProjectRecord& r : in_.ProjectRecords) records.push_back(&r);
    std::stable_sort(records.begin(), records.end(),
                     [](const auto* a, const auto* b) { return a->Project.ID < b->Project.ID; });
    Coverage& cov = r_->coverage;
    for (const declarations::ProjectRecord* rec : records) {
      if (ctx_.Done()) return ctx_.Err();
      ++cov.project_records;
      if (rec->Parsed) ++cov.parsed_project_records;
      // A record that was not read to its end may lack the condition or override that would settle
      // a requirement, so its requirements are kept but marked unresolved.
      const bool whole = rec->Parsed && rec->Complete;
      for (const declarations::Requirement& q : rec->Project.Requirements) {
        // Comes before the kind is looked at, so past the limit a requirement counts as omitted
        // even if its kind would have been skipped. With 65,537 entries and a limit of 65,536, the
        // last one is counted whatever it is.
        if (static_cast<int64_t>(r_->requirements.size()) >= limits_.requirements) {
          partial();
          ++cov.omitted_requirements;
          continue;
        }
        const std::string_view dimension = internal::DimensionOf(q.Kind);
        // Kinds without a dimension are no environment requirement. They are skipped without a
        // count and leave the status as it is.
        if (dimension.empty()) continue;
        if (!carried(rec->Project.ID, q)) {
          partial();
          ++cov.omitted_requirements;
          continue;
        }
        Requirement e;
        e.project_id = rec->Project.ID;
        // Here the context is the bare project ID, not the "project@directory" form that
        // selections use. BoundOutput therefore collects identifiers from both lists.
        e.context_id = rec->Project.ID;
        e.dimension = std::string(dimension);
        e.kind = q.Kind;
        e.value = q.Value;
        e.state = whole ? q.State : "unresolved";
        e.evidence = q.Evidence;
        e.condition = q.Condition;
        e.applicability = std::string(kApplicability);
        if (!whole) e.applicability += kIncomplete;
        r_->requirements.push_back(std::move(e));
        ++cov.requirements;
      }
    }
    return base::Error();
  }

  // Climbs from start to the root. For global.json from "src/a" it tries src/a/global.json,
  // src/global.json and global.json. The start must be a cleaned relative directory, because the
  // loop ends only at a hit or at ".".
  std::optional<std::string> nearestNamed(const std::string& start, std::string_view name) const {
    std::string dir = start;
    for (;;) {
      // Inventory keys carry no "./" prefix, so a file in the root is looked up by its bare name.
      std::string candidate = dir == "." ? std::string(name) : dir + "/" + std::string(name);
      if (inventory_.count(candidate) != 0) return candidate;
      if (dir == ".") return std::nullopt;
      dir = internal::DirectoryOf(dir);
    }
  }

  // Picks one source of contexts and reports it through basis: explicit invocations if there are
  // any, else parsed dotnet and solution projects, else parsed global.json records. The sources
  // are not mixed.
  std::vector<Context> contexts(std::string& basis) const {
    std::vector<Context> list;
    if (!in_.Invocations.empty()) {
      basis = "explicit-invocation-start";
      for (const Invocation& i : in_.Invocations) list.push_back({i.ProjectID, i.Directory});
    } else {
      basis = "modeled-project-root";
      for (const declarations::ProjectRecord& r : in_.ProjectRecords) {
        if (r.Parsed && (r.Project.Kind == "dotnet" || r.Project.Kind == "solution")) {
          list.push_back({r.Project.ID, r.Project.Root});
        }
      }
      if (list.empty()) {
        for (const declarations::ProjectRecord& r : in_.ProjectRecords) {
          if (r.Parsed && r.Project.Kind == "dotnet-configuration" && baseName(r.Project.ID) == "global.json") {
            list.push_back({r.Project.ID, r.Project.Root});
          }
        }
      }
    }
    // Sorted before the context limit applies, so which contexts are cut does not depend on input
    // order.
    std::stable_sort(list.begin(), list.end(), [](const Context& a, const Context& b) {
      return std::tie(a.project_id, a.directory) < std::tie(b.project_id, b.directory);
    });
    return list;
  }

  // Copies the identifiers out of the selection, so it has to be called before that selection is
  // moved into write.
  void boundary(const Selection& s, std::string path, std::string_view reason, std::string_view detail) {
    r_->boundaries.push_back({std::move(path), s.project_id, s.context_id, std::string(reason), std::string(detail)});
  }

  // The single place that appends a selection, which keeps coverage.contexts equal to the number
  // of selections.
  void write(Selection s) {
    r_->selections.push_back(std::move(s));
    ++r_->coverage.contexts;
  }

  base::Error selectContexts() {
    std::string basis;
    const std::vector<Context> list = contexts(basis);
    std::set<std::string> ids;
    for (size_t i = 0; i < list.size(); ++i) {
      if (ctx_.Done()) return ctx_.Err();
      // Counts positions in the sorted list, so refused and repeated contexts use up the limit
      // too. One boundary stands for all that follow.
      if (static_cast<int64_t>(i) >= limits_.contexts) {
        partial();
        r_->boundaries.push_back({"", "", "", "context-limit", "Additional invocation contexts were omitted."});
        break;
      }
      const Context& c = list[i];
      std::optional<std::string> dir = internal::CleanDirectory(c.directory);
      if (!dir) {
        r_->diagnostics.push_back({diagnosticPath(c.directory), "invalid-invocation-start",
                                   "Invocation start is not a confined root-relative directory."});
        partial();
        continue;
      }
      Selection s;
      s.context_id = c.project_id + "@" + *dir;
      // Two texts that fit can still join to one that does not: an ID of 8,009 bytes and a
      // directory of 8,000 make a context_id of 16,010.
      if (!RequiredText(c.project_id) || s.context_id.size() > kTextBytes) {
        // An identifier the report cannot carry: the context is stated, not selected.
        partial();
        r_->boundaries.push_back({"", std::string(CutText(c.project_id)), "", "context-identifier-limit",
                                  "The invocation context's identifier exceeds the report's text bound; no SDK "
                                  "selection was recorded for it."});
        continue;
      }
      if (!ids.insert(s.context_id).second) continue;  // the same context twice
      s.project_id = c.project_id;
      s.start_directory = *dir;
      s.start_basis = basis;
      s.state = "unconstrained";
      TOVRIK_RETURN_IF_ERROR(select(std::move(s)));
    }
    return base::Error();
  }

  // Settles one context. Each path that returns no error ends in exactly one write; an error, from
  // cancellation or a read failure the policy does not tolerate, ends the whole analysis.
  base::Error select(Selection s) {
    // The file is only looked up, not read. When the project is itself that props file there is no
    // outside influence to report.
    if (std::optional<std::string> props = nearestNamed(s.start_directory, "Directory.Build.props");
        props && *props != s.project_id) {
      boundary(s, *props, "shared-properties-applicability-unresolved",
               "A nearest ancestor Directory.Build.props may contribute project requirements; MSBuild import and "
               "condition semantics were not evaluated.");
    }
    std::optional<std::string> found = nearestNamed(s.start_directory, "global.json");
    if (!found) {
      if (!usable_) {
        s.state = "unresolved";
        boundary(s, "", "incomplete-inventory", "A nearer or ancestor global.json might be omitted.");
      }
      boundary(s, "", "outside-selected-root-not-inspected",
               "SDK configuration above the selected source root was not inspected.");
      write(std::move(s));
      return base::Error();
    }
    const std::string& path = *found;
    // Counts contexts that found a candidate, not files: five contexts over two files give 5 here
    // and 2 in global_json_read.
    ++r_->coverage.global_json_candidates;
    s.global_json = path;
    // In an incomplete inventory the nearest file found may not be the nearest there is, so its
    // version would be a guess.
    if (!usable_) {
      s.state = "unresolved";
      partial();
      boundary(s, path, "incomplete-inventory",
               "A nearer global.json might be omitted, so the retained candidate was not parsed.");
      write(std::move(s));
      return base::Error();
    }
    // A later context reuses the outcome without a new read or a new charge to the byte budget.
    // Boundaries are restated under its own identifiers; diagnostics concern the file and are not
    // repeated.
    if (auto it = cache_.find(path); it != cache_.end()) {
      const Parsed& p = it->second;
      s.sdk_version = p.selection.sdk_version;
      s.roll_forward = p.selection.roll_forward;
      s.allow_prerelease = p.selection.allow_prerelease;
      s.state = p.selection.state;
      if (profile::Is(p.status, profile::Status::kPartial)) partial();
      for (const Boundary& b : p.boundaries) boundary(s, b.path, b.reason, b.detail);
      write(std::move(s));
      return base::Error();
    }
    const File& file = inventory_.at(path);
    // The budget is shared by all global.json files of the call. With 31 bytes allowed and two
    // files of 31 bytes, the first leaves 0 and the second is not read.
    const int64_t remaining = limits_.input_bytes - r_->coverage.input_bytes;
    if (file.NonRegular || file.Size < 0 || file.Size > limits_.global_json_bytes || file.Size > remaining ||
        !in_.Read) {
      s.state = "unresolved";
      partial();
      boundary(s, path, "global-json-unread", "Selected file lacks a bounded selected-source read.");
      write(std::move(s));
      return base::Error();
    }
    // One byte more than the limit is requested, so a file that has grown past it shows up as too
    // long instead of passing as a full read.
    auto got = in_.Read(ctx_, path, limits_.global_json_bytes + 1);
    if (!got.ok()) {
      const base::Error& err = got.error();
      // Cancellation is tested before the error policy; otherwise "continue" would record a
      // cancelled run as an unreadable file.
      if (ctx_.Done()) return ctx_.Err();
      if (base::Is(err, base::kErrCanceled) || base::Is(err, base::kErrDeadlineExceeded)) return err;
      if (in_.ErrorPolicy != profile::ErrorPolicy::kContinue) return kErrGlobalJSONRead;
      s.state = "unresolved";
      partial();
      ++r_->coverage.omitted_files;
      Parsed p;
      // Copied after the state became "unresolved", so later contexts take that state from the
      // cache and the file is counted as omitted once.
      p.selection = s;
      p.status = profile::Spell(profile::Status::kPartial);
      p.diagnostics.push_back({path, "file-read-error", "Selected global.json could not be read."});
      emitDiagnostics(path, p.diagnostics);
      cache_.emplace(path, std::move(p));
      write(std::move(s));
      return base::Error();
    }
    const int64_t length = static_cast<int64_t>(got->data.size());
    // The bytes held, the size the reader reports and the inventory size must all agree. If not,
    // the content is neither parsed nor charged to the budget.
    if (length != got->size || got->size != file.Size || length > limits_.global_json_bytes || length > remaining) {
      s.state = "unresolved";
      partial();
      r_->diagnostics.push_back({path, "incomplete-global-json",
                                 "Selected global.json changed, was incomplete, or exceeded the read limit."});
      write(std::move(s));
      return base::Error();
    }
    ++r_->coverage.global_json_read;
    r_->coverage.input_bytes += length;
    internal::Scratch scratch;
    internal::ParseGlobal(scratch, s, got->data);
    // A gap closes only after a complete parse of a file without members that just the
    // declarations pass would have recorded. With "msbuild-sdks" present, the SDK can be selected,
    // yet requirements are still lost.
    if (profile::Is(scratch.status, profile::Status::kComplete) && gaps_ && gaps_->count(path) != 0 &&
        !internal::HasDeclarationOnlyGlobalJSONFields(got->data)) {
      gaps_->erase(path);
    }
    if (profile::Is(scratch.status, profile::Status::kPartial)) partial();
    for (const Boundary& b : scratch.boundaries) r_->boundaries.push_back(b);
    // Has to run before the diagnostics are moved into the cache entry below.
    emitDiagnostics(path, scratch.diagnostics);
    Parsed p;
    p.selection = s;
    p.status = scratch.status;
    p.boundaries = std::move(scratch.boundaries);
    p.diagnostics = std::move(scratch.diagnostics);
    cache_.emplace(path, std::move(p));
    write(std::move(s));
    return base::Error();
  }

  void emitDiagnostics(const std::string& path, const std::vector<Diagnostic>& list) {
    // Keyed by path, so a file's list is written at its first call and dropped at any later one.
    if (!diagnosed_.insert(path).second) return;
    for (const Diagnostic& d : list) r_->diagnostics.push_back(d);
  }

  const base::Context& ctx_;
  const EnvironmentInput& in_;
  Limits limits_;
  std::shared_ptr<Report> r_;
  internal::Inventory inventory_;
  // False once any inventory path may be missing; from then on select settles no SDK.
  bool usable_ = true;
  // No value and an empty set differ: the first means that reparsing cannot help, the second that
  // each gap has been closed.
  std::optional<std::set<std::string>> gaps_;
  std::map<std::string, Parsed> cache_;
  std::set<std::string> diagnosed_;
  // Runs parallel to the report's toolchain declarations by index: the bytes read for each, or a
  // negative number if the file was not read.
  std::vector<int64_t> toolchain_reads_;
};

// Runs the real serializer into a counting writer, so the size matches the compact output without
// holding it in memory.
size_t compactSize(const Report& r) {
  json::Writer w = json::Writer::Counter(json::Style::kCompact);
  r.WriteJson(w);
  return w.size();
}

template <typename T>
size_t compactSize(const T& v) {
  json::Writer w = json::Writer::Counter(json::Style::kCompact);
  WriteJson(w, v);
  return w.size();
}

// Drops entries from the end of `list` until `size` fits in `limit`; returns how many were dropped.
template <typename T>
int64_t dropTail(std::vector<T>& list, size_t& size, size_t limit) {
  int64_t dropped = 0;
  while (size > limit && !list.empty()) {
    // The last entry takes its separating comma with it, unless it is the sole entry. Two entries
    // of 10 bytes free 11 and then 10.
    const size_t item = compactSize(list.back()) + (list.size() > 1 ? 1 : 0);
    // The min keeps the unsigned size from wrapping below zero.
    size -= std::min(size, item);
    list.pop_back();
    ++dropped;
  }
  return dropped;
}

}  // namespace

base::Result<std::shared_ptr<Report>> Analyze(const base::Context& ctx, const EnvironmentInput& input) {
  return Analysis(ctx, input).Run();
}

namespace internal {

// Cuts list tails in a fixed order, requirements first and toolchain declarations last, moving on
// only while the size is still too large. Returns false if even the emptied report is over the
// limit.
bool BoundOutput(Report& r, const std::vector<int64_t>& toolchain_reads) {
  const size_t limit = static_cast<size_t>(r.limits.output_bytes);
  size_t size = compactSize(r);
  if (size <= limit) return true;
  // Room for the boundary that states the omission.
  Boundary note{"", "", "", "output-byte-limit", ""};
  constexpr size_t kNoteBytes = 512;
  // A limit of 512 or less gives a target of 0, so each list is emptied and the last line decides
  // whether the rest fits.
  const size_t target = limit > kNoteBytes ? limit - kNoteBytes : 0;
  const int64_t requirements = dropTail(r.requirements, size, target);
  r.coverage.requirements = static_cast<int64_t>(r.requirements.size());
  r.coverage.omitted_requirements += requirements;
  const int64_t boundaries = dropTail(r.boundaries, size, target);
  const int64_t diagnostics = dropTail(r.diagnostics, size, target);
  const int64_t selections = dropTail(r.selections, size, target);
  r.coverage.contexts = static_cast<int64_t>(r.selections.size());
  const int64_t conflicts = dropTail(r.conflicts, size, target);
  // A read file whose declaration is left out counts as omitted, so the read counts stay within the declarations.
  const size_t held = r.toolchain_declarations.size();
  const int64_t toolchain = dropTail(r.toolchain_declarations, size, target);
  // Visits the dropped positions: with 5 declarations before and 3 after, these are 3 and 4.
  // Negative entries were not among the reads, so there is nothing to take back.
  for (size_t i = r.toolchain_declarations.size(); i < held && i < toolchain_reads.size(); ++i) {
    if (toolchain_reads[i] < 0) continue;
    --r.coverage.toolchain_read;
    r.coverage.toolchain_bytes -= toolchain_reads[i];
    ++r.coverage.omitted_toolchain_files;
  }
  r.coverage.toolchain_declarations = static_cast<int64_t>(r.toolchain_declarations.size());
  // Boundaries may name contexts that are no longer in the report: they keep their project, not the context.
  std::set<std::string_view> known;
  // The views point into strings of the selections and requirements, so neither list may change
  // while the set is in use.
  for (const Selection& s : r.selections) known.insert(s.context_id);
  for (const Requirement& q : r.requirements) known.insert(q.context_id);
  for (Boundary& b : r.boundaries) {
    if (!b.context_id.empty() && known.count(b.context_id) == 0) b.context_id.clear();
  }
  // The note goes in after the trimming, so it cannot be dropped itself, and its counts are final.
  profile::MarkPartial(r.status);
  note.detail = "Entries past the output byte limit were omitted: " + std::to_string(requirements) + " requirements, " +
                std::to_string(boundaries) + " boundaries, " + std::to_string(diagnostics) + " diagnostics, " +
                std::to_string(selections) + " selections, " + std::to_string(conflicts) + " conflicts, " +
                std::to_string(toolchain) + " toolchain declarations.";
  r.boundaries.push_back(std::move(note));
  // Measured anew, because the note, the status and the changed counts are not part of the running
  // size.
  return compactSize(r) <= limit;
}

}  // namespace internal
}  // namespace tovrik::environments

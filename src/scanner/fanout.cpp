// The profiler fan-out: one job serves every selected section reader in one pass.
#include <algorithm>

#include "base/context.h"
#include "scanner/analyze.h"
#include "scanner/bounded_read.h"
#include "scanner/heads.h"
#include "scanner/language_trace.h"
#include "vexalang/lookups.h"

namespace tovrik::scanner {

// Turns one walked job into an Analysis holding what the chosen sections need. analyzeSelectedFile
// enters analyzeSelected, which settles the explain, focus and availability modes or calls
// analyzeFile. That builds candidates, returns early for an exclusive section, and otherwise runs
// analyzeFileBase and, for manifests, ParseProject. Candidates carry deferred reads copied from
// the job, so they must be built before the job's read is replaced by the cache. A cancelled
// context yields an empty result with the context's error wherever the base analysis is skipped.
bool DiscoveryFile::LinguistVendored() const {
  if (Vendored) return *Vendored;
  if (VendorPath) return *VendorPath;
  return vexalang::IsVendor(Path);
}

namespace {

// What a candidate's read holds, behind one pointer: a copy of the read (a collector keeps the candidates it
// offers) then copies no function and no path.
struct CandidateSource {
  // Shared ownership keeps the file system alive for as long as some copy of the read exists,
  // which may be long after the job is gone.
  std::shared_ptr<platform::FileSystem> root;
  JobRead own;
  std::string path;
};

}  // namespace

// Does no reading itself: the returned function opens the file only when called, through the job's
// own read if it had one and by path otherwise.
ReaderRead candidateRead(std::shared_ptr<platform::FileSystem> root, const job& j) {
  auto source = std::make_shared<const CandidateSource>(CandidateSource{std::move(root), j.read, j.path});
  return [source = std::move(source)](const base::Context& ctx, int64_t n) -> base::Result<ReadResult> {
    // The context is tested only here, before reading; neither read below receives it.
    if (ctx.Done()) return ctx.Err();
    if (n < 0) n = 0;
    if (source->own) return source->own(n);
    auto r = readBoundedSize(*source->root, source->path, n - 1);
    if (!r.ok()) return r.error();
    return ReadResult{std::move(r->content), r->size};
  };
}

namespace {

// The longest prefix read so far and the file's full size. The whole file is held once content is
// as long as size.
struct CacheState {
  bool loaded = false;
  std::string content;
  int64_t size = 0;
};

}  // namespace

// Copies of the returned function share one state, so a prefix read through one copy serves the
// others. The state has no lock, so calls must not overlap.
JobRead cachedFileReader(std::shared_ptr<platform::FileSystem> root, const job& j) {
  auto state = std::make_shared<CacheState>();
  // Copied out of the job because the caller assigns the returned function back to j.read; looking
  // the read up through the job later would make the cache call itself.
  JobRead wrapped = j.read;
  std::string path = j.path;
  const bool listed = j.listedRegular;
  return [state, root = std::move(root), wrapped = std::move(wrapped), path = std::move(path),
          listed](int64_t n) -> base::Result<ReadResult> {
    if (n < 0) n = 0;
    const int64_t have = static_cast<int64_t>(state->content.size());
    // With size 100 and 40 bytes held, a request for 30 is served from here and one for 60 reads
    // again. With all 100 held, even a request for 500 is served, giving 100 bytes.
    if (state->loaded && (have >= n || have == state->size)) {
      return ReadResult{state->content.substr(0, static_cast<size_t>(std::min(n, have))), state->size};
    }
    ReadResult fresh;
    if (wrapped) {
      auto r = wrapped(n);
      if (!r.ok()) return r.error();
      fresh = std::move(r).value();
    } else {
      auto r = readJobFile(*root, path, listed, n);
      if (!r.ok()) return r.error();
      fresh = ReadResult{std::move(r->content), r->size};
      // readJobFile can return more than n bytes, so the surplus is cut to keep the answer within
      // the request.
      if (static_cast<int64_t>(fresh.data.size()) > n) fresh.data.resize(static_cast<size_t>(n));
    }
    // The new data must begin with the held prefix. With "abc" held, "abcde" passes if the size is
    // unchanged, while "abx" and the shorter "ab" both fail, so the held prefix never shrinks.
    if (state->loaded &&
        (fresh.size != state->size || fresh.data.compare(0, state->content.size(), state->content) != 0)) {
      return base::NewError(path + " changed during profiling");
    }
    // Reached only after a read that agrees with the cache; a failed or differing read leaves the
    // state as it was.
    state->loaded = true;
    state->content = fresh.data;
    state->size = fresh.size;
    return fresh;
  };
}

namespace {

// Replaces the details of a failure with one fixed error, but lets cancellation and deadline
// errors through so that a stopped run stays recognisable.
base::Error RegistryReadError(const base::Error& err) {
  if (!err) return err;
  if (base::Is(err, base::kErrCanceled) || base::Is(err, base::kErrDeadlineExceeded)) return err;
  return kErrRegistryRead;
}

Analysis Reduced(const base::Context& ctx, result r) {
  if (ctx.Done()) return Analysis{result(), ctx.Err()};
  r.skipped = true;
  return Analysis{std::move(r), base::Error()};
}

void ParseProject(const AnalysisEnv& env, const job& j, Analysis& a) {
  const Options& o = *env.options;
  // MaxFileBytes can only lower the manifest limit; zero or a negative value leaves kManifestLimit
  // in force.
  const int64_t limit = o.MaxFileBytes > 0 ? std::min(o.MaxFileBytes, kManifestLimit) : kManifestLimit;
  auto too_large = [&] {
    a.res.projectDiagnostics.push_back(
        {j.path, "manifest_too_large", "manifest omitted because it exceeds the configured read limit"});
  };
  // The listed size rejects a big manifest without reading it. The check is repeated on the read's
  // own result below, since the file may have grown after listing.
  if (j.size > limit) {
    too_large();
    return;
  }
  ReadResult read;
  if (j.read) {
    // One byte beyond the limit is requested so that an oversized file shows itself by its data as
    // well as by its reported size.
    auto r = j.read(limit + 1);
    if (!r.ok()) {
      // analyzeFile maps registry errors before calling this method, so a failure arising here has
      // to be mapped again, before recoverable sees it.
      a.err = a.res.registryFile ? RegistryReadError(r.error()) : r.error();
      a.err = recoverable(a.err);
      return;
    }
    read = std::move(r).value();
  } else {
    auto r = readJobFile(*env.root, j.path, j.listedRegular, limit);
    if (!r.ok()) {
      a.err = recoverable(a.res.registryFile ? RegistryReadError(r.error()) : r.error());
      return;
    }
    read = ReadResult{std::move(r->content), r->size};
  }
  const int64_t got = static_cast<int64_t>(read.data.size());
  if (read.size > limit || got > limit) {
    too_large();
  } else if (got == read.size) {
    // Only a complete read is parsed. If 80 bytes arrive for a reported size of 100, the last
    // branch records a diagnostic instead.
    a.res.inventorySize = read.size;
    a.res.projectDocument = env.readers->ParseProject(j.path, read.data);
    // Relies on analyzeFile having moved the declaration candidate into the result before this
    // call; the candidate then shares the document just parsed.
    if (a.res.declarationFile && env.readers->IsDotnetOrJVMProject(j.path)) {
      a.res.declarationFile->Legacy = a.res.projectDocument;
    }
  } else {
    a.res.projectDiagnostics.push_back(
        {j.path, "incomplete_manifest", "manifest changed or could not be completely read"});
  }
}

std::optional<DeclarationCandidate> declarationCandidate(const AnalysisEnv& env, const job& j) {
  if (!env.readers->Reads(SectionId::kDeclarations, j.path)) return std::nullopt;
  return DeclarationCandidate{j.path, j.size, candidateRead(env.root, j), nullptr};
}

}  // namespace

Analysis analyzeFile(const base::Context& ctx, const AnalysisEnv& env, job j) {
  const Options& o = *env.options;
  std::optional<Candidate> format_file;
  if (o.Sections.Has(SectionId::kFormats)) format_file = Candidate{j.path, j.size, candidateRead(env.root, j)};
  if (o.Exclusive == Only::kFormats) {
    result r;
    r.path = j.path;
    r.formatFile = std::move(format_file);
    return Reduced(ctx, std::move(r));
  }
  std::optional<DeclarationCandidate> declarations;
  if (o.Sections.Has(SectionId::kDeclarations)) declarations = declarationCandidate(env, j);
  if (o.Exclusive == Only::kDeclarations) {
    result r;
    r.path = j.path;
    r.size = j.size;  // the declarations keep the size of selected files that references may point to
    // Set even when no reader takes the path and declarationFile is empty.
    r.declarationSelected = true;
    r.declarationFile = std::move(declarations);
    return Reduced(ctx, std::move(r));
  }
  std::optional<Candidate> registry_file;
  if (o.Sections.Has(SectionId::kRegistries) && env.readers->Reads(SectionId::kRegistries, j.path)) {
    registry_file = Candidate{j.path, j.size, candidateRead(env.root, j)};
  }
  std::optional<RulesFile> rules_file;
  JobRead rules_read;
  if (o.Rules) {
    rules_file = RulesFile{j.path, j.size, j.listedRegular};
    // Taken before the cache is installed, so the rules get the job's original read, which may be
    // empty.
    rules_read = j.read;
  }
  std::optional<DiscoveryFile> discovery;
  if (o.Sections.Has(SectionId::kDiscovery)) {
    const bool vendor_path = vexalang::IsVendor(j.path);
    j.vendorPath = vendor_path;
    std::optional<bool> documentation_path;
    // An explicit documentation attribute settles the question, so the path is examined only
    // without one. The vendor test runs either way because the job carries its answer too.
    if (!j.attrs.documentation) documentation_path = vexalang::IsDocumentation(j.path);
    discovery = DiscoveryFile{
        j.path, j.size, j.attrs.vendored, j.attrs.generated, j.attrs.documentation, vendor_path, documentation_path};
  }
  if (o.Exclusive == Only::kDiscovery) {
    result r;
    r.path = j.path;
    r.discoveryFile = std::move(discovery);
    return Reduced(ctx, std::move(r));
  }
  if (o.Exclusive == Only::kRegistries) {
    result r;
    r.path = j.path;
    r.discoveryFile = std::move(discovery);
    r.registryFile = std::move(registry_file);
    return Reduced(ctx, std::move(r));
  }
  if (o.Exclusive == Only::kRules) {
    result r;
    r.path = j.path;
    r.discoveryFile = std::move(discovery);
    r.rulesFile = std::move(rules_file);
    r.rulesRead = std::move(rules_read);
    return Reduced(ctx, std::move(r));
  }
  if (o.Sections.Has(SectionId::kProjects) || o.Structure) {
    // Every read of the file goes through the one cache, which tells a file that changed between them.
    j.read = cachedFileReader(env.root, j);
    j.readView = nullptr;
  }

  Analysis a = analyzeFileBase(ctx, env, j);
  // A failure that leaves the file's record to the caller names the file; a stopped run's result stays empty.
  if (a.err && a.res.path.empty() && !ctx.Done()) a.res.path = j.path;
  a.res.formatFile = std::move(format_file);
  a.res.declarationFile = std::move(declarations);
  a.res.declarationSelected = o.Sections.Has(SectionId::kDeclarations);
  a.res.discoveryFile = std::move(discovery);
  a.res.registryFile = std::move(registry_file);
  // Must follow the move of registry_file into the result, because that field decides whether the
  // error is mapped.
  if (a.err && a.res.registryFile) a.err = RegistryReadError(a.err);
  if (rules_file) {
    a.res.rulesFile = std::move(rules_file);
    a.res.rulesRead = std::move(rules_read);
  }
  if (a.err || !o.Sections.Has(SectionId::kProjects) || !env.readers->Reads(SectionId::kProjects, j.path)) return a;
  ParseProject(env, j, a);
  return a;
}

namespace {

Analysis analyzeSelected(const base::Context& ctx, const AnalysisEnv& env, job j) {
  const Options& o = *env.options;
  if (!o.ExplainPath.empty()) {
    if (ctx.Done()) return Analysis{result(), ctx.Err()};
    result r;
    r.path = j.path;
    r.skipped = true;
    if (j.path == o.ExplainPath) {
      auto trace = std::make_shared<LanguageTrace>();
      Analysis traced = analyzeFileWithLanguageTrace(ctx, env, trace, j);
      // Of the traced analysis only the warnings, the trace and the error are kept; the file still
      // counts as skipped.
      r.warnings = std::move(traced.res.warnings);
      r.languageTrace = std::move(trace);
      return Analysis{std::move(r), traced.err};
    }
    return Analysis{std::move(r), base::Error()};
  }
  if (o.Focus) {
    if (ctx.Done()) return Analysis{result(), ctx.Err()};
    result r;
    r.path = j.path;
    r.skipped = true;
    r.declarationSelected = true;
    r.declarationFile = declarationCandidate(env, j);
    // Moved last, since the declaration candidate above copies its path and read from the job.
    r.selectedJob = std::move(j);
    return Analysis{std::move(r), base::Error()};
  }
  if (o.Exclusive != Only::kAvailability) {
    if (!(o.Sections.Has(SectionId::kAvailability) || o.Sections.Has(SectionId::kEnvironments) ||
          o.Sections.Has(SectionId::kLockfiles))) {
      return analyzeFile(ctx, env, std::move(j));
    }
    // Passes a copy because analyzeFile replaces the read in its own job; the job kept on the next
    // line still has the original one.
    Analysis a = analyzeFile(ctx, env, j);
    a.res.selectedJob = std::move(j);
    return a;
  }
  if (ctx.Done()) return Analysis{result(), ctx.Err()};
  result r;
  r.path = j.path;
  r.skipped = true;
  r.selectedJob = std::move(j);
  return Analysis{std::move(r), base::Error()};
}

}  // namespace

Analysis analyzeSelectedFile(const base::Context& ctx, const AnalysisEnv& env, job j) {
  if (env.heads == nullptr) return analyzeSelected(ctx, env, std::move(j));
  // The listed size and the head source are taken now because the job is moved away on the call
  // below.
  const int64_t listed = j.size;
  const std::optional<HeadSource> marked = headSource(env, j);
  Analysis a = analyzeSelected(ctx, env, std::move(j));
  // The collectors do for themselves, after the walk, what they want of a file whose analysis failed.
  if (!a.err) finishHeads(ctx, env, marked ? &*marked : nullptr, listed, a.res);
  return a;
}

}  // namespace tovrik::scanner

#include "scanner/report_builder.h"

#include <algorithm>

#include "base/context.h"
#include "base/quote.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "scanner/explanation.h"
#include "scanner/source.h"

namespace tovrik::scanner {
namespace {

constexpr std::string_view kTreeSizeLimit = "tree_size_limit";
constexpr std::string_view kFileReadError = "file_read_error";

std::string omissionReason(const result& r) { return r.omission.empty() ? "non_regular_file" : r.omission; }

bool Rules(const Options& o) { return o.Rules != nullptr; }
bool Registries(const Options& o) { return o.Registries; }
bool Availability(const Options& o) { return o.Availability; }
bool Focus(const Options& o) { return o.Focus != nullptr; }
bool Environments(const Options& o) { return o.Environments; }
bool Lockfiles(const Options& o) { return o.Lockfiles; }

using OnTreeLimit = AccumulatorRow::OnTreeLimit;

const AccumulatorRow kAccumulatorRows[] = {
    {"rules", Rules, &SectionReaders::NewRules, true, true, "", "collect rules: ", OnTreeLimit::kOmitAndFinish},
    {"registries", Registries, &SectionReaders::NewRegistries, true, true,
     "selected registry configuration could not be read", "", OnTreeLimit::kOmitAndFinish},
    {"availability", Availability, &SectionReaders::NewAvailability, false, false, "", "", OnTreeLimit::kFinish},
    {"focus", Focus, &SectionReaders::NewFocus, false, false, "", "", OnTreeLimit::kNone},
    {"environments", Environments, &SectionReaders::NewEnvironments, false, false,
     "selected environment declaration could not be read", "", OnTreeLimit::kSkip},
    {"lockfiles", Lockfiles, &SectionReaders::NewLockfiles, false, false, "selected lockfile could not be read", "",
     OnTreeLimit::kSkip},
};

// The order the constructors run in.
constexpr std::string_view kMakeOrder[] = {"environments", "lockfiles", "availability", "focus", "rules", "registries"};

}  // namespace

std::span<const AccumulatorRow> AccumulatorRows() { return kAccumulatorRows; }

base::Result<Accumulators> MakeAccumulators(const SectionReaders& readers, const CollectorSetup& setup) {
  Accumulators made;
  for (std::string_view name : kMakeOrder) {
    for (const AccumulatorRow& row : kAccumulatorRows) {
      if (row.name != name || !row.selected(*setup.options)) continue;
      auto acc = (readers.*(row.make))(setup);
      if (!acc.ok()) return acc.error();
      if (*acc) made.push_back(HeldAccumulator{&row, std::move(acc).value()});
    }
  }
  std::sort(made.begin(), made.end(), [](const HeldAccumulator& a, const HeldAccumulator& b) { return a.row < b.row; });
  return made;
}

bool validRelativePath(std::string_view p) {
  if (!base::utf8::Valid(p) || p.empty()) return false;
  if (p == ".") return true;
  if (p.front() == '/' || p.back() == '/') return false;
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string_view::npos) end = p.size();
    const std::string_view part = p.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

base::Error validateFinding(const profile::Finding& f) {
  if (f.kind != profile::kKindEcosystem && f.kind != profile::kKindFramework && f.kind != profile::kKindLayout) {
    return base::NewError("unsupported finding kind " + base::Quote(f.kind));
  }
  if (base::unicode::TrimSpace(f.name).empty() || base::unicode::TrimSpace(f.detector).empty()) {
    return base::NewError("finding name and detector must not be empty");
  }
  if (!validRelativePath(f.root)) return base::NewError("finding root must be a normalized relative path");
  if (f.evidence.empty()) return base::NewError("finding must contain file evidence");
  for (const std::string& e : f.evidence) {
    if (e == "." || !validRelativePath(e)) {
      return base::NewError("finding evidence must contain normalized relative file paths");
    }
  }
  return base::Error();
}

reportBuilder::reportBuilder(std::string root, const Options& options, const SectionReaders& readers,
                             CollectorSetup setup, Accumulators accumulators, std::optional<profile::Warning> fallback)
    : options_(options),
      readers_(readers),
      setup_(std::move(setup)),
      acc_(std::move(accumulators)),
      report_(profile::newReport(std::move(root))) {
  if (fallback) report_.warnings.push_back(std::move(*fallback));
  const Options& o = options_;
  if (o.Formats) {
    formats_ = readers_.NewFormatCensus(setup_);
    if (formats_) formats_->SetErrorPolicy(o.ErrorPolicy);
  }
  if (o.Declarations) {
    declarations_ = readers_.NewDeclarations(setup_);
    if (declarations_) {
      declarations_->SetErrorPolicy(o.ErrorPolicy);
      if (o.Focus || o.Environments || o.Lockfiles) declarations_->EnableProjectRecords();
    }
  }
  if (o.Assessment) assessment_ = readers_.NewAssessment(setup_);
  if (o.Discovery) discovery_ = readers_.NewDiscoveryCensus(setup_);
  if (o.Metrics && !o.Focus) {
    std::optional<std::string_view> tree;
    if (setup_.source.mode == kSourceGit) tree = setup_.source.tree;
    report_.metrics = codemetrics::newMetricsReport(*o.Metrics, tree);
    metrics_ = std::make_unique<codemetrics::metricsAccumulator>(&*report_.metrics);
  }
  if (o.Projects) projects_ = readers_.NewProjects(setup_);
  if (o.Structure) structure_ = readers_.NewStructure(setup_);
}

base::Error reportBuilder::merge(result r) {
  if (r.envTree) {
    if (assessment_) assessment_->Partial("summarized_tree");
    if (declarations_) declarations_->OmitTree(r.envTree->path);
    report_.summarized_trees.push_back(std::move(*r.envTree));
    return base::Error();
  }
  // The first error of a result ends the run: the accumulators are fed in one fixed order (the reverse of their
  // finish order), so that the same one is reported on every run.
  for (auto it = acc_.rbegin(); it != acc_.rend(); ++it) {
    base::Error err = it->accumulator->Add(r);
    if (!err) continue;
    if (it->row->addContext.empty()) return err;
    return base::WrapWithText(err, std::string(it->row->addContext) + err.message());
  }
  if (!options_.ExplainPath.empty() && !r.path.empty() && r.path == options_.ExplainPath) {
    explained_ = r.languageTrace;
    explainedUnmatched_ = r.languageTrace == nullptr;
  }
  if (formats_) {
    if (r.formatFile) {
      formats_->Add(*r.formatFile);
    } else if (!r.path.empty()) {
      formats_->Omit(omissionReason(r));
    }
  }
  if (declarations_) {
    if (r.declarationSelected) {
      declarations_->Add(r.path, r.declarationFile ? &*r.declarationFile : nullptr);
      declarations_->RecordSelectedFileSize(r.path, r.declarationFile ? r.declarationFile->Size : r.size);
    } else if (r.unreadableTree) {
      declarations_->OmitTree(r.path);
    } else if (!r.path.empty()) {
      declarations_->OmitPath(r.path);
    }
  }
  if (assessment_) {
    if (r.discoveryFile) {
      assessment_->Add(*r.discoveryFile);
    } else if (!r.path.empty() && !r.omission.empty()) {
      assessment_->Partial(r.omission);
    }
  }
  if (discovery_) {
    if (r.discoveryFile) {
      discovery_->Add(*r.discoveryFile);
    } else if (!r.path.empty()) {
      if (!r.omission.empty()) {
        discovery_->Partial(r.omission);
      } else {
        discovery_->Omit(omissionReason(r));
      }
    }
  }
  if (projects_) {
    if (r.inventoried) {
      projects_->Add(r);
    } else if (!r.path.empty()) {
      projects_->Omit();
    }
  }
  if (structure_) TOVRIK_RETURN_IF_ERROR(structure_->Add(r));
  if (metrics_) {
    std::vector<std::string_view> codes;
    codes.reserve(r.warnings.size());
    for (const profile::Warning& w : r.warnings) codes.push_back(w.code);
    codemetrics::MetricsResult mr;
    mr.path = r.path;
    mr.warning_codes = codes;
    mr.row = r.metrics ? &*r.metrics : nullptr;
    mr.omission = r.omission;
    metrics_->add(mr);
  }
  if (options_.IncludeStrategies && !r.strategy.empty() && !r.path.empty()) report_.strategies[r.path] = r.strategy;
  for (profile::Warning& w : r.warnings) report_.warnings.push_back(std::move(w));
  r.warnings.clear();
  count(r);
  return base::Error();
}

void reportBuilder::count(const result& r) {
  if (r.path.empty()) return;
  ++report_.summary.scanned_files;
  if (r.skipped) {
    ++report_.summary.skipped_files;
    return;
  }
  ++report_.summary.analyzed_files;
  if (!r.language.empty()) {
    auto it = languages_.find(r.language);
    if (it == languages_.end()) {
      profile::Language row;
      row.name = r.language;
      it = languages_.emplace(r.language, std::move(row)).first;
    }
    profile::Language& row = it->second;
    if (row.first_file.empty() || r.path < row.first_file) row.first_file = r.path;
    row.bytes += r.size;
    ++row.file_count;
    if (options_.IncludeFiles) row.files.push_back(r.path);
    report_.summary.language_bytes += r.size;
  }
  for (const profile::Finding& found : r.findings) {
    profile::Finding f = found;
    if (f.root.empty()) f.root = ".";
    base::Error err = validateFinding(f);
    if (err) {
      report_.warnings.push_back({r.path, "invalid_finding", f.detector + ": " + err.message()});
      continue;
    }
    FindingKey key{f.kind, f.name, f.root, f.detector};
    auto it = findings_.find(key);
    if (it == findings_.end()) {
      findings_.emplace(std::move(key), std::move(f));
    } else {
      auto& ev = it->second.evidence;
      ev.insert(ev.end(), f.evidence.begin(), f.evidence.end());
    }
  }
}

void reportBuilder::warnOnce(const std::string& path, const std::string& message) {
  if (warned_.count(path) != 0) return;
  warned_.emplace(path, true);
  report_.warnings.push_back({path, std::string(kFileReadError), message});
}

size_t reportBuilder::treeSizeWarnings() const {
  size_t n = 0;
  for (const profile::Warning& w : report_.warnings) n += w.code == kTreeSizeLimit ? 1 : 0;
  return n;
}

base::Error reportBuilder::finishAccumulators(const FinishContext& fc, bool early, size_t tree_limits) {
  for (HeldAccumulator& held : acc_) {
    const AccumulatorRow& row = *held.row;
    if (row.early != early) continue;
    if (row.countsTreeLimits) {
      for (size_t i = 0; i < tree_limits; ++i) TOVRIK_RETURN_IF_ERROR(held.accumulator->Omit(kTreeSizeLimit));
    }
    TOVRIK_RETURN_IF_ERROR(held.accumulator->Finish(fc));
    if (row.readError.empty()) continue;
    for (const std::string& p : held.accumulator->ReadErrors()) warnOnce(p, std::string(row.readError));
  }
  return base::Error();
}

base::Result<profile::Report> reportBuilder::finish(const base::Context& ctx, platform::FileSystem* root) {
  for (const profile::Warning& w : report_.warnings) {
    if (w.code == kFileReadError) warned_.emplace(w.path, true);
  }
  const size_t tree_limits = treeSizeWarnings();
  FinishContext fc{&ctx, root, declarations_.get(), &report_};

  TOVRIK_RETURN_IF_ERROR(finishAccumulators(fc, true, tree_limits));
  if (metrics_) metrics_->finish();
  if (projects_) {
    report_.projects = projects_->Finish();
    if (tree_limits > 0) {
      for (size_t i = 0; i < tree_limits; ++i) projects_->Skip(kTreeSizeLimit, "inventory omitted");
      report_.projects = projects_->Current();
    }
  }
  if (structure_) report_.structure = structure_->Finish();
  if (discovery_) {
    report_.discovery = discovery_->Finish();
    for (const profile::Warning& w : report_.warnings) {
      if (w.code == kTreeSizeLimit) {
        discovery_->Skip(kTreeSizeLimit);
        report_.discovery = discovery_->Finish();
      } else if (w.code == "unsupported_gitattributes") {
        discovery_->Partial("unsupported_gitattributes");
      }
    }
  }
  if (declarations_) {
    auto section = declarations_->Finish(ctx);
    if (!section.ok()) return section.error();
    report_.declarations = *section;
    if (tree_limits > 0) {
      for (size_t i = 0; i < tree_limits; ++i) {
        declarations_->Skip(kTreeSizeLimit, "The selected inventory was not analyzed.");
      }
      report_.declarations = declarations_->Current();
    }
    for (const std::string& p : declarations_->ReadErrors())
      warnOnce(p, "selected declaration manifest could not be read");
  }
  if (formats_) {
    auto section = formats_->Finish(ctx);
    if (!section.ok()) return section.error();
    report_.formats = *section;
    if (tree_limits > 0) {
      for (size_t i = 0; i < tree_limits; ++i) formats_->Skip(kTreeSizeLimit);
      report_.formats = formats_->Current();
    }
    for (const std::string& p : formats_->ReadErrors()) warnOnce(p, "selected format candidate could not be read");
  }
  TOVRIK_RETURN_IF_ERROR(finishAccumulators(fc, false, tree_limits));
  // A targeted explanation runs with no accumulated section.
  if (!options_.ExplainPath.empty()) {
    TOVRIK_RETURN_IF_ERROR(
        finishLanguageExplanation(setup_.snapshot, report_, explained_.get(), explainedUnmatched_, options_, readers_));
  }
  if (assessment_) {
    for (size_t i = 0; i < tree_limits; ++i) assessment_->Partial(kTreeSizeLimit);
    auto section = assessment_->Finish(report_, declarations_.get(), true);
    if (!section.ok()) {
      const base::Error err = section.error();
      return base::WrapWithText(err, "repository assessment: " + err.message());
    }
    report_.assessment = *section;
  }

  const int64_t total = report_.summary.language_bytes;
  report_.languages.clear();
  report_.languages.reserve(languages_.size());
  for (auto& [name, row] : languages_) {
    if (total > 0) row.percentage = static_cast<double>(row.bytes) * 100.0 / static_cast<double>(total);
    std::sort(row.files.begin(), row.files.end());
    report_.languages.push_back(std::move(row));
  }
  std::sort(report_.languages.begin(), report_.languages.end(), [](const auto& a, const auto& b) {
    if (a.bytes != b.bytes) return a.bytes > b.bytes;
    return a.name < b.name;
  });
  for (auto& [key, f] : findings_) {
    std::sort(f.evidence.begin(), f.evidence.end());
    f.evidence.erase(std::unique(f.evidence.begin(), f.evidence.end()), f.evidence.end());
    if (f.kind == profile::kKindLayout) {
      report_.layouts.push_back(std::move(f));
    } else if (f.kind == profile::kKindEcosystem) {
      report_.ecosystems.push_back(std::move(f));
    } else {
      report_.frameworks.push_back(std::move(f));
    }
  }
  auto by_root = [](const profile::Finding& a, const profile::Finding& b) {
    return std::tie(a.root, a.name, a.detector) < std::tie(b.root, b.name, b.detector);
  };
  std::sort(report_.layouts.begin(), report_.layouts.end(), by_root);
  std::sort(report_.ecosystems.begin(), report_.ecosystems.end(), by_root);
  std::sort(report_.frameworks.begin(), report_.frameworks.end(), by_root);
  std::sort(report_.warnings.begin(), report_.warnings.end(), [](const auto& a, const auto& b) {
    return std::tie(a.path, a.code, a.message) < std::tie(b.path, b.code, b.message);
  });
  report_.schema_version = profile::SchemaVersionFor(report_);
  if (!options_.IncludeStrategies) report_.strategies.clear();
  return std::move(report_);
}

}  // namespace tovrik::scanner

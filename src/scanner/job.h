// The records that flow through the scan pipeline: a `job` is one selected regular file handed to a worker; a
// `result` is one file's outcome (or a warning-only or summarised-tree record) handed to the merging task.
//
// Read functions return content from the file's first byte, never more bytes than asked, together with the
// file's size in the scanned snapshot. A reader that must know whether a file exceeds its own limit asks for one
// byte more and compares.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "codemetrics/metrics.h"
#include "profile/report.h"
#include "scanner/seam.h"

namespace tovrik::base {
class Context;
}
namespace tovrik::projects {
struct Document;
}
namespace tovrik::structure {
struct FileRecord;
}

namespace tovrik::scanner {

struct LanguageTrace;
class Accumulator;

// What a collector made of a file in the worker that held it (Accumulator::inspectHead). The scan carries it to
// that collector's Add without looking inside.
struct HeadNote {
  virtual ~HeadNote() = default;
};
// One collector's note on a result, owned by the result until that collector's Add takes it over (takeHead).
struct HeldNote {
  const Accumulator* by = nullptr;
  std::unique_ptr<HeadNote> note;
};

using ReadResult = codemetrics::ReadResult;
// A job's read of content the source already holds in memory: at most the asked bytes, seen in place, and the
// file's size in the snapshot. `data` stays valid while `keep` (the shared object that holds the bytes) is held.
struct ContentView {
  std::shared_ptr<const void> keep;
  std::string_view data;
  int64_t size = 0;
};
// Where a job's content is read from when its source holds it in memory. One object serves a job's view and its
// own read (which copies), so that a job costs no more allocations than with the read alone.
class ContentViews {
 public:
  virtual ~ContentViews() = default;
  virtual base::Result<ContentView> view(int64_t limit) const = 0;
};
// A job's own read: byte count in; content, size in the snapshot and an error out.
using JobRead = codemetrics::ReadFunction;
// A section reader's read: checks the context first.
using ReaderRead = std::function<base::Result<ReadResult>(const base::Context& ctx, int64_t n)>;

// A submodule entry of a Git tree.
struct Gitlink {
  std::string Path;
  std::string Commit;  // 40 lower-case hexadecimal digits
};

// A file a section reader will read after the walk.
struct Candidate {
  std::string Path;
  int64_t Size = 0;
  ReaderRead Read;
};

// A declarations candidate; `Legacy` is the project document parsed once in the worker, when there is one.
struct DeclarationCandidate {
  std::string Path;
  int64_t Size = 0;
  ReaderRead Read;
  std::shared_ptr<const projects::Document> Legacy;
};

// The metadata record of one selected regular file for the discovery census. The optional flags are absent when
// no attribute sets them.
struct DiscoveryFile {
  std::string Path;
  int64_t Size = 0;
  std::optional<bool> Vendored;
  std::optional<bool> Generated;
  std::optional<bool> Documentation;
  std::optional<bool> VendorPath;  // the vendor path rules' answer, computed once
  // The documentation path rules' answer when no attribute decides, computed by the worker so that the merging
  // task matches no pattern per file.
  std::optional<bool> DocumentationPath;
  // The `linguist-vendored` value when set, else the vendor path rules' answer.
  bool LinguistVendored() const;
};

struct RulesFile {
  std::string Path;
  int64_t Size = 0;
  bool Listed = false;  // the job's listedRegular: the directory walk looked the file up as a regular file
};

// A diagnostic of the project inventory raised while reading a manifest.
struct ProjectDiagnostic {
  std::string path;
  std::string code;
  std::string message;
};

// An optional value held on the heap: a record with many parts that most files leave empty stays small, and
// moving it moves one pointer. It reads like std::optional (test, `*`, `->`, assign a value or std::nullopt).
template <typename T>
class rarePart {
 public:
  rarePart() = default;
  rarePart(std::nullopt_t) {}
  rarePart(T v) : p_(std::make_unique<T>(std::move(v))) {}
  rarePart(std::optional<T> v) {
    if (v) p_ = std::make_unique<T>(std::move(*v));
  }
  rarePart(const rarePart& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
  rarePart(rarePart&&) noexcept = default;
  rarePart& operator=(const rarePart& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
    return *this;
  }
  rarePart& operator=(rarePart&&) noexcept = default;
  rarePart& operator=(std::nullopt_t) {
    p_.reset();
    return *this;
  }
  rarePart& operator=(T v) {
    if (p_) {
      *p_ = std::move(v);
    } else {
      p_ = std::make_unique<T>(std::move(v));
    }
    return *this;
  }
  rarePart& operator=(std::optional<T> v) {
    if (v) return *this = std::move(*v);
    p_.reset();
    return *this;
  }
  template <typename... Args>
  T& emplace(Args&&... args) {
    p_ = std::make_unique<T>(std::forward<Args>(args)...);
    return *p_;
  }
  void reset() { p_.reset(); }
  bool has_value() const { return p_ != nullptr; }
  explicit operator bool() const { return p_ != nullptr; }
  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }
  T* operator->() { return p_.get(); }
  const T* operator->() const { return p_.get(); }
  T& value() {
    if (!p_) throw std::bad_optional_access();
    return *p_;
  }
  const T& value() const {
    if (!p_) throw std::bad_optional_access();
    return *p_;
  }
  template <typename U>
  T value_or(U&& fallback) const {
    return p_ ? *p_ : static_cast<T>(std::forward<U>(fallback));
  }

 private:
  std::unique_ptr<T> p_;
};

struct job {
  rarePart<Gitlink> gitlink;
  std::string path;  // clean, slash-separated, relative to the scan root
  int64_t size = 0;  // size in the snapshot as the source saw it
  overrides attrs;
  std::vector<tracedOverride> traceOverrides;  // explained path only
  // When set, `attrs` (and with traceAttributes `traceOverrides`) are still to be resolved against these rules:
  // the worker does it (see resolveJobAttributes), so that the walk hands the job out without matching patterns.
  std::shared_ptr<const attributeResolver> attributeRules;
  bool traceAttributes = false;
  JobRead read;                                  // the source's own read; empty for directory sources
  std::shared_ptr<const ContentViews> readView;  // the same read seen in place, where the source has one
  std::optional<bool> vendorPath;                // the vendor path rules' answer, when already asked
  bool listedRegular = false;                    // the directory walk's own look-up found a regular file here
  // The collectors that want the file's leading bytes from the worker: bit k for the scan's k-th head reader
  // (see HeadMarks).
  uint32_t headFor = 0;
  // Its place among the jobs the walk handed out (JobSink::Put), from 0: the order in which one worker takes them.
  uint64_t order = 0;
};

struct result {
  std::shared_ptr<LanguageTrace> languageTrace;
  rarePart<Gitlink> gitlink;
  rarePart<job> selectedJob;
  rarePart<Candidate> formatFile;
  rarePart<DeclarationCandidate> declarationFile;
  bool declarationSelected = false;
  rarePart<Candidate> registryFile;
  rarePart<DiscoveryFile> discoveryFile;
  rarePart<RulesFile> rulesFile;
  JobRead rulesRead;
  std::string path;  // empty: a warning-only (or summarised-tree) result
  int64_t size = 0;
  std::string language;  // the language counted toward statistics; empty when the file does not count
  std::string strategy;
  bool skipped = false;
  std::vector<profile::Warning> warnings;
  std::vector<profile::Finding> findings;
  rarePart<codemetrics::FileMetrics> metrics;
  std::shared_ptr<const projects::Document> projectDocument;
  std::vector<ProjectDiagnostic> projectDiagnostics;
  int64_t inventorySize = 0;
  bool inventoried = false;
  std::string role;
  std::string omission;
  std::shared_ptr<const structure::FileRecord> structural;
  bool unreadableTree = false;
  rarePart<profile::SummarizedTree> envTree;
  // What collectors made of this file in the worker (Accumulator::inspectHead), so that their Add does little
  // and they read nothing again after the walk: at most one note per collector.
  std::vector<HeldNote> heads;

  // The note `by` made of this file, or null (also once `by` took it).
  const HeadNote* headOf(const Accumulator* by) const {
    for (const HeldNote& h : heads) {
      if (h.by == by) return h.note.get();
    }
    return nullptr;
  }
  // Hands the note `by` made of this file over to it, or null. Only `by`'s own Add takes it: the collectors
  // merging on other lanes meanwhile read their own notes, never this one.
  std::unique_ptr<HeadNote> takeHead(const Accumulator* by) {
    for (HeldNote& h : heads) {
      if (h.by == by) return std::move(h.note);
    }
    return nullptr;
  }
};

}  // namespace tovrik::scanner

// The intent detector: a scan detector that hands each candidate file to one of the intent map's readers and
// keeps their observations in one bounded store; after the scan it takes the declared projects
// (`AddDeclarations`) and `Finish` attributes, names, sorts and de-duplicates them into the intent `Report`.
//
// Thread-safety: `Detect` runs from many scan workers at once; every field is guarded by one mutex, held briefly
// to count a file and while a file's observations enter the store (the readers run outside it).
// Limits: files over `kMaxFileBytes` or read incompletely are counted "file_bytes" and not read; past the
// observation bound each dropped observation counts "observation_limit" and the kept ones are those that sort
// first. Limits make the report "partial", never an error.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/bounded_heap.h"
#include "base/error.h"
#include "base/nearest_owner.h"
#include "intentmap/observation.h"
#include "intentmap/observer.h"
#include "profile/detector.h"

namespace tovrik::declarations {
struct Project;
}

namespace tovrik::intentmap {

inline constexpr int64_t kMaxFileBytes = 1048576;
inline constexpr int64_t kDefaultMaxObservations = 4096;
// The range of the map settings' intent-observation limit.
inline constexpr int64_t kMaxObservationsSetting = 1000000;

// The observation bound for a requested setting: values from 1 to 1,000,000 as given, larger ones 1,000,000,
// anything below 1 (unset) the default 4,096.
int64_t ClampMaxObservations(int64_t requested);

class Detector final : public profile::Detector {
 public:
  explicit Detector(int64_t max_observations = kDefaultMaxObservations);
  // With an explicit list of readers (tests); the default is `RegisteredObservers()`.
  Detector(int64_t max_observations, std::vector<const Observer*> observers);

  std::string Name() const override { return kProvider; }
  base::Error Detect(const base::Context& ctx, const profile::File& file,
                     std::vector<profile::Finding>& findings) override;

  // Takes the declared projects (after the scan, before Finish): their roots and short names, and their
  // interfaces, requirements and Go/npm references as observations.
  void AddDeclarations(const std::vector<declarations::Project>& projects);

  // The report; leaves the detector unchanged, so it may be called again. A cancelled context ends it with the
  // context's error (it is looked at before, during and after the attribution and sorting of the observations).
  base::Result<Report> Finish(const base::Context& ctx) const;

  int64_t max_observations() const { return max_obs_; }

 private:
  struct Entry {
    std::string key;
    Observation obs;
  };
  struct EntryKey {
    const std::string& operator()(const Entry& e) const { return e.key; }
  };

  void AddLocked(Observation o);
  void OmitLocked(const char* reason) { ++omissions_[reason]; }
  using ProjectRoots = base::NearestOwner<std::string>;
  ProjectRoots ProjectRootsLocked() const;
  static std::string OwningProjectLocked(ProjectRoots& roots, std::string_view path);

  mutable std::mutex mu_;
  const int64_t max_bytes_ = kMaxFileBytes;
  const int64_t max_obs_;
  std::vector<const Observer*> observers_;
  base::BoundedHeap<Entry, EntryKey> observations_;
  bool any_observation_ = false;
  int64_t selected_ = 0;
  int64_t inspected_ = 0;
  std::map<std::string, int64_t> omissions_;
  std::map<std::string, std::string> projects_;       // project id to root
  std::map<std::string, std::string> project_names_;  // project id to short name
};

namespace internal {
// The short name of a declared project: the last element, or the one before a trailing major version (v2).
std::string ModuleBaseName(std::string_view name);
// Whether a Gemfile condition names only the development and test groups.
bool GemfileToolingGroup(std::string_view condition);
// Backslashes to slashes, lexical cleaning, no leading "./".
std::string CleanObservationPath(std::string_view path);
}  // namespace internal

}  // namespace tovrik::intentmap

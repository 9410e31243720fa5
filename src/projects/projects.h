// The project inventory: name tests, the manifest readers and the projects collector.
//
//   if (projects::IsManifest(path)) doc = projects::Parse(path, content);   // on any worker
//   projects::Collector c("git", tree);                                    // on the merging task
//   c.Add(path, size, role, doc); ... c.Omit();
//   std::shared_ptr<projects::Report> section = c.Finish();
//
// `Parse` dispatches a .NET file to `ParseDotnet`, a JVM build file to `ParseJVM`, and gives the ten common
// manifests of other ecosystems a minimal "filename-only" project so their directories count as project roots.
// Nothing is evaluated or fetched; a reader never fails: what goes wrong becomes a diagnostic in the document.
//
// The name tests and readers are pure and may run on any number of threads (the few patterns they use are
// compiled once). A Collector belongs to one task and takes no lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "projects/records.h"

namespace tovrik::projects {

// True for a .NET project, solution or configuration file name (letter case never matters; backslashes count
// as separators).
bool IsDotnet(std::string_view path);
// True for the eight MSBuild project extensions; `ext` is lower-case with its leading ".".
bool isMSBuildProjectExtension(std::string_view ext);
// True for the eight JVM build file names (exact letter case; backslashes are not separators).
bool IsJVM(std::string_view path);
// IsDotnet, IsJVM, or one of the ten filename-only manifest names.
bool IsManifest(std::string_view path);

Document Parse(std::string_view path, std::string_view content);
Document ParseDotnet(std::string_view path, std::string_view content);
Document ParseJVM(std::string_view path, std::string_view content);

// The projects report builder of one scan.
class Collector {
 public:
  Collector(std::string source, std::string tree);

  // Records one inventoried file and what its manifest declared. A non-null `owner` receives the resolved and
  // sorted lists of its project and file-level entries back at Finish, so a later reader of the same document
  // sees them as the report does.
  void Add(const std::string& path, int64_t size, const std::string& role, const Document& doc,
           std::shared_ptr<Document> owner = nullptr);
  void Omit();
  void Skip();  // status "skipped", diagnostic ".", "tree_size_limit", "inventory omitted"
  void SkipWith(std::string_view code, std::string_view message);
  std::shared_ptr<Report> Finish();
  std::shared_ptr<Report> Current() const { return report_; }

 private:
  struct InventoryFile {
    std::string path;
    int64_t size;
  };
  struct Owned {
    std::shared_ptr<Document> doc;
  };
  std::shared_ptr<Report> report_;
  // Every inventoried file, for the attribution to projects and, looked up only when references are resolved,
  // for their targets: no set of every path or directory is kept while files arrive.
  std::vector<InventoryFile> files_;
  std::map<std::string, Counts> roles_;
  std::vector<Owned> project_owners_;  // parallel to report_->Projects until Finish sorts them
  std::vector<Owned> config_owners_;   // parallel to report_->Configurations
  bool finished_ = false;
};

// Where a configuration file applies from: its kind ("dotnet", "maven", "gradle"; empty for none) and location.
struct ConfigurationLocation {
  std::string kind;
  std::string location;
};
ConfigurationLocation configurationLocation(std::string_view path);

}  // namespace tovrik::projects

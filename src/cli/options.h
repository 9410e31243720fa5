// The one options record that every command of a tree shares.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "profile/section_bits.h"
#include "scanner/options.h"

namespace tovrik::cli {

// Filled by the parser from the flags of the command that runs; flags of commands that do not run leave their
// fields at these defaults. One record per command tree; it lives as long as the tree.
struct Options {
  std::string displayName;  // the program name the tree was built with
  // The sections the `all --<profiler>` selectors of section profilers and --discovery select, one bit each.
  profile::SectionBits selected;
  bool npmWorkspaceLocks = false;
  std::string focusProject;
  std::vector<std::string> focusRelated;
  std::string focusAffectedBy;
  bool json = false;
  bool breakdown = false;
  int workers = 0;
  int64_t maxFileBytes = 0;
  std::string source = std::string(scanner::kSourceAuto);
  std::string revision = "HEAD";
  std::string tree;
  std::string onError = std::string(profile::Spell(profile::ErrorPolicy::kFail));
  int maxTreeSize = 100000;
  bool strategies = false;
  std::map<std::string, std::string> fileStrategies;  // path to strategy text, set by the analyze road
  bool metrics = false;
  std::string metricsScope = std::string(codemetrics::kScopeSource);
  int64_t metricsMaxFileBytes = 16777216;
  bool metricsFiles = false;
  bool structureFunctions = false;
  bool structureHotspots = false;
  std::string structuralWorker;
  int64_t structuralMaxFileBytes = 8388608;
  std::chrono::nanoseconds structuralTimeout = std::chrono::seconds(10);
  std::string rulesFile;
  std::string syftReport;
  std::string syftRoot;
  std::string syftReportSHA256;
  std::string syftSourceTree;
  int64_t syftMaxBytes = 16777216;
};

}  // namespace tovrik::cli

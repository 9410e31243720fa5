// Scans a directory with the declarations and projects sections, for the oracle tests and the real-repository
// driver.
#pragma once

#include <string>

#include "base/context.h"
#include "base/error.h"
#include "cli/section_readers.h"
#include "profile/report.h"
#include "scanner/scan.h"
#include "vexalang/strategies.h"

namespace tovrik::componentmap::testing {

inline base::Result<profile::Report> ScanDeclarations(const std::string& dir, const std::string& source = "directory") {
  vexalang::Initialize();
  scanner::Options o;
  o.Source = source;
  o.Sections.Add(profile::SectionId::kDeclarations);
  o.Sections.Add(profile::SectionId::kProjects);
  return scanner::Scan(base::Context::Background(), dir, o, cli::AnalyzeSectionReaders());
}

}  // namespace tovrik::componentmap::testing

/*
 * Connects the package evidence Report type to the section catalog: one function reads a saved
 * section as a Report, the other passes it to the text writer.
 */
#include "packageevidence/section_row.h"

#include <ostream>

#include "packageevidence/packageevidence.h"
#include "packageevidence/text.h"
#include "profile/saved.h"

namespace tovrik::packageevidence {

bool ReadSaved(json::ReadIn& in, const json::Value& v, profile::SectionPtr* out) {
  return profile::ReadSection<Report>(in, v, out);
}

base::Error WriteText(std::ostream& out, const profile::Report& report) {
  return writePackageEvidence(out, profile::SectionAs<Report>(report.package_evidence));
}

}  // namespace tovrik::packageevidence

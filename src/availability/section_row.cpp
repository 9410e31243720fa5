/*
 * Connects the availability section to the code that handles whole profile reports: it loads the
 * section from saved JSON, writes it as text, and answers questions about its source, status and
 * validity. Apart from ReadSaved, the functions get the typed section through SectionAs, where
 * null stands for a report without it.
 */
#include "availability/section_row.h"

#include <ostream>

#include "availability/report.h"
#include "availability/text.h"
#include "profile/saved.h"

namespace tovrik::availability {

bool ReadSaved(json::ReadIn& in, const json::Value& v, profile::SectionPtr* out) {
  return profile::ReadSection<Report>(in, v, out);
}

base::Error WriteText(std::ostream& out, const profile::Report& report) {
  // The pointer is passed on without a null check, so writeAvailability decides what an absent
  // section prints.
  return writeAvailability(out, profile::SectionAs<Report>(report.availability));
}

std::optional<profile::StatedSource> SourceOf(const profile::Report& report) {
  const auto* s = profile::SectionAs<Report>(report.availability);
  if (s == nullptr) return std::nullopt;
  return profile::StatedSource{s->source.mode, s->source.tree};
}

// Without the section, the default Retained is returned. The span of names is not used.
profile::Retained RetainedStatus(const profile::Report& report, std::span<const std::string>) {
  if (const auto* s = profile::SectionAs<Report>(report.availability)) return profile::Retained{s->status, true};
  return {};
}

bool ValidSaved(const profile::Report& report) {
  const auto* found = profile::SectionAs<Report>(report.availability);
  if (found == nullptr) return false;
  const Report& a = *found;
  // Exact match: a section saved with another version string is refused.
  if (a.provider != "tovrik" || a.provider_version != "1.0.0") return false;
  const Source& s = a.source;
  if (s.mode == "git") {
    if (s.tree.empty() || s.consistency != "selected_git_tree" || s.checkout_metadata != "not_inspected_for_git_tree")
      return false;
  } else if (s.mode == "directory") {
    if (!s.tree.empty() || s.consistency != "live_directory" || s.checkout_metadata != "confined_local_metadata")
      return false;
  } else {
    return false;
  }
  return true;
}

}  // namespace tovrik::availability

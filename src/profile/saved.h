// A section read back from a saved report: the one way a decoded section keeps the texts its views point into,
// and the status and mode words every saved section is checked against.
//
// Each section folder reads its own section with the record reader (json/record.h): every record a section holds,
// its own and the shared ones (Diagnostic, SectionSource, MetricsReport), is described beside its type, so the
// plain reading context is all a section's reader needs.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "json/record.h"
#include "json/value.h"
#include "profile/report.h"

namespace tovrik::profile {

// The status and mode words a saved section may carry: the shared states and "not_applicable"; "git" or
// "directory".
inline bool ValidSavedStatus(std::string_view s) {
  return s == "complete" || s == "partial" || s == "skipped" || s == "not_applicable";
}
inline bool ValidSavedMode(std::string_view s) { return s == "git" || s == "directory"; }

// A decoded section with the storage its text views point into.
template <typename S>
struct Owning : S {
  std::deque<std::string> texts;
};

// The section of type S in `v` (null decodes as an absent section); with `out` null, the shape only.
template <typename S, json::ReadContext C>
bool ReadSection(C& in, const json::Value& v, SectionPtr* out) {
  if (v.is_null()) {
    if (out) out->reset();
    return true;
  }
  if (!out) return Read(in, v, static_cast<S*>(nullptr));
  auto section = std::make_shared<Owning<S>>();
  std::deque<std::string>* const texts = in.texts;
  in.texts = &section->texts;
  const bool ok = Read(in, v, static_cast<S*>(section.get()));
  in.texts = texts;
  if (!ok) return false;
  *out = std::move(section);
  return true;
}

}  // namespace tovrik::profile

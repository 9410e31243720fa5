// A section read back from a saved report: the context every section's saved reader reads in, and the one way a
// decoded section keeps the texts its views point into.
//
// Each section folder reads its own records (described beside their types, json/record.h). The records several
// sections share, whose descriptions the saved-report loader still keeps, are reached through the context: the
// loader's context implements these readers, so a section's reader needs nothing above its own folder.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "json/record.h"
#include "json/value.h"
#include "profile/report.h"
#include "profile/section.h"
#include "profile/source.h"

namespace tovrik::profile {

class SavedIn : public json::ReadIn {
 public:
  virtual ~SavedIn() = default;
  virtual bool ReadDiagnostic(const json::Value& v, Diagnostic* out) = 0;
  virtual bool ReadSource(const json::Value& v, SectionSource* out) = 0;
  virtual bool ReadMetrics(const json::Value& v, MetricsReport* out) = 0;
  // The language explanation as a whole: its records are described by the loader.
  virtual bool ReadExplanation(const json::Value& v, SectionPtr* out) = 0;
};

inline bool Read(SavedIn& in, const json::Value& v, Diagnostic* out) { return in.ReadDiagnostic(v, out); }
inline bool Read(SavedIn& in, const json::Value& v, SectionSource* out) { return in.ReadSource(v, out); }
inline bool Read(SavedIn& in, const json::Value& v, MetricsReport* out) { return in.ReadMetrics(v, out); }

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
template <typename S, typename C>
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

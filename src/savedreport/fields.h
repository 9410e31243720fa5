// The typed readers of a saved profile report: each record is read by the strict reader its description makes
// (json/record.h), so the shape check and the decoding can never disagree about a member.
//
// The reading context In lives in this namespace, so the readers written here for the report's own members (the
// sections behind their pointers, the records whose description is not beside their type) take part in every
// read. A record described here has the form
//
//   void Fields(Rec<profile::Summary>& r) { r.Req("scanned_files", &profile::Summary::scanned_files)...; }
#pragma once

#include "json/record.h"
#include "json/value.h"
#include "profile/saved.h"

namespace tovrik::savedreport::internal {

// The loader's context: the section folders' readers reach the shared records described here through it.
struct In final : profile::SavedIn {
  bool ReadDiagnostic(const json::Value& v, profile::Diagnostic* out) override;
  bool ReadSource(const json::Value& v, profile::SectionSource* out) override;
  bool ReadMetrics(const json::Value& v, profile::MetricsReport* out) override;
  bool ReadExplanation(const json::Value& v, profile::SectionPtr* out) override;
};

template <typename T>
using Rec = json::RecordReader<T, In>;

}  // namespace tovrik::savedreport::internal

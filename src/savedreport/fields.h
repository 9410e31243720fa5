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

namespace tovrik::savedreport::internal {

struct In : json::ReadIn {};

template <typename T>
using Rec = json::RecordReader<T, In>;

}  // namespace tovrik::savedreport::internal

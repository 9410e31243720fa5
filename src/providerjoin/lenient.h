// The reader of attached reports: the lenient binder (json/lenient.h) over the report's bytes after a leading
// UTF-8 byte-order mark, so a report is decoded into the members a reader declares the forgiving way.
//
//   Lenient in(bytes);
//   static constexpr std::string_view kFields[] = {"version", "runs"};
//   TOVRIK_RETURN_IF_ERROR(in.Object(kFields, [&](size_t f) { return f == 0 ? in.Text(doc.version) : ...; }));
//   TOVRIK_RETURN_IF_ERROR(in.Finish());   // "report must contain one JSON value" when more follows
#pragma once

#include <string_view>

#include "base/error.h"
#include "json/lenient.h"

namespace tovrik::providerjoin::internal {

inline const base::Error kErrNotOneValue = base::NewSentinel("report must contain one JSON value");

class Lenient : public json::Lenient {
 public:
  // A leading UTF-8 byte-order mark is dropped.
  explicit Lenient(std::string_view bytes);
  // After the one value only white space may follow: kErrNotOneValue otherwise.
  base::Error Finish();
};

}  // namespace tovrik::providerjoin::internal

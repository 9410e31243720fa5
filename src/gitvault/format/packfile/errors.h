// The error values of the pack component.
#pragma once

#include <memory>
#include <string>

#include "base/error.h"

namespace tovrik::gitvault::format::packfile {

// A pack error: a fixed reason and optional details; its text is "reason" or "reason: details".
struct PackErrorDetail : base::ErrorDetail {
  std::string reason;
  std::string details;
  PackErrorDetail(std::string r, std::string d) : reason(std::move(r)), details(std::move(d)) {}
};

base::Error NewError(std::string reason);
// A new error with the same reason and these details, wrapping `err` so that it stays testable.
base::Error AddDetails(const base::Error& err, std::string details);

inline const base::Error ErrPackMalformed = base::NewSentinel("malformed PACK file");
inline const base::Error ErrVarintOverflow = base::NewSentinel("variable-length integer overflow");
inline const base::Error ErrInflatedSizeExceeded = base::NewSentinel("packfile: inflated object exceeds declared size");
inline const base::Error ErrContentShort = base::NewSentinel("Git object content ends before its declared size");
inline const base::Error ErrDeltaInvalid = base::NewSentinel("invalid delta");
inline const base::Error ErrWrongDeltaCommand = base::NewSentinel("wrong delta command");
inline const base::Error ErrGitObjectInvalid = NewError("invalid git object");
inline const base::Error ErrZlibRead = NewError("zlib reading error");

}  // namespace tovrik::gitvault::format::packfile

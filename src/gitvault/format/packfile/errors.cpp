/*
 * Makes pack errors that carry their reason apart from their text, so that new details can be
 * joined to the bare reason.
 */
#include "gitvault/format/packfile/errors.h"

namespace tovrik::gitvault::format::packfile {

base::Error NewError(std::string reason) {
  auto detail = std::make_shared<PackErrorDetail>(reason, "");
  return base::WithDetail(std::move(reason), std::move(detail));
}

base::Error AddDetails(const base::Error& err, std::string details) {
  const auto* d = dynamic_cast<const PackErrorDetail*>(err.detail());
  // Earlier details are replaced: "a: b" given "c" becomes "a: c". Without a pack detail, the
  // whole message serves as reason.
  std::string reason = d ? d->reason : err.message();
  std::string text = details.empty() ? reason : reason + ": " + details;
  return base::WithDetail(std::move(text), std::make_shared<PackErrorDetail>(reason, std::move(details)), err);
}

}  // namespace tovrik::gitvault::format::packfile

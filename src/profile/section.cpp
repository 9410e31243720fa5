#include "profile/section.h"

namespace tovrik::profile {

std::string_view Spell(Status status) {
  switch (status) {
    case Status::kComplete: return "complete";
    case Status::kPartial: return "partial";
    case Status::kSkipped: return "skipped";
  }
  return "complete";
}

void MarkPartial(std::string& status) {
  if (status != Spell(Status::kSkipped)) status = std::string(Spell(Status::kPartial));
}

std::string_view Spell(ErrorPolicy policy) { return policy == ErrorPolicy::kContinue ? "continue" : "fail"; }

std::optional<ErrorPolicy> ParseErrorPolicy(std::string_view text) {
  for (ErrorPolicy p : {ErrorPolicy::kFail, ErrorPolicy::kContinue}) {
    if (text == Spell(p)) return p;
  }
  return std::nullopt;
}

}  // namespace tovrik::profile

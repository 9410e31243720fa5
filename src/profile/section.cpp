#include "profile/section.h"

namespace tovrik::profile {

void MarkPartial(std::string& status) {
  if (!Is(status, Status::kSkipped)) status = std::string(Spell(Status::kPartial));
}

std::string_view Spell(ErrorPolicy policy) { return policy == ErrorPolicy::kContinue ? "continue" : "fail"; }

std::optional<ErrorPolicy> ParseErrorPolicy(std::string_view text) {
  for (ErrorPolicy p : {ErrorPolicy::kFail, ErrorPolicy::kContinue}) {
    if (text == Spell(p)) return p;
  }
  return std::nullopt;
}

}  // namespace tovrik::profile

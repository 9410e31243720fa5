#include "vexalang/data/rule/rule.h"

namespace tovrik::vexalang::data::rule {

bool Or::Match(std::string_view content) const { return pattern_ != nullptr && pattern_->Match(content); }

bool And::Match(std::string_view content) const {
  for (const Condition& c : patterns_) {
    if (runOnRE2AndRegexNotAccepted(c.get())) continue;
    if (!c->Match(content)) return false;
  }
  return true;
}

bool Not::Match(std::string_view content) const {
  for (const regex::Pattern* p : patterns_) {
    if (p == nullptr) continue;
    if (p->Match(content)) return false;
  }
  return true;
}

const Heuristic* FirstMatch(const Heuristics& rules, std::string_view content) {
  for (const auto& r : rules) {
    if (r->Match(content)) return r.get();
  }
  return nullptr;
}

Condition MustMatch(const regex::Pattern* pattern) { return std::make_unique<Or>(languages{{""}}, pattern); }

Condition MustNotMatch(const regex::Pattern* pattern) {
  return std::make_unique<Not>(languages{{""}}, std::vector<const regex::Pattern*>{pattern});
}

}  // namespace tovrik::vexalang::data::rule

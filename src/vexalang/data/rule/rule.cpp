#include "vexalang/data/rule/rule.h"

#include <re2/re2.h>
#include <re2/set.h>

#include <algorithm>
#include <mutex>
#include <optional>

#include "base/utf8.h"
#include "vexalang/data/rule/screen.h"

namespace tovrik::vexalang::data::rule {

namespace {

bool Test(const regex::Pattern* p, std::string_view content, const Filter* filter) {
  if (p == nullptr) return false;
  if (filter != nullptr && !filter->MayMatch(p)) return false;
  return p->Match(content);
}

// The patterns found by one pass, as their positions in a sorted list of the patterns searched.
class Found final : public Filter {
 public:
  Found(const std::vector<const regex::Pattern*>& patterns, std::vector<int> hits)
      : patterns_(patterns), hits_(std::move(hits)) {
    std::sort(hits_.begin(), hits_.end());
  }
  bool MayMatch(const regex::Pattern* pattern) const override {
    auto it = std::lower_bound(patterns_.begin(), patterns_.end(), pattern);
    // A pattern the pass did not search is not ruled out.
    if (it == patterns_.end() || *it != pattern) return true;
    return std::binary_search(hits_.begin(), hits_.end(), static_cast<int>(it - patterns_.begin()));
  }

 private:
  const std::vector<const regex::Pattern*>& patterns_;
  std::vector<int> hits_;
};

void Collect(const Matcher* m, std::vector<const regex::Pattern*>* out) {
  if (const auto* o = dynamic_cast<const Or*>(m)) {
    if (o->pattern() != nullptr) out->push_back(o->pattern());
  } else if (const auto* a = dynamic_cast<const And*>(m)) {
    for (const Condition& c : a->patterns()) {
      if (c != nullptr) Collect(c.get(), out);
    }
  } else if (const auto* n = dynamic_cast<const Not*>(m)) {
    for (const regex::Pattern* p : n->Patterns()) {
      if (p != nullptr) out->push_back(p);
    }
  }
}

// The bytes of a content's start that the first rule of a list is searched in alone, before the one pass.
constexpr size_t kFirstRuleWindow = 256;

// Whether the first rule of `rules` is a pattern that matches within the content's first bytes and so holds. The
// one pass has to read the whole content to report every pattern, where many lists' first rule (Markdown's, for
// one) holds at the first line: its own search of the whole content, which confirms the match, ends there. When
// the first rule does not match that early, this costs one search of the window.
bool FirstHoldsEarly(const Heuristics& rules, std::string_view content) {
  if (rules.empty()) return false;
  const auto* first = dynamic_cast<const Or*>(rules.front().get());
  if (first == nullptr || first->pattern() == nullptr) return false;
  size_t cut = std::min(content.size(), kFirstRuleWindow);
  while (cut > 0 && cut < content.size() && !base::utf8::RuneStart(static_cast<unsigned char>(content[cut]))) --cut;
  if (cut < content.size()) {
    const std::string_view window = content.substr(0, cut);
    if (!regex::IsValidUtf8(window)) {
      if (!first->pattern()->Match(window)) return false;
      return first->Match(content);
    }
    // A match that ends before the window's end is one in the whole content too: every test of the pattern at
    // a place up to its end (line and text ends, word boundaries) reads only bytes the two share.
    const size_t end = first->pattern()->MatchEndInValid(window);
    if (end == std::string_view::npos) return false;
    if (end < cut) return true;
  }
  return first->Match(content);
}

}  // namespace

// Every pattern of a list in one set, searched with the options the patterns themselves are compiled with
// (UTF-8, leftmost-first), so that a pattern the set does not report has no match of its own.
struct Heuristics::Combined {
  std::vector<const regex::Pattern*> patterns;  // sorted by address; set index = position
  // The screen of each pattern, when every one of them has one (else empty).
  std::vector<const Screen*> screens;
  // The sure start of the first rule's pattern, when the first rule is a pattern that has one.
  const SureStart* first_sure = nullptr;
  RE2::Set set;
  Combined() : set(Options(), RE2::UNANCHORED) {}
  static RE2::Options Options() {
    RE2::Options o;
    o.set_log_errors(false);
    o.set_encoding(RE2::Options::EncodingUTF8);
    return o;
  }
};

struct Heuristics::Slot {
  std::once_flag once;
  std::unique_ptr<Combined> combined;
};

Heuristics::Heuristics() : slot_(std::make_unique<Slot>()) {}
Heuristics::~Heuristics() = default;
Heuristics::Heuristics(Heuristics&&) noexcept = default;
Heuristics& Heuristics::operator=(Heuristics&&) noexcept = default;

const Heuristics::Combined* Heuristics::combined() const {
  std::call_once(slot_->once, [this] {
    auto c = std::make_unique<Combined>();
    for (const auto& r : *this) Collect(r.get(), &c->patterns);
    std::sort(c->patterns.begin(), c->patterns.end());
    c->patterns.erase(std::unique(c->patterns.begin(), c->patterns.end()), c->patterns.end());
    if (c->patterns.size() < 2) return;
    for (const regex::Pattern* p : c->patterns) {
      const std::string text = p->text();
      if (c->set.Add(re2::StringPiece(text.data(), text.size()), nullptr) < 0) return;
    }
    if (!c->set.Compile()) return;
    if (const auto* first = dynamic_cast<const Or*>(front().get()); first != nullptr && first->pattern() != nullptr) {
      c->first_sure = SureStartFor(first->pattern()->text());
    }
    for (const regex::Pattern* p : c->patterns) {
      const Screen* screen = ScreenFor(p->text());
      if (screen == nullptr) {
        c->screens.clear();
        break;
      }
      c->screens.push_back(screen);
    }
    slot_->combined = std::move(c);
  });
  return slot_->combined.get();
}

bool Or::Match(std::string_view content, const Filter* filter) const { return Test(pattern_, content, filter); }

bool And::Match(std::string_view content, const Filter* filter) const {
  for (const Condition& c : patterns_) {
    if (runOnRE2AndRegexNotAccepted(c.get())) continue;
    if (!c->Match(content, filter)) return false;
  }
  return true;
}

bool Not::Match(std::string_view content, const Filter* filter) const {
  for (const regex::Pattern* p : patterns_) {
    if (Test(p, content, filter)) return false;
  }
  return true;
}

const Heuristic* FirstMatch(const Heuristics& rules, std::string_view content) {
  std::optional<Found> found;
  const Heuristics::Combined* c = rules.combined();
  // A first rule whose pattern surely matches how the content begins holds, and so decides.
  if (c != nullptr && c->first_sure != nullptr && SurelyMatches(*c->first_sure, content)) return rules.front().get();
  // When the screens rule every pattern of the list out, none can match: the rules decide on that alone.
  if (c != nullptr && !c->screens.empty() && !AnyMayMatch(c->screens, content)) {
    found.emplace(c->patterns, std::vector<int>());
    for (const auto& r : rules) {
      if (r->Match(content, &*found)) return r.get();
    }
    return nullptr;
  }
  if (c != nullptr && FirstHoldsEarly(rules, content)) return rules.front().get();
  // Invalid UTF-8 is searched by each pattern as its replacement text: only valid content takes the one pass.
  if (c != nullptr && regex::IsValidUtf8(content)) {
    std::vector<int> hits;
    RE2::Set::ErrorInfo info{};
    c->set.Match(re2::StringPiece(content.data(), content.size()), &hits, &info);
    if (info.kind == RE2::Set::kNoError) found.emplace(c->patterns, std::move(hits));
  }
  const Filter* filter = found ? &*found : nullptr;
  for (const auto& r : rules) {
    if (r->Match(content, filter)) return r.get();
  }
  return nullptr;
}

Condition MustMatch(const regex::Pattern* pattern) { return std::make_unique<Or>(languages{{""}}, pattern); }

Condition MustNotMatch(const regex::Pattern* pattern) {
  return std::make_unique<Not>(languages{{""}}, std::vector<const regex::Pattern*>{pattern});
}

}  // namespace tovrik::vexalang::data::rule

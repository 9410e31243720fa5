#include "vexalang/regex/regex.h"

#include <deque>
#include <functional>

#include "base/regex.h"
#include "base/utf8.h"

namespace tovrik::vexalang::regex {

namespace {

// Patterns made by the compile operations live until the process ends; the deque keeps their addresses.
std::deque<Pattern>& Arena() {
  static auto* arena = new std::deque<Pattern>();
  return *arena;
}
std::mutex& ArenaMutex() {
  static auto* mu = new std::mutex();
  return *mu;
}

// Copies `text` unless it is constant data (`constant`).
const Pattern* Make(std::string_view text, bool multiline, bool constant, bool eager) {
  Pattern* p;
  {
    std::lock_guard<std::mutex> lock(ArenaMutex());
    if (constant) {
      p = &Arena().emplace_back(std::string(), text, multiline);
    } else {
      p = &Arena().emplace_back(std::string(text), std::string_view(), multiline);
    }
  }
  if (eager) p->Compile();
  return p;
}

constexpr std::string_view kFilterListHeader =
    R"(\A\[(?:[Aa]d[Bb]lock(?:[ \t][Pp]lus)?|u[Bb]lock(?:[ \t][Oo]rigin)?|[Aa]d[Gg]uard)(?:[ \t]\d+(?:\.\d+)*)?)"
    R"((?:[ \t]?;[ \t]?(?:[Aa]d[Bb]lock(?:[ \t][Pp]lus)?|u[Bb]lock(?:[ \t][Oo]rigin)?|[Aa]d[Gg]uard))"
    R"((?:[ \t]\d+(?:\.\d+)*)?)*\])";

// The innermost live mark of this thread (constant-initialised: nothing runs at load time).
thread_local const CheckedText* innermost_mark = nullptr;

}  // namespace

CheckedText::CheckedText(std::string_view text) : text_(text), outer_(innermost_mark) { innermost_mark = this; }

CheckedText::~CheckedText() { innermost_mark = outer_; }

namespace {

// Pointers into different objects are compared through std::less, which orders all pointers.
bool Within(std::string_view part, std::string_view whole) {
  const std::less<const char*> before;
  return !before(part.data(), whole.data()) && !before(whole.data() + whole.size(), part.data() + part.size());
}

// `part` lies within the valid text `whole` and begins and ends at its character starts.
bool CutAtCharacterStarts(std::string_view part, std::string_view whole) {
  if (!Within(part, whole)) return false;
  const char* whole_end = whole.data() + whole.size();
  const char* begin = part.data();
  const char* end = begin + part.size();
  if (begin != whole_end && !base::utf8::RuneStart(static_cast<unsigned char>(*begin))) return false;
  return end == whole_end || base::utf8::RuneStart(static_cast<unsigned char>(*end));
}

}  // namespace

bool IsValidUtf8(std::string_view part) {
  if (part.empty()) return true;
  for (const CheckedText* mark = innermost_mark; mark != nullptr; mark = mark->outer_) {
    if (mark->text_.data() == nullptr || !Within(part, mark->text_)) continue;
    const auto* text = reinterpret_cast<const unsigned char*>(mark->text_.data());
    const auto begin = static_cast<std::size_t>(part.data() - mark->text_.data());
    const std::size_t end = begin + part.size();
    std::size_t& prefix = mark->valid_prefix_;
    if (begin < prefix && base::utf8::RuneStart(text[begin])) {
      // Within the valid start, a part is valid when it also ends at a character start; a part that goes past
      // it is valid when the rest is, and then the valid start grows to the part's end.
      if (end <= prefix) return end == prefix || base::utf8::RuneStart(text[end]);
      if (!base::utf8::Valid(mark->text_.substr(prefix, end - prefix))) return false;
      prefix = end;
      return true;
    }
    if (begin == prefix) {
      if (!base::utf8::Valid(mark->text_.substr(prefix, end - prefix))) return false;
      prefix = end;
      return true;
    }
    for (std::string_view valid : mark->valid_) {
      if (valid.data() != nullptr && CutAtCharacterStarts(part, valid)) return true;
    }
    if (!base::utf8::Valid(part)) return false;
    mark->valid_[mark->next_] = part;
    mark->next_ = (mark->next_ + 1) % CheckedText::kRemembered;
    return true;
  }
  return base::utf8::Valid(part);
}

struct Pattern::Compiled {
  explicit Compiled(std::string_view text) : re(base::Regex::MustCompile(text)) {}
  base::Regex re;
};

Pattern::Pattern(std::string owned, std::string_view body, bool multiline)
    : owned_(std::move(owned)), body_(owned_.empty() ? body : std::string_view(owned_)), multiline_(multiline) {}

Pattern::~Pattern() = default;

std::string Pattern::text() const {
  std::string t;
  t.reserve(body_.size() + 4);
  if (multiline_) t = "(?m)";
  t.append(body_);
  return t;
}

void Pattern::Compile() const {
  if (ready_.load(std::memory_order_acquire)) return;
  // base::Regex::MustCompile stops the process on a pattern that the engine refuses.
  std::call_once(once_, [this] {
    compiled_ = std::make_unique<Compiled>(text());
    ready_.store(true, std::memory_order_release);
  });
}

bool Pattern::Match(std::string_view content) const {
  Compile();
  if (IsValidUtf8(content)) return compiled_->re.Match(base::RegexInput::KnownValid(content));
  return compiled_->re.Match(content);
}

std::size_t Pattern::MatchEndInValid(std::string_view content) const {
  Compile();
  const std::optional<base::Span> found = compiled_->re.Find(base::RegexInput::KnownValid(content));
  if (!found || !found->matched()) return std::string_view::npos;
  return static_cast<std::size_t>(found->end);
}

const Pattern* MustCompile(std::string_view text) { return Make(text, false, false, true); }

const Pattern* MustCompileMultiline(std::string_view text) { return Make(text, true, false, true); }

const Pattern* Deferred(std::string_view text) { return Make(text, false, true, false); }

const Pattern* DeferredMultiline(std::string_view text) { return Make(text, true, true, false); }

const Pattern* DeferredUnion(std::span<const std::string_view> alternatives) {
  std::string text;
  for (std::string_view a : alternatives) {
    if (!text.empty()) text += '|';
    text.append("(?:").append(a).append(")");
  }
  return Make(text, false, false, false);
}

const Pattern* FilterListHeaderPattern() {
  static const Pattern* const pattern = Deferred(kFilterListHeader);
  return pattern;
}

void Initialize() { FilterListHeaderPattern()->Compile(); }

namespace internal {

size_t CompileAll() {
  std::lock_guard<std::mutex> lock(ArenaMutex());
  for (const Pattern& p : Arena()) p.Compile();
  return Arena().size();
}

}  // namespace internal

}  // namespace tovrik::vexalang::regex

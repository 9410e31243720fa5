// Compilation of the built-in regular expressions of the language tables.
//
// Every pattern of the language knowledge base is a constant of the program, so a pattern that the engine
// refuses is a fault of the program, not of any input: it stops the process with
//
//   panic: regexp: Compile(`<pattern>`): <engine error>
//
// on standard error and exit status 2. The shipped patterns all compile (a test compiles every one).
//
// `MustCompile` compiles at once. The tables hold several hundred patterns, most of which a run never needs,
// so they are built with `Deferred`/`DeferredMultiline`: the pattern is compiled on its first use under a
// once-guard and behaves exactly as the eagerly compiled one would.
//
// Thread safety: a `Pattern` is immutable once made; `Match` may be called from any number of threads at the
// same time (the first call compiles, the others wait for it). Patterns live until the process ends.
//
// Matching is done by base::Regex. Syntax: RE2 with the Perl classes (`\d`, `\s`, `\w`, `\b` are ASCII), case-sensitive
// unless the pattern says `(?i)`; `^`/`$` anchor at the ends of the text, or at line feeds with "(?m)". Content is read
// as UTF-8, each invalid byte counting as U+FFFD. Matching is an unanchored search in time linear in the input.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace tovrik::vexalang::regex {

class Pattern {
 public:
  // The pattern `body`, with "(?m)" put in front when `multiline`. `owned` holds the body's storage when
  // the body is not constant data (it may be empty, and then `body` must live until the process ends).
  Pattern(std::string owned, std::string_view body, bool multiline);
  ~Pattern();
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  // True when the pattern matches anywhere in `content`.
  bool Match(std::string_view content) const;

  // Where the leftmost match in `content`, valid UTF-8, ends (an offset into it); npos when there is none.
  std::size_t MatchEndInValid(std::string_view content) const;

  // The pattern text as compiled, "(?m)" included for multi-line patterns.
  std::string text() const;

  // Compiles now if not yet done; stops the process when the engine refuses the pattern.
  void Compile() const;

 private:
  struct Compiled;
  std::string owned_;
  std::string_view body_;
  bool multiline_;
  mutable std::once_flag once_;
  mutable std::unique_ptr<Compiled> compiled_;
  mutable std::atomic<bool> ready_{false};  // compiled_ is set: later matches skip the once-guard's library call
};

// While it lives, marks text of the calling thread whose parts the detector searches many times, so that each
// byte of it is checked as UTF-8 about once rather than by every search: `IsValidUtf8` remembers the valid parts
// of marked text it has checked (the valid start, which grows as parts from within it reach further, and a few
// other parts), and `Pattern::Match` asks it. Marks nest and end with their
// scope; the viewed text must outlive the mark.
class CheckedText {
 public:
  explicit CheckedText(std::string_view text);
  ~CheckedText();
  CheckedText(const CheckedText&) = delete;
  CheckedText& operator=(const CheckedText&) = delete;

 private:
  friend bool IsValidUtf8(std::string_view part);
  static constexpr int kRemembered = 4;
  std::string_view text_;
  const CheckedText* outer_;
  mutable std::size_t valid_prefix_ = 0;         // text_'s first bytes checked valid so far, up to a character start
  mutable std::string_view valid_[kRemembered];  // valid parts checked so far, each at character starts
  mutable int next_ = 0;                         // the slot the next valid part takes (the oldest goes)
};

// base::utf8::Valid(part), answered without a new check when `part` lies within a valid part of marked text
// already checked (and begins and ends at character starts of it).
bool IsValidUtf8(std::string_view part);

// Compiles `text` with the engine's standard syntax. Never returns null; the result lives until exit.
const Pattern* MustCompile(std::string_view text);
// MustCompile("(?m)" + text).
const Pattern* MustCompileMultiline(std::string_view text);

// The same patterns, compiled on first use. `text` must be constant data: it is not copied.
const Pattern* Deferred(std::string_view text);
const Pattern* DeferredMultiline(std::string_view text);
// One single-line pattern that matches wherever any of `alternatives` matches: each wrapped in "(?:" ")" (so a
// flag such as "(?i)" stays inside its own alternative) and joined with "|"; compiled on first use. One search of
// the union costs about what one of its alternatives does, where trying each in turn costs their sum.
const Pattern* DeferredUnion(std::span<const std::string_view> alternatives);

// The header of an ad-blocking filter list at the very start of the content ("[Adblock Plus 2.0]", ...).
// Single-line; made on the first call and compiled on its first match. Never null.
const Pattern* FilterListHeaderPattern();

// Compiles `FilterListHeaderPattern` now rather than at its first match. Idempotent; nothing needs to call it.
void Initialize();

namespace internal {
// Compiles every pattern made so far (stopping the process at one the engine refuses); returns their number.
size_t CompileAll();
}  // namespace internal

}  // namespace tovrik::vexalang::regex

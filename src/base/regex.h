// Regular expressions: RE2 syntax and linear-time matching, with the matching rules of Go's regexp package.
//
// - Syntax is RE2's (Perl classes \d \s \w and \b are ASCII; no back-references, no look-around). Without (?m),
//   ^ and $ match only at the very start and end of the text ($ not before a final newline); with (?m) they also
//   match after and before each LF (a CR is an ordinary character). `.` does not match LF unless (?s); a negated
//   class such as [^"] does. (?i) folds case by Unicode simple case folding.
// - Text is read as UTF-8 and each byte that is not part of a valid encoding counts as one character U+FFFD: such
//   text is matched through a sanitised copy, and every reported position is mapped back to the original bytes.
// - `Match` and the Find operations search anywhere (unanchored); a pattern anchors itself with ^ or \A.
//   Matches are leftmost-first (Perl order), or leftmost-longest for a pattern compiled with `longest`.
// - `FindAll` returns the successive non-overlapping matches, left to right, as Go's FindAllIndex does: after an
//   empty match the search moves on by one character, and an empty match right after the previous match is
//   skipped.
//
// Differences from Go's syntax worth knowing: RE2 here (2022-06) does not accept the (?<name>...) group form (use
// (?P<name>...)); it accepts \C (any byte), which Go refuses; Unicode class tables follow RE2's Unicode version.
//
// A compiled Regex is immutable and safe for concurrent use by any number of threads; copies share the compiled
// program. Positions are byte offsets; a group that did not take part in a match has the span {-1, -1}.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tovrik::base {

struct Span {
  std::ptrdiff_t begin = -1;
  std::ptrdiff_t end = -1;

  bool matched() const { return begin >= 0; }
  std::size_t size() const { return matched() ? static_cast<std::size_t>(end - begin) : 0; }
  // The spanned bytes of `text` (empty for a group that did not match).
  std::string_view In(std::string_view text) const {
    return matched() ? text.substr(static_cast<std::size_t>(begin), size()) : std::string_view();
  }
  friend bool operator==(const Span&, const Span&) = default;
};

// Text prepared once for several matches: when it holds invalid UTF-8, the sanitised copy and its offset map are
// built here rather than on every call. The viewed text must outlive the input.
class RegexInput {
 public:
  explicit RegexInput(std::string_view text);
  // Text the caller has already checked to be valid UTF-8 (utf8::Valid): it is not checked again.
  static RegexInput KnownValid(std::string_view text);
  std::string_view text() const { return original_; }
  // True when the text held invalid UTF-8 and matching runs over a copy.
  bool sanitised() const { return !bad_.empty(); }

  // For the matcher: the text RE2 sees and the offset maps between it and the original.
  std::string_view Subject() const { return bad_.empty() ? original_ : std::string_view(copy_); }
  std::size_t ToSubject(std::size_t original_offset) const;
  std::size_t ToOriginal(std::size_t subject_offset) const;
  // True when decoding the whole text reaches offset `at` at the start of a character.
  bool AtCharacterStart(std::size_t at) const;

 private:
  struct Checked {};
  RegexInput(std::string_view text, Checked);

  std::string_view original_;
  std::string copy_;
  std::vector<std::size_t> bad_;  // offsets of the invalid bytes in the original, ascending
};

struct RegexOptions {
  bool longest = false;  // leftmost-longest instead of leftmost-first
};

class Regex {
 public:
  // Compiles `pattern`; the error text is RE2's description ("missing ): (", ...).
  static Result<Regex> Compile(std::string_view pattern, RegexOptions options = {});
  // Compile of "(?m)" followed by `pattern`.
  static Result<Regex> CompileMultiline(std::string_view pattern, RegexOptions options = {});
  // For built-in patterns: a pattern that does not compile is a defect of the program, so this writes
  // "panic: regexp: Compile(<pattern quoted>): <error>" to standard error and ends the process with status 2.
  static Regex MustCompile(std::string_view pattern, RegexOptions options = {});
  static Regex MustCompileMultiline(std::string_view pattern, RegexOptions options = {});
  // How many patterns this process has compiled so far, by any of the above (failures included). Lets a test
  // prove that nothing compiles a pattern at load time or on a road that needs none.
  static std::uint64_t CompileCount();

  Regex(const Regex&) = default;
  Regex(Regex&&) noexcept = default;
  Regex& operator=(const Regex&) = default;
  Regex& operator=(Regex&&) noexcept = default;
  ~Regex();

  // The pattern as compiled (with the "(?m)" of CompileMultiline).
  const std::string& pattern() const;
  bool longest() const;
  // Number of capturing groups; group 0 is the whole match and is not counted.
  int NumSubexp() const;
  // Index of the first group named `name`, or -1.
  int SubexpIndex(std::string_view name) const;
  // Names by group index, "" for group 0 and unnamed groups; size NumSubexp() + 1.
  const std::vector<std::string>& SubexpNames() const;

  bool Match(std::string_view text) const;
  bool Match(const RegexInput& input) const;
  // The span of the first match.
  std::optional<Span> Find(std::string_view text) const;
  std::optional<Span> Find(const RegexInput& input) const;
  // The first match and its groups: groups->size() == NumSubexp() + 1 on success.
  bool FindSubmatch(std::string_view text, std::vector<Span>* groups) const;
  bool FindSubmatch(const RegexInput& input, std::vector<Span>* groups) const;
  // Searches input.text().substr(from) as if it were the whole text (so ^ and \b see nothing before `from`);
  // spans are offsets in input.text(). Meant for scanners that match again and again at an advancing position.
  bool FindSubmatchFrom(const RegexInput& input, std::size_t from, std::vector<Span>* groups) const;
  // Successive non-overlapping matches; at most n of them (n < 0: all).
  std::vector<Span> FindAll(std::string_view text, int n = -1) const;
  std::vector<Span> FindAll(const RegexInput& input, int n = -1) const;
  std::vector<std::vector<Span>> FindAllSubmatch(std::string_view text, int n = -1) const;
  std::vector<std::vector<Span>> FindAllSubmatch(const RegexInput& input, int n = -1) const;

 private:
  struct Impl;
  explicit Regex(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<const Impl> impl_;
};

// The stop of MustCompile, for the callers that compile built-in patterns with RE2 themselves: "panic: regexp:
// Compile(<pattern quoted>): <error>" through base::Fatal.
[[noreturn]] void FatalPattern(std::string_view pattern, std::string_view error);

}  // namespace tovrik::base

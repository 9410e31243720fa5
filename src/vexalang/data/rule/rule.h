// Content rules of the language heuristics.
//
// A rule names languages and tests a file's content. Four kinds:
//
//   Or(languages, pattern)         true when the pattern matches anywhere; false for an absent pattern
//   And(languages, conditions...)  true when no condition is false (absent conditions are passed over)
//   Not(languages, patterns...)    true when no pattern matches (absent patterns are passed over)
//   Always(languages)              true for every content
//
// An absent pattern (a null `regex::Pattern*`) stands for an expression that the engine does not accept;
// such an `Or` never holds. Conditions of an `And` are nested rules: `Or` around the pattern that must
// match, `Not` around the one that must not, each with the single language name "". Evaluation stops at
// the first condition that decides.
//
// Rules are immutable; `Match` keeps no state, so any number of threads may match one rule at a time.
// Patterns are not owned: they live until the process ends (see vexalang/regex/regex.h).
//
// `FirstMatch` over a list of several patterns first searches the content once for all of them together (one
// pass where trying the rules one by one costs a pass per pattern that fails); a pattern that pass did not find
// cannot match, and one it found is confirmed by its own search. Before that pass, a first rule that is a single
// pattern is searched alone on the content's first 256 bytes: many lists' first rule holds at the first line, and
// its own search then ends there, where the pass would read the whole content. The outcome is always that of
// trying the rules one by one.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "vexalang/regex/regex.h"

namespace tovrik::vexalang::data::rule {

// Which patterns may match a content: a pattern it rules out has no match there.
class Filter {
 public:
  virtual ~Filter() = default;
  virtual bool MayMatch(const regex::Pattern* pattern) const = 0;
};

// Anything that answers whether it holds for a content.
class Matcher {
 public:
  virtual ~Matcher() = default;
  bool Match(std::string_view content) const { return Match(content, nullptr); }
  // The same answer, skipping the searches of patterns that `filter` (when not null) rules out.
  virtual bool Match(std::string_view content, const Filter* filter) const = 0;
};

// A rule: its language names and its test.
class Heuristic : public Matcher {
 public:
  virtual const std::vector<std::string_view>& Languages() const = 0;
};

// The language names of a rule, in order. The names are constant data of the program.
struct languages {
  std::vector<std::string_view> langs;
};

// A condition slot of an `And`: a nested rule, or null for an absent pattern.
using Condition = std::unique_ptr<const Matcher>;

class Or final : public Heuristic {
 public:
  Or(languages langs, const regex::Pattern* pattern) : languages_(std::move(langs)), pattern_(pattern) {}
  const std::vector<std::string_view>& Languages() const override { return languages_.langs; }
  using Matcher::Match;
  bool Match(std::string_view content, const Filter* filter) const override;
  const regex::Pattern* pattern() const { return pattern_; }

 private:
  languages languages_;
  const regex::Pattern* pattern_;  // null: absent
};

class And final : public Heuristic {
 public:
  And(languages langs, std::vector<Condition> patterns)
      : languages_(std::move(langs)), patterns_(std::move(patterns)) {}
  const std::vector<std::string_view>& Languages() const override { return languages_.langs; }
  using Matcher::Match;
  bool Match(std::string_view content, const Filter* filter) const override;
  const std::vector<Condition>& patterns() const { return patterns_; }

 private:
  languages languages_;
  std::vector<Condition> patterns_;
};

class Not final : public Heuristic {
 public:
  Not(languages langs, std::vector<const regex::Pattern*> patterns)
      : languages_(std::move(langs)), patterns_(std::move(patterns)) {}
  const std::vector<std::string_view>& Languages() const override { return languages_.langs; }
  using Matcher::Match;
  bool Match(std::string_view content, const Filter* filter) const override;
  const std::vector<const regex::Pattern*>& Patterns() const { return patterns_; }

 private:
  languages languages_;
  std::vector<const regex::Pattern*> patterns_;  // null entries: absent
};

class Always final : public Heuristic {
 public:
  explicit Always(languages langs) : languages_(std::move(langs)) {}
  const std::vector<std::string_view>& Languages() const override { return languages_.langs; }
  using Matcher::Match;
  bool Match(std::string_view, const Filter*) const override { return true; }

 private:
  languages languages_;
};

// The rules of one extension, tested first to last, with the one-pass search of all their patterns (made on
// the first `FirstMatch` that needs it).
class Heuristics : public std::vector<std::unique_ptr<const Heuristic>> {
 public:
  struct Combined;
  Heuristics();
  ~Heuristics();
  Heuristics(Heuristics&&) noexcept;
  Heuristics& operator=(Heuristics&&) noexcept;
  // Null when the list has fewer than two patterns, or when they cannot be searched together.
  const Combined* combined() const;

 private:
  struct Slot;
  std::unique_ptr<Slot> slot_;
};

// The first rule of `rules` that holds for `content`, or null when none does.
const Heuristic* FirstMatch(const Heuristics& rules, std::string_view content);

// Nested conditions of an `And`: the pattern must match / must not match.
Condition MustMatch(const regex::Pattern* pattern);
Condition MustNotMatch(const regex::Pattern* pattern);

// True exactly when a condition is an absent pattern (a nested rule whose pattern is absent is not).
inline bool runOnRE2AndRegexNotAccepted(const Matcher* condition) { return condition == nullptr; }

}  // namespace tovrik::vexalang::data::rule

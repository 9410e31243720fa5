// Quick tests that rule a content rule's pattern out without running it.
//
// A few rule lists are searched on nearly every file of a kind (the ".h" list on every C header) and almost never
// match, so the one-pass search reads the whole content for nothing. For such a pattern a screen states what any
// match must contain: a word at the start of some line (after blanks), or a literal anywhere. Text that holds
// none of them cannot match, and a screen reads it with plain byte searches. A screen only ever rules out: when
// it lets text through, the pattern itself decides.
//
// Screens are looked up by the exact text of their pattern, so a pattern whose text changes simply loses its
// screen (and is searched as before) rather than being screened by words it no longer requires.
#pragma once

#include <span>
#include <string_view>

namespace tovrik::vexalang::data::rule {

// A word that may begin a match at the start of a line: `head`, then (when `tails` is not empty) optional white
// space, line feeds included, and one of `tails`, which all begin with `tails_begin` (tried first).
struct LineStartWord {
  std::string_view head;
  std::span<const std::string_view> tails;
  std::string_view tails_begin;
};

struct Screen {
  std::string_view pattern;  // the pattern's text, without a "(?m)" in front
  std::span<const LineStartWord> line_starts;
  std::span<const std::string_view> anywhere;
};

// The screen of the pattern whose text (with or without a leading "(?m)") is `pattern`; null when it has none.
const Screen* ScreenFor(std::string_view pattern);

// False when `content` cannot hold a match of the screen's pattern: no line begins, after spaces, tabs, form
// feeds and carriage returns, with one of the line-start words, and no literal of `anywhere` occurs in it.
bool MayMatch(const Screen& screen, std::string_view content);

// MayMatch of any of `screens`, reading the content's lines once for all of them.
bool AnyMayMatch(std::span<const Screen* const> screens, std::string_view content);

// Every screen (for tests).
std::span<const Screen> Screens();

// The other way round: a pattern that surely matches text beginning with one of `first_bytes` (Markdown's first
// rule holds for any text that begins with a letter, a digit or a heading, list or quote mark).
struct SureStart {
  std::string_view pattern;  // without a "(?m)" in front
  std::string_view first_bytes;
};

// The sure start of the pattern whose text (with or without a leading "(?m)") is `pattern`; null when it has none.
const SureStart* SureStartFor(std::string_view pattern);

// Whether `content` begins with one of the sure start's bytes, and so holds a match of its pattern.
bool SurelyMatches(const SureStart& sure, std::string_view content);

// Every sure start (for tests).
std::span<const SureStart> SureStarts();

}  // namespace tovrik::vexalang::data::rule

// A closed vocabulary: an enum whose enumerators, from 0 up, index a table that spells each of them once. The
// enum's own namespace names its table with a function found by argument-dependent lookup,
//
//   enum class Binding : uint8_t { kVerified, kMismatch };
//   inline constexpr std::string_view kBindings[] = {"verified", "mismatch"};
//   constexpr std::span<const std::string_view> WordsOf(Binding) { return kBindings; }
//   using base::Spell;       // Spell(b) and the JSON writer's WriteJson(w, b) then work for the namespace's
//   using base::WriteJson;   // vocabularies as for any of its own types
//
// and the templates below are then the one spelling, parse and JSON form of every vocabulary: a word becomes an
// enumerator only where a document is read, and an enumerator a word only where one is written.
#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

namespace tovrik::base {

template <typename E>
concept Vocabulary = std::is_enum_v<E> && requires(E e) {
  { WordsOf(e) } -> std::convertible_to<std::span<const std::string_view>>;
};

// The word of `e`.
template <Vocabulary E>
constexpr std::string_view Spell(E e) {
  return WordsOf(e)[static_cast<size_t>(e)];
}

// The enumerator a word names (exactly, letter case included); none for any other word.
template <Vocabulary E>
constexpr std::optional<E> ParseWord(std::string_view word) {
  const std::span<const std::string_view> words = WordsOf(E{});
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i] == word) return static_cast<E>(i);
  }
  return std::nullopt;
}

// The word as a JSON string. `W` is json::Writer, a parameter only so that this header needs no JSON layer.
template <Vocabulary E, typename W>
void WriteJson(W& w, E e) {
  w.String(Spell(e));
}

}  // namespace tovrik::base

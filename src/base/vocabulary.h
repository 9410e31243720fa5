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
// enumerator only where a document is read, and an enumerator a word only where one is written. Each of them
// checks at compile time that the table has one word per enumerator, so that an enumerator added without its
// word (or a word without its enumerator) does not compile.
#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tovrik::base {

namespace internal {

// Whether `V` is a named enumerator of its enum: the compiler spells a named one by its name and any other value
// as a cast, "(E)5", in the function's own signature (g++: "[with auto V = ns::E::kName]", clang: "[V = ...]").
template <auto V>
constexpr bool IsNamedEnumerator() {
  constexpr std::string_view signature = __PRETTY_FUNCTION__;
  constexpr size_t at = signature.rfind("V = ");
  static_assert(at != std::string_view::npos, "unknown form of __PRETTY_FUNCTION__");
  return signature[at + 4] != '(';
}

// Enumerators probed for a vocabulary: more than any table holds.
inline constexpr size_t kMostWords = 128;

template <typename E, size_t... I>
constexpr size_t CountEnumerators(std::index_sequence<I...>) {
  return (size_t{0} + ... + (IsNamedEnumerator<static_cast<E>(I)>() ? size_t{1} : size_t{0}));
}

// The named enumerators of E among the values 0 to kMostWords - 1.
template <typename E>
constexpr size_t EnumeratorCount() {
  return CountEnumerators<E>(std::make_index_sequence<kMostWords>());
}

// Whether E's enumerators are exactly the values 0 to n - 1.
template <typename E, size_t n>
constexpr bool EnumeratorsUpTo() {
  return CountEnumerators<E>(std::make_index_sequence<n>()) == n && EnumeratorCount<E>() == n;
}

}  // namespace internal

template <typename E>
concept Vocabulary = std::is_enum_v<E> && requires(E e) {
  { WordsOf(e) } -> std::convertible_to<std::span<const std::string_view>>;
};

// One word per enumerator, the enumerators numbered from 0 up.
template <Vocabulary E>
constexpr bool kOneWordPerEnumerator = internal::EnumeratorsUpTo<E, WordsOf(E{}).size()>();

// The word of `e`.
template <Vocabulary E>
constexpr std::string_view Spell(E e) {
  static_assert(kOneWordPerEnumerator<E>, "a vocabulary's table must have one word per enumerator");
  return WordsOf(e)[static_cast<size_t>(e)];
}

// The enumerator a word names (exactly, letter case included); none for any other word.
template <Vocabulary E>
constexpr std::optional<E> ParseWord(std::string_view word) {
  static_assert(kOneWordPerEnumerator<E>, "a vocabulary's table must have one word per enumerator");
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

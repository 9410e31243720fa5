// The content tokenizer: turns the leading bytes of a file into the tokens that the centroid classifier
// weighs against its model's vocabulary.
//
// The token forms are part of the model's contract: identifiers and punctuation runs cut to 16 bytes, fixed
// comment markers such as "COMMENT#" and "COMMENT/*", and interpreter tokens such as "SHEBANG#!python".
// Numbers, string literals, the bodies of block comments and characters outside ASCII produce no tokens.
//
// Only the first `kMaxInputBytes` bytes of the content are read. The functions never fail, keep no state
// between calls and may be called from any number of threads at once (the lexers they use are built once,
// on first use, and are immutable afterwards).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tovrik::vexalang::tokenizer {

inline constexpr std::size_t kMaxInputBytes = 100000;
inline constexpr std::size_t kMaxTokenBytes = 16;

// Builds the lexers now (they are otherwise built on first use). Idempotent and thread-safe.
void Initialize();

// The ordered tokens of `content` (any bytes, not necessarily UTF-8).
std::vector<std::string> LinguistTokenize(std::string_view content);

// The same tokens, handed one by one to `emit` without copying. A view passed to `emit` is valid only during
// that call. `emit` is any callable taking a std::string_view.
template <typename Emit>
void ForEachToken(std::string_view content, Emit&& emit);

namespace internal {
using EmitFn = void (*)(void* context, std::string_view token);
void Tokenize(std::string_view content, EmitFn emit, void* context);
}  // namespace internal

template <typename Emit>
void ForEachToken(std::string_view content, Emit&& emit) {
  using Callable = std::remove_reference_t<Emit>;
  internal::Tokenize(
      content, [](void* context, std::string_view token) { (*static_cast<Callable*>(context))(token); },
      const_cast<std::remove_const_t<Callable>*>(&emit));
}

}  // namespace tovrik::vexalang::tokenizer

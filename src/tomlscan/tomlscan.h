// The bounded lexical pre-scan of raw TOML text: one pass over the bytes that follows the TOML structure (strings,
// comments, headers, dotted keys, arrays and inline tables) without decoding anything, and estimates how deeply
// the decoded tree would nest and how many structural tokens it has, so that a document too deep or too large
// is refused before the decoder (which recurses and allocates) sees it. A document it accepts may still fail to
// decode; reaching the end inside an unterminated string or header passes (the decoder then refuses).
//
//   tomlscan::Limits limits{.depth = 32, .tokens = 32768};
//   switch (tomlscan::Scan(text, limits)) { case tomlscan::Refusal::kDepth: ... }
//
// The readers differ only in their limits (the Cargo configuration: depth 32 and 32,768 tokens; toolchain
// files: depth 64 and no token limit) and in one rule of the toolchain scan, `pending_value`, kept as a field.
// The folder is not named `toml`: a `tovrik::toml` namespace would hide toml++'s `toml` in every reader.
//
// Pure; one pass; the only memory is a stack of open inline tables, which the depth limit bounds.
#pragma once

#include <cstdint>
#include <string_view>

namespace tovrik::tomlscan {

struct Limits {
  int depth = 0;       // the deepest estimated nesting that passes
  int64_t tokens = 0;  // the most structural tokens ("," "." "=" brackets and braces) that pass; 0: no limit
  // A line break right after "=" (a value still pending, so the document is malformed) keeps the key state of
  // the line instead of expecting a key on the next line: the toolchain files' rule.
  bool pending_value = false;
};

enum class Refusal { kNone, kDepth, kTokens };

Refusal Scan(std::string_view text, const Limits& limits);

}  // namespace tovrik::tomlscan

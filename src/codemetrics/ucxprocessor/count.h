// Counting one file: the public face of the line counter.
//
// `Count` counts a file's content under the grammar of its language: lines, code, comment and blank lines and
// complexity. It refuses, in this order, a language without a grammar, content that is not UTF-8 and content
// holding a NUL byte; an error already on the context wins over all three, and a context cancelled while
// counting gives the context's error, never partial counts. Any number of tasks may call it at once: each
// grammar is compiled once per process, on its first file, under a once-guard of its own (other callers of
// that grammar wait; different grammars compile in parallel).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/error.h"
#include "codemetrics/ucxprocessor/grammar_table.h"

namespace tovrik::codemetrics::ucxprocessor {

// "no ucx grammar for language", returned wrapped as "no ucx grammar for language: <language>".
extern const base::Error ErrNoGrammar;
// "code metrics require UTF-8 content"
extern const base::Error ErrNonUTF8Content;
// "binary content cannot be counted"
extern const base::Error ErrBinaryContent;

struct CountResult {
  std::string grammar;
  std::int64_t lines = 0;
  std::int64_t code = 0;
  std::int64_t comment = 0;
  std::int64_t blank = 0;
  std::int64_t complexity = 0;
};

// Counts `content` of a file of `language`. `path` is carried and does not influence the result. The context's
// own error is returned unchanged when it is cancelled or past its deadline, before or during the call.
base::Result<CountResult> Count(const base::Context& ctx, std::string_view path, std::string_view language,
                                std::string_view content);

namespace internal {

// Count, with `on_line` (when set) called at every line end just before the context is asked; tests use it to
// cancel in the middle of a file.
base::Result<CountResult> CountWithLineHook(const base::Context& ctx, std::string_view path, std::string_view language,
                                            std::string_view content,
                                            const std::function<void(std::int64_t lines)>* on_line);

}  // namespace internal

}  // namespace tovrik::codemetrics::ucxprocessor

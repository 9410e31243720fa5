// The first byte picks one of the 203 grammars; the rest is the content. CountStats must stay within the
// content and keep its invariants for any bytes (Count refuses invalid UTF-8 and NUL first, the counter does not
// rely on it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "codemetrics/ucxprocessor/counter.h"
#include "codemetrics/ucxprocessor/features.h"
#include "codemetrics/ucxprocessor/grammar_data.h"

namespace ucx = tovrik::codemetrics::ucxprocessor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto& entry = ucx::internal::kGrammarDatabase[data[0] % ucx::internal::kGrammarCount];
  ucx::LoadLanguageFeature(entry.name);
  // A copy of exactly the content bytes, so that a read past its end is caught.
  const std::string content(reinterpret_cast<const char*>(data + 1), size - 1);
  ucx::FileJob job;
  job.Language = std::string(entry.name);
  job.Content = content;
  job.Bytes = static_cast<std::int64_t>(content.size());
  ucx::CountStats(job);
  std::size_t start = content.size() > 2 && content.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  std::int64_t lines = 0;
  for (std::size_t i = start; i < content.size(); ++i) lines += content[i] == '\n';
  if (start < content.size() && content.back() != '\n') ++lines;
  if (job.Lines != lines || job.Code + job.Comment + job.Blank != job.Lines || job.Complexity < 0) std::abort();
  return 0;
}

// The line counter: one forward pass over a file's bytes under a compiled grammar.
//
// Every line is sorted into code, comment or blank by the state in which it ends, and complexity tokens met
// in code are counted. The state (inside a string, a doc string, a block comment, ...) carries over from one
// line to the next. Only a line feed ends a line; a lone carriage return does not.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tovrik::codemetrics::ucxprocessor {

using LineType = std::int32_t;
inline constexpr LineType LineTypeBlank = 0;
inline constexpr LineType LineTypeCode = 1;
inline constexpr LineType LineTypeComment = 2;

struct FileJob;

// Asked at the end of every `FileJob::AskEvery`-th line, after the line was counted; `lines` is the job's line
// count so far. Answering false stops counting; the counts then stand as they are.
class FileJobCallback {
 public:
  virtual ~FileJobCallback() = default;
  virtual bool ProcessLine(const FileJob& job, std::int64_t lines, LineType line_type) = 0;
};

// One file to count. The caller owns it (and the bytes its views point at) for one call.
struct FileJob {
  std::string Language;       // grammar name: the key of the compiled record in the feature store
  std::string_view Filename;  // carried, never read by counting
  std::string_view Content;   // the bytes to count
  std::int64_t Bytes = 0;     // Content.size()
  std::int64_t Lines = 0;
  std::int64_t Code = 0;
  std::int64_t Comment = 0;
  std::int64_t Blank = 0;
  std::int64_t Complexity = 0;
  FileJobCallback* Callback = nullptr;  // optional
  // The callback is asked at the end of lines AskEvery, 2 AskEvery, ... of the count (every line when 1 or less).
  std::int64_t AskEvery = 1;
};

// Counts `job.Content` under the feature record stored for `job.Language` (LoadLanguageFeature must have run
// for it) and fills Lines, Code, Comment, Blank and Complexity. A leading UTF-8 byte-order mark is skipped.
// When no record is stored, or the callback refuses a line, the counts stand as they are.
void CountStats(FileJob& job);

}  // namespace tovrik::codemetrics::ucxprocessor

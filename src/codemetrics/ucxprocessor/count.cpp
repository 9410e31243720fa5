#include "codemetrics/ucxprocessor/count.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "base/utf8.h"
#include "codemetrics/ucxprocessor/counter.h"
#include "codemetrics/ucxprocessor/features.h"
#include "codemetrics/ucxprocessor/grammar_data.h"

namespace tovrik::codemetrics::ucxprocessor {

const base::Error ErrNoGrammar = base::NewSentinel("no ucx grammar for language");
const base::Error ErrNonUTF8Content = base::NewSentinel("code metrics require UTF-8 content");
const base::Error ErrBinaryContent = base::NewSentinel("binary content cannot be counted");

namespace {

// One once-guard per distinct grammar of the grammar table, made by the first Count. The map's shape never
// changes afterwards, so it is read without a lock; each guard synchronises itself.
using GuardMap = std::map<std::string_view, std::once_flag>;

GuardMap& Guards() {
  static std::once_flag prepared;
  static GuardMap* guards = nullptr;
  std::call_once(prepared, [] {
    auto* made = new GuardMap();  // lives until the process ends
    for (const auto& row : internal::kLanguageGrammars) made->try_emplace(row.grammar);
    guards = made;
  });
  return *guards;
}

// The job's callback: counting goes on while the cancellation test finds no error.
class cancellation : public FileJobCallback {
 public:
  explicit cancellation(const std::function<base::Error()>& stopped) : stopped_(stopped) {}
  bool ProcessLine(const FileJob&, std::int64_t, LineType) override { return stopped_().ok(); }

 private:
  const std::function<base::Error()>& stopped_;
};

}  // namespace

namespace internal {

base::Result<CountResult> CountUntil(const std::function<base::Error()>& stopped, std::string_view path,
                                     std::string_view language, std::string_view content) {
  TOVRIK_RETURN_IF_ERROR(stopped());
  const auto [grammar, found] = Grammar(language);
  if (!found) {
    return base::WrapWithText(ErrNoGrammar, ErrNoGrammar.message() + ": " + std::string(language));
  }
  if (!base::utf8::Valid(content)) return ErrNonUTF8Content;
  if (std::memchr(content.data(), 0, content.size()) != nullptr) return ErrBinaryContent;
  GuardMap& guards = Guards();
  TOVRIK_RETURN_IF_ERROR(stopped());
  auto guard = guards.find(grammar);
  // Every grammar of the table has a guard; the table and the guards are made from the same rows.
  std::call_once(guard->second, [&] { LoadLanguageFeature(grammar); });
  TOVRIK_RETURN_IF_ERROR(stopped());

  cancellation callback(stopped);
  FileJob job;
  job.Language = std::string(grammar);
  job.Filename = std::string(path);
  job.Content = content;
  job.Bytes = static_cast<std::int64_t>(content.size());
  job.Callback = &callback;
  CountStats(job);
  TOVRIK_RETURN_IF_ERROR(stopped());
  return CountResult{job.Language, job.Lines, job.Code, job.Comment, job.Blank, job.Complexity};
}

}  // namespace internal

}  // namespace tovrik::codemetrics::ucxprocessor

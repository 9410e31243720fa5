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

// The job's callback: counting goes on while the context is not done. A passed deadline shows in `Done` once
// the deadline timer cancels the context, and Count asks `Err` after counting, so a context that ends during
// the count fails it whenever the counter stops. The counter asks it every 256 lines (every line when a test
// hook watches them, see AskEvery): often enough to stop within a moment, rarely enough to cost nothing per line.
class cancellation : public FileJobCallback {
 public:
  static constexpr std::int64_t kLinesPerCheck = 256;
  cancellation(const base::Context& ctx, const std::function<void(std::int64_t)>* on_line)
      : ctx_(ctx), on_line_(on_line) {}
  std::int64_t AskEvery() const { return on_line_ != nullptr ? 1 : kLinesPerCheck; }
  bool ProcessLine(const FileJob&, std::int64_t lines, LineType) override {
    if (on_line_ != nullptr) (*on_line_)(lines);
    return !ctx_.Done();
  }

 private:
  const base::Context& ctx_;
  const std::function<void(std::int64_t)>* on_line_;
};

}  // namespace

namespace internal {

base::Result<CountResult> CountWithLineHook(const base::Context& ctx, std::string_view path, std::string_view language,
                                            std::string_view content,
                                            const std::function<void(std::int64_t)>* on_line) {
  TOVRIK_RETURN_IF_ERROR(ctx.Err());
  const auto [grammar, found] = Grammar(language);
  if (!found) {
    return base::WrapWithText(ErrNoGrammar, ErrNoGrammar.message() + ": " + std::string(language));
  }
  if (!base::utf8::Valid(content)) return ErrNonUTF8Content;
  if (std::memchr(content.data(), 0, content.size()) != nullptr) return ErrBinaryContent;
  GuardMap& guards = Guards();
  TOVRIK_RETURN_IF_ERROR(ctx.Err());
  auto guard = guards.find(grammar);
  // Every grammar of the table has a guard; the table and the guards are made from the same rows.
  const std::string_view name = grammar;  // a structured binding cannot be captured before C++20 in every compiler
  std::call_once(guard->second, [name] { LoadLanguageFeature(name); });
  TOVRIK_RETURN_IF_ERROR(ctx.Err());

  cancellation callback(ctx, on_line);
  FileJob job;
  job.Language = std::string(grammar);
  job.Filename = path;
  job.Content = content;
  job.Bytes = static_cast<std::int64_t>(content.size());
  job.Callback = &callback;
  job.AskEvery = callback.AskEvery();
  CountStats(job);
  TOVRIK_RETURN_IF_ERROR(ctx.Err());
  return CountResult{job.Language, job.Lines, job.Code, job.Comment, job.Blank, job.Complexity};
}

}  // namespace internal

base::Result<CountResult> Count(const base::Context& ctx, std::string_view path, std::string_view language,
                                std::string_view content) {
  return internal::CountWithLineHook(ctx, path, language, content, nullptr);
}

}  // namespace tovrik::codemetrics::ucxprocessor

// The vocabulary every report section shares: its status, the run's per-file error policy, and their one
// spelling each (the JSON and flag texts); and the status of the documents made beside a report.
//
// Sections keep their status as the spelled text, because a section may add states of its own ("counted",
// "unavailable", ...); the three shared states below are spelled only by their table, and a status text is
// compared with them only through `Is`.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/vocabulary.h"
#include "json/record.h"

namespace tovrik::profile {

using base::Spell;
using base::WriteJson;

// How much of its selected population a section describes.
enum class Status : uint8_t {
  kComplete,  // everything selected was read within the limits
  kPartial,   // something selected was left out; the section's omissions say what
  kSkipped,   // nothing was analysed (the tree-size limit, a missing input)
};
inline constexpr std::string_view kStatuses[] = {"complete", "partial", "skipped"};
constexpr std::span<const std::string_view> WordsOf(Status) { return kStatuses; }

// Whether a section's status text is the shared state `s`.
constexpr bool Is(std::string_view status, Status s) { return status == Spell(s); }

// Marks `status` partial unless it is skipped: a skipped section stays skipped, since nothing of it was counted,
// which says more than "partial".
void MarkPartial(std::string& status);

// Whether a document made from reports (a comparison, a plan, an explanation) is whole or left something out; what
// makes one partial is the document's own rule.
enum class DocumentStatus : uint8_t { kComplete, kPartial };
inline constexpr std::string_view kDocumentStatuses[] = {"complete", "partial"};
constexpr std::span<const std::string_view> WordsOf(DocumentStatus) { return kDocumentStatuses; }

// One problem a section met in one file: the shape every section that reports per-file diagnostics shares.
// (The package evidence section counts its diagnostics by code instead, as its document says.)
struct Diagnostic {
  std::string Path;
  std::string Code;
  std::string Message;
  bool operator==(const Diagnostic&) const = default;
};

void Fields(json::RecordOf<Diagnostic> auto& r) {
  r.Req("path", &Diagnostic::Path).Req("code", &Diagnostic::Code).Req("message", &Diagnostic::Message);
}

// What a per-file read error does to the run.
enum class ErrorPolicy : uint8_t {
  kFail,      // the run ends with the error
  kContinue,  // the file is left out with an explicit "file_read_error" omission and a warning
};
inline constexpr std::string_view kErrorPolicies[] = {"fail", "continue"};
constexpr std::span<const std::string_view> WordsOf(ErrorPolicy) { return kErrorPolicies; }

// The policy a flag text names; none for any other text.
constexpr std::optional<ErrorPolicy> ParseErrorPolicy(std::string_view text) {
  return base::ParseWord<ErrorPolicy>(text);
}

}  // namespace tovrik::profile

/*
 * Covers both ends of the observation rules on the command line: LoadRulesFile turns a file into a
 * compiled program, and writeRules prints the report as text. The loader checks the size twice,
 * once from the file's recorded size and once from the bytes it really read. The writer prints a
 * summary, then a line for each rule and one for each observation, and stops at the first failed
 * write. The two share no state.
 */
#include "cli/rules_text.h"

#include <ostream>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/quote.h"
#include "cli/input_file.h"
#include "cli/report_text.h"
#include "platform/fs.h"
#include "rules/rules.h"

namespace tovrik::cli {
namespace {

constexpr int64_t kRulesFileBytes = 262144;

// Shared by the two size checks, so the caller sees the same message whichever one refuses the
// file.
base::Error TooLarge() { return base::NewError("--rules-file exceeds " + std::to_string(kRulesFileBytes) + " bytes"); }

}  // namespace

base::Result<std::shared_ptr<const rules::Program>> LoadRulesFile(const base::Context& ctx, const std::string& path) {
  if (ctx.Done()) return ctx.Err();
  auto file = openInputFile(path, "rules file");
  if (!file.ok()) {
    if (base::Is(file.error(), platform::ErrNotRegular) || base::Is(file.error(), platform::ErrSymlink)) {
      return base::NewError("--rules-file must be a regular file");
    }
    return base::WrapWithText(file.error(), "open --rules-file: " + file.error().message());
  }
  const platform::FileInfo& info = (*file)->Info();
  // Refuses a file already known to be too large before the buffer is allocated.
  if (info.size > kRulesFileBytes) return TooLarge();
  // One byte more than the limit, 262145 in all, so that a file that grew after its size was
  // recorded shows itself: a count of 262144 still passes, while 262145 is refused below.
  std::vector<uint8_t> buf(static_cast<size_t>(kRulesFileBytes + 1));
  auto n = platform::ReadFullAt(**file, buf, 0);
  if (!n.ok()) return base::WrapWithText(n.error(), "read --rules-file: " + n.error().message());
  if (static_cast<int64_t>(*n) > kRulesFileBytes) return TooLarge();
  // The view ends at the count read, which keeps the zero-filled rest of the buffer out of the
  // compiler's input.
  auto program = rules::Compile(std::string_view(reinterpret_cast<const char*>(buf.data()), *n));
  if (!program.ok()) return base::WrapWithText(program.error(), "compile --rules-file: " + program.error().message());
  return program;
}

// A null report means there is nothing to print and counts as success. After a failed write, the
// lines already sent stay in the stream.
base::Error writeRules(std::ostream& out, const rules::Report* report) {
  if (report == nullptr) return base::Error();
  const rules::Report& r = *report;
  TOVRIK_RETURN_IF_ERROR(Put(out, "Observation rules: tovrik; source: " + base::TerminalValue(r.source.kind) +
                                      "; status: " + base::TerminalValue(r.status) + "\nRuleset SHA-256: " +
                                      base::TerminalValue(r.rules_sha256) + "\n" + std::to_string(r.inventory_files) +
                                      " selected regular files; " + std::to_string(r.total_matches) + " matches; " +
                                      std::to_string(r.omitted_matches) + " omitted matches\n"));
  for (const rules::RuleSummary& s : r.rules) {
    TOVRIK_RETURN_IF_ERROR(Put(out, base::Quote(s.id) + ": " + std::to_string(s.matched_files) + " matched; " +
                                        std::to_string(s.evaluated_files) + " evaluated; " +
                                        std::to_string(s.content_omitted_files) + " content omissions\n"));
  }
  for (const rules::Observation& o : r.observations) {
    TOVRIK_RETURN_IF_ERROR(Put(out, base::Quote(o.rule_id) + ": " + base::Quote(o.path) + " (" +
                                        base::TerminalValue(o.evidence) + "; " + std::to_string(o.size) + " bytes)\n"));
  }
  return base::Error();
}

}  // namespace tovrik::cli

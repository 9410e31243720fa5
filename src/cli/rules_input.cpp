/*
 * Turns the path given to --rules-file into a compiled ruleset by opening it, reading it up to a
 * fixed limit and compiling the bytes. The first step that fails ends the load with an error that
 * names the flag, and a cancelled context ends it before the file is opened.
 */
#include "cli/rules_input.h"

#include <string>

#include "base/context.h"
#include "cli/input_file.h"
#include "platform/named_file.h"
#include "rules/rules.h"

namespace tovrik::cli {
namespace {

constexpr int64_t kRulesFileBytes = 262144;

}  // namespace

base::Result<std::shared_ptr<const rules::Program>> LoadRulesFile(const base::Context& ctx, const std::string& path) {
  if (ctx.Done()) return ctx.Err();
  auto file = openInputFile(path, "rules file");
  if (!file.ok()) {
    // Both refusals share one fixed message, which drops the underlying error; other open failures
    // keep theirs as the wrapped cause.
    if (base::Is(file.error(), platform::ErrNotRegular) || base::Is(file.error(), platform::ErrSymlink)) {
      return base::NewError("--rules-file must be a regular file");
    }
    return base::WrapWithText(file.error(), "open --rules-file: " + file.error().message());
  }
  auto bytes = platform::ReadNamedFile(ctx, **file, kRulesFileBytes, "rules file");
  if (!bytes.ok()) {
    if (base::Is(bytes.error(), platform::ErrFileTooLarge)) {
      return base::NewError("--rules-file exceeds " + std::to_string(kRulesFileBytes) + " bytes");
    }
    return base::WrapWithText(bytes.error(), "read --rules-file: " + bytes.error().message());
  }
  auto program = rules::Compile(*bytes);
  if (!program.ok()) return base::WrapWithText(program.error(), "compile --rules-file: " + program.error().message());
  return program;
}

}  // namespace tovrik::cli

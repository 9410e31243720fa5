#include "cli/rules_input.h"

#include <string>
#include <vector>

#include "base/context.h"
#include "cli/input_file.h"
#include "platform/fs.h"
#include "rules/rules.h"

namespace tovrik::cli {
namespace {

constexpr int64_t kRulesFileBytes = 262144;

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
  if (info.size > kRulesFileBytes) return TooLarge();
  std::vector<uint8_t> buf(static_cast<size_t>(kRulesFileBytes + 1));
  auto n = platform::ReadFullAt(**file, buf, 0);
  if (!n.ok()) return base::WrapWithText(n.error(), "read --rules-file: " + n.error().message());
  if (static_cast<int64_t>(*n) > kRulesFileBytes) return TooLarge();
  auto program = rules::Compile(std::string_view(reinterpret_cast<const char*>(buf.data()), *n));
  if (!program.ok()) return base::WrapWithText(program.error(), "compile --rules-file: " + program.error().message());
  return program;
}

}  // namespace tovrik::cli

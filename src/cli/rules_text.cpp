#include "cli/rules_text.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/path.h"
#include "base/quote.h"
#include "cli/report_text.h"
#include "platform/fs.h"
#include "rules/rules.h"

namespace tovrik::cli {
namespace {

constexpr int64_t kRulesFileBytes = 262144;

base::Error TooLarge() { return base::NewError("--rules-file exceeds " + std::to_string(kRulesFileBytes) + " bytes"); }

}  // namespace

base::Error requireRegularInput(const std::string& path, const std::string& label) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::symlink_status(path, ec);
  if (ec) {
    std::string cause = ec.message();
    if (!cause.empty()) cause[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(cause[0])));
    return base::NewError("lstat " + path + ": " + cause);
  }
  if (!std::filesystem::is_regular_file(st)) return base::NewError(label + " must be a regular file");
  return base::Error();
}

base::Result<std::shared_ptr<const rules::Program>> LoadRulesFile(const base::Context& ctx, const std::string& path) {
  if (ctx.Done()) return ctx.Err();
  base::Error err = requireRegularInput(path, "rules file");
  if (err) return base::WrapWithText(err, "open --rules-file: " + err.message());
  // The file is opened below its own directory without following a final link, so what was checked is what is
  // read.
  std::string dir = base::path::Dir(path);
  const std::string name(base::path::Base(path));
  auto fs = platform::NewOSFileSystem(dir);
  if (!fs.ok()) return base::WrapWithText(fs.error(), "open --rules-file: " + fs.error().message());
  auto file = (*fs)->Open(name);
  if (!file.ok()) {
    if (base::Is(file.error(), platform::ErrNotRegular) || base::Is(file.error(), platform::ErrSymlink)) {
      return base::NewError("--rules-file must be a regular file");
    }
    return base::WrapWithText(file.error(), "open --rules-file: " + file.error().message());
  }
  const platform::FileInfo& info = (*file)->Info();
  if (!info.IsRegular()) return base::NewError("--rules-file must be a regular file");
  if (info.size > kRulesFileBytes) return TooLarge();
  std::vector<uint8_t> buf(static_cast<size_t>(kRulesFileBytes + 1));
  auto n = platform::ReadFullAt(**file, buf, 0);
  if (!n.ok()) return base::WrapWithText(n.error(), "read --rules-file: " + n.error().message());
  if (static_cast<int64_t>(*n) > kRulesFileBytes) return TooLarge();
  auto program = rules::Compile(std::string_view(reinterpret_cast<const char*>(buf.data()), *n));
  if (!program.ok()) return base::WrapWithText(program.error(), "compile --rules-file: " + program.error().message());
  return program;
}

base::Error writeRules(std::ostream& out, const rules::Report* report) {
  if (report == nullptr) return base::Error();
  const rules::Report& r = *report;
  TOVRIK_RETURN_IF_ERROR(Put(out, "Observation rules: tovrik; source: " + r.source.kind + "; status: " + r.status +
                                      "\nRuleset SHA-256: " + r.rules_sha256 + "\n" +
                                      std::to_string(r.inventory_files) + " selected regular files; " +
                                      std::to_string(r.total_matches) + " matches; " +
                                      std::to_string(r.omitted_matches) + " omitted matches\n"));
  for (const rules::RuleSummary& s : r.rules) {
    TOVRIK_RETURN_IF_ERROR(Put(out, base::Quote(s.id) + ": " + std::to_string(s.matched_files) + " matched; " +
                                        std::to_string(s.evaluated_files) + " evaluated; " +
                                        std::to_string(s.content_omitted_files) + " content omissions\n"));
  }
  for (const rules::Observation& o : r.observations) {
    TOVRIK_RETURN_IF_ERROR(Put(out, base::Quote(o.rule_id) + ": " + base::Quote(o.path) + " (" + o.evidence + "; " +
                                        std::to_string(o.size) + " bytes)\n"));
  }
  return base::Error();
}

}  // namespace tovrik::cli

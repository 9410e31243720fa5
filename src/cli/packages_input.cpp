/*
 * Turns the --syft-report flags into a package inventory and later ties that inventory to the
 * scanned projects. LoadSyftReport checks the flags first, then opens, reads and imports the file,
 * so a bad flag is reported even when the file does not exist. AssociatePackages repeats none of
 * these checks: it takes a nonempty root or tree in the options as given and valid, so the same
 * options must have passed LoadSyftReport before.
 */
#include "cli/packages_input.h"

#include <string>

#include "cli/input_file.h"
#include "command/command.h"
#include "packageevidence/packageevidence.h"
#include "packageevidence/scanned.h"
#include "platform/named_file.h"
#include "scanner/options.h"

namespace tovrik::cli {
namespace {

// Accepts exactly `size` hexadecimal digits in either case.
bool Hex(std::string_view s, size_t size) {
  if (s.size() != size) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

}  // namespace

base::Result<std::shared_ptr<const packageevidence::Report>> LoadSyftReport(const command::Command& cmd,
                                                                            const Options& o) {
  if (o.syftMaxBytes < 1 || o.syftMaxBytes > packageevidence::kMaxBytes) {
    return base::NewError("--syft-report-max-bytes must be between 1 and " +
                          std::to_string(packageevidence::kMaxBytes));
  }
  // Changed tells an explicit empty --syft-root, which is refused, from an absent flag, which
  // means no mapping.
  if (cmd.Changed("syft-root") && packageevidence::Mapping{o.syftRoot, "."}.Validate()) {
    return base::NewError(
        "--syft-root must be a nonempty slash-separated coordinate root without parent traversal, control "
        "characters, query, or fragment");
  }
  // The two emptiness tests differ when exactly one flag was given, so both and neither pass.
  if (o.syftReportSHA256.empty() != o.syftSourceTree.empty()) {
    return base::NewError("--syft-report-sha256 and --syft-source-tree must be supplied together");
  }
  // Since the pair rule has passed, a nonempty tree means that the digest is nonempty too.
  if (!o.syftSourceTree.empty()) {
    if (!Hex(o.syftReportSHA256, 64) || !Hex(o.syftSourceTree, 40)) {
      return base::NewError("source binding requires a 64-digit SHA-256 report digest and a 40-digit Git tree ID");
    }
    if (o.source == scanner::kSourceDirectory)
      return base::NewError("--syft-source-tree requires a Git content source");
  }
  auto file = openInputFile(o.syftReport, "Syft report");
  if (!file.ok()) return base::WrapWithText(file.error(), "open Syft report: " + file.error().message());
  auto bytes = platform::ReadNamedFile(cmd.Context(), **file, o.syftMaxBytes, "Syft report");
  // The bytes are in memory by now, so the file is let go before the import, and before the error
  // return when the read failed.
  file->reset();
  if (!bytes.ok()) {
    const base::Error& err = bytes.error();
    // A file over the limit is reported as the package limit error, with the flag and its value in
    // the text, so callers can match ErrLimitsExceeded.
    if (base::Is(err, platform::ErrFileTooLarge)) {
      return base::WrapWithText(packageevidence::ErrLimitsExceeded,
                                "--syft-report exceeds --syft-report-max-bytes (" + std::to_string(o.syftMaxBytes) +
                                    "): " + packageevidence::ErrLimitsExceeded.message());
    }
    return base::WrapWithText(err, "import --syft-report: " + err.message());
  }
  packageevidence::Limits limits;
  // The importer gets the same byte limit as the file read.
  limits.bytes = o.syftMaxBytes;
  auto imported = packageevidence::Import(cmd.Context(), packageevidence::StringSource(*bytes), limits);
  if (!imported.ok()) {
    const base::Error& err = imported.error();
    if (base::Is(err, packageevidence::ErrUnsupportedSchema)) {
      return base::WrapWithText(err, "--syft-report requires native Syft JSON schema " +
                                         std::string(packageevidence::kSchemaVersion) + ": " + err.message());
    }
    return base::WrapWithText(err, "import --syft-report: " + err.message());
  }
  return std::shared_ptr<const packageevidence::Report>(
      std::make_shared<packageevidence::Report>(std::move(imported).value()));
}

base::Result<profile::SectionPtr> AssociatePackages(const packageevidence::Report& inventory,
                                                    const projects::Report* projects, const Options& o) {
  std::optional<packageevidence::Mapping> mapping;
  // The given root maps to ".", the same pair that LoadSyftReport validated.
  if (!o.syftRoot.empty()) mapping = packageevidence::Mapping{o.syftRoot, "."};
  std::optional<packageevidence::Binding> binding;
  if (!o.syftSourceTree.empty()) {
    binding = packageevidence::Binding{o.syftReportSHA256, packageevidence::GitTree(o.syftSourceTree)};
  }
  // A null pointer stands for a flag that was not given. The optionals are locals, so the pointers
  // hold for this call.
  auto section = packageevidence::AssociateScanned(inventory, projects, mapping ? &*mapping : nullptr,
                                                   binding ? &*binding : nullptr);
  if (!section.ok()) {
    // Reworded in terms of the flag, because the tree ID can be well formed while the scan has no
    // Git tree to compare it with.
    if (base::Is(section.error(), packageevidence::ErrNoSelectedTree)) {
      return base::NewError("--syft-source-tree requires an available selected Git tree");
    }
    return section.error();
  }
  return profile::SectionPtr(std::make_shared<packageevidence::Report>(std::move(section).value()));
}

}  // namespace tovrik::cli

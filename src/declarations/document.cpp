/*
 * Creates the documents that manifest readers fill and bounds how much each may hold. The three
 * adders pass their texts through reserve, which either charges the bytes to the document or marks
 * it limited; from then on they refuse everything. Diagnostics bypass that budget and have their
 * own cap, so reaching the limit can itself be reported. LocalTarget separately resolves a path
 * written in a manifest to the manifest it points at.
 */
#include "declarations/document.h"

#include <initializer_list>
#include <utility>

#include "base/path.h"
#include "base/utf8.h"

namespace tovrik::declarations {
namespace {

constexpr std::string_view kLimitCode = "declaration-limit";
constexpr std::string_view kTextLimit = "A declaration exceeds the supported text limit.";
constexpr std::string_view kBudgetLimit = "The manifest observation or retained-text limit was reached.";

// The one budget check behind the three adders.
bool reserve(Document& doc, std::initializer_list<std::string_view> texts) {
  if (!doc.Project || doc.limited) return false;
  int64_t sum = 0;
  for (std::string_view t : texts) {
    // Each text is checked on its own before the total, and one bad text refuses the whole record.
    if (static_cast<int64_t>(t.size()) > kStringBytes || !base::utf8::Valid(t)) {
      doc.limited = true;
      AddDiagnostic(doc, kLimitCode, kTextLimit);
      return false;
    }
    sum += static_cast<int64_t>(t.size());
  }
  // The count excludes the new record, hence >=, while the sum includes it, hence >: landing
  // exactly on kMaxRetainedBytes still fits.
  if (doc.Project->Observations() >= kObservationsPerManifest || doc.retainedBytes + sum > kMaxRetainedBytes) {
    doc.limited = true;
    AddDiagnostic(doc, kLimitCode, kBudgetLimit);
    return false;
  }
  // Charged only once all checks have passed, so a refused record leaves the total unchanged.
  doc.retainedBytes += sum;
  return true;
}

// U+0000..U+001F, U+007F..U+009F, as bytes or as their two-byte UTF-8 form.
bool hasControl(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) return true;
    // The bytes C2 85 are U+0085 and count as a control; C2 A0 is U+00A0 and does not.
    if (c == 0xC2 && i + 1 < s.size()) {
      const auto n = static_cast<unsigned char>(s[i + 1]);
      if (n >= 0x80 && n <= 0x9F) return true;
    }
  }
  return false;
}

}  // namespace

Document NewDocument(std::string_view path, std::string_view kind) {
  Document doc;
  declarations::Project p;
  p.ID = std::string(path);
  p.Root = base::path::Dir(path);
  p.Kind = std::string(kind);
  doc.Project = std::move(p);
  return doc;
}

bool AddRequirement(Document& doc, Requirement r) {
  if (!reserve(doc, {r.Kind, r.Value, r.State, r.Evidence, r.Condition})) return false;
  doc.Project->Requirements.push_back(std::move(r));
  return true;
}

bool AddReference(Document& doc, Reference r) {
  if (!reserve(doc, {r.Kind, r.Value, r.Target, r.State, r.TargetStatus, r.Evidence, r.Condition})) return false;
  doc.Project->References.push_back(std::move(r));
  return true;
}

bool AddInterface(Document& doc, Interface i) {
  if (!reserve(doc, {i.Kind, i.Name, i.Target, i.State, i.Evidence, i.Condition})) return false;
  doc.Project->Interfaces.push_back(std::move(i));
  return true;
}

void AddDiagnostic(Document& doc, std::string_view code, std::string_view message) {
  if (doc.Diagnostics.size() >= kMaxDocumentDiagnostics) return;
  // Equal code and message are recorded once, so two outside paths in one pubspec leave a single
  // diagnostic.
  for (const Diagnostic& d : doc.Diagnostics) {
    if (d.Code == code && d.Message == message) return;
  }
  doc.Diagnostics.push_back(
      {doc.Project ? doc.Project->ID : std::string("."), std::string(code), std::string(message)});
}

std::optional<std::string> LocalTarget(std::string_view manifest_path, std::string_view value,
                                       std::string_view file_name) {
  if (static_cast<int64_t>(value.size()) > kStringBytes) return std::nullopt;
  // Refusing a colon rules out URLs as well as drive paths such as C:\x.
  if (value.find(':') != std::string_view::npos || hasControl(value)) return std::nullopt;
  std::string v(value);
  for (char& c : v) {
    if (c == '\\') c = '/';
  }
  // Tested after the backslashes are turned, so a leading "\" counts as absolute too.
  if (v.empty() || v[0] == '/') return std::nullopt;
  const std::string dir = base::path::Dir(manifest_path);
  std::string joined = base::path::Join({dir, v, file_name});
  if (joined.empty()) return std::string(".");
  // Judged on the joined path, since the same value can stay inside or leave: ../x is fine from
  // pkg/app but climbs out from the top folder.
  if (base::path::ClimbsOut(joined) || base::path::IsAbs(joined)) return std::nullopt;
  return joined;
}

std::string_view baseName(std::string_view path) { return base::path::Base(path); }

}  // namespace tovrik::declarations

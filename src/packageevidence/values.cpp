// The value rules: identifiers, safe texts and package URLs, digests, locations, the basis of a package and the
// retained subsets of metadata and configuration.
#include <algorithm>

#include "base/hash.h"
#include "base/strings.h"
#include "base/utf8.h"
#include "json/fold.h"
#include "json/value.h"
#include "json/writer.h"
#include "packageevidence/internal.h"
#include "profile/section.h"

namespace tovrik::packageevidence {
namespace internal {
namespace {

// Applies to the text as written; decoding escapes only makes it shorter.
constexpr size_t kMaxSafeTextBytes = 4096;
// Counts the text as written as the first form, so at most four decodings follow.
constexpr int kDecodingForms = 5;
// Bounds the names taken from one list, counted before duplicates are removed.
constexpr size_t kMaxCatalogers = 256;

bool Has(std::string_view s, std::string_view sub) { return s.find(sub) != std::string_view::npos; }

int HexValue(char c) { return base::HexDigitValue(static_cast<unsigned char>(c)); }

// The checks of one form of a text (before decoding it further).
bool FormRefused(std::string_view form) {
  // The NUL is given with an explicit length: made from a plain literal the view would be empty,
  // and an empty text is found in every text, so everything would be refused.
  if (Has(form, "://") || Has(form, "\\") || Has(form, "?") || Has(form, std::string_view("\0", 1))) return true;
  if (!form.empty() && form[0] == '/') return true;
  // A colon alone passes, as in the version 1:2.3-4. Together with an at sign it can be a
  // credential, as in user:secret@host, and the two are refused in either order.
  if (Has(form, ":") && Has(form, "@")) return true;
  return HasControl(form);
}

}  // namespace

// Accepts 1 to 256 bytes of ASCII letters, digits and . _ : + -, beginning with a letter or digit.
// The explicit ranges keep the result independent of the locale.
bool IsIdentifier(std::string_view s) {
  if (s.empty() || s.size() > 256) return false;
  auto alnum = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!alnum(s[0])) return false;
  for (char c : s.substr(1)) {
    if (!alnum(c) && c != '.' && c != '_' && c != ':' && c != '+' && c != '-') return false;
  }
  return true;
}

// Both letter cases pass. The empty text needs its own check because all_of is true for an empty
// range.
bool IsHex(std::string_view s) {
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return HexValue(c) >= 0; });
}

// Decodes characters instead of testing bytes, because bytes 0x80 to 0x9F also occur inside
// ordinary UTF-8 characters: U+00C0 is C3 80 and passes, while the control U+0085 is C2 85 and is
// found. The loop relies on each decoding consuming at least one byte.
bool HasControl(std::string_view s) {
  while (!s.empty()) {
    const base::utf8::Decoded d = base::utf8::DecodeRune(s);
    if (d.rune <= 0x1F || (d.rune >= 0x7F && d.rune <= 0x9F)) return true;
    s.remove_prefix(static_cast<size_t>(d.width));
  }
  return false;
}

// Checks the text and each form that repeated percent-decoding gives, so that an escape cannot
// hide what the plain text may not hold. It accepts as soon as a form has no percent sign left.
bool SafeTextAccepts(std::string_view text) {
  if (text.empty() || text.size() > kMaxSafeTextBytes) return false;
  if (FormRefused(text)) return false;
  if (!Has(text, "%")) return true;  // the common case: no decoding, no copy
  std::string form(text);
  // For %2541 the first round gives %41 and the second gives A, which is accepted. %252525252541
  // still holds a percent sign after the fourth round and is refused below.
  for (int round = 1; round < kDecodingForms; ++round) {
    std::optional<std::string> next = base::PercentDecode(form);
    // A percent sign that is not part of a decodable escape refuses the whole text, as in 100%.
    if (!next || *next == form) return false;
    form = std::move(*next);
    if (FormRefused(form)) return false;
    if (!Has(form, "%")) return true;
  }
  return false;
}

// Returns the text as written, not its decoded form; an empty result means refused or empty input.
std::string SafeText(std::string_view text) { return SafeTextAccepts(text) ? std::string(text) : std::string(); }

// Keeps a package URL only without qualifiers and subpath. The result is the URL as written, or
// empty when it is refused.
std::string SafePURL(std::string_view text) {
  if (text.substr(0, 4) != "pkg:" || Has(text, "?") || Has(text, "#")) return "";
  const std::string_view rest = text.substr(4);
  if (!SafeTextAccepts(rest) || !Has(rest, "/")) return "";
  std::string form(rest);
  // Repeats the decoding to look for separators that SafeTextAccepts lets through: npm/a%2F%2Fb
  // passes there but becomes npm/a//b here. Five rounds cover the written form and the four
  // decodings that function allows.
  for (int round = 0; round < kDecodingForms; ++round) {
    if (Has(form, "//") || Has(form, "?") || Has(form, "#")) return "";
    if (!Has(form, "%")) break;
    std::optional<std::string> next = base::PercentDecode(form);
    if (!next) return "";  // SafeText already decoded these same forms
    form = std::move(*next);
  }
  return std::string(text);
}

std::string DigestHex(std::string_view bytes) { return base::Hex(base::Sha256Sum(bytes)); }

// Hashes the pair as a JSON array, so the border between path and access is part of the input:
// ["ab",""] and ["a","b"] give different digests. The result depends on the JSON writer's
// escaping, so a change there changes stored digests.
std::string LocationDigest(std::string_view path, std::string_view access) {
  std::string array = "[";
  json::AppendQuoted(&array, path);
  array.push_back(',');
  json::AppendQuoted(&array, access);
  array.push_back(']');
  return DigestHex(array);
}

// Builds a location that is not yet mapped: the path goes to rawPath, and the path field is left
// empty.
Location NewLocation(std::string path, std::string access, const Annotations& annotations) {
  Location l;
  // Must come before the moves below, which take the contents of path and access.
  l.original_sha256 = LocationDigest(path, access);
  for (const auto& [key, value] : annotations) {
    // An evidence value outside the two known ones is replaced, so imported text does not reach
    // this field.
    if (key == "evidence") l.evidence = value == "primary" || value == "supporting" ? value : "unknown";
  }
  l.rawPath = std::move(path);
  l.rawAccess = std::move(access);
  return l;
}

// Maps a metadata type to the kind of evidence behind the package. Types match exactly, including
// letter case, and one that is not in the table gives unknown.
std::string Basis(std::string_view type, std::string_view found_by) {
  struct Row {
    std::string_view basis;
    std::initializer_list<std::string_view> types;
  };
  static const Row kRows[] = {
      {"installed-package", {"apk-db-entry", "rpm-db-entry", "alpm-db-entry", "dpkg-db-entry"}},
      {"built-artifact", {"java-archive", "go-module-buildinfo-entry", "dotnet-portable-executable-entry"}},
      {"built-artifact-manifest", {"dotnet-deps-entry"}},
      {"manifest-declaration",
       {"go-module-entry", "java-pom-project", "javascript-npm-package", "python-pip-requirements-entry"}},
      {"lockfile-resolution",
       {"python-uv-lock-entry", "rust-cargo-lock-entry", "python-poetry-lock-entry", "javascript-pnpm-lock-entry",
        "javascript-yarn-lock-entry", "dotnet-packages-lock-entry", "java-gradle-lockfile-entry",
        "javascript-npm-package-lock-entry"}},
  };
  // This type alone does not settle the basis, so the cataloger that found the package decides.
  if (type == "python-package") {
    return found_by == "python-installed-package-cataloger" ? "installed-package" : "unknown";
  }
  for (const Row& row : kRows) {
    for (std::string_view t : row.types) {
      if (t == type) return std::string(row.basis);
    }
  }
  return "unknown";
}

namespace {

// The `digest` list of a Java archive's metadata, each entry's `algorithm` and `value` bound without regard to
// letter case; nullopt when the member does not decode as such a list.
std::optional<std::vector<Digest>> ArchiveDigests(std::string_view raw) {
  // Repeated names and lone surrogates do not fail the decoding here: the last value wins and the
  // surrogate is replaced.
  json::Options opts;
  opts.duplicates = json::Duplicates::kLastWins;
  opts.lone_surrogates = json::InvalidText::kReplace;
  auto value = json::Decode(raw, opts);
  if (!value.ok()) return std::nullopt;
  std::vector<Digest> out;
  // A null list is an empty list, not a failure.
  if (value->is_null()) return out;
  if (!value->is_array()) return std::nullopt;
  static constexpr std::string_view kFields[] = {"algorithm", "value"};
  for (const json::Value& item : value->items()) {
    Digest d;
    // A null entry becomes an empty digest, which RetainedMetadata drops because its algorithm is
    // not a known one.
    if (item.is_null()) {
      out.push_back(d);
      continue;
    }
    if (!item.is_object()) return std::nullopt;
    for (const json::Value::Member& m : item.members()) {
      const size_t field = json::BindName(m.name, kFields);
      // Other members and null values are skipped. When two spellings such as algorithm and
      // ALGORITHM both occur, the later one overwrites the earlier.
      if (field == json::kNoField || m.value.is_null()) continue;
      // One value of the wrong kind gives up the whole list, including entries already read.
      if (!m.value.is_string()) return std::nullopt;
      (field == 0 ? d.algorithm : d.value) = m.value.string_value();
    }
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace

// Keeps a digest of the raw metadata plus a few checked fields that depend on the type. Input that
// fails a check leaves its field empty and is not reported as an error.
Metadata RetainedMetadata(std::string_view type, std::optional<std::string_view> raw) {
  Metadata m;
  if (IsIdentifier(type)) m.type = std::string(type);
  if (!raw) return m;
  // Taken before decoding, so metadata that is null or not an object still has its digest.
  m.sha256 = DigestHex(*raw);
  auto object = DecodeObject(*raw, true);
  if (!object.ok()) return m;
  if (type == "dotnet-packages-lock-entry" || type == "dotnet-deps-entry") {
    // Find compares names exactly, so a member spelled Type is not used.
    std::optional<std::string_view> member = Find(*object, "type");
    if (IsString(member)) {
      auto text = DecodeText(member);
      if (text.ok()) {
        // Exact spellings: Project and project are both listed and kept as written, while another
        // value such as reference leaves the field empty.
        for (std::string_view allowed : {"Direct", "Transitive", "Project", "project", "package"}) {
          if (*text == allowed) m.dependency_type = *text;
        }
      }
    }
  }
  if (type == "java-archive") {
    if (std::optional<std::string_view> member = Find(*object, "digest")) {
      if (auto digests = ArchiveDigests(*member)) {
        for (Digest& d : *digests) {
          // The number of hexadecimal digits each algorithm produces, such as 64 for the 32 bytes
          // of SHA-256. Zero marks an algorithm that is not kept, so an md5 entry is dropped.
          const size_t want = d.algorithm == "sha1"     ? 40
                              : d.algorithm == "sha256" ? 64
                              : d.algorithm == "sha512" ? 128
                                                        : 0;
          if (want != 0 && d.value.size() == want && IsHex(d.value)) m.digests.push_back(std::move(d));
        }
      }
    }
  }
  return m;
}

namespace {

// Follows a dotted path one object at a time: search.scope finds search, then scope inside it. A
// missing step or a container that is not an object gives null. The result points into root and is
// valid only as long as root is.
const json::Value* Lookup(const json::Value& root, std::string_view dotted) {
  const json::Value* v = &root;
  size_t start = 0;
  for (;;) {
    const size_t dot = dotted.find('.', start);
    const std::string_view step =
        dotted.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (!v->is_object()) return nullptr;
    v = v->Find(step);
    if (v == nullptr) return nullptr;
    if (dot == std::string_view::npos) return v;
    start = dot + 1;
  }
}

std::vector<std::string> Catalogers(const json::Value& root, std::string_view dotted) {
  std::vector<std::string> out;
  const json::Value* list = Lookup(root, dotted);
  if (list == nullptr || !list->is_array()) return out;
  for (const json::Value& item : list->items()) {
    // The limit counts accepted names before duplicates are removed, so 300 copies of one name
    // stop at 256 and end as a single entry. Rejected items do not count.
    if (out.size() == kMaxCatalogers) break;
    if (item.is_string() && IsIdentifier(item.string_value())) out.push_back(item.string_value());
  }
  // Sorting comes first because unique removes only neighbouring duplicates.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace

// Keeps a digest of the whole configuration and copies out only the listed values, so other
// settings are represented by the digest alone.
Configuration RetainedConfiguration(std::optional<std::string_view> raw) {
  Configuration c;
  if (!raw) return c;
  c.sha256 = DigestHex(*raw);
  json::Options opts;
  opts.duplicates = json::Duplicates::kLastWins;
  opts.lone_surrogates = json::InvalidText::kReplace;
  auto value = json::Decode(*raw, opts);
  // A value that does not decode or is not an object keeps just its digest.
  if (!value.ok() || !value->is_object()) return c;
  c.catalogers = Catalogers(*value, "catalogers.used");
  c.requested_catalogers = Catalogers(*value, "catalogers.requested.default");
  if (const json::Value* scope = Lookup(*value, "search.scope"); scope != nullptr && scope->is_string()) {
    for (std::string_view allowed : {"squashed", "all-layers", "deep-squashed"}) {
      if (scope->string_value() == allowed) c.scope = scope->string_value();
    }
  }
  for (std::string_view setting :
       {"packages.java-archive.use-network", "packages.java-archive.resolve-transitive-dependencies",
        "packages.java-archive.include-indexed-archives", "packages.java-archive.include-unindexed-archives",
        "packages.golang.search-remote-licenses", "packages.javascript.search-remote-licenses",
        "packages.python.search-remote-licenses", "relationships.package-file-ownership"}) {
    // Only real booleans are kept. A missing setting or a text such as "yes" gets no entry, which
    // keeps it distinct from false.
    if (const json::Value* v = Lookup(*value, setting); v != nullptr && v->is_bool()) {
      c.settings[std::string(setting)] = v->bool_value();
    }
  }
  return c;
}

}  // namespace internal

// The order is bytes, artifacts, relationships, files, locations; the byte limit is 16 MiB.
Limits DefaultLimits() { return Limits{16777216, 20000, 50000, 50000, 100000}; }

// Zero asks for the default of that field. A negative value or one above the maximum is refused,
// not clamped.
base::Result<Limits> EffectiveLimits(const Limits& requested) {
  const Limits defaults = DefaultLimits();
  // Same field order as DefaultLimits; a value equal to its maximum is still accepted.
  const Limits maxima{kMaxBytes, 100000, 250000, 100000, 250000};
  Limits out = requested;
  int64_t Limits::*fields[] = {&Limits::bytes, &Limits::artifacts, &Limits::relationships, &Limits::files,
                               &Limits::locations};
  for (auto field : fields) {
    // Must precede the range check, which would refuse the zero.
    if (out.*field == 0) out.*field = defaults.*field;
    if (out.*field < 1 || out.*field > maxima.*field) return ErrLimitsExceeded;
  }
  return out;
}

// Marks the report and its import coverage partial, then counts the code. Each code has one entry,
// placed where it first occurred, so b, a, b gives b: 2, a: 1.
void Report::warn(std::string_view code) {
  status = profile::Spell(profile::Status::kPartial);
  coverage.import = "partial";
  for (Diagnostic& d : diagnostics) {
    if (d.code == code) {
      ++d.count;
      return;
    }
  }
  diagnostics.push_back({std::string(code), 1});
}

void Report::WriteJson(json::Writer& w) const { json::WriteJson(w, *this); }

// Compares field by field, so a field added to Report has to be added here to count in equality.
bool Report::operator==(const Report& other) const {
  return status == other.status && report_sha256 == other.report_sha256 && report_bytes == other.report_bytes &&
         provider == other.provider && source == other.source && coverage == other.coverage && limits == other.limits &&
         packages == other.packages && files == other.files && relationships == other.relationships &&
         diagnostics == other.diagnostics;
}

}  // namespace tovrik::packageevidence

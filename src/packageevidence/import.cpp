// Import of one native Syft JSON document into the package evidence report.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "base/context.h"
#include "base/utf8.h"
#include "packageevidence/internal.h"

namespace tovrik::packageevidence {
namespace {

using internal::CanonicalFields;
using internal::DecodeArray;
using internal::DecodeObject;
using internal::DecodeText;
using internal::Find;
using internal::IsArray;
using internal::IsIdentifier;
using internal::IsString;
using internal::RawObject;

// The member names of each record, as the document spells them.
constexpr std::string_view kDocumentFields[] = {"artifacts", "artifactRelationships", "files", "source", "descriptor",
                                                "schema"};
constexpr std::string_view kSchemaFields[] = {"version", "url"};
constexpr std::string_view kSourceFields[] = {"name", "version", "id", "type", "metadata"};
constexpr std::string_view kDescriptorFields[] = {"name", "version", "configuration"};
constexpr std::string_view kPackageFields[] = {"id",   "name",    "version",   "type",         "language",
                                               "purl", "foundBy", "locations", "metadataType", "metadata"};
constexpr std::string_view kLocationFields[] = {"path", "accessPath", "annotations"};
constexpr std::string_view kFileFields[] = {"id", "location"};
constexpr std::string_view kRelationshipFields[] = {"parent", "child", "type", "metadata"};

constexpr std::string_view kKnownTopLevel[] = {"artifacts", "artifactRelationships",
                                               "files",     "source",
                                               "distro",    "descriptor",
                                               "schema"};
constexpr std::string_view kSupportedRelationships[] = {"contains", "evident-by", "described-by", "dependency-of",
                                                        "ownership-by-file-overlap"};

base::Error Detail(std::string_view detail) {
  return base::WrapWithText(ErrInvalidReport, ErrInvalidReport.message() + ": " + std::string(detail));
}

// The bytes of the document: one allocation of at most limit + 1 bytes, left uninitialised (pages past what the
// source fills are never touched).
struct Buffer {
  std::unique_ptr<char[]> bytes;
  size_t size = 0;
  std::string_view view() const { return {bytes.get(), size}; }
};

// Reads at most limit + 1 bytes, checking the context before every read.
base::Result<Buffer> ReadBounded(const base::Context& ctx, const ByteSource& source, int64_t limit) {
  const size_t want = static_cast<size_t>(limit) + 1;
  size_t cap = source.size >= 0 ? std::min(want, static_cast<size_t>(source.size) + 1) : want;
  Buffer b;
  b.bytes.reset(new char[cap]);
  for (;;) {
    if (b.size == cap) {
      if (cap == want) break;
      // The source holds more than its size said: room for everything up to the limit and one byte more.
      std::unique_ptr<char[]> bigger(new char[want]);
      std::memcpy(bigger.get(), b.bytes.get(), b.size);
      b.bytes = std::move(bigger);
      cap = want;
    }
    if (ctx.Done()) return ctx.Err();
    auto n = source.read(std::span<uint8_t>(reinterpret_cast<uint8_t*>(b.bytes.get()) + b.size, cap - b.size));
    if (!n.ok()) return n.error();
    if (*n == 0) break;
    b.size += *n;
  }
  return b;
}

// A text member of a record: absent and null give "", anything but a string refuses the record.
base::Result<std::string> TextMember(const RawObject& o, std::string_view name) { return DecodeText(Find(o, name)); }

struct NativeLocation {
  std::string path;
  std::string access;
  internal::Annotations annotations;
  RawObject raw;
};

// A location record (null gives an empty one).
base::Result<NativeLocation> DecodeLocation(std::string_view raw) {
  auto object = DecodeObject(raw, true);
  if (!object.ok()) return object.error();
  NativeLocation l;
  auto path = TextMember(*object, "path");
  auto access = TextMember(*object, "accessPath");
  if (!path.ok() || !access.ok()) return ErrInvalidReport;
  l.path = std::move(*path);
  l.access = std::move(*access);
  if (std::optional<std::string_view> annotations = Find(*object, "annotations")) {
    auto members = DecodeObject(*annotations, true);
    if (!members.ok()) return ErrInvalidReport;
    for (const internal::RawMember& m : *members) {
      auto value = DecodeText(m.text);
      if (!value.ok()) return ErrInvalidReport;
      l.annotations.emplace_back(m.name, std::move(*value));
    }
  }
  l.raw = std::move(*object);
  return l;
}

// Sorts records by id through a permutation, so each (large) record moves once; ids are unique.
template <typename T>
void SortById(std::vector<T>& records) {
  auto by_id = [&](size_t a, size_t b) { return records[a].id < records[b].id; };
  std::vector<size_t> order(records.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (std::is_sorted(order.begin(), order.end(), by_id)) return;
  std::sort(order.begin(), order.end(), by_id);
  std::vector<T> sorted;
  sorted.reserve(records.size());
  for (size_t i : order) sorted.push_back(std::move(records[i]));
  records = std::move(sorted);
}

class Importer {
 public:
  Importer(const base::Context& ctx, const Limits& limits) : ctx_(ctx), limits_(limits) {}

  base::Result<Report> Run(std::string_view data);

 private:
  base::Error Header(const RawObject& top);
  base::Error Artifact(std::string_view raw);
  base::Error FileRecord(std::string_view raw);
  base::Error RelationshipRecord(std::string_view raw);

  const base::Context& ctx_;
  Limits limits_;
  Report report_;
  std::unordered_map<std::string, std::string_view> nodes_;  // id -> "source", "package" or "file"
  std::unordered_set<std::string> relationship_keys_;
  int64_t locations_ = 0;
  std::vector<std::string_view> artifacts_, relationships_, files_;
};

base::Result<Report> Importer::Run(std::string_view data) {
  if (!base::utf8::Valid(data)) return ErrInvalidReport;
  TOVRIK_RETURN_IF_ERROR(internal::ValidateJSON(ctx_, data, limits_));
  auto top = DecodeObject(data);
  if (!top.ok()) return ErrInvalidReport;
  for (std::string_view required : {"artifacts", "artifactRelationships", "source", "descriptor", "schema", "distro"}) {
    if (!Find(*top, required)) return Detail("missing " + std::string(required));
  }
  if (!IsArray(Find(*top, "artifacts")) || !IsArray(Find(*top, "artifactRelationships"))) return ErrInvalidReport;
  TOVRIK_RETURN_IF_ERROR(Header(*top));
  report_.report_sha256 = internal::DigestHex(data);
  report_.report_bytes = static_cast<int64_t>(data.size());
  report_.limits = limits_;
  for (const internal::RawMember& m : *top) {
    if (std::find(std::begin(kKnownTopLevel), std::end(kKnownTopLevel), m.name) == std::end(kKnownTopLevel)) {
      report_.warn("unsupported-top-level-field");
    }
  }
  nodes_.reserve(artifacts_.size() + files_.size() + 1);
  report_.packages.reserve(artifacts_.size());
  report_.files.reserve(files_.size());
  report_.relationships.reserve(relationships_.size());
  nodes_.emplace(report_.source.reported_id, "source");
  for (std::string_view raw : artifacts_) TOVRIK_RETURN_IF_ERROR(Artifact(raw));
  for (std::string_view raw : files_) TOVRIK_RETURN_IF_ERROR(FileRecord(raw));
  for (std::string_view raw : relationships_) TOVRIK_RETURN_IF_ERROR(RelationshipRecord(raw));

  SortById(report_.packages);
  SortById(report_.files);
  std::sort(report_.relationships.begin(), report_.relationships.end(),
            [](const Relationship& a, const Relationship& b) {
              return std::tie(a.parent, a.child, a.type) < std::tie(b.parent, b.child, b.type);
            });
  std::sort(report_.diagnostics.begin(), report_.diagnostics.end(),
            [](const Diagnostic& a, const Diagnostic& b) { return a.code < b.code; });
  if (ctx_.Done()) return ctx_.Err();
  return std::move(report_);
}

// The document members, the schema, the descriptor and the source.
base::Error Importer::Header(const RawObject& top) {
  if (!CanonicalFields(top, kDocumentFields)) return ErrInvalidReport;
  auto artifacts = DecodeArray(*Find(top, "artifacts"));
  auto relationships = DecodeArray(*Find(top, "artifactRelationships"));
  if (!artifacts.ok() || !relationships.ok()) return ErrInvalidReport;
  artifacts_ = std::move(*artifacts);
  relationships_ = std::move(*relationships);
  const std::optional<std::string_view> files = Find(top, "files");
  if (files) {
    auto list = DecodeArray(*files);
    if (!list.ok()) return ErrInvalidReport;
    files_ = std::move(*list);
  }
  auto schema = DecodeObject(*Find(top, "schema"), true);
  if (!schema.ok()) return ErrInvalidReport;
  auto version = TextMember(*schema, "version");
  auto url = TextMember(*schema, "url");
  if (!version.ok() || !url.ok()) return ErrInvalidReport;

  if (!CanonicalFields(*schema, kSchemaFields)) return ErrInvalidReport;
  if (*version != kSchemaVersion) return ErrUnsupportedSchema;
  if (url->empty()) return ErrInvalidReport;
  if (static_cast<int64_t>(artifacts_.size()) > limits_.artifacts ||
      static_cast<int64_t>(relationships_.size()) > limits_.relationships ||
      static_cast<int64_t>(files_.size()) > limits_.files) {
    return ErrLimitsExceeded;
  }

  const std::string_view descriptor_raw = *Find(top, "descriptor");
  auto descriptor = DecodeObject(descriptor_raw, true);
  if (!descriptor.ok()) return ErrInvalidReport;
  auto tool = TextMember(*descriptor, "name");
  auto tool_version = TextMember(*descriptor, "version");
  if (!tool.ok() || !tool_version.ok() || *tool != "syft" || !IsIdentifier(*tool_version)) return ErrInvalidReport;

  const std::string_view source_raw = *Find(top, "source");
  auto source = DecodeObject(source_raw, true);
  if (!source.ok()) return ErrInvalidReport;
  auto source_id = TextMember(*source, "id");
  auto source_type = TextMember(*source, "type");
  auto source_name = TextMember(*source, "name");
  auto source_version = TextMember(*source, "version");
  if (!source_id.ok() || !source_type.ok() || !source_name.ok() || !source_version.ok()) return ErrInvalidReport;
  const std::optional<std::string_view> metadata = Find(*source, "metadata");
  if (!IsIdentifier(*source_id) || !IsIdentifier(*source_type) || !metadata) return ErrInvalidReport;

  // Both must be objects (a null passed the decoding above) and spell their members exactly.
  if (!DecodeObject(source_raw).ok() || !DecodeObject(descriptor_raw).ok()) return ErrInvalidReport;
  if (!CanonicalFields(*source, kSourceFields) || !CanonicalFields(*descriptor, kDescriptorFields)) {
    return ErrInvalidReport;
  }
  for (std::string_view member : {"id", "name", "version", "type"}) {
    if (!IsString(Find(*source, member))) return ErrInvalidReport;
  }

  report_.provider.version = *tool_version;
  report_.provider.configuration = internal::RetainedConfiguration(Find(*descriptor, "configuration"));
  report_.source.reported_id = *source_id;
  report_.source.type = *source_type;
  report_.source.id_sha256 = internal::DigestHex(*source_id);
  report_.source.metadata_sha256 = internal::DigestHex(*metadata);
  return base::Error();
}

base::Error Importer::Artifact(std::string_view raw) {
  if (ctx_.Done()) return ctx_.Err();
  auto object = DecodeObject(raw, true);
  if (!object.ok()) return ErrInvalidReport;
  const RawObject& o = *object;
  Package p;
  std::string name, version, language, purl, metadata_type;
  std::string* texts[] = {&p.id, &name, &version, &p.type, &language, &purl, &p.found_by, &metadata_type};
  constexpr std::string_view kTextMembers[] = {"id",       "name", "version", "type",
                                               "language", "purl", "foundBy", "metadataType"};
  for (size_t i = 0; i < std::size(kTextMembers); ++i) {
    auto text = TextMember(o, kTextMembers[i]);
    if (!text.ok()) return ErrInvalidReport;
    *texts[i] = std::move(*text);
  }
  std::vector<NativeLocation> locations;
  if (std::optional<std::string_view> list = Find(o, "locations")) {
    auto items = DecodeArray(*list);
    if (!items.ok()) return ErrInvalidReport;
    for (std::string_view item : *items) {
      auto location = DecodeLocation(item);
      if (!location.ok()) return ErrInvalidReport;
      locations.push_back(std::move(*location));
    }
  }
  if (!IsIdentifier(p.id) || !IsIdentifier(p.type) || !IsIdentifier(p.found_by)) return ErrInvalidReport;

  if (!CanonicalFields(o, kPackageFields)) return ErrInvalidReport;
  for (std::string_view member : {"id", "name", "version", "type", "foundBy", "language", "purl"}) {
    if (!IsString(Find(o, member))) return ErrInvalidReport;
  }
  for (std::string_view member : {"locations", "licenses", "cpes"}) {
    if (!IsArray(Find(o, member))) return ErrInvalidReport;
  }

  if (!nodes_.emplace(p.id, "package").second) return Detail("duplicate artifact ID");
  locations_ += static_cast<int64_t>(locations.size());
  if (locations_ > limits_.locations) return ErrLimitsExceeded;

  p.name = internal::SafeText(name);
  p.version = internal::SafeText(version);
  p.language = internal::SafeText(language);
  p.purl = internal::SafePURL(purl);
  p.basis = internal::Basis(metadata_type, p.found_by);
  p.metadata = internal::RetainedMetadata(metadata_type, Find(o, "metadata"));
  if (!name.empty() && p.name.empty()) report_.warn("redacted-package-name");
  if (!version.empty() && p.version.empty()) report_.warn("redacted-package-version");
  if (!purl.empty() && p.purl.empty()) report_.warn("redacted-package-purl");
  if (p.name.empty()) report_.warn("package-name-unavailable");
  if (locations.empty()) report_.warn("package-evidence-unavailable");

  for (const NativeLocation& l : locations) {
    if (!CanonicalFields(l.raw, kLocationFields) || !IsString(Find(l.raw, "path")) ||
        !IsString(Find(l.raw, "accessPath"))) {
      return ErrInvalidReport;
    }
  }
  p.locations.reserve(locations.size());
  for (NativeLocation& l : locations) {
    if (l.path.empty()) report_.warn("package-evidence-unavailable");
    p.locations.push_back(internal::NewLocation(std::move(l.path), std::move(l.access), l.annotations));
  }
  // Equal digests mean equal reported texts; the evidence word decides between them so the order is fixed.
  std::sort(p.locations.begin(), p.locations.end(), [](const Location& a, const Location& b) {
    return std::tie(a.original_sha256, a.evidence) < std::tie(b.original_sha256, b.evidence);
  });
  report_.packages.push_back(std::move(p));
  return base::Error();
}

base::Error Importer::FileRecord(std::string_view raw) {
  if (ctx_.Done()) return ctx_.Err();
  auto object = DecodeObject(raw, true);
  if (!object.ok()) return ErrInvalidReport;
  auto id = TextMember(*object, "id");
  if (!id.ok()) return ErrInvalidReport;
  NativeLocation location;
  if (std::optional<std::string_view> member = Find(*object, "location")) {
    auto decoded = DecodeLocation(*member);
    if (!decoded.ok()) return ErrInvalidReport;
    location = std::move(*decoded);
  }
  if (!IsIdentifier(*id) || location.path.empty()) return ErrInvalidReport;
  if (!CanonicalFields(*object, kFileFields) || !CanonicalFields(location.raw, kLocationFields) ||
      !IsString(Find(location.raw, "path"))) {
    return ErrInvalidReport;
  }
  if (!nodes_.emplace(*id, "file").second) return Detail("duplicate node ID");
  if (++locations_ > limits_.locations) return ErrLimitsExceeded;
  File f;
  f.id = std::move(*id);
  f.location = internal::NewLocation(std::move(location.path), std::move(location.access), location.annotations);
  report_.files.push_back(std::move(f));
  return base::Error();
}

base::Error Importer::RelationshipRecord(std::string_view raw) {
  if (ctx_.Done()) return ctx_.Err();
  auto object = DecodeObject(raw, true);
  if (!object.ok()) return ErrInvalidReport;
  Relationship r;
  std::string* texts[] = {&r.parent, &r.child, &r.type};
  constexpr std::string_view kTextMembers[] = {"parent", "child", "type"};
  for (size_t i = 0; i < std::size(kTextMembers); ++i) {
    auto text = TextMember(*object, kTextMembers[i]);
    if (!text.ok()) return ErrInvalidReport;
    *texts[i] = std::move(*text);
  }
  if (!IsIdentifier(r.parent) || !IsIdentifier(r.child) || !IsIdentifier(r.type)) return ErrInvalidReport;
  if (!CanonicalFields(*object, kRelationshipFields)) return ErrInvalidReport;
  std::string key = r.parent;
  key.push_back('\0');
  key += r.child;
  key.push_back('\0');
  key += r.type;
  if (!relationship_keys_.insert(std::move(key)).second) return Detail("duplicate relationship");

  auto kind = [&](const std::string& id) {
    auto it = nodes_.find(id);
    return std::string(it == nodes_.end() ? kUnknownEndpoint : it->second);
  };
  r.parent_kind = kind(r.parent);
  r.child_kind = kind(r.child);
  if (r.parent_kind == kUnknownEndpoint || r.child_kind == kUnknownEndpoint) {
    r.state = "unresolved-endpoint";
    report_.warn("relationship-endpoint-unavailable");
  }
  if (std::find(std::begin(kSupportedRelationships), std::end(kSupportedRelationships), r.type) ==
      std::end(kSupportedRelationships)) {
    r.state = "unsupported-type";
    report_.warn("relationship-type-unsupported");
  }
  if (std::optional<std::string_view> metadata = Find(*object, "metadata")) {
    r.metadata_sha256 = internal::DigestHex(*metadata);
  }
  report_.relationships.push_back(std::move(r));
  return base::Error();
}

}  // namespace

ByteSource StringSource(std::string_view bytes) {
  auto offset = std::make_shared<size_t>(0);
  ByteSource s;
  s.size = static_cast<int64_t>(bytes.size());
  s.read = [bytes, offset](std::span<uint8_t> buf) -> base::Result<size_t> {
    const size_t n = std::min(buf.size(), bytes.size() - *offset);
    if (n > 0) std::memcpy(buf.data(), bytes.data() + *offset, n);
    *offset += n;
    return n;
  };
  return s;
}

base::Result<Report> Import(const base::Context& ctx, const ByteSource& source, const Limits& limits,
                            const AssociationRequest* request) {
  auto effective = EffectiveLimits(limits);
  if (!effective.ok()) return effective.error();
  auto data = ReadBounded(ctx, source, effective->bytes);
  if (!data.ok()) return data.error();
  if (static_cast<int64_t>(data->size) > effective->bytes) return ErrLimitsExceeded;
  Importer importer(ctx, *effective);
  auto report = importer.Run(data->view());
  data->bytes.reset();
  if (!report.ok() || request == nullptr) return report;
  return Associate(&*report, request->Status, request->Projects, request->Selected,
                   request->MappingValue ? &*request->MappingValue : nullptr,
                   request->BindingValue ? &*request->BindingValue : nullptr);
}

}  // namespace tovrik::packageevidence

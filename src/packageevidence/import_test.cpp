#include <gtest/gtest.h>

#include <string>

#include "base/context.h"
#include "base/strings.h"
#include "json/writer.h"
#include "packageevidence/internal.h"

namespace tovrik::packageevidence {
namespace {

// A document shaped like the tool's own directory snapshot: two packages, a file record, relationships.
const char kDocument[] = R"({
 "artifacts": [
  {
   "id": "f04d218ff5ff50db",
   "name": "package-1",
   "version": "1.0.1",
   "type": "python",
   "foundBy": "python-installed-package-cataloger",
   "locations": [
    {"path": "/some/path/pkg1", "accessPath": "/some/path/pkg1", "annotations": {"evidence": "primary"}},
    {"path": "/some/path/pkg1/METADATA", "layerID": "", "accessPath": "/some/path/pkg1/METADATA"}
   ],
   "licenses": [{"value": "MIT", "spdxExpression": "MIT", "type": "declared", "urls": [], "locations": []}],
   "language": "python",
   "cpes": [{"cpe": "cpe:2.3:*:some:package:2:*:*:*:*:*:*:*"}],
   "purl": "a-purl-2",
   "metadataType": "python-package",
   "metadata": {"name": "package-1", "version": "1.0.1", "files": [{"path": "/some/path/pkg1/dependencies/foo"}]}
  },
  {
   "id": "39392bb5e270f669",
   "name": "package-2",
   "version": "2.0.1",
   "type": "deb",
   "foundBy": "dpkg-db-cataloger",
   "locations": [{"path": "/some/path/pkg1", "accessPath": "/some/path/pkg1"}],
   "licenses": [],
   "language": "",
   "cpes": [],
   "purl": "pkg:deb/debian/package-2@2.0.1",
   "metadataType": "dpkg-db-entry",
   "metadata": {"package": "package-2", "files": null}
  }
 ],
 "artifactRelationships": [
  {"parent": "f04d218ff5ff50db", "child": "913b4592e2c2ebdf", "type": "evident-by"},
  {"parent": "39392bb5e270f669", "child": "f04d218ff5ff50db", "type": "dependency-of", "metadata": {"k": 1}},
  {"parent": "f04d218ff5ff50db", "child": "0000000000000000", "type": "contains"},
  {"parent": "39392bb5e270f669", "child": "913b4592e2c2ebdf", "type": "ancestor-of"}
 ],
 "files": [
  {"id": "913b4592e2c2ebdf", "location": {"path": "/some/path/pkg1/METADATA"}, "metadata": {"mode": 775}}
 ],
 "source": {
  "id": "d1563248892cd59af469f406eee907c76fa4f9041f5410d45b93aef903bc4216",
  "name": "some/path",
  "version": "",
  "supplier": "",
  "type": "directory",
  "metadata": {"path": "redacted/some/path"}
 },
 "distro": {"prettyName": "debian", "name": "debian", "id": "debian", "version": "1.2.3"},
 "descriptor": {
  "name": "syft",
  "version": "v0.42.0-bogus",
  "configuration": {"catalogers": {"used": ["python-installed-package-cataloger", "dpkg-db-cataloger"]},
                    "registry": {"auth": [{"authority": "registry.example", "password": "hunter2-secret"}]}}
 },
 "schema": {
  "version": "16.1.10",
  "url": "https://raw.githubusercontent.com/anchore/syft/main/schema/json/schema-16.1.10.json"
 }
})";

std::string Doc() { return kDocument; }

// The document with the first occurrence of `from` replaced by `to`.
std::string With(std::string_view from, std::string_view to) {
  std::string d = Doc();
  const size_t at = d.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) d.replace(at, from.size(), to);
  return d;
}

base::Result<Report> ImportDoc(const std::string& doc, Limits limits = {}) {
  return Import(base::Context::Background(), StringSource(doc), limits);
}

int64_t Count(const Report& r, std::string_view code) {
  for (const Diagnostic& d : r.diagnostics) {
    if (d.code == code) return d.count;
  }
  return 0;
}

std::string Marshal(const Report& r) {
  json::Writer w(json::Style::kCompact);
  r.WriteJson(w);
  return *w.Text();
}

TEST(Import, SnapshotShapedDocument) {
  const std::string doc = Doc();
  auto r = ImportDoc(doc);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->report_sha256, internal::DigestHex(doc));
  EXPECT_EQ(r->report_bytes, static_cast<int64_t>(doc.size()));
  EXPECT_EQ(r->provider.version, "v0.42.0-bogus");
  EXPECT_EQ(r->provider.configuration.catalogers,
            (std::vector<std::string>{"dpkg-db-cataloger", "python-installed-package-cataloger"}));
  EXPECT_EQ(r->source.type, "directory");
  EXPECT_EQ(r->source.id_sha256, internal::DigestHex(r->source.reported_id));
  EXPECT_EQ(r->source.metadata_sha256, internal::DigestHex(R"({"path": "redacted/some/path"})"));
  EXPECT_EQ(r->source.match, "unknown");
  EXPECT_EQ(r->limits, DefaultLimits());

  ASSERT_EQ(r->packages.size(), 2u);
  const Package& deb = r->packages[0];  // sorted by id
  EXPECT_EQ(deb.id, "39392bb5e270f669");
  EXPECT_EQ(deb.purl, "pkg:deb/debian/package-2@2.0.1");
  EXPECT_EQ(deb.basis, "installed-package");
  EXPECT_EQ(deb.language, "");
  const Package& py = r->packages[1];
  EXPECT_EQ(py.name, "package-1");
  EXPECT_EQ(py.purl, "");  // "a-purl-2" is no package URL
  EXPECT_EQ(py.basis, "installed-package");
  ASSERT_EQ(py.locations.size(), 2u);
  EXPECT_LT(py.locations[0].original_sha256, py.locations[1].original_sha256);
  for (const Location& l : py.locations) {
    EXPECT_EQ(l.original_sha256, internal::LocationDigest(l.rawPath, l.rawAccess));
    EXPECT_EQ(l.evidence, l.rawPath == "/some/path/pkg1" ? "primary" : "unknown");
  }
  ASSERT_EQ(r->files.size(), 1u);
  EXPECT_EQ(r->files[0].location.original_sha256, internal::LocationDigest("/some/path/pkg1/METADATA", ""));

  ASSERT_EQ(r->relationships.size(), 4u);
  const Relationship* by_type[4] = {};
  for (const Relationship& rel : r->relationships) {
    if (rel.type == "evident-by") by_type[0] = &rel;
    if (rel.type == "dependency-of") by_type[1] = &rel;
    if (rel.type == "contains") by_type[2] = &rel;
    if (rel.type == "ancestor-of") by_type[3] = &rel;
  }
  ASSERT_TRUE(by_type[0] && by_type[1] && by_type[2] && by_type[3]);
  EXPECT_EQ(by_type[0]->state, "reported");
  EXPECT_EQ(by_type[0]->child_kind, "file");
  EXPECT_EQ(by_type[1]->metadata_sha256, internal::DigestHex(R"({"k": 1})"));
  EXPECT_EQ(by_type[2]->state, "unresolved-endpoint");
  EXPECT_EQ(by_type[2]->child_kind, "unknown");
  EXPECT_EQ(by_type[3]->state, "unsupported-type");
  EXPECT_EQ(r->relationships[0].parent, "39392bb5e270f669");  // sorted by parent, child, type

  EXPECT_EQ(r->status, "partial");
  EXPECT_EQ(Count(*r, "relationship-endpoint-unavailable"), 1);
  EXPECT_EQ(Count(*r, "relationship-type-unsupported"), 1);
  EXPECT_EQ(Count(*r, "redacted-package-purl"), 1);  // "a-purl-2"
  EXPECT_EQ(r->diagnostics.size(), 3u);

  // No credential and no raw path reaches the serialised section.
  const std::string out = Marshal(*r);
  EXPECT_EQ(out.find("hunter2"), std::string::npos);
  EXPECT_EQ(out.find("/some/path"), std::string::npos);
  EXPECT_EQ(out.find("redacted/some"), std::string::npos);
}

TEST(Import, RefusedDocuments) {
  struct Case {
    std::string doc;
    base::Error want;
    std::string text;
  };
  const Case cases[] = {
      {With("\"16.1.10\"", "\"16.1.9\""), ErrUnsupportedSchema, ""},
      {With("\"https://raw.githubusercontent.com/anchore/syft/main/schema/json/schema-16.1.10.json\"", "\"\""),
       ErrInvalidReport, ""},
      {With(R"( "distro": {"prettyName": "debian", "name": "debian", "id": "debian", "version": "1.2.3"},)", ""),
       ErrInvalidReport, "invalid Syft report: missing distro"},
      {With(R"("artifactRelationships": [)", R"("artifactRelationship": [)"), ErrInvalidReport,
       "invalid Syft report: missing artifactRelationships"},
      {With(R"("artifacts": [)", R"("Artifacts": [], "artifacts": [)"), ErrInvalidReport, ""},
      {With(R"("artifacts": [)", R"("artifact\u017f": [], "artifacts": [)"), ErrInvalidReport, ""},
      {With(R"("id": "f04d218ff5ff50db")",
            R"("id": "d1563248892cd59af469f406eee907c76fa4f9041f5410d45b93aef903bc4216")"),
       ErrInvalidReport, "invalid Syft report: duplicate artifact ID"},
      {With(R"("id": "913b4592e2c2ebdf")", R"("id": "39392bb5e270f669")"), ErrInvalidReport,
       "invalid Syft report: duplicate node ID"},
      {With(R"("child": "0000000000000000", "type": "contains")",
            R"("child": "913b4592e2c2ebdf", "type": "evident-by")"),
       ErrInvalidReport, "invalid Syft report: duplicate relationship"},
      {With(R"("name": "syft")", R"("name": "grype")"), ErrInvalidReport, ""},
      {With(R"("version": "v0.42.0-bogus")", R"("version": "v0.42 bogus")"), ErrInvalidReport, ""},
      {With(R"("metadata": {"path": "redacted/some/path"})", R"("meta": 1)"), ErrInvalidReport, ""},
      {With(R"("type": "directory")", R"("type": "directory", "Type": "x")"), ErrInvalidReport, ""},
      {With(R"("version": "",)", R"("version": 3,)"), ErrInvalidReport, ""},
      {With(R"(, "accessPath": "/some/path/pkg1"})", "}"), ErrInvalidReport, ""},  // package location
      {With(R"("cpes": [],)", ""), ErrInvalidReport, ""},
      {With(R"("language": "",)", R"("language": null,)"), ErrInvalidReport, ""},
      {With(R"("foundBy": "dpkg-db-cataloger")", R"("foundBy": "")"), ErrInvalidReport, ""},
      {With(R"({"path": "/some/path/pkg1/METADATA"})", R"({"path": ""})"), ErrInvalidReport, ""},
      {With(R"("location": {"path")", R"("location": {"Path": "x", "path")"), ErrInvalidReport, ""},
      {With(R"("parent": "f04d218ff5ff50db", "child": "913b4592e2c2ebdf")",
            R"("parent": "", "child": "913b4592e2c2ebdf")"),
       ErrInvalidReport, ""},
      {With("\"files\": [\n", "\"files\": {\"a\": 1},\"x\": [\n"), ErrInvalidReport, ""},
      {With("\"files\": [\n", "\"files\": 7, \"x\": [\n"), ErrInvalidReport, ""},
      {With(R"("name": "package-2")", R"("name": "package-2", "name": "again")"), ErrInvalidReport, ""},
      {With(R"("name": "package-2")", R"("name": "package-2", "na\u006de": "again")"), ErrInvalidReport, ""},
      {Doc() + " {}", ErrInvalidReport, ""},
      {Doc() + "x", ErrInvalidReport, ""},
      {"[]", ErrInvalidReport, ""},
      {"null", ErrInvalidReport, ""},
      {"\"a\"", ErrInvalidReport, ""},
      {With("package-1\"", "package-\xff\""), ErrInvalidReport, ""},
  };
  for (const Case& c : cases) {
    auto r = ImportDoc(c.doc);
    ASSERT_FALSE(r.ok()) << c.doc;
    EXPECT_TRUE(base::Is(r.error(), c.want)) << r.error().message() << "\n" << c.doc;
    if (!c.text.empty()) {
      EXPECT_EQ(r.error().message(), c.text);
    }
  }
  // Accepted variations: trailing white space, a null distro, a file location without accessPath (above), a
  // document without files.
  for (const std::string& ok :
       {Doc() + " \n",
        With(R"("distro": {"prettyName": "debian", "name": "debian", "id": "debian", "version": "1.2.3"})",
             R"("distro": null)"),
        With(R"( "files": [
  {"id": "913b4592e2c2ebdf", "location": {"path": "/some/path/pkg1/METADATA"}, "metadata": {"mode": 775}}
 ],)",
             "")}) {
    auto r = ImportDoc(ok);
    EXPECT_TRUE(r.ok()) << r.error().message() << "\n" << ok;
  }
}

TEST(Import, RedactionsAndDiagnostics) {
  std::string doc = With(R"("name": "package-2")", R"("name": "https://user:token@example.com/x")");
  auto replace = [&doc](std::string_view from, std::string_view to) {
    const size_t at = doc.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    doc.replace(at, from.size(), to);
  };
  replace(R"("version": "2.0.1")", R"("version": "1.0@u:p")");
  replace("pkg:deb/debian/package-2@2.0.1", "pkg:npm/private@1.0.0?repository_url=https://u:s3cr3t@r");
  replace(R"("locations": [{"path": "/some/path/pkg1", "accessPath": "/some/path/pkg1"}])", R"("locations": [])");
  replace(R"("schema")", R"("extra1": 1, "extra2": {}, "schema")");
  auto r = ImportDoc(doc);
  ASSERT_TRUE(r.ok()) << r.error().message();
  const Package& p = r->packages[0];
  EXPECT_EQ(p.name, "");
  EXPECT_EQ(p.version, "");
  EXPECT_EQ(p.purl, "");
  EXPECT_TRUE(p.locations.empty());
  EXPECT_EQ(Count(*r, "redacted-package-name"), 1);
  EXPECT_EQ(Count(*r, "redacted-package-version"), 1);
  EXPECT_EQ(Count(*r, "redacted-package-purl"), 2);  // with "a-purl-2"
  EXPECT_EQ(Count(*r, "package-name-unavailable"), 1);
  EXPECT_EQ(Count(*r, "package-evidence-unavailable"), 1);
  EXPECT_EQ(Count(*r, "unsupported-top-level-field"), 2);
  const std::string out = Marshal(*r);
  for (const char* secret : {"token", "s3cr3t", "u:p", "example.com"}) {
    EXPECT_EQ(out.find(secret), std::string::npos) << secret;
  }
  for (size_t i = 1; i < r->diagnostics.size(); ++i) {
    EXPECT_LT(r->diagnostics[i - 1].code, r->diagnostics[i].code);
  }

  // A location with an empty path is kept and counted.
  auto empty_path = ImportDoc(
      With(R"({"path": "/some/path/pkg1", "accessPath": "/some/path/pkg1"})", R"({"path": "", "accessPath": ""})"));
  ASSERT_TRUE(empty_path.ok());
  EXPECT_EQ(Count(*empty_path, "package-evidence-unavailable"), 1);
  EXPECT_EQ(empty_path->packages[0].locations.size(), 1u);
}

TEST(Import, Limits) {
  const std::string doc = Doc();
  const int64_t size = static_cast<int64_t>(doc.size());
  EXPECT_TRUE(ImportDoc(doc, {size}).ok());
  auto over = ImportDoc(doc, {size - 1});
  ASSERT_FALSE(over.ok());
  EXPECT_TRUE(base::Is(over.error(), ErrLimitsExceeded));
  // An out-of-range limit is refused before anything is read.
  bool read = false;
  ByteSource source{[&](std::span<uint8_t>) -> base::Result<size_t> {
    read = true;
    return size_t(0);
  }};
  auto refused = Import(base::Context::Background(), source, {kMaxBytes + 1});
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(base::Is(refused.error(), ErrLimitsExceeded));
  EXPECT_FALSE(read);

  for (Limits l : {Limits{0, 1}, Limits{0, 0, 3}, Limits{0, 0, 0, 0, 3}}) {
    auto r = ImportDoc(doc, l);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(base::Is(r.error(), ErrLimitsExceeded));
  }
  EXPECT_TRUE(ImportDoc(doc, Limits{0, 2, 4, 1, 4}).ok());
  auto files = ImportDoc(With("\"files\": [\n", "\"files\": [{\"id\":\"f2\",\"location\":{\"path\":\"/x\"}},\n"),
                         Limits{0, 0, 0, 1});
  ASSERT_FALSE(files.ok());
  EXPECT_TRUE(base::Is(files.error(), ErrLimitsExceeded));
}

TEST(Import, SizeHintIsNotTrusted) {
  const std::string doc = Doc();
  for (int64_t hint : {int64_t(0), int64_t(10), static_cast<int64_t>(doc.size()) * 2}) {
    ByteSource source = StringSource(doc);
    source.size = hint;
    auto r = Import(base::Context::Background(), source, {});
    ASSERT_TRUE(r.ok()) << hint << ": " << r.error().message();
    EXPECT_EQ(r->report_bytes, static_cast<int64_t>(doc.size()));
    // A source that grew past the limit after its size was taken is still refused.
    source = StringSource(doc);
    source.size = hint;
    auto over = Import(base::Context::Background(), source, {static_cast<int64_t>(doc.size()) - 1});
    ASSERT_FALSE(over.ok());
    EXPECT_TRUE(base::Is(over.error(), ErrLimitsExceeded));
  }
}

TEST(Import, CancellationAndReadErrors) {
  base::Context ctx = base::Context::WithCancel(base::Context::Background());
  ctx.Cancel();
  auto r = Import(ctx, StringSource(Doc()), {});
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(base::Is(r.error(), base::kErrCanceled));
  const base::Error broken = base::NewError("disk on fire");
  auto failed = Import(base::Context::Background(),
                       ByteSource{[&](std::span<uint8_t>) -> base::Result<size_t> { return broken; }}, {});
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(base::Is(failed.error(), broken));
}

TEST(Import, OrderOfArraysDoesNotMatter) {
  auto a = ImportDoc(Doc());
  // Relationships first, artifacts swapped: same report but for the document digest and size.
  std::string doc = Doc();
  const size_t p1 = doc.find("  {\n   \"id\": \"f04d218ff5ff50db\"");
  const size_t p2 = doc.find("  {\n   \"id\": \"39392bb5e270f669\"");
  const size_t end = doc.find("\n ],\n \"artifactRelationships\"");
  std::string first = doc.substr(p1, p2 - p1);  // ends with ",\n"
  std::string second = doc.substr(p2, end - p2);
  doc = doc.substr(0, p1) + second + ",\n" + first.substr(0, first.size() - 2) + doc.substr(end);
  auto b = ImportDoc(doc);
  ASSERT_TRUE(a.ok());
  ASSERT_TRUE(b.ok()) << b.error().message();
  b->report_sha256 = a->report_sha256;
  b->report_bytes = a->report_bytes;
  EXPECT_EQ(Marshal(*a), Marshal(*b));
}

TEST(ValidateJSON, Walk) {
  const base::Context bg;
  const Limits limits = DefaultLimits();
  auto nest = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  auto nested_value = [](int n) { return std::string(n, '[') + "1" + std::string(n, ']'); };
  EXPECT_FALSE(internal::ValidateJSON(bg, "1", limits));
  EXPECT_FALSE(internal::ValidateJSON(bg, nested_value(64), limits));
  EXPECT_FALSE(internal::ValidateJSON(bg, nest(65), limits));  // an empty container at depth 64
  EXPECT_TRUE(base::Is(internal::ValidateJSON(bg, nested_value(65), limits), ErrLimitsExceeded));
  EXPECT_TRUE(base::Is(internal::ValidateJSON(bg, R"({"a":{"b":1,"b":2}})", limits), ErrInvalidReport));
  EXPECT_TRUE(base::Is(internal::ValidateJSON(bg, R"({"a":1,"\u0061":2})", limits), ErrInvalidReport));
  EXPECT_TRUE(base::Is(internal::ValidateJSON(bg, "{} {}", limits), ErrInvalidReport));
  EXPECT_TRUE(base::Is(internal::ValidateJSON(bg, "{", limits), ErrInvalidReport));

  std::string members = "{";
  for (int i = 0; i <= 100000; ++i) members += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
  EXPECT_TRUE(base::Is(internal::ValidateJSON(bg, members + "}", limits), ErrLimitsExceeded));
  std::string values = "[";
  for (int i = 0; i < 2000000; ++i) values += i ? ",0" : "0";
  EXPECT_TRUE(base::Is(internal::ValidateJSON(bg, values + "]", limits), ErrLimitsExceeded));  // 2,000,001 values

  // Locations: the file records and every artifact's locations together.
  Limits small = limits;
  small.locations = 3;
  EXPECT_FALSE(internal::ValidateJSON(bg, R"({"files":[1,2],"artifacts":[{"locations":[1]}]})", small));
  EXPECT_TRUE(base::Is(internal::ValidateJSON(bg, R"({"files":[1,2],"artifacts":[{"locations":[1,2]}]})", small),
                       ErrLimitsExceeded));
  // Only the top-level arrays count.
  EXPECT_FALSE(internal::ValidateJSON(bg, R"({"x":{"files":[1,2,3,4],"artifacts":[{"locations":[1,2]}]}})", small));
  small.artifacts = 1;
  EXPECT_TRUE(base::Is(internal::ValidateJSON(bg, R"({"artifacts":[{},{}]})", small), ErrLimitsExceeded));

  base::Context cancelled = base::Context::WithCancel(bg);
  cancelled.Cancel();
  EXPECT_TRUE(base::Is(internal::ValidateJSON(cancelled, "1", limits), base::kErrCanceled));
}

TEST(CanonicalFields, CaseVariants) {
  constexpr std::string_view kFile[] = {"id", "location"};
  auto object = internal::DecodeObject(R"({"id":"a","ID":"b"})");
  ASSERT_TRUE(object.ok());
  EXPECT_FALSE(internal::CanonicalFields(*object, kFile));
  object = internal::DecodeObject(R"({"id":"a","extra":1})");
  ASSERT_TRUE(object.ok());
  EXPECT_TRUE(internal::CanonicalFields(*object, kFile));
  EXPECT_TRUE(internal::IsString(std::string_view(" \"x\"")));
  EXPECT_FALSE(internal::IsString(std::nullopt));
  EXPECT_TRUE(internal::IsArray(std::string_view("\n[1]")));
  EXPECT_FALSE(internal::IsArray(std::string_view("null")));
}

}  // namespace
}  // namespace tovrik::packageevidence

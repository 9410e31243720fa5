// Maven packaging: a pom.xml that packages a web or enterprise archive gives one archive definition named after
// the file the build produces. Properties are expanded from the POM's own values only, in at most four passes
// and never past one byte more than the longest kept name; parents, profiles and plugins are not read.
#include "deployables/maven.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/lazy_regex.h"
#include "base/strings.h"
#include "deployables/readers.h"
#include "xml/tokenizer.h"
#include "xmlencoding/decode.h"

namespace tovrik::deployables::internal {
namespace {

const base::LazyRegex kPropertyReference(R"(\$\{([^}]+)\})");

constexpr int kExpansionPasses = 4;

// What the reader takes from a POM, by local element name.
struct MavenPOM {
  std::string artifact_id, version, packaging, parent_version, final_name;
  std::vector<std::pair<std::string, std::string>> properties;  // in document order
};

bool XMLSpace(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

std::string Trimmed(std::string_view s) { return std::string(base::TrimSpaceASCII(s)); }

// The strict decoding of the text into a MavenPOM: any XML failure, a second root, text outside the root or a
// root other than "project" gives nothing.
std::optional<MavenPOM> DecodePOM(std::string_view text) {
  xml::Options options;
  options.charset = xmlencoding::DecodedCharset;
  xml::Tokenizer tok(text, options);
  MavenPOM pom;
  // The open elements' local names, and for each the string its own text goes to (none when not read).
  std::vector<std::string> path;
  std::vector<std::string*> sinks;
  bool root_seen = false;
  for (;;) {
    base::Result<xml::Token> t = tok.Next();
    if (!t.ok()) return std::nullopt;
    switch (t->kind) {
      case xml::TokenKind::kEnd:
        return path.empty() && root_seen ? std::optional<MavenPOM>(std::move(pom)) : std::nullopt;
      case xml::TokenKind::kStartElement: {
        std::string name(t->name.local);
        if (path.empty()) {
          if (root_seen || name != "project") return std::nullopt;
          root_seen = true;
        }
        std::string* sink = nullptr;
        if (path.size() == 1) {
          if (name == "artifactId") sink = &pom.artifact_id;
          if (name == "version") sink = &pom.version;
          if (name == "packaging") sink = &pom.packaging;
        } else if (path.size() == 2) {
          if (path[1] == "parent" && name == "version") sink = &pom.parent_version;
          if (path[1] == "build" && name == "finalName") sink = &pom.final_name;
          if (path[1] == "properties") {
            pom.properties.emplace_back(name, "");
            sink = &pom.properties.back().second;
          }
        }
        // A repeated element replaces what an earlier one said.
        if (sink != nullptr) sink->clear();
        path.push_back(std::move(name));
        sinks.push_back(sink);
        break;
      }
      case xml::TokenKind::kEndElement:
        path.pop_back();
        sinks.pop_back();
        break;
      case xml::TokenKind::kCharData:
      case xml::TokenKind::kCData:
        if (path.empty()) {
          if (!XMLSpace(t->text)) return std::nullopt;
        } else if (sinks.back() != nullptr) {
          sinks.back()->append(t->text);
        }
        break;
      default: break;
    }
  }
}

// One pass: every reference to a name of the table replaced by its value, the output cut at `cap` bytes.
// Returns false when the cut was needed.
bool ExpandOnce(const std::string& in, const std::map<std::string, std::string, std::less<>>& table, size_t cap,
                std::string& out) {
  out.clear();
  size_t at = 0;
  for (const base::Span& m : kPropertyReference->FindAll(in)) {
    const size_t begin = static_cast<size_t>(m.begin), end = static_cast<size_t>(m.end);
    std::string_view inner = std::string_view(in).substr(begin + 2, end - begin - 3);
    auto it = table.find(inner);
    out.append(in, at, (it == table.end() ? end : begin) - at);
    if (it != table.end()) out += it->second;
    at = end;
    if (out.size() > cap) {
      out.resize(cap);
      return false;
    }
  }
  out.append(in, at);
  if (out.size() > cap) {
    out.resize(cap);
    return false;
  }
  return true;
}

}  // namespace

MavenName ExpandMavenName(std::string base, const std::map<std::string, std::string, std::less<>>& table) {
  MavenName out{std::move(base), false};
  std::string next;
  for (int pass = 0; pass < kExpansionPasses && base::Contains(out.name, "${"); ++pass) {
    const bool whole = ExpandOnce(out.name, table, kStringBound + 1, next);
    out.name.swap(next);
    if (!whole) {
      out.cut = true;
      break;
    }
  }
  return out;
}

ReadResult ReadPomXML(std::string_view, std::string_view content) {
  ReadResult result;
  base::Result<xmlencoding::Text> decoded = xmlencoding::Decode(content);
  if (!decoded.ok()) return result;
  const std::string_view text = decoded->view();
  if (base::ContainsByte(text, '\0')) {
    result.error = base::NewError("pom.xml contains binary data");
    return result;
  }
  std::optional<MavenPOM> pom = DecodePOM(text);
  if (!pom) return result;
  const std::string packaging = base::ToLowerASCII(base::TrimSpaceASCII(pom->packaging));
  if (packaging != "war" && packaging != "ear") return result;
  const std::string artifact = Trimmed(pom->artifact_id);
  if (artifact.empty()) return result;
  std::string version = Trimmed(pom->version);
  std::string version_field = "version";
  const std::string parent_version = Trimmed(pom->parent_version);
  if (version.empty()) {
    version = parent_version;
    version_field = "parent.version";
  }
  std::map<std::string, std::string, std::less<>> table;
  for (const auto& [name, value] : pom->properties) table[name] = Trimmed(value);
  for (const char* key : {"project.artifactId", "pom.artifactId", "artifactId"}) table[key] = artifact;
  if (!version.empty()) {
    for (const char* key : {"project.version", "pom.version", "version"}) table[key] = version;
  }
  if (!parent_version.empty()) table["project.parent.version"] = parent_version;

  const std::string final_name = Trimmed(pom->final_name);
  std::string base = !final_name.empty() ? final_name : version.empty() ? artifact : artifact + "-" + version;
  MavenName expanded = ExpandMavenName(std::move(base), table);
  const bool known = !final_name.empty() || !version.empty();
  Definition d;
  d.Kind = kinds::kArchive;
  d.Provider = providers::kMaven;
  d.Name = Bounded(expanded.name + "." + packaging);
  d.Format = packaging;
  d.Coverage = known && !expanded.cut && !base::Contains(expanded.name, "${") ? kCoverageComplete : kCoverageQualified;
  constexpr std::string_view kBasis = "maven-pom-field";
  d.Evidence.push_back({"packaging", packaging, LineOf(text, "<packaging>"), std::string(kBasis)});
  d.Evidence.push_back(
      {"artifactId", Bounded(artifact), LineOf(text, "<artifactId>" + pom->artifact_id), std::string(kBasis)});
  if (!final_name.empty()) {
    d.Evidence.push_back({"finalName", Bounded(final_name), LineOf(text, "<finalName>"), std::string(kBasis)});
  } else if (!version.empty()) {
    d.Evidence.push_back({version_field, Bounded(version), LineOf(text, "<version>" + version), std::string(kBasis)});
  }
  result.definitions.push_back(std::move(d));
  result.recognised = true;
  return result;
}

}  // namespace tovrik::deployables::internal

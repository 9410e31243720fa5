// The SARIF location annotation: a raw-member reading of the log (only the objects on the way to a location are
// taken apart), URI resolution against the map root, ownership through an index of ownership paths, and a
// compact writer that passes everything else through.
#include "providerjoin/annotate.h"

#include <algorithm>
#include <functional>
#include <set>
#include <tuple>
#include <unordered_map>

#include "base/nearest_owner.h"
#include "base/path.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "json/tokenizer.h"
#include "json/value.h"
#include "json/writer.h"
#include "providerjoin/uri.h"

namespace tovrik::providerjoin {

namespace {

using Members = std::map<std::string, std::string_view>;  // name -> raw JSON text (the last of repeated names)
using Bases = std::map<std::string, std::pair<std::string, std::string>>;

json::Options rawOptions() {
  json::Options o;
  o.duplicates = json::Duplicates::kLastWins;
  o.invalid_utf8 = json::InvalidText::kReplace;
  o.lone_surrogates = json::InvalidText::kReplace;
  o.max_depth = json::kNoLimit;  // the tokenizer keeps its own stack; nothing here recurses
  return o;
}

base::Error sarifError(std::string text) { return base::NewError("SARIF: " + std::move(text)); }
base::Error limitError(const char* which) {
  return base::WrapWithText(ErrInputLimitExceeded, "SARIF input limit exceeded: " + std::string(which));
}

// The members of an object given as valid JSON text; nullopt when the text is no object.
std::optional<Members> readObject(std::string_view raw) {
  if (raw.empty() || raw.front() != '{') return std::nullopt;
  json::Tokenizer t(raw, rawOptions());
  Members m;
  if (!t.Next().ok()) return std::nullopt;
  for (;;) {
    auto n = t.Next();
    if (!n.ok()) return std::nullopt;
    if (n->kind == json::TokenKind::kEndObject) return m;
    std::string name(n->text);
    auto span = t.SkipValue();
    if (!span.ok()) return std::nullopt;
    m[std::move(name)] = t.Text(*span);
  }
}

// The elements of an array given as valid JSON text; nullopt when the text is no array.
std::optional<std::vector<std::string_view>> readArray(std::string_view raw) {
  if (raw.empty() || raw.front() != '[') return std::nullopt;
  json::Tokenizer t(raw, rawOptions());
  std::vector<std::string_view> items;
  if (!t.Next().ok()) return std::nullopt;
  for (;;) {
    auto p = t.Peek();
    if (!p.ok()) return std::nullopt;
    if (p->kind == json::TokenKind::kEndArray) return items;
    auto span = t.SkipValue();
    if (!span.ok()) return std::nullopt;
    items.push_back(t.Text(*span));
  }
}

// An array whose every element is an object.
std::optional<std::vector<std::string_view>> readObjects(std::string_view raw) {
  auto items = readArray(raw);
  if (!items) return std::nullopt;
  for (std::string_view i : *items) {
    if (i.empty() || i.front() != '{') return std::nullopt;
  }
  return items;
}

std::optional<std::string> readString(const Members& m, const char* name) {
  auto it = m.find(name);
  if (it == m.end() || it->second.empty() || it->second.front() != '"') return std::nullopt;
  json::Tokenizer t(it->second, rawOptions());
  auto tok = t.Next();
  if (!tok.ok()) return std::nullopt;
  return std::string(tok->text);
}

std::string stringOr(const Members& m, const char* name) { return readString(m, name).value_or(""); }

std::optional<Members> member(const Members& m, const char* name) {
  auto it = m.find(name);
  if (it == m.end()) return std::nullopt;
  return readObject(it->second);
}

// Compact text of a valid JSON value: member order kept, numbers as written, strings escaped by the writer's
// rules. An object that repeats a name goes through the ordered value instead, which keeps the last value.
void appendCompact(std::string& out, std::string_view raw) {
  json::Options o = rawOptions();
  o.duplicates = json::Duplicates::kRefuse;
  json::Tokenizer t(raw, o);
  const size_t mark = out.size();
  std::vector<size_t> counts;
  bool afterName = false;
  for (;;) {
    auto r = t.Next();
    if (!r.ok()) {
      out.resize(mark);
      json::Options last = rawOptions();
      auto v = json::Decode(raw, last);
      if (!v.ok()) {  // cannot happen for text the reader accepted; keep it as it was
        out.append(raw);
        return;
      }
      json::Writer w(json::Style::kCompact);
      w.WriteValue(*v);
      auto text = w.Text();
      out.append(text.ok() ? *text : std::string(raw));
      return;
    }
    const json::Token& tok = *r;
    switch (tok.kind) {
      case json::TokenKind::kEnd: return;
      case json::TokenKind::kEndObject:
        out.push_back('}');
        counts.pop_back();
        continue;
      case json::TokenKind::kEndArray:
        out.push_back(']');
        counts.pop_back();
        continue;
      case json::TokenKind::kName:
        if (counts.back()++ > 0) out.push_back(',');
        json::AppendQuoted(&out, tok.text);
        out.push_back(':');
        afterName = true;
        continue;
      default: break;
    }
    if (!afterName && !counts.empty() && counts.back()++ > 0) out.push_back(',');
    afterName = false;
    switch (tok.kind) {
      case json::TokenKind::kBeginObject:
        out.push_back('{');
        counts.push_back(0);
        break;
      case json::TokenKind::kBeginArray:
        out.push_back('[');
        counts.push_back(0);
        break;
      case json::TokenKind::kString: json::AppendQuoted(&out, tok.text); break;
      default: out.append(tok.text); break;
    }
  }
}

using Writer = std::function<base::Error(std::string&)>;

// An object with its members in byte order of their names: the replaced ones written by their writers (which may
// add members), the rest passed through.
base::Error writeObject(std::string& out, const Members& members, const std::map<std::string, Writer>& replaced) {
  out.push_back('{');
  bool first = true;
  auto m = members.begin();
  auto r = replaced.begin();
  while (m != members.end() || r != replaced.end()) {
    const bool takeReplaced = m == members.end() || (r != replaced.end() && r->first <= m->first);
    if (!first) out.push_back(',');
    first = false;
    if (takeReplaced) {
      json::AppendQuoted(&out, r->first);
      out.push_back(':');
      TOVRIK_RETURN_IF_ERROR(r->second(out));
      if (m != members.end() && m->first == r->first) ++m;
      ++r;
    } else {
      json::AppendQuoted(&out, m->first);
      out.push_back(':');
      appendCompact(out, m->second);
      ++m;
    }
  }
  out.push_back('}');
  return base::Error();
}

bool driveSlash(std::string_view s) {
  return s.size() >= 3 && base::IsAlphaASCII(s[0]) && s[1] == ':' && (s[2] == '/' || s[2] == '\\');
}

bool fullObjectID(std::string_view s) {
  return (s.size() == 40 || s.size() == 64) && std::all_of(s.begin(), s.end(), [](char c) {
           return base::HexDigitValue(static_cast<unsigned char>(c)) >= 0;
         });
}

bool windowsPath(std::string_view s) {
  if (driveSlash(s)) return true;
  if (!base::HasPrefix(s, "file:")) return false;
  s.remove_prefix(5);
  if (s.empty() || s.front() != '/') return false;
  s = base::TrimLeft(s, "/");
  return s.size() >= 2 && base::IsAlphaASCII(s[0]) && s[1] == ':';
}

std::string slashes(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

std::string fold(std::string s, bool caseSensitive) { return caseSensitive ? s : base::unicode::ToLower(s); }

// The cleaned root ("" for "/"), as containment compares it.
std::string containerRoot(const std::string& root) {
  std::string r = base::path::Clean(slashes(root));
  if (r == "/") r.clear();
  return r;
}

bool contains(const std::string& r, const std::string& p) { return r == "." || p == r || base::HasPrefix(p, r + "/"); }

bool samePath(std::string_view a, std::string_view b, bool caseSensitive) {
  const std::string ca = base::path::Clean(slashes(std::string(a))), cb = base::path::Clean(slashes(std::string(b)));
  return caseSensitive ? ca == cb : base::unicode::EqualFold(ca, cb);
}

class Index {
 public:
  Index(const mapdoc::Document& doc, bool caseSensitive) : doc_(doc), cs_(caseSensitive) {
    for (size_t i = 0; i < doc.nodes.size(); ++i) {
      const mapdoc::Node& n = doc.nodes[i];
      std::vector<std::string> paths;
      if (const std::string& root = n.Property("root"); !root.empty()) {
        paths.push_back(root);
      } else if (n.kind == "component") {
        for (const std::string& p : n.paths) paths.push_back(base::path::Dir(slashes(p)));
      } else {
        paths = n.paths;
      }
      for (const std::string& p : paths) {
        auto& list = byPath_[fold(base::path::Clean(slashes(p)), cs_)];
        if (list.empty() || list.back() != i) list.push_back(i);
      }
    }
  }

  struct Owners {
    std::vector<std::string> components, deployables, interfaces;
    std::string role;
    std::string outcome;
  };

  Owners own(const std::string& path, int64_t line) const {
    std::vector<size_t> found;
    base::ForEachDirectoryUp(fold(path, cs_), [&](const std::string& dir) {
      if (auto it = byPath_.find(dir); it != byPath_.end())
        found.insert(found.end(), it->second.begin(), it->second.end());
      return true;
    });
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    Owners o;
    for (size_t i : found) {
      const mapdoc::Node& n = doc_.nodes[i];
      if (n.kind == "component") {
        o.components.push_back(n.id);
      } else if (n.kind == "deployable") {
        o.deployables.push_back(n.id);
      } else if (n.kind == "interface") {
        for (const mapdoc::Evidence& e : n.evidence) {
          if (!samePath(e.path, path, cs_)) continue;
          if (!e.span || line == 0 || (line >= e.span->start_line && line <= e.span->end_line)) {
            o.interfaces.push_back(n.id);
            break;
          }
        }
      } else if (n.kind == "content") {
        const std::string& role = n.Property("role");
        if (role.empty()) continue;
        for (const std::string& p : n.paths) {
          if (samePath(p, path, cs_)) {
            o.role = role;
            break;
          }
        }
      }
    }
    for (auto* list : {&o.components, &o.deployables, &o.interfaces}) std::sort(list->begin(), list->end());
    if (o.components.size() > 1 || o.deployables.size() > 1 || o.interfaces.size() > 1) {
      o.outcome = "ambiguous";
    } else if (!o.components.empty() || !o.deployables.empty() || !o.interfaces.empty() || !o.role.empty()) {
      o.outcome = "resolved";
    } else {
      o.outcome = "not_in_snapshot";
    }
    return o;
  }

  const mapdoc::Node* node(const std::string& id) const {
    if (ids_.empty()) {
      for (const mapdoc::Node& n : doc_.nodes) ids_.emplace(n.id, &n);
    }
    auto it = ids_.find(id);
    return it == ids_.end() ? nullptr : it->second;
  }

 private:
  const mapdoc::Document& doc_;
  bool cs_;
  std::unordered_map<std::string, std::vector<size_t>> byPath_;
  mutable std::unordered_map<std::string, const mapdoc::Node*> ids_;
};

std::string runBinding(const mapdoc::Document& map, const Members& run, const std::optional<mapdoc::Digest>& digest) {
  if (map.source.mode == "directory") {
    if (!map.source.digest || !digest) return "unknown";
    const mapdoc::Digest& a = *map.source.digest;
    return a.algorithm == digest->algorithm && a.scope == digest->scope && a.value == digest->value ? "matched"
                                                                                                    : "mismatch";
  }
  auto vcp = run.find("versionControlProvenance");
  if (vcp == run.end()) return "unknown";
  auto entries = readObjects(vcp->second);
  if (!entries) return "unknown";
  for (std::string_view e : *entries) {
    std::optional<Members> m = readObject(e);
    std::string revision = m ? stringOr(*m, "revisionId") : "";
    if (revision.empty()) continue;
    const std::string& expected = map.source.commit.empty() ? map.source.revision : map.source.commit;
    if (!fullObjectID(expected) || !fullObjectID(revision)) return "unknown";
    return base::EqualFoldASCII(expected, revision) ? "matched" : "mismatch";
  }
  return "unknown";
}

Bases baseTable(const AnnotateOptions& opts, const Members& run) {
  Bases bases;
  for (const auto& [name, uri] : opts.URIBases) {
    const std::string bare(base::Trim(name, "%"));
    bases[bare] = {uri, ""};
    bases["%" + bare + "%"] = {uri, ""};
  }
  if (std::optional<Members> declared = member(run, "originalUriBaseIds")) {
    for (const auto& [name, raw] : *declared) {
      std::optional<Members> b = readObject(raw);
      if (!b) continue;
      bases[name] = {stringOr(*b, "uri"), stringOr(*b, "uriBaseId")};
    }
  }
  return bases;
}

struct Identity {
  std::string tool, version;
};

std::string annotationText(const Index::Owners& o) {
  json::Writer w(json::Style::kCompact);
  {
    json::ObjectWriter obj(w);
    obj.Field("resolution", o.outcome).Field("components", o.components).Field("deployables", o.deployables);
    obj.Field("interfaces", o.interfaces).FieldOmitEmpty("content_role", o.role);
  }
  auto text = w.Text();
  return text.ok() ? *text : std::string();
}

}  // namespace

namespace internal {

Resolved resolveURI(std::string uri, std::string baseId, const Bases& bases, const std::string& sourceURI,
                    bool caseSensitive) {
  const Resolved unresolvable{"unresolvable_uri", ""};
  const auto absoluteURI = [](std::string_view s) {
    return base::HasPrefix(s, "/") || driveSlash(s) || base::HasPrefixFoldASCII(s, "file:");
  };
  std::set<std::string> used;
  while (!baseId.empty() && !absoluteURI(uri)) {
    if (!used.insert(baseId).second) return unresolvable;
    auto it = bases.find(baseId);
    if (it == bases.end()) return unresolvable;
    if (!base::Contains(uri, "://")) {
      std::string_view b = it->second.first;
      if (base::HasSuffix(b, "/")) b.remove_suffix(1);
      uri = std::string(b) + "/" + uri;
    }
    baseId = it->second.second;
  }
  // Split first, decode once: an escaped "#", "?" or "%" stays part of the file name.
  std::string path;
  if (driveSlash(uri)) {
    std::optional<std::string> d = base::PercentDecode(uri);
    if (!d) return unresolvable;
    path = std::move(*d);
  } else {
    std::optional<URIRef> u = ParseURIRef(uri);
    if (!u) return unresolvable;
    const bool file = base::EqualFoldASCII(u->scheme, "file");
    if (!u->scheme.empty() && !file) return unresolvable;
    if (u->has_query || u->has_fragment) return unresolvable;
    if (file) {
      if (!u->host.empty() && u->host != "localhost") return unresolvable;
    } else if (u->has_authority) {
      return unresolvable;  // a network path names another machine
    }
    std::optional<std::string> d = base::PercentDecode(u->raw_path);
    if (!d) return unresolvable;
    path = std::move(*d);
    if (file && path.size() >= 3 && path[0] == '/' && path[2] == ':') path.erase(0, 1);
  }
  if (path.find('\0') != std::string::npos) return unresolvable;
  path = slashes(std::move(path));
  if (base::HasPrefix(path, "/") || driveSlash(path)) {
    if (sourceURI.empty()) return unresolvable;
    std::string root = slashes(sourceURI);
    if (base::HasPrefixFoldASCII(root, "file:")) {
      std::optional<URIRef> u = ParseURIRef(root);
      if (!u) return unresolvable;
      std::optional<std::string> d = base::PercentDecode(u->raw_path);
      if (!d) return unresolvable;
      root = std::move(*d);
      if (root.size() >= 3 && root[0] == '/' && root[2] == ':') root.erase(0, 1);
    }
    const std::string r = fold(containerRoot(root), caseSensitive);
    const std::string p = fold(base::path::Clean(path), caseSensitive);
    if (!contains(r, p)) return {"outside_root", ""};
    path = r == "." ? p : p == r ? "" : p.substr(r.size() + 1);
  }
  path = base::path::Clean(path);
  if (path == ".." || base::HasPrefix(path, "../") || base::HasPrefix(path, "/")) return {"outside_root", ""};
  return {"", fold(path, caseSensitive)};
}

}  // namespace internal

base::Result<Annotated> Annotate(std::string_view log, const AnnotateOptions& options) {
  AnnotateOptions o = options;
  if (o.MaxBytes == 0 && o.MaxRuns == 0 && o.MaxResults == 0 && o.MaxLocations == 0) {
    o.MaxBytes = 67108864;
    o.MaxRuns = 64;
    o.MaxResults = 1000000;
    o.MaxLocations = 4000000;
  }
  if (o.MaxBytes < 1 || static_cast<int64_t>(log.size()) > o.MaxBytes) return limitError("bytes");
  if (!o.Map) return base::NewError("map: no map document");
  if (base::Error err = mapdoc::Validate(*o.Map)) return base::Wrap(err, "map");
  const mapdoc::Document& map = *o.Map;
  if (base::HasPrefix(log, "\xEF\xBB\xBF")) log.remove_prefix(3);

  Members top;
  {
    json::Options opts = rawOptions();
    opts.trailing = json::Trailing::kRefuse;
    json::Tokenizer t(log, opts);
    auto first = t.Next();
    if (!first.ok()) return base::Wrap(first.error(), "SARIF");
    if (first->kind != json::TokenKind::kBeginObject) {
      return sarifError("cannot decode " + std::string(json::TokenKindName(first->kind)) + " as object at offset " +
                        std::to_string(first->begin));
    }
    for (;;) {
      auto n = t.Next();
      if (!n.ok()) return base::Wrap(n.error(), "SARIF");
      if (n->kind == json::TokenKind::kEndObject) break;
      std::string name(n->text);
      auto span = t.SkipValue();
      if (!span.ok()) return base::Wrap(span.error(), "SARIF");
      top[std::move(name)] = t.Text(*span);
    }
    auto end = t.Next();
    if (!end.ok()) {
      if (base::Is(end.error(), json::kErrTrailingValue)) return sarifError("trailing JSON value");
      return base::Wrap(end.error(), "SARIF");
    }
  }
  if (readString(top, "version") != std::optional<std::string>("2.1.0")) return sarifError("version must be 2.1.0");
  auto runsRaw = top.find("runs");
  if (runsRaw == top.end()) return sarifError("runs must be an array");
  const bool nullRuns = runsRaw->second == "null";
  std::vector<std::string_view> runs;
  if (!nullRuns) {
    auto list = readObjects(runsRaw->second);
    if (!list) return sarifError("runs must be an array");
    runs = std::move(*list);
  }
  if (o.MaxRuns < 1 || static_cast<int64_t>(runs.size()) > o.MaxRuns) return limitError("runs");

  const bool caseSensitive = o.CaseSensitive.value_or(!windowsPath(o.SourceURI));
  const Index index(map, caseSensitive);
  Annotated out;
  if (!nullRuns) out.summary.runs.emplace();
  std::map<std::tuple<std::string, std::string, std::string>, std::pair<const mapdoc::Node*, int64_t>> counts;
  int64_t results = 0, locations = 0;

  const auto annotateLocation = [&](std::string& text, std::string_view raw, const std::string& binding,
                                    const Bases& bases, std::set<std::string>& owners) -> base::Error {
    Members loc = *readObject(raw);
    Index::Owners found;
    if (binding == "mismatch") {
      found.outcome = "not_in_snapshot";
    } else {
      std::optional<Members> physical = member(loc, "physicalLocation");
      std::optional<Members> artifact = physical ? member(*physical, "artifactLocation") : std::nullopt;
      std::optional<std::string> uri = artifact ? readString(*artifact, "uri") : std::nullopt;
      if (!uri || uri->empty()) {
        found.outcome = "unresolvable_uri";
      } else {
        int64_t line = 0;
        if (std::optional<Members> region = member(*physical, "region")) {
          if (auto sl = region->find("startLine"); sl != region->end()) {
            if (std::optional<int64_t> v = json::ParseInt64(sl->second)) line = *v;
          }
        }
        internal::Resolved r =
            internal::resolveURI(*uri, stringOr(*artifact, "uriBaseId"), bases, o.SourceURI, caseSensitive);
        if (!r.outcome.empty()) {
          found.outcome = r.outcome;
        } else {
          found = index.own(r.path, line);
        }
      }
    }
    ++out.summary.resolutions[found.outcome];
    for (const auto* list : {&found.components, &found.deployables, &found.interfaces}) {
      owners.insert(list->begin(), list->end());
    }
    Members properties;
    if (auto p = loc.find("properties"); p != loc.end()) {
      std::optional<Members> m = readObject(p->second);
      if (!m) return sarifError("location properties must be an object");
      properties = std::move(*m);
    }
    const std::string annotation = annotationText(found);
    return writeObject(text, loc, {{"properties", [&](std::string& t) {
                                      return writeObject(t, properties, {{"tovrik.map", [&](std::string& a) {
                                                                            a += annotation;
                                                                            return base::Error();
                                                                          }}});
                                    }}});
  };

  const auto writeRuns = [&](std::string& text) -> base::Error {
    if (nullRuns) {
      text += "null";
      return base::Error();
    }
    text.push_back('[');
    for (size_t i = 0; i < runs.size(); ++i) {
      if (i) text.push_back(',');
      const Members run = *readObject(runs[i]);
      Identity id;
      if (std::optional<Members> tool = member(run, "tool")) {
        if (std::optional<Members> driver = member(*tool, "driver")) {
          id = {stringOr(*driver, "name"), stringOr(*driver, "version")};
        }
      }
      const std::string binding = runBinding(map, run, o.SourceDigest);
      out.summary.runs->push_back({static_cast<int64_t>(i), id.tool, id.version, binding});
      const Bases bases = baseTable(o, run);
      if (o.MaxResults < 1) return limitError("results");
      std::vector<std::string_view> list;
      auto resultsRaw = run.find("results");
      const bool noResults = resultsRaw == run.end() || resultsRaw->second == "null";
      if (!noResults) {
        auto objects = readObjects(resultsRaw->second);
        if (!objects) return sarifError("results must be an array");
        list = std::move(*objects);
      }
      results += static_cast<int64_t>(list.size());
      if (results > o.MaxResults) return limitError("results");
      TOVRIK_RETURN_IF_ERROR(
          writeObject(text, run, {{"results", [&](std::string& t) -> base::Error {
                                     if (noResults) {
                                       t += "null";
                                       return base::Error();
                                     }
                                     t.push_back('[');
                                     for (size_t k = 0; k < list.size(); ++k) {
                                       if (k) t.push_back(',');
                                       const Members result = *readObject(list[k]);
                                       std::set<std::string> owners;
                                       std::map<std::string, Writer> replaced;
                                       for (const char* name : {"locations", "relatedLocations"}) {
                                         auto m = result.find(name);
                                         if (m == result.end()) continue;
                                         if (o.MaxLocations < 1) return limitError("locations");
                                         if (m->second == "null") continue;
                                         auto locs = readObjects(m->second);
                                         if (!locs) return sarifError(std::string(name) + " must be an array");
                                         locations += static_cast<int64_t>(locs->size());
                                         if (locations > o.MaxLocations) return limitError("locations");
                                         replaced[name] = [&, locs = std::move(*locs)](std::string& lt) -> base::Error {
                                           lt.push_back('[');
                                           for (size_t l = 0; l < locs.size(); ++l) {
                                             if (l) lt.push_back(',');
                                             TOVRIK_RETURN_IF_ERROR(
                                                 annotateLocation(lt, locs[l], binding, bases, owners));
                                           }
                                           lt.push_back(']');
                                           return base::Error();
                                         };
                                       }
                                       TOVRIK_RETURN_IF_ERROR(writeObject(t, result, replaced));
                                       for (const std::string& owner : owners) {
                                         auto& c = counts[{owner, id.tool, id.version}];
                                         c.first = index.node(owner);
                                         ++c.second;
                                       }
                                     }
                                     t.push_back(']');
                                     return base::Error();
                                   }}}));
    }
    text.push_back(']');
    return base::Error();
  };

  // The annotated log is the input, compacted, plus about 120 bytes a location: one allocation up front.
  out.log.reserve(log.size() + log.size() / 2 + 4096);
  TOVRIK_RETURN_IF_ERROR(writeObject(out.log, top, {{"runs", writeRuns}}));
  out.log.push_back('\n');
  if (!counts.empty()) {
    out.summary.node_counts.emplace();
    for (const auto& [key, c] : counts) {
      const auto& [nodeID, tool, version] = key;
      out.summary.node_counts->push_back({nodeID, c.first ? c.first->kind : "", tool, version, c.second});
    }
  }
  return out;
}

void WriteJson(json::Writer& w, const RunSummary& v) {
  json::ObjectWriter o(w);
  o.Field("index", v.index).FieldOmitEmpty("tool", v.tool).FieldOmitEmpty("version", v.version);
  o.Field("binding", v.binding);
}

void WriteJson(json::Writer& w, const NodeCount& v) {
  json::ObjectWriter o(w);
  o.Field("node_id", v.node_id).Field("kind", v.kind).FieldOmitEmpty("tool", v.tool);
  o.FieldOmitEmpty("version", v.version).Field("count", v.count);
}

void WriteJson(json::Writer& w, const Summary& v) {
  json::ObjectWriter o(w);
  o.Field("runs", v.runs).Field("node_counts", v.node_counts).Field("resolutions", v.resolutions);
}

}  // namespace tovrik::providerjoin

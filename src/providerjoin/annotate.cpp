// The SARIF location annotation: a raw-member reading of the log (only the objects on the way to a location are
// taken apart), URI resolution against the map root, ownership through an index of ownership paths, and a
// compact writer that passes everything else through.
#include "providerjoin/annotate.h"

#include <algorithm>
#include <functional>
#include <set>
#include <tuple>
#include <unordered_map>

#include "base/path.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "json/raw.h"
#include "json/tokenizer.h"
#include "json/value.h"
#include "json/writer.h"
#include "providerjoin/internal.h"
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
  Members m;
  const base::Error err = json::ForEachMember(raw, rawOptions(), [&](std::string_view name, std::string_view value) {
    m.insert_or_assign(std::string(name), value);
    return base::Error();
  });
  if (err) return std::nullopt;
  return m;
}

// The elements of an array given as valid JSON text; nullopt when the text is no array.
std::optional<std::vector<std::string_view>> readArray(std::string_view raw) {
  auto items = json::RawElements(raw, rawOptions());
  if (!items.ok()) return std::nullopt;
  return std::move(items).value();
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
// rules; an object that repeats a name keeps the last value.
void appendCompact(json::Writer& out, std::string_view raw) { out.Copy(raw, rawOptions()); }

using Writer = std::function<base::Error(json::Writer&)>;

// An object with its members in byte order of their names: the replaced ones written by their writers (which may
// add members), the rest passed through.
base::Error writeObject(json::Writer& out, const Members& members, const std::map<std::string, Writer>& replaced) {
  out.BeginObject();
  auto m = members.begin();
  auto r = replaced.begin();
  while (m != members.end() || r != replaced.end()) {
    const bool takeReplaced = m == members.end() || (r != replaced.end() && r->first <= m->first);
    if (takeReplaced) {
      out.Name(r->first);
      TOVRIK_RETURN_IF_ERROR(r->second(out));
      if (m != members.end() && m->first == r->first) ++m;
      ++r;
    } else {
      out.Name(m->first);
      appendCompact(out, m->second);
      ++m;
    }
  }
  out.EndObject();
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

bool samePath(std::string_view a, std::string_view b, bool caseSensitive) {
  const std::string ca = base::path::Clean(slashes(std::string(a))), cb = base::path::Clean(slashes(std::string(b)));
  return caseSensitive ? ca == cb : base::unicode::EqualFold(ca, cb);
}

// The nodes owning one location: components, deployables, interfaces and the content role, with the outcome.
struct Owners {
  std::vector<size_t> components, deployables, interfaces;  // node positions, in map order until sorted by id
  std::string role;
  std::string outcome;
};

// Ownership of a map-relative path (in the index's case) at a line (0 for none). `found` is scratch space.
void own(const internal::OwnerIndex& index, const std::string& path, int64_t line, bool caseSensitive,
         std::vector<size_t>& found, Owners& o) {
  index.owning(path, found);
  for (size_t i : found) {
    const mapdoc::Node& n = index.node(i);
    if (n.kind == "component") {
      o.components.push_back(i);
    } else if (n.kind == "deployable") {
      o.deployables.push_back(i);
    } else if (n.kind == "interface") {
      for (const mapdoc::Evidence& e : n.evidence) {
        if (!samePath(e.path, path, caseSensitive)) continue;
        if (!e.span || line == 0 || (line >= e.span->start_line && line <= e.span->end_line)) {
          o.interfaces.push_back(i);
          break;
        }
      }
    } else if (n.kind == "content") {
      const std::string& role = n.Property("role");
      if (role.empty()) continue;
      for (const std::string& p : n.paths) {
        if (samePath(p, path, caseSensitive)) {
          o.role = role;
          break;
        }
      }
    }
  }
  for (auto* list : {&o.components, &o.deployables, &o.interfaces}) {
    std::sort(list->begin(), list->end(), [&](size_t a, size_t b) { return index.node(a).id < index.node(b).id; });
  }
  if (o.components.size() > 1 || o.deployables.size() > 1 || o.interfaces.size() > 1) {
    o.outcome = "ambiguous";
  } else if (!o.components.empty() || !o.deployables.empty() || !o.interfaces.empty() || !o.role.empty()) {
    o.outcome = "resolved";
  } else {
    o.outcome = "not_in_snapshot";
  }
}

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

// The annotation of one location in compact form.
std::string annotationText(const internal::OwnerIndex& index, const Owners& o) {
  json::Writer w(json::Style::kCompact);
  {
    json::ObjectWriter obj(w);
    obj.Field("resolution", o.outcome);
    for (const auto& [name, list] : {std::pair{"components", &o.components}, std::pair{"deployables", &o.deployables},
                                     std::pair{"interfaces", &o.interfaces}}) {
      json::Writer& a = obj.Key(name);
      a.BeginArray();
      for (size_t k : *list) a.String(index.node(k).id);
      a.EndArray();
    }
    obj.FieldOmitEmpty("content_role", o.role);
  }
  auto text = w.Text();
  return text.ok() ? *text : std::string();
}

// The compact text of a valid JSON value, written as the document writer writes it.
std::string compactText(std::string_view raw) {
  json::Writer w(json::Style::kCompact);
  appendCompact(w, raw);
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
    if (!base::path::Within(p, r)) return {"outside_root", ""};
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
  const internal::OwnerIndex index(map.nodes, caseSensitive);
  Annotated out;
  if (!nullRuns) out.summary.runs.emplace();
  // Owned results by (node id, tool, version); the keys view the map's ids and the runs' identities.
  std::vector<Identity> identities(runs.size());
  std::map<std::tuple<std::string_view, std::string_view, std::string_view>, std::pair<const mapdoc::Node*, int64_t>>
      counts;
  int64_t results = 0, locations = 0;
  std::vector<size_t> found;  // scratch for the index

  // A log names the same place again and again: within a run (whose base table is fixed) the answer for a
  // physical location's text is remembered, with its annotation and its compact form. The memo is emptied when it
  // reaches its bound, so it holds at most that many answers whatever the log.
  struct Located {
    Owners owned;
    std::string text;      // the annotation
    std::string physical;  // the physical location in compact form
  };
  constexpr size_t kMemoBound = 1 << 16;
  std::unordered_map<std::string_view, Located> memo;
  Located unresolvable, mismatch;
  unresolvable.owned.outcome = "unresolvable_uri";
  unresolvable.text = annotationText(index, unresolvable.owned);
  mismatch.owned.outcome = "not_in_snapshot";
  mismatch.text = annotationText(index, mismatch.owned);

  const auto locate = [&](std::string_view raw, const Bases& bases) -> const Located& {
    if (auto known = memo.find(raw); known != memo.end()) return known->second;
    Located l;
    const std::optional<Members> physical = readObject(raw);
    std::optional<Members> artifact = physical ? member(*physical, "artifactLocation") : std::nullopt;
    std::optional<std::string> uri = artifact ? readString(*artifact, "uri") : std::nullopt;
    if (!uri || uri->empty()) {
      l.owned.outcome = "unresolvable_uri";
    } else {
      int64_t line = 0;
      if (std::optional<Members> region = member(*physical, "region")) {
        if (auto sl = region->find("startLine"); sl != region->end()) {
          if (std::optional<int64_t> v = json::ParseInt64(sl->second)) line = *v;
        }
      }
      internal::Resolved r =
          internal::resolveURI(std::move(*uri), stringOr(*artifact, "uriBaseId"), bases, o.SourceURI, caseSensitive);
      if (!r.outcome.empty()) {
        l.owned.outcome = r.outcome;
      } else {
        own(index, r.path, line, caseSensitive, found, l.owned);
      }
    }
    l.text = annotationText(index, l.owned);
    l.physical = compactText(raw);
    if (memo.size() >= kMemoBound) memo.clear();
    return memo.emplace(raw, std::move(l)).first->second;
  };

  // The writers of a location's replaced members, made once: they write the location at hand.
  const Located* located = nullptr;
  std::optional<Members> properties;
  const std::map<std::string, Writer> annotation = {{"tovrik.map", [&](json::Writer& a) {
                                                       a.Encoded(located->text);
                                                       return base::Error();
                                                     }}};
  const Writer writeProperties = [&](json::Writer& t) { return writeObject(t, *properties, annotation); };
  const std::map<std::string, Writer> propertiesOnly = {{"properties", writeProperties}};
  const std::map<std::string, Writer> physicalAndProperties = {{"physicalLocation",
                                                                [&](json::Writer& t) {
                                                                  t.Encoded(located->physical);
                                                                  return base::Error();
                                                                }},
                                                               {"properties", writeProperties}};

  const auto annotateLocation = [&](json::Writer& text, std::string_view raw, const std::string& binding,
                                    const Bases& bases, std::vector<size_t>& owners) -> base::Error {
    const std::optional<Members> read = readObject(raw);
    const Members& loc = *read;
    const std::map<std::string, Writer>* replaced = &propertiesOnly;
    located = &mismatch;
    if (binding != "mismatch") {
      auto physical = loc.find("physicalLocation");
      located = physical == loc.end() ? &unresolvable : &locate(physical->second, bases);
      if (physical != loc.end()) replaced = &physicalAndProperties;
    }
    const Owners& owned = located->owned;
    ++out.summary.resolutions[owned.outcome];
    for (const auto* list : {&owned.components, &owned.deployables, &owned.interfaces}) {
      owners.insert(owners.end(), list->begin(), list->end());
    }
    properties.reset();
    if (auto p = loc.find("properties"); p != loc.end()) {
      properties = readObject(p->second);
      if (!properties) return sarifError("location properties must be an object");
    } else {
      properties.emplace();
    }
    return writeObject(text, loc, *replaced);
  };

  const auto writeRuns = [&](json::Writer& text) -> base::Error {
    if (nullRuns) {
      text.Null();
      return base::Error();
    }
    text.BeginArray();
    for (size_t i = 0; i < runs.size(); ++i) {
      const std::optional<Members> runRead = readObject(runs[i]);
      const Members& run = *runRead;
      Identity& id = identities[i];
      if (std::optional<Members> tool = member(run, "tool")) {
        if (std::optional<Members> driver = member(*tool, "driver")) {
          id = {stringOr(*driver, "name"), stringOr(*driver, "version")};
        }
      }
      const std::string binding = runBinding(map, run, o.SourceDigest);
      out.summary.runs->push_back({static_cast<int64_t>(i), id.tool, id.version, binding});
      const Bases bases = baseTable(o, run);
      memo.clear();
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
          writeObject(text, run,
                      {{"results", [&](json::Writer& t) -> base::Error {
                          if (noResults) {
                            t.Null();
                            return base::Error();
                          }
                          t.BeginArray();
                          for (size_t k = 0; k < list.size(); ++k) {
                            const std::optional<Members> resultRead = readObject(list[k]);
                            const Members& result = *resultRead;
                            std::vector<size_t> owners;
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
                              replaced[name] = [&, locs = std::move(*locs)](json::Writer& lt) -> base::Error {
                                lt.BeginArray();
                                for (size_t l = 0; l < locs.size(); ++l) {
                                  TOVRIK_RETURN_IF_ERROR(annotateLocation(lt, locs[l], binding, bases, owners));
                                }
                                lt.EndArray();
                                return base::Error();
                              };
                            }
                            TOVRIK_RETURN_IF_ERROR(writeObject(t, result, replaced));
                            std::sort(owners.begin(), owners.end());
                            owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
                            for (size_t owner : owners) {
                              const mapdoc::Node& n = index.node(owner);
                              auto& c = counts[{n.id, id.tool, id.version}];
                              c.first = &n;
                              ++c.second;
                            }
                          }
                          t.EndArray();
                          return base::Error();
                        }}}));
    }
    text.EndArray();
    return base::Error();
  };

  // The annotated log is the input, compacted, plus about 120 bytes a location: one allocation up front.
  json::Writer annotated(json::Style::kCompact);
  annotated.Reserve(log.size() + log.size() / 2 + 4096);
  TOVRIK_RETURN_IF_ERROR(writeObject(annotated, top, {{"runs", writeRuns}}));
  TOVRIK_ASSIGN_OR_RETURN(out.log, annotated.Document());
  if (!counts.empty()) {
    out.summary.node_counts.emplace();
    for (const auto& [key, c] : counts) {
      const auto& [nodeID, tool, version] = key;
      out.summary.node_counts->push_back(
          {std::string(nodeID), c.first->kind, std::string(tool), std::string(version), c.second});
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

// The SARIF location annotation: a raw-member reading of the log (only the objects on the way to a location are
// taken apart), URI resolution against the map root, ownership through an index of ownership paths, and a
// compact writer that passes everything else through.
#include "providerjoin/annotate.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <set>
#include <span>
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

// One member of an object: its unescaped name and the raw JSON text of its value. The name views the input when
// it needs no unescaping, otherwise a string kept by Names.
struct Member {
  std::string_view name;
  std::string_view value;
};
// The members of an object in byte order of their names, the last of repeated names kept.
using Members = std::vector<Member>;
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

// The unescaped member names that do not stand in the input as they are, kept for the whole annotation.
class Names {
 public:
  // A name token's text, valid as long as the input of `tok` and this store.
  std::string_view keep(const json::Tokenizer& tok, std::string_view name) {
    const std::string_view in = tok.input();
    const std::less<const char*> before;
    if (!before(name.data(), in.data()) && !before(in.data() + in.size(), name.data() + name.size())) return name;
    return kept_.emplace_back(name);
  }

 private:
  std::deque<std::string> kept_;
};

// Orders the members from position `from` on by name, keeping the last of repeated names.
void settle(Members& m, size_t from) {
  const auto first = m.begin() + static_cast<std::ptrdiff_t>(from);
  std::stable_sort(first, m.end(), [](const Member& a, const Member& b) { return a.name < b.name; });
  auto kept = first;
  for (auto it = first; it != m.end(); ++it) {
    if (it + 1 != m.end() && (it + 1)->name == it->name) continue;
    *kept++ = *it;
  }
  m.erase(kept, m.end());
}

// Appends the members of the object whose opening brace `tok` has just returned, up to and including its closing
// brace: each value is read by `value(name)`, which returns its span (by default it is skipped).
template <typename Value>
base::Error collectMembers(json::Tokenizer& tok, Names& names, Members& out, Value&& value) {
  const size_t from = out.size();
  for (;;) {
    TOVRIK_ASSIGN_OR_RETURN(json::Token n, tok.Next());
    if (n.kind == json::TokenKind::kEndObject) {
      settle(out, from);
      return base::Error();
    }
    const std::string_view name = names.keep(tok, n.text);
    TOVRIK_ASSIGN_OR_RETURN(json::Span span, value(name));
    out.push_back({name, tok.Text(span)});
  }
}

base::Error collectMembers(json::Tokenizer& tok, Names& names, Members& out) {
  return collectMembers(tok, names, out, [&](std::string_view) { return tok.SkipValue(); });
}

// Skips the rest of the object whose opening brace `tok` has just returned; the offset just past its closing brace.
base::Result<size_t> skipObject(json::Tokenizer& tok) {
  for (size_t open = 1;;) {
    TOVRIK_ASSIGN_OR_RETURN(json::Token t, tok.Next());
    if (t.kind == json::TokenKind::kBeginObject || t.kind == json::TokenKind::kBeginArray) ++open;
    if (t.kind == json::TokenKind::kEndObject || t.kind == json::TokenKind::kEndArray) {
      if (--open == 0) return t.end;
    }
  }
}

// Reads the value that comes next: when it is an array, `object(begin)` reads each element that is an object from
// just after its opening brace (at offset `begin`) to its closing brace, and the other elements are skipped.
// `objects` tells whether the value is an array of objects only. The value's span.
template <typename Object>
base::Result<json::Span> readArrayOfObjects(json::Tokenizer& tok, bool& objects, Object&& object) {
  TOVRIK_ASSIGN_OR_RETURN(json::Token first, tok.PeekValue());
  objects = first.kind == json::TokenKind::kBeginArray;
  if (!objects) return tok.SkipValue();
  (void)tok.Next();
  for (;;) {
    TOVRIK_ASSIGN_OR_RETURN(json::Token next, tok.Peek());
    if (next.kind == json::TokenKind::kEndArray) {
      (void)tok.Next();
      return json::Span{first.begin, next.end};
    }
    if (next.kind == json::TokenKind::kBeginObject) {
      (void)tok.Next();
      TOVRIK_RETURN_IF_ERROR(object(next.begin));
    } else {
      objects = false;
      auto skipped = tok.SkipValue();
      if (!skipped.ok()) return skipped.error();
    }
  }
}

// What the reading of the log keeps of a run: its members and the texts of its results (when an array of objects).
struct RunRead {
  Members members;
  bool resultsObjects = false;
  std::vector<std::string_view> results;
};

// One location list of a result as read: the members of every location, each location a range of them.
struct LocationList {
  Members members;
  std::vector<std::pair<size_t, size_t>> ranges;
  bool objects = false;
  void clear() {
    members.clear();
    ranges.clear();
    objects = false;
  }
};

const Member* find(std::span<const Member> m, std::string_view name) {
  auto it = std::lower_bound(m.begin(), m.end(), name, [](const Member& a, std::string_view n) { return a.name < n; });
  return it != m.end() && it->name == name ? &*it : nullptr;
}

// The members of an object given as valid JSON text into `out` (replaced); false when the text is no object.
bool readObjectInto(std::string_view raw, Names& names, Members& out) {
  out.clear();
  json::Tokenizer t(raw, rawOptions());
  auto first = t.Next();
  if (!first.ok() || first->kind != json::TokenKind::kBeginObject) return false;
  return !collectMembers(t, names, out) && t.Next().ok();
}

// The members of an object given as valid JSON text; nullopt when the text is no object.
std::optional<Members> readObject(std::string_view raw, Names& names) {
  Members m;
  if (!readObjectInto(raw, names, m)) return std::nullopt;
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

std::optional<std::string> readString(std::span<const Member> m, const char* name) {
  const Member* it = find(m, name);
  if (!it || it->value.empty() || it->value.front() != '"') return std::nullopt;
  json::Tokenizer t(it->value, rawOptions());
  auto tok = t.Next();
  if (!tok.ok()) return std::nullopt;
  return std::string(tok->text);
}

std::string stringOr(std::span<const Member> m, const char* name) { return readString(m, name).value_or(""); }

std::optional<Members> member(std::span<const Member> m, const char* name, Names& names) {
  const Member* it = find(m, name);
  if (!it) return std::nullopt;
  return readObject(it->value, names);
}

// Compact text of a valid JSON value: member order kept, numbers as written, strings escaped by the writer's
// rules; an object that repeats a name keeps the last value. Every "uri" member on the way (an artifact's, a
// base id's, a code flow's) is passed on without its user information, query and fragment, as the locations are.
void appendCompact(json::Writer& out, std::string_view raw) {
  // Only a text that holds the name, or an escape that could spell it, is looked through.
  if (raw.find("\"uri\"") == std::string_view::npos && raw.find("\\u") == std::string_view::npos) {
    out.Copy(raw, rawOptions());
    return;
  }
  struct Cut {
    size_t begin, end;
    std::string uri;
  };
  std::vector<Cut> cuts;
  json::Tokenizer t(raw, rawOptions());
  bool afterURI = false;
  for (;;) {
    base::Result<json::Token> next = t.Next();
    if (!next.ok() || next->kind == json::TokenKind::kEnd) break;  // Copy gives the error
    if (afterURI && next->kind == json::TokenKind::kString) {
      std::string shown = internal::WithoutCredentials(next->text);
      if (shown != next->text) cuts.push_back({next->begin, next->end, std::move(shown)});
    }
    afterURI = next->kind == json::TokenKind::kName && next->text == "uri";
  }
  if (cuts.empty()) {
    out.Copy(raw, rawOptions());
    return;
  }
  std::string text;
  text.reserve(raw.size());
  size_t at = 0;
  for (const Cut& c : cuts) {
    text.append(raw.substr(at, c.begin - at));
    json::Writer quoted(json::Style::kCompact);
    quoted.String(c.uri);
    base::Result<std::string> q = quoted.Text();
    text.append(q.ok() ? *q : std::string("\"\""));
    at = c.end;
  }
  text.append(raw.substr(at));
  out.Copy(text, rawOptions());
}

// An object with its members in byte order of their names: the member named replaced[i] (names in byte order)
// written by write(out, i), whether the object has it or not (a writer may add members); the rest passed through.
template <typename Write>
base::Error writeObject(json::Writer& out, std::span<const Member> members, std::span<const std::string_view> replaced,
                        Write&& write) {
  out.BeginObject();
  auto m = members.begin();
  auto r = replaced.begin();
  while (m != members.end() || r != replaced.end()) {
    const bool takeReplaced = m == members.end() || (r != replaced.end() && *r <= m->name);
    if (takeReplaced) {
      out.Name(*r);
      TOVRIK_RETURN_IF_ERROR(write(out, static_cast<size_t>(r - replaced.begin())));
      if (m != members.end() && m->name == *r) ++m;
      ++r;
    } else {
      out.Name(m->name);
      appendCompact(out, m->value);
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
    if (n.kind == mapdoc::NodeKind::kComponent) {
      o.components.push_back(i);
    } else if (n.kind == mapdoc::NodeKind::kDeployable) {
      o.deployables.push_back(i);
    } else if (n.kind == mapdoc::NodeKind::kInterface) {
      for (const mapdoc::Evidence& e : n.evidence) {
        if (!samePath(e.path, path, caseSensitive)) continue;
        if (!e.span || line == 0 || (line >= e.span->start_line && line <= e.span->end_line)) {
          o.interfaces.push_back(i);
          break;
        }
      }
    } else if (n.kind == mapdoc::NodeKind::kContent) {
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

RunBinding runBinding(const mapdoc::Document& map, const Members& run, const std::optional<mapdoc::Digest>& digest,
                      Names& names) {
  if (map.source.mode == mapdoc::SourceMode::kDirectory) {
    if (!map.source.digest || !digest) return RunBinding::kUnknown;
    const mapdoc::Digest& a = *map.source.digest;
    return a.algorithm == digest->algorithm && a.scope == digest->scope && a.value == digest->value
               ? RunBinding::kMatched
               : RunBinding::kMismatch;
  }
  const Member* vcp = find(run, "versionControlProvenance");
  if (!vcp) return RunBinding::kUnknown;
  auto entries = readObjects(vcp->value);
  if (!entries) return RunBinding::kUnknown;
  for (std::string_view e : *entries) {
    std::optional<Members> m = readObject(e, names);
    std::string revision = m ? stringOr(*m, "revisionId") : "";
    if (revision.empty()) continue;
    const std::string& expected = map.source.commit.empty() ? map.source.revision : map.source.commit;
    if (!fullObjectID(expected) || !fullObjectID(revision)) return RunBinding::kUnknown;
    return base::EqualFoldASCII(expected, revision) ? RunBinding::kMatched : RunBinding::kMismatch;
  }
  return RunBinding::kUnknown;
}

Bases baseTable(const AnnotateOptions& opts, const Members& run, Names& names) {
  Bases bases;
  for (const auto& [name, uri] : opts.URIBases) {
    const std::string bare(base::Trim(name, "%"));
    bases[bare] = {uri, ""};
    bases["%" + bare + "%"] = {uri, ""};
  }
  if (std::optional<Members> declared = member(run, "originalUriBaseIds", names)) {
    for (const auto& [name, raw] : *declared) {
      std::optional<Members> b = readObject(raw, names);
      if (!b) continue;
      bases[std::string(name)] = {stringOr(*b, "uri"), stringOr(*b, "uriBaseId")};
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

// The compact text of a physical location whose artifact location's "uri" is replaced by `uri`.
std::string withURI(std::span<const Member> physical, std::span<const Member> artifact, std::string_view uri) {
  static constexpr std::string_view kArtifact[] = {"artifactLocation"};
  static constexpr std::string_view kURI[] = {"uri"};
  json::Writer w(json::Style::kCompact);
  (void)writeObject(w, physical, kArtifact, [&](json::Writer& a, size_t) {
    return writeObject(a, artifact, kURI, [&](json::Writer& u, size_t) {
      u.String(uri);
      return base::Error();
    });
  });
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

  // One reading of the whole log, which checks it: the top-level members, and down the runs, each run's members and
  // the texts of its results. Each result is read once more on its own, down to its locations' members.
  Names names;
  Members top;
  std::vector<RunRead> runReads;
  bool runsObjects = false;  // the (last) runs member is an array of objects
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
    const auto readRun = [&] {
      RunRead& run = runReads.emplace_back();
      return collectMembers(t, names, run.members, [&](std::string_view name) {
        if (name != "results") return t.SkipValue();
        run.results.clear();
        return readArrayOfObjects(t, run.resultsObjects, [&](size_t begin) -> base::Error {
          TOVRIK_RETURN_IF_ERROR(o.Ctx.Err());
          TOVRIK_ASSIGN_OR_RETURN(size_t end, skipObject(t));
          run.results.push_back(log.substr(begin, end - begin));
          return base::Error();
        });
      });
    };
    const base::Error err = collectMembers(t, names, top, [&](std::string_view name) {
      if (name != "runs") return t.SkipValue();
      runReads.clear();
      return readArrayOfObjects(t, runsObjects, [&](size_t) { return readRun(); });
    });
    if (err) return o.Ctx.Done() ? o.Ctx.Err() : base::Wrap(err, "SARIF");
    auto end = t.Next();
    if (!end.ok()) {
      if (base::Is(end.error(), json::kErrTrailingValue)) return sarifError("trailing JSON value");
      return base::Wrap(end.error(), "SARIF");
    }
  }
  if (readString(top, "version") != std::optional<std::string>("2.1.0")) return sarifError("version must be 2.1.0");
  const Member* runsRaw = find(top, "runs");
  if (!runsRaw) return sarifError("runs must be an array");
  const bool nullRuns = runsRaw->value == "null";
  if (nullRuns) {
    runReads.clear();
  } else if (!runsObjects) {
    return sarifError("runs must be an array");
  }
  if (o.MaxRuns < 1 || static_cast<int64_t>(runReads.size()) > o.MaxRuns) return limitError("runs");

  const bool caseSensitive = o.CaseSensitive.value_or(!windowsPath(o.SourceURI));
  const internal::OwnerIndex index(map.nodes, caseSensitive);
  Annotated out;
  // A log without runs, null or an empty array, has no run summaries: its list is written as null.
  if (!runReads.empty()) out.summary.runs.emplace();
  // Owned results by (node id, tool, version); the keys view the map's ids and the runs' identities.
  std::vector<Identity> identities(runReads.size());
  std::map<std::tuple<std::string_view, std::string_view, std::string_view>, std::pair<const mapdoc::Node*, int64_t>>
      counts;
  // Within a run, owned results by node position: the nodes counted, and their counts.
  std::vector<int64_t> runCounts(map.nodes.size());
  std::vector<size_t> counted;
  int64_t results = 0, locations = 0;
  std::vector<size_t> found;  // scratch for the index

  // A log names the same place again and again: within a run (whose base table is fixed) the answer for a
  // physical location's text is remembered, with its annotation and its compact form. The memo is emptied when it
  // reaches its bound, so it holds at most that many answers whatever the log.
  struct Located {
    Owners owned;
    std::string text;          // the annotation
    std::string physical;      // the physical location in compact form
    int64_t* tally = nullptr;  // the summary's count of its outcome, once counted
  };
  constexpr size_t kMemoBound = 1 << 16;
  std::unordered_map<std::string_view, Located> memo;
  Located unresolvable, mismatch;
  unresolvable.owned.outcome = "unresolvable_uri";
  unresolvable.text = annotationText(index, unresolvable.owned);
  mismatch.owned.outcome = "not_in_snapshot";
  mismatch.text = annotationText(index, mismatch.owned);

  const auto locate = [&](std::string_view raw, const Bases& bases) -> Located& {
    if (auto known = memo.find(raw); known != memo.end()) return known->second;
    Located l;
    const std::optional<Members> physical = readObject(raw, names);
    std::optional<Members> artifact = physical ? member(*physical, "artifactLocation", names) : std::nullopt;
    std::optional<std::string> uri = artifact ? readString(*artifact, "uri") : std::nullopt;
    // The location is passed on with its URI's credentials removed; one without any keeps its text as written.
    std::string shown = uri ? internal::WithoutCredentials(*uri) : std::string();
    const bool scrubbed = uri && shown != *uri;
    if (!uri || uri->empty()) {
      l.owned.outcome = "unresolvable_uri";
    } else {
      int64_t line = 0;
      if (std::optional<Members> region = member(*physical, "region", names)) {
        if (const Member* sl = find(*region, "startLine")) {
          if (std::optional<int64_t> v = json::ParseInt64(sl->value)) line = *v;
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
    if (scrubbed) {
      l.physical = withURI(*physical, *artifact, shown);
    } else {
      l.physical = compactText(raw);
    }
    if (memo.size() >= kMemoBound) memo.clear();
    return memo.emplace(raw, std::move(l)).first->second;
  };

  // A location's replaced members: its properties (which get the annotation), and its physical location when
  // it was located (written in compact form).
  static constexpr std::string_view kPropertiesOnly[] = {"properties"};
  static constexpr std::string_view kPhysicalAndProperties[] = {"physicalLocation", "properties"};
  static constexpr std::string_view kAnnotation[] = {"tovrik.map"};
  Members properties;
  std::vector<size_t> owners;  // the owners of the result at hand

  const auto annotateLocation = [&](json::Writer& text, std::span<const Member> loc, RunBinding binding,
                                    const Bases& bases) -> base::Error {
    std::span<const std::string_view> replaced = kPropertiesOnly;
    Located* located = &mismatch;
    if (binding != RunBinding::kMismatch) {
      const Member* physical = find(loc, "physicalLocation");
      located = physical ? &locate(physical->value, bases) : &unresolvable;
      if (physical) replaced = kPhysicalAndProperties;
    }
    const Owners& owned = located->owned;
    if (!located->tally) located->tally = &out.summary.resolutions[owned.outcome];
    ++*located->tally;
    for (const auto* list : {&owned.components, &owned.deployables, &owned.interfaces}) {
      owners.insert(owners.end(), list->begin(), list->end());
    }
    properties.clear();
    if (const Member* p = find(loc, "properties")) {
      if (!readObjectInto(p->value, names, properties)) return sarifError("location properties must be an object");
    }
    return writeObject(text, loc, replaced, [&](json::Writer& w, size_t i) {
      if (replaced[i] == "physicalLocation") {
        w.Encoded(located->physical);
        return base::Error();
      }
      return writeObject(w, properties, kAnnotation, [&](json::Writer& a, size_t) {
        a.Encoded(located->text);
        return base::Error();
      });
    });
  };

  // The result at hand: its members, and its location lists as read (locations, then relatedLocations).
  static constexpr std::string_view kLocationLists[] = {"locations", "relatedLocations"};
  Members result;
  LocationList lists[2];
  const auto readResult = [&](std::string_view raw) -> base::Error {
    json::Tokenizer t(raw, rawOptions());
    TOVRIK_ASSIGN_OR_RETURN(json::Token first, t.Next());
    if (first.kind != json::TokenKind::kBeginObject) return sarifError("results must be an array");
    result.clear();
    for (LocationList& l : lists) l.clear();
    return collectMembers(t, names, result, [&](std::string_view name) {
      LocationList* list = name == kLocationLists[0] ? &lists[0] : name == kLocationLists[1] ? &lists[1] : nullptr;
      if (!list) return t.SkipValue();
      list->clear();
      return readArrayOfObjects(t, list->objects, [&](size_t) -> base::Error {
        const size_t from = list->members.size();
        TOVRIK_RETURN_IF_ERROR(collectMembers(t, names, list->members));
        list->ranges.emplace_back(from, list->members.size());
        return base::Error();
      });
    });
  };

  const auto writeRuns = [&](json::Writer& text) -> base::Error {
    if (nullRuns) {
      text.Null();
      return base::Error();
    }
    text.BeginArray();
    for (size_t i = 0; i < runReads.size(); ++i) {
      const Members& run = runReads[i].members;
      Identity& id = identities[i];
      if (std::optional<Members> tool = member(run, "tool", names)) {
        if (std::optional<Members> driver = member(*tool, "driver", names)) {
          id = {stringOr(*driver, "name"), stringOr(*driver, "version")};
        }
      }
      const RunBinding binding = runBinding(map, run, o.SourceDigest, names);
      out.summary.runs->push_back({static_cast<int64_t>(i), id.tool, id.version, binding});
      const Bases bases = baseTable(o, run, names);
      memo.clear();
      if (o.MaxResults < 1) return limitError("results");
      const Member* resultsRaw = find(run, "results");
      const bool noResults = !resultsRaw || resultsRaw->value == "null";
      if (!noResults && !runReads[i].resultsObjects) return sarifError("results must be an array");
      const std::vector<std::string_view> none;
      const std::vector<std::string_view>& list = noResults ? none : runReads[i].results;
      results += static_cast<int64_t>(list.size());
      if (results > o.MaxResults) return limitError("results");
      static constexpr std::string_view kResults[] = {"results"};
      TOVRIK_RETURN_IF_ERROR(writeObject(text, run, kResults, [&](json::Writer& t, size_t) -> base::Error {
        if (noResults) {
          t.Null();
          return base::Error();
        }
        t.BeginArray();
        for (std::string_view raw : list) {
          TOVRIK_RETURN_IF_ERROR(o.Ctx.Err());
          TOVRIK_RETURN_IF_ERROR(readResult(raw));
          std::string_view replaced[2];
          size_t nReplaced = 0;
          for (size_t j = 0; j < 2; ++j) {
            const Member* m = find(result, kLocationLists[j]);
            if (!m) continue;
            if (o.MaxLocations < 1) return limitError("locations");
            if (m->value == "null") continue;
            if (!lists[j].objects) return sarifError(std::string(kLocationLists[j]) + " must be an array");
            locations += static_cast<int64_t>(lists[j].ranges.size());
            if (locations > o.MaxLocations) return limitError("locations");
            replaced[nReplaced++] = kLocationLists[j];
          }
          owners.clear();
          TOVRIK_RETURN_IF_ERROR(writeObject(t, result, std::span<const std::string_view>(replaced, nReplaced),
                                             [&](json::Writer& lt, size_t r) -> base::Error {
                                               const LocationList& l = lists[replaced[r] == kLocationLists[0] ? 0 : 1];
                                               lt.BeginArray();
                                               for (const auto& [from, to] : l.ranges) {
                                                 const std::span<const Member> loc(l.members.data() + from, to - from);
                                                 TOVRIK_RETURN_IF_ERROR(annotateLocation(lt, loc, binding, bases));
                                               }
                                               lt.EndArray();
                                               return base::Error();
                                             }));
          std::sort(owners.begin(), owners.end());
          owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
          for (size_t owner : owners) {
            if (runCounts[owner]++ == 0) counted.push_back(owner);
          }
        }
        t.EndArray();
        return base::Error();
      }));
      for (size_t owner : counted) {
        const mapdoc::Node& n = index.node(owner);
        auto& c = counts[{n.id, id.tool, id.version}];
        c.first = &n;
        c.second += runCounts[owner];
        runCounts[owner] = 0;
      }
      counted.clear();
    }
    text.EndArray();
    return base::Error();
  };

  // The annotated log is the input, compacted, plus the annotation of each location (about 150 bytes for one
  // owner), which can be three times what the location took in the log: room for four times the log is set aside
  // once, so that the text is not moved as it grows. The writer touches only the room its text reaches, so the
  // room costs address space, not memory: a log with few locations holds no more than its own annotated size. For
  // the summary alone the same walk runs with a writer that only counts.
  json::Writer annotated =
      o.SummaryOnly ? json::Writer::Counter(json::Style::kCompact) : json::Writer(json::Style::kCompact);
  annotated.Reserve(4 * log.size() + 4096);
  static constexpr std::string_view kRuns[] = {"runs"};
  TOVRIK_RETURN_IF_ERROR(writeObject(annotated, top, kRuns, [&](json::Writer& w, size_t) { return writeRuns(w); }));
  TOVRIK_ASSIGN_OR_RETURN(out.log, annotated.Document());
  if (!counts.empty()) {
    out.summary.node_counts.emplace();
    for (const auto& [key, c] : counts) {
      const auto& [nodeID, tool, version] = key;
      out.summary.node_counts->push_back({std::string(nodeID), std::string(mapdoc::Spell(c.first->kind)),
                                          std::string(tool), std::string(version), c.second});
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

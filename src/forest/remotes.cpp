// Remote addresses: reading them from a configuration file, removing credentials, and classifying local paths.
#include <algorithm>
#include <map>

#include "base/credentials.h"
#include "base/path.h"
#include "base/strings.h"
#include "forest/forest.h"

namespace tovrik::forest {

void WriteJson(json::Writer& w, const Remote& r) {
  w.BeginObject();
  w.Name("name");
  w.String(r.Name);
  if (!r.Kind.empty()) {
    w.Name("kind");
    w.String(r.Kind);
  }
  w.Name("url");
  if (r.URL)
    w.String(*r.URL);
  else
    w.Null();
  if (r.Redacted) {
    w.Name("redacted");
    w.Bool(true);
  }
  w.EndObject();
}

bool IsLocalRemoteURL(std::string_view a) {
  if (base::HasPrefix(a, "/") || base::HasPrefix(a, "./") || base::HasPrefix(a, "../") ||
      base::HasPrefix(a, "file://") || base::HasPrefix(a, "\\\\")) {
    return true;
  }
  return a.size() >= 3 && a[1] == ':' && (a[2] == '/' || a[2] == '\\');
}

namespace {

// git writes a value in double quotes when it holds "#" or ";" (an address with a fragment, say): such a value
// is read up to its closing quote, with \" and \\ unescaped, so that the quote does not become part of it.
std::string Unquote(std::string_view v) {
  if (v.empty() || v.front() != '"') return std::string(v);
  std::string out;
  for (size_t i = 1; i < v.size(); ++i) {
    if (v[i] == '"') return out;
    if (v[i] == '\\' && i + 1 < v.size()) ++i;
    out.push_back(v[i]);
  }
  return std::string(v);  // unterminated: as written
}

}  // namespace

std::vector<Remote> parseGitConfigRemotes(std::string_view content) {
  std::map<std::string, Remote> remotes;
  std::optional<std::string> section;
  size_t pos = 0;
  while (pos < content.size()) {
    size_t nl = content.find('\n', pos);
    if (nl == std::string_view::npos) nl = content.size();
    std::string_view line = base::TrimSpaceASCII(content.substr(pos, nl - pos));
    pos = nl + 1;
    if (line.size() > (size_t{64} << 10)) continue;
    if (base::HasPrefix(line, "[remote ") && base::HasSuffix(line, "]")) {
      std::string_view name = line.substr(8, line.size() - 9);
      name = base::Trim(name, "\"");
      section = std::string(name);
      auto& r = remotes[*section];
      r.Name = *section;
      continue;
    }
    if (base::HasPrefix(line, "[")) {
      section.reset();
      continue;
    }
    if (!section) continue;
    auto kv = base::Cut(line, "=");
    if (!kv.found || base::TrimSpaceASCII(kv.before) != "url") continue;
    Remote& r = remotes[*section];
    if (!r.URL) r.URL = base::StripCredentials(Unquote(base::TrimSpaceASCII(kv.after)));
  }
  std::vector<Remote> out;
  for (auto& [name, r] : remotes) out.push_back(std::move(r));
  return out;
}

namespace {

// Windows path rules as string rules, so that a drive or UNC address reads as absolute here too.
bool IsNativeAbs(std::string_view p) {
  return base::HasPrefix(p, "/") || base::HasPrefix(p, "\\\\") ||
         (p.size() >= 3 && p[1] == ':' && (p[2] == '/' || p[2] == '\\'));
}

std::string Slashes(std::string_view p) {
  std::string s(p);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

// The address as an absolute path. Every result is cleaned, so that "file:///forest/../elsewhere" cannot pass
// for a path inside the forest.
std::string resolveLocalRemotePath(std::string_view address, std::string_view repositoryDir) {
  if (base::HasPrefix(address, "file://")) {
    std::string_view rest = address.substr(7);
    if (!base::HasPrefix(rest, "/")) {
      if (size_t slash = rest.find('/'); slash != std::string_view::npos) rest = rest.substr(slash);
    }
    return base::path::Clean(Slashes(rest));
  }
  if (IsNativeAbs(address)) {
    std::string s = Slashes(address);
    if (base::HasPrefix(s, "//")) return "//" + base::path::Clean("/" + s.substr(2)).substr(1);
    return base::path::Clean(s);
  }
  return base::path::Join({Slashes(repositoryDir), Slashes(address)});
}

}  // namespace

Remote ClassifyRemote(const Remote& remote, std::string_view forestDir, std::string_view repositoryDir) {
  if (!remote.URL || !IsLocalRemoteURL(*remote.URL)) return remote;
  std::string resolved = resolveLocalRemotePath(*remote.URL, repositoryDir);
  std::string forest = base::path::Clean(Slashes(forestDir));
  Remote out = remote;
  out.Kind = std::string(kRemoteLocalPath);
  if (resolved == forest) {
    out.URL = ".";
    return out;
  }
  std::string prefix = forest == "/" ? forest : forest + "/";
  if (base::HasPrefix(resolved, prefix)) {
    out.URL = resolved.substr(prefix.size());
    return out;
  }
  out.URL.reset();
  out.Redacted = true;
  return out;
}

}  // namespace tovrik::forest

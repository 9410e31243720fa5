// The inputs of the static MSBuild evaluation: text helpers, the path index over the run's inventory, the strict
// MSBuild tree reader and the global.json SDK overrides.
#include <algorithm>

#include "base/context.h"
#include "base/path.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "json/value.h"
#include "jsontext/jsontext.h"
#include "lockfiles/nuget.h"
#include "xml/tokenizer.h"
#include "xml/tree.h"
#include "xmlencoding/decode.h"

namespace tovrik::lockfiles::internal {

// Pure ASCII takes the cheaper bytewise path; other text is lowered by Unicode rules, so "É" and
// "é" give the same key. The index lowers stored paths and queries with this one function;
// lowering one side differently would make lookups miss.
std::string lowerText(std::string_view s) {
  if (base::IsASCII(s)) return base::ToLowerASCII(s);
  return base::unicode::ToLower(s);
}

std::string_view trimText(std::string_view s) { return base::unicode::TrimSpace(s); }

// Collapses each run of white space to one space and bounds the result to 203 bytes: at most 200
// bytes of text plus three dots.
std::string nugetDetail(std::string_view text) {
  // A NUL (a global.json string may hold one) would make the detail invalid report text: it is qualified as
  // U+FFFD instead.
  std::string clean;
  if (text.find('\0') != std::string_view::npos) {
    // The explicit length 1 is needed, because a view built from the bare literal would end at the
    // NUL and be empty. The replaced text lives in clean, which is declared outside this block
    // because text goes on pointing into it.
    clean = base::ReplaceAll(text, std::string_view("\0", 1), "\xEF\xBF\xBD");
    text = clean;
  }
  std::string out;
  for (std::string_view piece : base::unicode::Fields(text)) {
    if (!out.empty()) out.push_back(' ');
    out.append(piece);
  }
  if (out.size() <= 200) return out;
  // The text is longer than 200 bytes here, so out[200] exists. While the byte at the cut is a
  // UTF-8 continuation byte (10xxxxxx), the cut moves left, so no character is split. With 199
  // letters and then C3 A9, out[200] is A9, the cut becomes 199 and the whole character goes.
  size_t cut = 200;
  while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
  out.resize(cut);
  out += "...";
  return out;
}

// A star stands for any run of bytes, including none and including '/'. The first piece is
// anchored at the start, the last at the end, and those between are taken at their leftmost
// position. For "a*b*b" on "abb", at goes from 1 to 2 and the last "b" fits in the one byte left.
bool nugetGlobMatch(std::string_view pattern, std::string_view text) {
  std::vector<std::string_view> pieces = base::Split(pattern, "*");
  if (pieces.size() == 1) return pattern == text;
  if (!base::HasPrefix(text, pieces.front())) return false;
  size_t at = pieces.front().size();
  for (size_t i = 1; i + 1 < pieces.size(); ++i) {
    const size_t found = text.find(pieces[i], at);
    if (found == std::string_view::npos) return false;
    at = found + pieces[i].size();
  }
  const std::string_view last = pieces.back();
  // The length test keeps the suffix from reusing bytes that are already matched: "a*a" on "a" has
  // at = 1 and no bytes left, so it fails although prefix and suffix both fit. The subtraction
  // cannot wrap, since at never passes the end of text.
  return text.size() - at >= last.size() && base::HasSuffix(text, last);
}

bool safeNuGetPackageID(std::string_view id) {
  if (id.empty() || id.size() > 256) return false;
  return std::all_of(id.begin(), id.end(),
                     [](char c) { return base::IsAlnumASCII(c) || c == '.' || c == '-' || c == '_'; });
}

// Both "." and an empty dir stand for the root, where the bare name is returned without a leading
// "./" or "/".
std::string joinDir(std::string_view dir, std::string_view name) {
  if (dir == "." || dir.empty()) return std::string(name);
  std::string out(dir);
  out.push_back('/');
  out.append(name);
  return out;
}

// Drops only the last extension, so "App.Api.csproj" gives "App.Api"; a name without a dot is kept
// whole.
std::string projectName(std::string_view manifest) {
  const std::string_view name = baseName(manifest);
  const size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

std::string nugetDefaultName(std::string_view manifest) {
  std::string name = projectName(manifest);
  std::replace(name.begin(), name.end(), ' ', '_');
  return "packages." + name + ".lock.json";
}

// ---- the file index ----

NuGetFileIndex::NuGetFileIndex(const std::map<std::string, File>& files, bool complete) : complete_(complete) {
  files_.reserve(files.size());
  // The map yields paths in byte order, so the lists in byLower_ and byDir_ are ordered without a
  // sort. Non-regular entries are stored too; caseVariants and matching filter them out, while
  // inDir does not.
  for (const auto& [path, f] : files) {
    files_.emplace(path, f);
    std::string lower = lowerText(path);
    auto [it, fresh] = byLower_.try_emplace(lower);
    // Each lowered path enters lowerSorted_ once, however many spellings share it; a second entry
    // would make matching return all those spellings twice.
    if (fresh) lowerSorted_.push_back(lower);
    it->second.push_back(path);
    byDir_[dirName(path)].push_back(path);
  }
  // Lowering can change the order: "B.PROPS" sorts before "a.props", but "b.props" after it. The
  // binary search in matching relies on this sort.
  std::sort(lowerSorted_.begin(), lowerSorted_.end());
}

const File* NuGetFileIndex::find(std::string_view path) const {
  auto it = files_.find(std::string(path));
  return it == files_.end() ? nullptr : &it->second;
}

// False for a path that is absent as well as for one that is present but not a regular file.
bool NuGetFileIndex::regular(std::string_view path) const {
  const File* f = find(path);
  return f != nullptr && !f->NonRegular;
}

// The given spelling is left out of the result and need not be in the index itself.
std::vector<std::string> NuGetFileIndex::caseVariants(std::string_view path) const {
  std::vector<std::string> out;
  auto it = byLower_.find(lowerText(path));
  if (it == byLower_.end()) return out;
  for (const std::string& p : it->second) {
    if (p != path && regular(p)) out.push_back(p);
  }
  return out;
}

// Compares lowered forms but returns the paths as spelled in the inventory, ordered by lowered
// path. Without a star, the prefix is the whole pattern.
std::vector<std::string> NuGetFileIndex::matching(std::string_view pattern) const {
  std::vector<std::string> out;
  const std::string lower = lowerText(pattern);
  const std::string_view prefix = std::string_view(lower).substr(0, lower.find('*'));
  // Paths that share the literal prefix lie next to each other in the sorted list, so the scan
  // starts at the first candidate and stops at the first path without the prefix. A pattern that
  // begins with a star has an empty prefix and scans the whole list.
  auto it = std::lower_bound(lowerSorted_.begin(), lowerSorted_.end(), prefix,
                             [](const std::string& a, std::string_view b) { return std::string_view(a) < b; });
  for (; it != lowerSorted_.end() && base::HasPrefix(*it, prefix); ++it) {
    if (!nugetGlobMatch(lower, *it)) continue;
    for (const std::string& p : byLower_.at(*it)) {
      if (regular(p)) out.push_back(p);
    }
  }
  return out;
}

const std::vector<std::string>& NuGetFileIndex::inDir(std::string_view dir) const {
  // A static empty vector lets a miss return a reference that stays valid.
  static const std::vector<std::string> kNone;
  auto it = byDir_.find(std::string(dir));
  return it == byDir_.end() ? kNone : it->second;
}

// ---- MSBuild trees ----

std::string_view MSNode::attr(std::string_view lowerName) const {
  // Keys were lowered when the node was built and are compared exactly, so lowerName must already
  // be lower case. An absent attribute and an empty one give the same result.
  for (const auto& [k, v] : attrs) {
    if (k == lowerName) return v;
  }
  return {};
}

namespace {

// The exact spelling matters here, because nugetMSBuildStructuralCaseMismatch reports names that
// differ from these only in letter case.
constexpr std::string_view kStructural[] = {"Project",     "PropertyGroup", "ItemGroup",           "Import",
                                            "ImportGroup", "Target",        "UsingTask",           "Choose",
                                            "When",        "Otherwise",     "ItemDefinitionGroup", "ProjectExtensions",
                                            "Sdk"};

// Entries must be lower case: isNuGetModeledSDK lowers its input before the search, so a
// mixed-case entry would never match.
constexpr std::string_view kModeledSDKs[] = {"microsoft.net.sdk",
                                             "microsoft.net.sdk.web",
                                             "microsoft.net.sdk.razor",
                                             "microsoft.net.sdk.worker",
                                             "microsoft.net.sdk.windowsdesktop",
                                             "microsoft.net.sdk.blazorwebassembly"};

// The tree of an MSBuild file: names and unprefixed attributes lower-cased (a repeated one keeps its last value);
// Unicode white space outside the root element.
struct msbuildTree {
  const base::Context& ctx;
  base::Result<MSNode> Make(const xml::Token& t, int64_t) { return newNode(t); }
  // The returned pointer leads to the node stored in the parent, not to the moved-from argument.
  MSNode* Adopt(MSNode& parent, MSNode&& child) {
    parent.hasElements = true;
    parent.children.push_back(std::move(child));
    return &parent.children.back();
  }
  bool Blank(std::string_view text) const { return trimText(text).empty(); }
  bool Done() const { return ctx.Done(); }

  static MSNode newNode(const xml::Token& t);
};

MSNode msbuildTree::newNode(const xml::Token& t) {
  MSNode n;
  n.name = std::string(t.name.local);
  n.lower = lowerText(n.name);
  n.space = std::string(t.name.space);
  for (const xml::Attr& a : t.attrs) {
    if (!a.name.prefix.empty()) continue;
    std::string key = lowerText(a.name.local);
    auto same = std::find_if(n.attrs.begin(), n.attrs.end(), [&](const auto& kv) { return kv.first == key; });
    if (same != n.attrs.end()) {
      same->second = std::string(a.value);
    } else {
      n.attrs.emplace_back(std::move(key), std::string(a.value));
    }
  }
  // Runs after repeated attributes are merged, so a value that a later repeat replaced has no
  // effect. Conditions are skipped, so text found only there does not set the flag.
  for (const auto& [k, v] : n.attrs) {
    if (k != "condition" && nugetAssignsLockPath(v)) n.assignsLock = true;
  }
  return n;
}

}  // namespace

// The limit applies to the raw bytes, before decoding, and a file of exactly that size passes.
// Every failure gives the same nullopt, so callers cannot tell the cause.
std::optional<MSNode> parseNuGetMSBuildFile(const base::Context& ctx, std::string_view bytes, int64_t limit) {
  if (static_cast<int64_t>(bytes.size()) > limit) return std::nullopt;
  auto decoded = xmlencoding::Decode(bytes);
  if (!decoded.ok()) return std::nullopt;
  xml::Options opts;
  // The tokenizer is allowed two levels more than the tree reader, which leaves the depth given to
  // ReadTree as the tighter bound.
  opts.max_depth = kMSBuildMaxDepth + 2;
  xml::Tokenizer tok(decoded->view(), opts);
  msbuildTree hooks{ctx};
  auto root = xml::ReadTree<MSNode>(tok, {.depth = kMSBuildMaxDepth, .tokens = kMSBuildMaxTokens}, hooks);
  if (!root.ok() || !root->has_value() || !validNuGetMSBuildNamespaceTree(**root)) return std::nullopt;
  return std::move(*root);
}

// Every element must share the root's namespace, which is either none or the MSBuild one. The root
// name is compared with case, so "project" fails. An explicit stack replaces recursion.
bool validNuGetMSBuildNamespaceTree(const MSNode& root) {
  if (root.name != "Project") return false;
  if (!root.space.empty() && root.space != kMSBuildNamespace) return false;
  std::vector<const MSNode*> stack{&root};
  while (!stack.empty()) {
    const MSNode* n = stack.back();
    stack.pop_back();
    if (n->space != root.space) return false;
    for (const MSNode& c : n->children) stack.push_back(&c);
  }
  return true;
}

bool nugetMSBuildStructuralCaseMismatch(std::string_view name) {
  for (std::string_view s : kStructural) {
    if (name != s && base::unicode::EqualFold(name, s)) return true;
  }
  return false;
}

bool isNuGetModeledSDK(std::string_view text) {
  const std::string_view t = trimText(text);
  // A reference with a version, such as "Microsoft.NET.Sdk/8.0.100", does not count as modeled.
  if (base::ContainsByte(t, '/')) return false;
  const std::string lower = lowerText(t);
  return std::find(std::begin(kModeledSDKs), std::end(kModeledSDKs), lower) != std::end(kModeledSDKs);
}

std::optional<std::string> stripNuGetJSONComments(std::string_view bytes) { return jsontext::BlankComments(bytes); }

// An empty map means the file was understood and sets no overrides; nullopt means it was not
// understood. Callers need to keep the two apart.
std::optional<std::map<std::string, std::string>> parseNuGetMSBuildSDKOverrides(std::string_view bytes) {
  auto text = stripNuGetJSONComments(bytes);
  if (!text) return std::nullopt;
  json::Options opts;
  opts.duplicates = json::Duplicates::kLastWins;
  opts.invalid_utf8 = json::InvalidText::kReplace;
  opts.lone_surrogates = json::InvalidText::kReplace;
  // A configuration file nests a few levels; anything deeper is not an SDK configuration we understand. The
  // tokenizer starts a value while at most max_depth containers are open, so a value lies at most
  // max_depth + 1 levels down.
  opts.max_depth = kGlobalJSONMaxDepth - 1;
  auto doc = json::Decode(*text, opts);
  if (!doc.ok() || !doc->is_object()) return std::nullopt;
  std::map<std::string, std::string> overrides;
  const json::Value* sdks = doc->Find("msbuild-sdks");
  if (sdks == nullptr) return overrides;
  if (!sdks->is_object()) return std::nullopt;
  for (const json::Value::Member& m : sdks->members()) {
    // Trimming serves only the blank test: the value is stored as written, so " 8.0.1" keeps its
    // leading space.
    if (!m.value.is_string() || trimText(m.name).empty() || trimText(m.value.string_value()).empty()) {
      return std::nullopt;
    }
    // Exact duplicate keys were already settled by the decoder, where the last wins. Names that
    // differ only in case, such as "A" and "a", collide here and reject the whole file instead of
    // picking one version.
    if (!overrides.emplace(lowerText(m.name), m.value.string_value()).second) return std::nullopt;
  }
  return overrides;
}

}  // namespace tovrik::lockfiles::internal

// The static MSBuild evaluation of one .NET project: the bounded, cached reads and parses it shares with every
// other project of the run, the implicit imports of the modelled SDKs in MSBuild's order, explicit Import
// elements, the few tracked properties and the package references. Conditions are not evaluated: whatever sits
// under one counts as possible.
#include <algorithm>

#include "base/context.h"
#include "base/quote.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "lockfiles/nuget.h"

namespace tovrik::lockfiles::internal {

namespace {

// kInvalid is for content that is not valid in an MSBuild project, or a project file that could
// not be read; kUnmodeled is for input that may be fine but whose effect the walk cannot follow.
constexpr std::string_view kInvalid = "nuget-project-config-unresolved";
constexpr std::string_view kUnmodeled = "nuget-msbuild-input-unmodeled";

constexpr std::string_view kProjectAttributes[] = {"toolsversion",         "defaulttargets", "initialtargets",
                                                   "treataslocalproperty", "xmlns",          "label"};

constexpr std::string_view kRedirecting[] = {"languagetargets",         "nugetrestoretargets",
                                             "nugetpropsfile",          "nugettargets",
                                             "alternatecommonprops",    "commontargetspath",
                                             "msbuildextensionspath",   "msbuildextensionspath32",
                                             "msbuildextensionspath64", "msbuilduserextensionspath"};

// These switches and paths steer the implicit imports. The phases look them up by the same
// lower-case names, so a name used there but not accepted by tracked() would not be stored and
// would look as if it had not been set.
constexpr std::string_view kTracked[] = {"importdirectorybuildprops",    "directorybuildpropspath",
                                         "importdirectorypackagesprops", "directorypackagespropspath",
                                         "importdirectorybuildtargets",  "directorybuildtargetspath"};

template <size_t N>
bool among(const std::string_view (&list)[N], std::string_view s) {
  return std::find(std::begin(list), std::end(list), s) != std::end(list);
}

bool projectAttribute(std::string_view lower) { return among(kProjectAttributes, lower); }

bool tracked(std::string_view lower) {
  return among(kTracked, lower) || base::HasPrefix(lower, "custombefore") || base::HasPrefix(lower, "customafter");
}

// Inside a target only the lock path counts: targets run after imports are settled, so a
// redirecting property set there comes too late to change them.
bool propertyMatters(const MSNode& el, bool inTarget) {
  if (el.lower == "nugetlockfilepath") return true;
  return !inTarget && (among(kRedirecting, el.lower) || tracked(el.lower));
}

bool packageItem(const MSNode& el) { return el.lower == "packagereference" || el.lower == "globalpackagereference"; }

// A name containing $( may expand to NuGetLockFilePath or PackageReference, so such an output has
// to be kept as well.
bool outputMatters(const MSNode& el) {
  const std::string_view property = trimText(el.attr("propertyname"));
  const std::string_view item = trimText(el.attr("itemname"));
  return base::unicode::EqualFold(property, "NuGetLockFilePath") || base::Contains(property, "$(") ||
         base::unicode::EqualFold(item, "PackageReference") || base::Contains(item, "$(");
}

void markGroup(MSNode& group, bool items, bool inTarget) {
  for (uint32_t i = 0; i < group.children.size(); ++i) {
    const MSNode& c = group.children[i];
    if (items ? packageItem(c) : propertyMatters(c, inTarget)) group.keep.push_back(i);
  }
}

// Works from the leaves up: a task stays when it assigns the lock path itself or when something
// below it stays, so a relevant Output keeps its parents in the tree.
bool markTask(MSNode& task) {
  if (task.name == "Output") return outputMatters(task);
  for (uint32_t i = 0; i < task.children.size(); ++i) {
    if (markTask(task.children[i])) task.keep.push_back(i);
  }
  return task.assignsLock || !task.keep.empty();
}

// Marks a property or item group and says whether it keeps anything; nullopt for any other element.
std::optional<bool> markedGroup(MSNode& c, bool inTarget) {
  if (c.name != "ItemGroup" && c.name != "PropertyGroup") return std::nullopt;
  markGroup(c, c.name == "ItemGroup", inTarget);
  return !c.keep.empty();
}

void markTarget(MSNode& target) {
  for (uint32_t i = 0; i < target.children.size(); ++i) {
    MSNode& c = target.children[i];
    const std::optional<bool> group = markedGroup(c, true);
    // The optional has three outcomes: a group that keeps something, a group that keeps nothing
    // and is dropped, and no value, which means c is handled as a task.
    if (group ? *group : markTask(c)) target.keep.push_back(i);
  }
}

// Branches and their children get no marks of their own; only the groups inside are narrowed. So
// choose() still meets unexpected elements and can report them.
void markChoose(MSNode& choose) {
  for (MSNode& branch : choose.children) {
    for (MSNode& c : branch.children) {
      if (!markedGroup(c, false) && c.name == "Choose") markChoose(c);
    }
  }
}

}  // namespace

// Fills keep with the indexes of children that can affect the lock path, the package references or
// the imports, in document order, which the evaluation follows. It appends, so the tree must
// arrive unmarked, and it must run before compactNuGetTree.
void markNuGetRelevant(MSNode& root) {
  for (uint32_t i = 0; i < root.children.size(); ++i) {
    MSNode& c = root.children[i];
    bool matters = true;
    if (const std::optional<bool> group = markedGroup(c, false)) {
      matters = *group;
    } else if (c.name == "Target") {
      markTarget(c);
      matters = !c.keep.empty();
    } else if (c.name == "Choose") {
      markChoose(c);
    } else if (c.name == "UsingTask" || c.name == "ProjectExtensions" || c.name == "ItemDefinitionGroup") {
      matters = false;
    }
    // Everything else has an effect: an import, an SDK, or an element that makes the configuration invalid.
    if (matters) root.keep.push_back(i);
  }
}

namespace {

// Swapping with a temporary releases the memory, which clear() is not bound to do. That matters
// because the walker keeps the parsed trees in its cache.
void dropText(MSNode& n) { std::string().swap(n.text); }

void dropChildren(MSNode& n) {
  std::vector<MSNode>().swap(n.children);
  std::vector<uint32_t>().swap(n.keep);
}

void dropAll(MSNode& n) {
  dropText(n);
  dropChildren(n);
}

// Keeps only the marked children, renumbered.
void keepMarked(MSNode& n) {
  dropText(n);
  std::vector<MSNode> kept;
  kept.reserve(n.keep.size());
  // With keep = {1, 4}, children 1 and 4 move into the new list and keep becomes {0, 1}. Without
  // the renumbering the old indexes would point past its end.
  for (uint32_t i : n.keep) kept.push_back(std::move(n.children[i]));
  n.children = std::move(kept);
  for (uint32_t i = 0; i < n.keep.size(); ++i) n.keep[i] = i;
}

bool isGroup(const MSNode& n) { return n.name == "ItemGroup" || n.name == "PropertyGroup"; }

// A property keeps its text; an item nothing below it.
void compactGroup(MSNode& group) {
  const bool properties = group.name == "PropertyGroup";
  keepMarked(group);
  for (MSNode& c : group.children) {
    // A property that had child elements is still recognized later by hasElements, so the children
    // themselves can go.
    dropChildren(c);
    if (!properties) dropText(c);
  }
}

void compactTask(MSNode& task) {
  if (task.name == "Output") return dropAll(task);
  keepMarked(task);
  for (MSNode& c : task.children) compactTask(c);
}

// keepMarked is not used on the Choose or its branches: markChoose leaves them unmarked, so it
// would delete their children. Unexpected elements stay as bare shells for choose() to report.
void compactChoose(MSNode& choose) {
  dropText(choose);
  for (MSNode& branch : choose.children) {
    dropText(branch);
    for (MSNode& c : branch.children) {
      if (isGroup(c)) {
        compactGroup(c);
      } else if (c.name == "Choose") {
        compactChoose(c);
      } else {
        dropAll(c);
      }
    }
  }
}

}  // namespace

// Shrinks a marked tree before it is cached. On an unmarked root keepMarked would remove every
// child. Attributes are left alone, since the evaluation reads conditions, includes and import
// paths from them.
void compactNuGetTree(MSNode& root) {
  keepMarked(root);
  for (MSNode& c : root.children) {
    if (isGroup(c)) {
      compactGroup(c);
    } else if (c.name == "Target") {
      keepMarked(c);
      for (MSNode& t : c.children) isGroup(t) ? compactGroup(t) : compactTask(t);
    } else if (c.name == "Choose") {
      compactChoose(c);
    } else if (c.name == "ImportGroup") {
      dropText(c);
      for (MSNode& i : c.children) dropAll(i);
    } else {
      dropAll(c);
    }
  }
}

NuGetWalker::NuGetWalker(const base::Context& ctx, WalkerInput input, const NuGetFileIndex& index)
    : ctx_(ctx), in_(std::move(input)), index_(index) {}

// Gives three kinds of result: the data, a stored reason why the file cannot be used, or an error
// that ends the evaluation and is not cached. A stored path is not read or charged to the byte
// budget again.
base::Result<const SelectedRead*> NuGetWalker::readSelected(std::string_view path) {
  const std::string key(path);
  if (auto it = reads_.find(key); it != reads_.end()) return &it->second;
  auto store = [&](SelectedRead r) { return &reads_.emplace(key, std::move(r)).first->second; };
  const File* f = index_.find(path);
  const int64_t counted = in_.inputBytesRead != nullptr ? *in_.inputBytesRead : 0;
  // Checked before reading, from the size in the index. The budget is compared by subtraction:
  // with inputBytes 100 and 70 already counted, a file of 40 is refused because 40 > 30. Without a
  // shared counter the bytes used so far are taken as 0.
  if (f == nullptr || f->NonRegular || f->Size < 0 || f->Size > in_.fileBytes || f->Size > in_.inputBytes - counted ||
      !in_.read) {
    return store(SelectedRead{"", "nuget-selected-input-unavailable"});
  }
  // One byte over the limit is requested, so a file that has grown past the limit since it was
  // listed shows up as too large instead of looking complete.
  auto got = in_.read(ctx_, path, in_.fileBytes + 1);
  if (!got.ok()) {
    // Cancellation is tested first; otherwise kContinue would cache it as a read error of this
    // file.
    if (ctx_.Done()) return ctx_.Err();
    if (in_.errorPolicy == profile::ErrorPolicy::kContinue) return store(SelectedRead{"", "file-read-error"});
    const base::Error err = got.error();
    return base::WrapWithText(err, "read selected NuGet input " + base::Quote(path) + ": " + err.message());
  }
  const int64_t n = static_cast<int64_t>(got->data.size());
  // Data length, reported size and listed size must agree, which catches short reads and files
  // that changed after listing. A rejected read leaves the byte counter alone.
  if (n != got->size || got->size != f->Size || got->size > in_.fileBytes || got->size > in_.inputBytes - counted) {
    return store(SelectedRead{"", "incomplete-selected-input-read"});
  }
  if (in_.inputBytesRead != nullptr) *in_.inputBytesRead += got->size;
  return store(SelectedRead{std::move(got->data), ""});
}

// A missing root has two meanings, told apart by reason: set when the file could not be read,
// empty when its XML was not accepted. run and walkFile word their causes accordingly. Callers
// keep the returned pointer while deeper imports add entries, so the cache must not move its
// elements on insertion.
base::Result<const NuGetParsed*> NuGetWalker::parse(std::string_view path) {
  const std::string key(path);
  if (auto it = parsedFiles_.find(key); it != parsedFiles_.end()) return &it->second;
  TOVRIK_ASSIGN_OR_RETURN(const SelectedRead* read, readSelected(path));
  NuGetParsed parsed;
  parsed.reason = read->reason;
  if (parsed.reason.empty()) {
    std::optional<MSNode> root = parseNuGetMSBuildFile(ctx_, read->data, in_.fileBytes);
    // Checked before the result is stored, so a parse cut short by cancellation is not cached as
    // malformed XML.
    if (ctx_.Done()) return ctx_.Err();
    if (root) {
      markNuGetRelevant(*root);
      compactNuGetTree(*root);
    }
    parsed.root = std::move(root);
  }
  return &parsedFiles_.emplace(key, std::move(parsed)).first->second;
}

base::Result<const GlobalSDKParse*> NuGetWalker::globalJSON(const std::string& path) {
  if (auto it = globalJSON_.find(path); it != globalJSON_.end()) return &it->second;
  TOVRIK_ASSIGN_OR_RETURN(const SelectedRead* read, readSelected(path));
  GlobalSDKParse g;
  if (!read->reason.empty()) {
    g.detail = "global.json could not be read within bounded selected inputs (" + read->reason + ")";
  } else if (auto overrides = parseNuGetMSBuildSDKOverrides(read->data)) {
    g.overrides = std::move(*overrides);
    g.valid = true;
  } else {
    g.detail = "global.json is not a fully understood JSON SDK configuration";
  }
  return &globalJSON_.emplace(path, std::move(g)).first->second;
}

// Collects the files nearest first and does not stop at the first hit. For a/b/App.csproj the
// candidates are a/b/global.json, a/global.json and global.json; the top directory is tried before
// the loop ends.
std::vector<std::string> NuGetWalker::ancestorGlobalJSONs(std::string_view project) const {
  std::vector<std::string> out;
  std::string dir = dirName(project);
  for (;;) {
    std::string p = joinDir(dir, "global.json");
    if (index_.has(p)) out.push_back(std::move(p));
    if (dir == "." || dir == "/") break;
    dir = dirName(dir);
  }
  return out;
}

// One evaluation in progress: the walker's caches and the evaluation being filled.
class NuGetWalker::evaluation {
 public:
  // manifest_ refers to the string inside ev, so ev must outlive this object and have its manifest
  // set before run().
  evaluation(NuGetWalker& w, NuGetEval& ev) : w_(w), ev_(ev), manifest_(ev.manifest) {}

  // Follows the order of an SDK project: implicit props, then the project's own body, then
  // implicit targets, so later assignments meet what earlier ones left. Problems in the files
  // become causes and the call still succeeds; errors are for reads that end the run and for
  // cancellation.
  base::Error run() {
    TOVRIK_ASSIGN_OR_RETURN(const NuGetParsed* parsed, w_.parse(manifest_));
    if (!parsed->root) {
      ev_.projectUnreadable = true;
      if (!parsed->reason.empty()) {
        ev_.uninspected = true;
        addInvalid(manifest_, "the project file could not be read within the bounded inputs (" + parsed->reason + ")");
      } else {
        addInvalid(manifest_, "the project XML is not a single well-formed MSBuild Project document");
      }
      return base::Error();
    }
    // Registers the project itself as visited, so an import that leads back to it is skipped.
    ev_.imported.insert(manifest_);
    const MSNode& root = *parsed->root;
    std::vector<std::string> sdks;
    for (const auto& [name, value] : root.attrs) {
      if (name == "sdk") {
        for (std::string_view e : base::Split(value, ";")) {
          e = trimText(e);
          if (!e.empty()) sdks.emplace_back(e);
        }
      } else if (!projectAttribute(name)) {
        addInvalid(manifest_, "unrecognized Project attribute " + name);
      }
    }
    for (const MSNode& c : root.children) {
      if (c.name != "Sdk") continue;
      std::string sdk(c.attr("name"));
      if (std::string_view v = c.attr("version"); !v.empty()) sdk += "/" + std::string(v);
      sdks.push_back(std::move(sdk));
    }
    std::sort(sdks.begin(), sdks.end());
    std::vector<std::string> modeled;
    for (const std::string& s : sdks) {
      if (isNuGetModeledSDK(s)) {
        modeled.push_back(s);
      } else {
        addUnmodeled(manifest_, "project SDK " + s);
      }
    }
    TOVRIK_RETURN_IF_ERROR(globalSDKOverride(modeled));
    // Without an SDK nothing is imported implicitly. The body may still start either phase through
    // an explicit import of the SDK's props or targets.
    if (!sdks.empty()) TOVRIK_RETURN_IF_ERROR(propsPhase());
    TOVRIK_RETURN_IF_ERROR(topLevel(manifest_, root, false, true));
    if (!sdks.empty()) TOVRIK_RETURN_IF_ERROR(targetsPhase());
    return base::Error();
  }

 private:
  void addInvalid(const std::string& path, const std::string& detail) {
    ev_.invalid.push_back(NuGetCause{std::string(kInvalid), path, nugetDetail(detail)});
  }
  void addUnmodeled(const std::string& path, const std::string& detail) {
    ev_.unmodeled.push_back(NuGetCause{std::string(kUnmodeled), path, nugetDetail(detail)});
  }

  base::Error globalSDKOverride(const std::vector<std::string>& modeled) {
    if (modeled.empty()) return base::Error();
    for (const std::string& path : w_.ancestorGlobalJSONs(manifest_)) {
      TOVRIK_ASSIGN_OR_RETURN(const GlobalSDKParse* g, w_.globalJSON(path));
      if (!g->valid) {
        addUnmodeled(path, g->detail);
        continue;
      }
      for (const std::string& sdk : modeled) {
        auto it = g->overrides.find(lowerText(trimText(sdk)));
        if (it != g->overrides.end()) {
          addUnmodeled(path, "global.json selects project SDK " + sdk + " version " + it->second);
        }
      }
    }
    return base::Error();
  }

  // The flag is set before the work because a file imported here can itself import the SDK props
  // and come back to this method. The order matters: Directory.Build.props may set the hooks and
  // the path of Directory.Packages.props that are looked up after it.
  base::Error propsPhase() {
    if (ev_.propsDone) return base::Error();
    ev_.propsDone = true;
    TOVRIK_RETURN_IF_ERROR(directoryImport("importdirectorybuildprops", "directorybuildpropspath",
                                           "Directory.Build.props", "custombeforedirectorybuildprops",
                                           "customafterdirectorybuildprops"));
    TOVRIK_RETURN_IF_ERROR(hookImport("custombeforemicrosoftcommonprops", false));
    TOVRIK_RETURN_IF_ERROR(hookImport("customaftermicrosoftcommonprops", false));
    return directoryImport("importdirectorypackagesprops", "directorypackagespropspath", "Directory.Packages.props", "",
                           "");
  }

  base::Error targetsPhase() {
    if (ev_.targetsDone) return base::Error();
    if (!ev_.propsDone) TOVRIK_RETURN_IF_ERROR(propsPhase());
    // An import met during the props phase may have run this phase already.
    if (ev_.targetsDone) return base::Error();
    ev_.targetsDone = true;
    // The three language hooks are tried without asking which language the project uses, so what
    // they import counts as possible only.
    for (std::string_view hook : {"custombeforemicrosoftcsharptargets", "custombeforemicrosoftvisualbasictargets",
                                  "custombeforemicrosoftfsharptargets"}) {
      TOVRIK_RETURN_IF_ERROR(hookImport(hook, true));
    }
    const std::string user = manifest_ + ".user";
    if (w_.index_.regular(user)) TOVRIK_RETURN_IF_ERROR(walkFile(user, false));
    TOVRIK_RETURN_IF_ERROR(hookImport("custombeforemicrosoftcommontargets", false));
    TOVRIK_RETURN_IF_ERROR(hookImport("customaftermicrosoftcommontargets", false));
    TOVRIK_RETURN_IF_ERROR(directoryImport("importdirectorybuildtargets", "directorybuildtargetspath",
                                           "Directory.Build.targets", "custombeforedirectorybuildtargets",
                                           "customafterdirectorybuildtargets"));
    for (std::string_view hook : {"customaftermicrosoftcsharptargets", "customaftermicrosoftvisualbasictargets",
                                  "customaftermicrosoftfsharptargets"}) {
      TOVRIK_RETURN_IF_ERROR(hookImport(hook, true));
    }
    return base::Error();
  }

  const Prop* prop(std::string_view lower) const {
    auto it = ev_.props.find(lower);
    return it == ev_.props.end() ? nullptr : &it->second;
  }

  // The switch and path are looked up after the before hook has run, as that file may assign them.
  // The imported file counts as certain only if the switch is surely on and the path is not in
  // doubt; otherwise its assignments are merely possible.
  base::Error directoryImport(std::string_view sw, std::string_view pathProp, std::string_view fileName,
                              std::string_view before, std::string_view after) {
    if (!before.empty()) TOVRIK_RETURN_IF_ERROR(hookImport(before, false));
    const auto [certain, possible] = importEnabled(sw);
    if (possible) {
      auto [paths, uncertain] = directoryTargets(pathProp, fileName);
      for (const std::string& p : paths) TOVRIK_RETURN_IF_ERROR(walkFile(p, !(certain && !uncertain)));
    }
    if (!after.empty()) TOVRIK_RETURN_IF_ERROR(hookImport(after, false));
    return base::Error();
  }

  // Returns certain and possible, in that order. A property that was not assigned, or is empty,
  // means on. If the only assignment is a conditional false, unset is true and the result is
  // {false, true}; an unconditional false gives {false, false} and the import is skipped.
  std::pair<bool, bool> importEnabled(std::string_view sw) const {
    const Prop* p = prop(sw);
    if (p == nullptr) return {true, true};
    if (p->dynamic) return {false, true};
    auto on = [](const PropValue& v) { return v.raw.empty() || base::EqualFoldASCII(v.raw, "true"); };
    const bool possible = p->unset || std::any_of(p->values.begin(), p->values.end(), on);
    const bool certain = !p->unset && std::all_of(p->values.begin(), p->values.end(), on);
    return {certain, possible};
  }

  // The second result says that the paths are possibilities rather than one sure file. A path that
  // is missing is left out silently, while one that cannot be resolved becomes a cause.
  std::pair<std::vector<std::string>, bool> directoryTargets(std::string_view pathProp, std::string_view fileName) {
    const Prop* p = prop(pathProp);
    if (p == nullptr) return nearest(fileName);
    if (p->dynamic) {
      addUnmodeled(p->dynamicIn, std::string(pathProp) + " is assigned an unexpanded value");
      return {{}, true};
    }
    std::vector<std::string> paths;
    for (const PropValue& v : p->values) {
      auto [path, state] = w_.resolveImportPath(v.raw, v.file, manifest_, true);
      if (state == ImportState::kFound) {
        paths.push_back(path);
      } else if (state != ImportState::kMissing) {
        addUnmodeled(v.file, std::string(pathProp) + " " + v.raw);
      }
    }
    if (p->unset) {
      auto more = nearest(fileName).first;
      paths.insert(paths.end(), more.begin(), more.end());
    }
    return {paths, p->unset || p->values.size() > 1};
  }

  // Climbs from the project's directory and stops at the first exact name. A case variant does not
  // stop the climb, since a case-sensitive system would go on: with a/directory.build.props and
  // Directory.Build.props at the top, a project in a gets both, marked uncertain.
  std::pair<std::vector<std::string>, bool> nearest(std::string_view fileName) {
    std::vector<std::string> out;
    bool uncertain = false;
    std::string dir = dirName(manifest_);
    for (;;) {
      const std::string candidate = joinDir(dir, fileName);
      if (w_.index_.regular(candidate)) {
        out.push_back(candidate);
        break;
      }
      for (std::string& v : w_.index_.caseVariants(candidate)) {
        ev_.possibleWhy.emplace(v, "only the case variant " + std::string(baseName(v)) + " of " +
                                       std::string(fileName) +
                                       " exists here; MSBuild imports it only on case-insensitive file systems");
        out.push_back(std::move(v));
        uncertain = true;
      }
      if (dir == "." || dir == "/") break;
      dir = dirName(dir);
    }
    return {out, uncertain};
  }

  base::Error hookImport(std::string_view hook, bool conditional) {
    const Prop* p = prop(hook);
    if (p == nullptr) return base::Error();
    if (p->dynamic) {
      addUnmodeled(p->dynamicIn, std::string(hook) + " is assigned an unexpanded value");
      return base::Error();
    }
    const bool cond = conditional || p->unset || p->values.size() > 1;
    // Walking may add values to the property: work on a copy.
    const std::vector<PropValue> values = p->values;
    for (const PropValue& v : values) {
      if (v.raw.empty()) continue;
      auto [path, state] = w_.resolveImportPath(v.raw, v.file, manifest_, true);
      if (state == ImportState::kFound) {
        TOVRIK_RETURN_IF_ERROR(walkFile(path, cond));
      } else if (state != ImportState::kMissing) {
        addUnmodeled(v.file, std::string(hook) + " " + v.raw);
      }
    }
    return base::Error();
  }

  // A file is walked once per evaluation, which also ends import cycles. The first visit settles
  // whether its content is conditional; a second import of the same file changes nothing.
  base::Error walkFile(const std::string& path, bool conditional) {
    if (!ev_.imported.insert(path).second) return base::Error();
    if (ev_.depth >= kMaxImportDepth) {
      addUnmodeled(path, "import depth limit reached");
      return base::Error();
    }
    TOVRIK_ASSIGN_OR_RETURN(const NuGetParsed* parsed, w_.parse(path));
    if (!parsed->root) {
      if (!parsed->reason.empty()) {
        addUnmodeled(path, "the imported file could not be read within the bounded inputs (" + parsed->reason + ")");
      } else {
        addInvalid(path, "the imported file is not a single well-formed MSBuild Project document");
      }
      return base::Error();
    }
    for (const auto& [name, value] : parsed->root->attrs) {
      if (name == "sdk") {
        addUnmodeled(path, "imported file declares SDK " + value);
      } else if (!projectAttribute(name)) {
        addInvalid(path, "unrecognized Project attribute " + name);
      }
    }
    // The error is held until depth is restored, so the counter is right on failure too.
    ++ev_.depth;
    base::Error err = topLevel(path, *parsed->root, conditional, false);
    --ev_.depth;
    return err;
  }

  base::Error topLevel(const std::string& file, const MSNode& project, bool conditional, bool inProject) {
    for (uint32_t i : project.keep) {
      const MSNode& el = project.children[i];
      if (w_.ctx_.Done()) return w_.ctx_.Err();
      if (nugetMSBuildStructuralCaseMismatch(el.name)) {
        addInvalid(file, "element <" + el.name + "> is not a recognized MSBuild element name");
        continue;
      }
      const bool group = conditional || !el.attr("condition").empty();
      const std::string& n = el.name;
      if (n == "Sdk") {
        if (!inProject) addUnmodeled(file, "imported file declares SDK " + std::string(el.attr("name")));
      } else if (n == "Choose") {
        choose(file, el);
      } else if (n == "Import") {
        TOVRIK_RETURN_IF_ERROR(importElement(file, el, conditional, inProject));
      } else if (n == "Target") {
        target(file, el);
      } else if (n == "ItemGroup") {
        items(file, el, group);
      } else if (n == "PropertyGroup") {
        properties(file, el, group, false);
      } else if (n == "ImportGroup") {
        for (const MSNode& c : el.children) {
          if (c.name == "Import") {
            TOVRIK_RETURN_IF_ERROR(importElement(file, c, group, inProject));
          } else {
            addInvalid(file, "ImportGroup contains <" + c.name + ">");
          }
        }
      } else if (n == "UsingTask" || n == "ProjectExtensions" || n == "ItemDefinitionGroup") {
        continue;
      } else {
        addInvalid(file, "element <" + n + "> is not valid beneath <Project>");
      }
    }
    return base::Error();
  }

  // Conditions are not evaluated, so the branch taken is unknown: When and Otherwise alike are
  // processed as conditional.
  void choose(const std::string& file, const MSNode& el) {
    for (const MSNode& branch : el.children) {
      if (branch.name != "When" && branch.name != "Otherwise") {
        addInvalid(file, "Choose contains <" + branch.name + ">");
        continue;
      }
      for (const MSNode& c : branch.children) {
        if (c.name == "ItemGroup") {
          items(file, c, true);
        } else if (c.name == "PropertyGroup") {
          properties(file, c, true, false);
        } else if (c.name == "Choose") {
          choose(file, c);
        } else {
          addInvalid(file, "<" + branch.name + "> contains <" + c.name + ">");
        }
      }
    }
  }

  // An explanation stored for a file found by case variant replaces the general text, as it tells
  // why the content is in doubt.
  std::string possibleDetail(const std::string& file, std::string_view text) const {
    auto it = ev_.possibleWhy.find(file);
    return nugetDetail(it != ev_.possibleWhy.end() ? std::string_view(it->second) : text);
  }

  // Three kinds of property are handled: the lock path, whose values go to the evaluation;
  // properties that redirect SDK imports, which make the project unmodeled; and the tracked ones,
  // stored for the phases. Inside a target only the first applies.
  void properties(const std::string& file, const MSNode& group, bool conditional, bool inTarget) {
    for (uint32_t i : group.keep) {
      const MSNode& el = group.children[i];
      const std::string_view condition = el.attr("condition");
      bool unconditional = !conditional && condition.empty();
      if (el.lower == "nugetlockfilepath") {
        std::vector<LockValue> values;
        if (el.hasElements) {
          values.push_back(
              LockValue{LockKind::kOpen, "",
                        NuGetCause{"nuget-custom-lock-path-unresolved", file, "NuGetLockFilePath has child elements"}});
        } else {
          values = nugetLockValues(el.text, manifest_, file);
        }
        // Covers an assignment that applies only while the property is unset. If the conventional
        // default is the sole value so far, it surely applies; if no default is left, the property
        // is set and the assignment is skipped. With a mix of both it stays conditional.
        if (!conditional && nugetUnsetCondition(condition, el.name)) {
          const auto conventional = [](const LockValue& v) { return v.kind == LockKind::kConventional; };
          if (ev_.lock.size() == 1 && conventional(ev_.lock.front())) {
            unconditional = true;
          } else if (std::none_of(ev_.lock.begin(), ev_.lock.end(), conventional)) {
            continue;
          }
        }
        // Values from a target are kept apart in deferredLock, because targets run after the
        // properties have been evaluated. A value that already has a cause keeps it.
        if (inTarget) {
          const std::string detail = possibleDetail(file, "deferred NuGetLockFilePath assignment in Target");
          for (LockValue& v : values) {
            if (v.cause.Reason.empty()) v.cause = NuGetCause{"nuget-lock-path-conditional", file, detail};
            ev_.deferredLock.push_back(std::move(v));
          }
          continue;
        }
        if (!unconditional) {
          const std::string detail = possibleDetail(file, "conditional NuGetLockFilePath assignment");
          for (LockValue& v : values) {
            if (v.cause.Reason.empty()) v.cause = NuGetCause{"nuget-lock-path-conditional", file, detail};
          }
        }
        ev_.assignLock(values, unconditional);
        continue;
      }
      if (inTarget) continue;
      if (among(kRedirecting, el.lower)) {
        addUnmodeled(file, "property " + el.name + " redirects SDK imports");
        continue;
      }
      if (!tracked(el.lower)) continue;
      Prop& p = ev_.props[el.lower];
      // An unexpanded value makes the whole property unknown, and dynamicIn remembers the file to
      // name in the cause. A later unconditional literal clears this again.
      if (el.hasElements || nugetExpressionDynamic(el.text)) {
        p.dynamic = true;
        p.dynamicIn = file;
        continue;
      }
      std::string raw(trimText(el.text));
      if (unconditional) {
        // An unconditional value replaces the earlier ones; a conditional one joins them.
        // Assigning a, then b under a condition, leaves {a, b}; a following unconditional c leaves
        // {c}.
        p.values = {PropValue{std::move(raw), file}};
        p.unset = false;
        p.dynamic = false;
      } else {
        // When the first assignment is conditional, having no value remains a possibility, which
        // importEnabled and the path lookups take into account.
        if (p.values.empty() && !p.dynamic) p.unset = true;
        p.values.push_back(PropValue{std::move(raw), file});
      }
    }
  }

  void items(const std::string& file, const MSNode& group, bool conditional) {
    for (uint32_t i : group.keep) {
      const MSNode& el = group.children[i];
      const bool unconditional = !conditional && el.attr("condition").empty();
      const std::string_view include = el.attr("include");
      if (!trimText(include).empty()) {
        // An Exclude entry that is not a plain id might exclude anything in the list, so the
        // included ids can then be no more than conditional.
        std::set<std::string> excluded;
        bool knowable = true;
        for (const std::string& e : splitMSBuildList(el.attr("exclude"))) {
          if (!safeNuGetPackageID(e)) knowable = false;
          excluded.insert(lowerText(e));
        }
        for (const std::string& entry : splitMSBuildList(include)) {
          // An expression or pattern adds a cause, and the rest of the list is still processed:
          // "A;$(X)" records a and one dynamic cause.
          if (!safeNuGetPackageID(entry)) {
            ev_.idsDynamic.push_back(
                NuGetCause{"nuget-package-reference-dynamic", file, nugetDetail(el.name + " Include " + entry)});
            continue;
          }
          std::string id = lowerText(entry);
          if (excluded.count(id) != 0) continue;
          // A certain reference overrides a possible one and drops its cause; a possible one does
          // not weaken an id that is already present.
          if (unconditional && knowable) {
            ev_.ids[id] = IDState::kPresent;
            ev_.idCause.erase(id);
          } else if (auto it = ev_.ids.find(id); it == ev_.ids.end() || it->second != IDState::kPresent) {
            ev_.ids[id] = IDState::kConditional;
            ev_.idCause[id] = NuGetCause{"nuget-package-reference-conditional", file,
                                         possibleDetail(file, "conditional " + el.name + " " + entry)};
          }
        }
      }
      for (const std::string& entry : splitMSBuildList(el.attr("remove"))) {
        if (!safeNuGetPackageID(entry)) {
          const NuGetCause cause{"nuget-package-reference-dynamic", file, nugetDetail(el.name + " Remove " + entry)};
          // The unknown Remove may hit any id, so those present so far become conditional with
          // this cause. Ids that were conditional already keep their own.
          for (auto& [id, state] : ev_.ids) {
            if (state != IDState::kPresent) continue;
            state = IDState::kConditional;
            ev_.idCause[id] = cause;
          }
          continue;
        }
        const std::string id = lowerText(entry);
        auto it = ev_.ids.find(id);
        // Remove acts on what was included before it; an id not seen yet is ignored, and a later
        // Include can still bring it in.
        if (it == ev_.ids.end()) continue;
        if (unconditional) {
          ev_.ids.erase(it);
          ev_.idCause.erase(id);
        } else {
          it->second = IDState::kConditional;
          ev_.idCause[id] = NuGetCause{"nuget-package-reference-conditional", file,
                                       possibleDetail(file, "conditional " + el.name + " Remove " + entry)};
        }
      }
    }
  }

  // Whether a target runs is not known, so its items and properties are treated as conditional.
  void target(const std::string& file, const MSNode& el) {
    if (el.keep.empty()) return;
    const std::string name(el.attr("name"));
    for (uint32_t i : el.keep) {
      const MSNode& c = el.children[i];
      if (c.name == "ItemGroup") {
        items(file, c, true);
      } else if (c.name == "PropertyGroup") {
        properties(file, c, true, true);
      } else {
        task(file, name, c);
      }
    }
  }

  // Adds an open value as a possibility: the false argument marks the assignment as not
  // unconditional.
  void openLock(const std::string& file, std::string detail) {
    ev_.assignLock({LockValue{LockKind::kOpen, "",
                              NuGetCause{"nuget-custom-lock-path-unresolved", file, nugetDetail(detail)}}},
                   false);
  }

  void task(const std::string& file, const std::string& targetName, const MSNode& el) {
    if (el.name == "Output") {
      const std::string property(trimText(el.attr("propertyname")));
      const std::string item(trimText(el.attr("itemname")));
      if (base::unicode::EqualFold(property, "NuGetLockFilePath") || base::Contains(property, "$(")) {
        openLock(file, "target " + targetName + " task output assigns " + property);
      }
      if (base::unicode::EqualFold(item, "PackageReference") || base::Contains(item, "$(")) {
        ev_.idsDynamic.push_back(
            NuGetCause{"nuget-package-reference-dynamic", file,
                       nugetDetail("target " + targetName + " task output adds " + item + " items")});
      }
      return;
    }
    // Every assigning attribute adds the same open value, so one is enough.
    if (el.assignsLock) openLock(file, "target " + targetName + " task " + el.name + " passes NuGetLockFilePath");
    for (uint32_t i : el.keep) task(file, targetName, el.children[i]);
  }

  base::Error importElement(const std::string& file, const MSNode& el, bool conditional, bool inProject) {
    const bool cond = conditional || !el.attr("condition").empty();
    const std::string project(trimText(el.attr("project")));
    const std::string sdk(trimText(el.attr("sdk")));
    if (!sdk.empty()) {
      bool modeled = true;
      for (std::string_view e : base::Split(sdk, ";")) {
        if (!trimText(e).empty() && !isNuGetModeledSDK(e)) modeled = false;
      }
      const std::string lower = lowerText(project);
      // An explicit, unconditional import of Sdk.props or Sdk.targets in the project body runs the
      // matching phase at this point in the order, and the phase flags keep it from running twice.
      // Under a condition, or from an imported file, the import is unmodeled.
      if (modeled && inProject && !cond && lower == "sdk.props") return propsPhase();
      if (modeled && inProject && !cond && lower == "sdk.targets") return targetsPhase();
      addUnmodeled(file, "Import " + project + " from SDK " + sdk);
      return base::Error();
    }
    if (project.empty()) {
      addInvalid(file, "Import has no Project attribute");
      return base::Error();
    }
    // Expressions are removed first, so a * or ? inside $(...) does not make the path a wildcard.
    if (nugetStripExpressions(project).find_first_of("*?") == std::string::npos) {
      auto [path, state] = w_.resolveImportPath(project, file, manifest_, false);
      switch (state) {
        case ImportState::kFound: return walkFile(path, cond);
        case ImportState::kMissing:
          // A missing file is accepted under a condition, which may be the very test for its
          // existence.
          if (!cond) addInvalid(file, "imported file " + path + " is not in the snapshot");
          return base::Error();
        case ImportState::kCaseVariant:
          addUnmodeled(file,
                       "Import " + project + " matches only a case variant; resolution depends on the file system");
          return base::Error();
        case ImportState::kSDKProps: return propsPhase();
        case ImportState::kSDKTargets: return targetsPhase();
        default: addUnmodeled(file, "Import " + project); return base::Error();
      }
    }
    // Files matched by a wildcard are walked as possible, whatever the condition on the import.
    for (const std::string& p : w_.wildcardTargets(ev_, project, file)) TOVRIK_RETURN_IF_ERROR(walkFile(p, true));
    return base::Error();
  }

  NuGetWalker& w_;
  NuGetEval& ev_;
  const std::string& manifest_;
};

base::Result<std::unique_ptr<NuGetEval>> NuGetWalker::evaluate(std::string_view manifest) {
  auto ev = std::make_unique<NuGetEval>();
  ev->manifest = std::string(manifest);
  evaluation e(*this, *ev);
  TOVRIK_RETURN_IF_ERROR(e.run());
  return ev;
}

// ---- the run's services ----

NuGetRun::NuGetRun(const base::Context& ctx, WalkerInput input, const std::map<std::string, File>& files, bool complete)
    : ctx_(ctx), index_(files, complete), walker_(ctx, std::move(input), index_) {}

// Evaluates the .NET projects first and builds the claims last, because a claim on a file can be
// judged only with the other projects at hand. Records of another kind or extension are skipped
// and get no evaluation. An error returns before the claims are built.
base::Error NuGetRun::prepare(const std::vector<ProjectRecord>& records) {
  for (const ProjectRecord& r : records) {
    if (ctx_.Done()) return ctx_.Err();
    if (r.Project.Kind != "dotnet" || !isMSBuildProjectExtension(r.Project.ID)) continue;
    auto ev = walker_.evaluate(r.Project.ID);
    if (!ev.ok()) {
      if (ctx_.Done()) return ctx_.Err();
      const base::Error err = ev.error();
      return base::WrapWithText(err, "read selected project file " + base::Quote(r.Project.ID) + ": " + err.message());
    }
    // What only the walk needed is dropped: the association reads the lock values, ids and causes.
    NuGetEval& kept = **ev;
    kept.props.clear();
    kept.imported.clear();
    kept.possibleWhy.clear();
    evals_[r.Project.ID] = std::move(*ev);
  }
  claims_ = std::make_unique<NuGetClaims>(evals_, index_);
  return base::Error();
}

// Null means that prepare stored no evaluation for this id, for instance because it is not an
// MSBuild project.
const NuGetEval* NuGetRun::eval(std::string_view id) const {
  auto it = evals_.find(std::string(id));
  return it == evals_.end() ? nullptr : it->second.get();
}

}  // namespace tovrik::lockfiles::internal

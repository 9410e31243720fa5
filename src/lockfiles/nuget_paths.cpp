// MSBuild path expressions as the static evaluation models them (the project and this-file anchors, the two
// file-above property functions, wildcard imports), import resolution against the file index, and the possible
// values of NuGetLockFilePath with the causes that make them uncertain.
#include <algorithm>

#include "base/path.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "lockfiles/nuget.h"

namespace tovrik::lockfiles::internal {

namespace {

// Both anchors are spelled in lower case but matched with an ASCII case fold, which keeps lengths
// equal, so size() of the constant is also the length to cut from the original text.
constexpr std::string_view kThisFileDir = "$(msbuildthisfiledirectory)";
constexpr std::string_view kProjectDir = "$(msbuildprojectdirectory)";

// The directory handed to joinSnapshotAnchor: empty for the root.
std::string anchorDir(std::string_view path) {
  std::string d = dirName(path);
  // An empty string instead of "." lets joinSnapshotAnchor return the rest unprefixed, and lets
  // resolveMSBuildAnchors recognise a project at the root with dir.empty().
  return d == "." ? std::string() : d;
}

// Expects a cleaned path. "." counts as climbing because the callers need the path of a file, and
// "." is the root directory itself.
bool climbs(std::string_view p) { return p == "." || base::path::ClimbsOut(p) || base::path::IsAbs(p); }

// The explicit length 3 keeps the NUL in the search set; built from the bare literal, the view
// would stop in front of it. A tab is not in the set, so "a\tb.json" passes.
bool hasControl(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

}  // namespace

// Looks at the sigil alone, whether or not "(" follows, so a literal "100%.json" also counts as
// holding an expression.
bool isExpressionChar(char c) { return c == '$' || c == '@' || c == '%'; }

// Replaces every match, ignoring ASCII case. The search goes on behind each match and never
// rereads what was inserted, so a replacement that contains old cannot loop. old must not be
// empty, as its length is what moves the scan past a match.
std::string replaceFold(std::string_view text, std::string_view old, std::string_view repl) {
  std::string out;
  for (;;) {
    const size_t at = base::IndexFoldASCII(text, old);
    if (at == std::string_view::npos) break;
    out.append(text.substr(0, at));
    out.append(repl);
    text.remove_prefix(at + old.size());
  }
  out.append(text);
  return out;
}

// Takes at most one slash from each side and puts one back, so "a/" with "/x" gives "a/x". An
// empty dir stands for the root and gives "x", not "/x". The result is not cleaned; callers do
// that.
std::string joinSnapshotAnchor(std::string_view dir, std::string_view rest) {
  if (base::HasSuffix(dir, "/")) dir.remove_suffix(1);
  if (base::HasPrefix(rest, "/")) rest.remove_prefix(1);
  if (dir.empty()) return std::string(rest);
  std::string out(dir);
  out.push_back('/');
  out.append(rest);
  return out;
}

// Fills in the project name and file wherever they occur, but takes a directory anchor only at the
// start; one further in keeps its "$" and ends as kUnexpanded. Text without an anchor comes back
// as written with anchored false, and the caller picks the base directory: imports use the
// importing file's, lock paths the manifest's. Callers must test status before path.
Anchored resolveMSBuildAnchors(std::string_view text, std::string_view file, std::string_view manifest) {
  const std::string fileName(baseName(manifest));
  std::string t = replaceFold(text, "$(MSBuildProjectName)", projectName(manifest));
  t = replaceFold(t, "$(MSBuildProjectFile)", fileName);
  Anchored a;
  if (base::HasPrefixFoldASCII(t, kThisFileDir)) {
    // MSBuild's this-file directory ends in a separator, so "$(MSBuildThisFileDirectory)x.props"
    // in src/App/a.props means src/App/x.props, and the join supplies that slash.
    a.path = joinSnapshotAnchor(anchorDir(file), std::string_view(t).substr(kThisFileDir.size()));
    a.anchored = true;
  } else if (base::HasPrefixFoldASCII(t, kProjectDir)) {
    const std::string_view rest = std::string_view(t).substr(kProjectDir.size());
    const std::string dir = anchorDir(manifest);
    a.anchored = true;
    // The project directory has no trailing separator, so what follows without a slash is glued to
    // its last segment: in src/App, "$(MSBuildProjectDirectory)Extra.props" is src/AppExtra.props.
    // At the root the glued text would extend the name of the root directory itself, which leaves
    // the snapshot.
    if (base::HasPrefix(rest, "/")) {
      a.path = joinSnapshotAnchor(dir, rest);
    } else if (dir.empty()) {
      a.status = Anchored::kOutside;
      return a;
    } else {
      a.path = dir + std::string(rest);
    }
  } else {
    a.path = t;
  }
  // Runs after the substitutions, so only what they left over counts. The path is cleared so that
  // a half-expanded one cannot be used by mistake.
  if (std::any_of(a.path.begin(), a.path.end(), isExpressionChar)) {
    a.path.clear();
    a.status = Anchored::kUnexpanded;
  }
  return a;
}

// Trims, drops one quote on each side and trims again, so " 'a' " gives "a". Empty pieces stay,
// because resolveFileAbove judges a call by its number of arguments: " 'a' , b," gives three. A
// comma inside quotes splits as well.
std::vector<std::string> splitMSBuildArgs(std::string_view text) {
  std::vector<std::string> out;
  for (std::string_view piece : base::Split(text, ",")) {
    piece = trimText(piece);
    if (base::HasPrefix(piece, "'")) piece.remove_prefix(1);
    if (base::HasSuffix(piece, "'")) piece.remove_suffix(1);
    out.emplace_back(trimText(piece));
  }
  return out;
}

// Copies only characters at depth 0. A sigil opens an expression only when "(" follows, so "x$y"
// is unchanged, and nested parentheses are counted so that "$(b(c))" ends at its outer ")". An
// expression that never closes swallows the rest of the text.
std::string nugetStripExpressions(std::string_view text) {
  std::string out;
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (depth == 0) {
      if (isExpressionChar(c) && i + 1 < text.size() && text[i + 1] == '(') {
        depth = 1;
        ++i;
      } else {
        out.push_back(c);
      }
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    }
  }
  return out;
}

bool nugetExpressionDynamic(std::string_view value) {
  value = trimText(value);
  // The file-above calls count as static whatever their arguments hold; resolveFileAbove judges
  // those and answers kUnmodeled where it cannot follow them.
  if (base::HasPrefixFoldASCII(value, "$([msbuild]::getpathoffileabove(") ||
      base::HasPrefixFoldASCII(value, "$([msbuild]::getdirectorynameoffileabove(")) {
    return false;
  }
  std::string rest(value);
  for (std::string_view known : {"$(MSBuildThisFileDirectory)", "$(MSBuildProjectDirectory)", "$(MSBuildProjectName)",
                                 "$(MSBuildProjectFile)"}) {
    // Any sigil that survives the removal of the four known properties makes the value dynamic:
    // "$(MSBuildThisFileDirectory)x.props" leaves "x.props", while "$(SolutionDir)x.props" keeps
    // its "$".
    rest = replaceFold(rest, known, "");
  }
  return std::any_of(rest.begin(), rest.end(), isExpressionChar);
}

std::vector<std::string> splitMSBuildList(std::string_view text) {
  std::vector<std::string> out;
  for (std::string_view e : base::Split(text, ";")) {
    e = trimText(e);
    // Empty entries are dropped here, unlike in splitMSBuildArgs, so " a; ;b ;" gives two entries.
    if (!e.empty()) out.emplace_back(e);
  }
  return out;
}

// True only for the exact test '$(name)' == '' in single quotes, compared without whitespace or
// case. An added "and true" or double quotes give false, so a wider condition is never taken for a
// plain unset test.
bool nugetUnsetCondition(std::string_view condition, std::string_view name) {
  std::string compact;
  for (std::string_view piece : base::unicode::Fields(condition)) compact.append(piece);
  return lowerText(compact) == "'$(" + lowerText(name) + ")'==''";
}

// Searches for the name followed by blanks and a single "="; a second "=" makes it a comparison.
// In "'$(NuGetLockFilePath)' == ''" the character after the name is ")", so nothing matches. The
// name is found as a substring, so a longer name that ends in it counts too.
bool nugetAssignsLockPath(std::string_view text) {
  const std::string lower = lowerText(text);
  constexpr std::string_view kName = "nugetlockfilepath";
  for (size_t at = lower.find(kName); at != std::string::npos; at = lower.find(kName, at + 1)) {
    size_t i = at + kName.size();
    while (i < lower.size() && (lower[i] == ' ' || lower[i] == '\t')) ++i;
    if (i < lower.size() && lower[i] == '=' && !(i + 1 < lower.size() && lower[i + 1] == '=')) return true;
  }
  return false;
}

// ---- import resolution ----

std::pair<std::string, ImportState> NuGetWalker::classify(const std::string& path) const {
  // The order matters: an exact regular file wins even if case variants exist beside it. kMissing
  // is the last resort and needs a complete index, while a path that is present but not regular is
  // kUnmodeled.
  if (index_.regular(path)) return {path, ImportState::kFound};
  if (!index_.caseVariants(path).empty()) return {path, ImportState::kCaseVariant};
  if (index_.has(path) || !index_.complete()) return {path, ImportState::kUnmodeled};
  return {path, ImportState::kMissing};
}

// Returns nullopt only when the text starts as neither function, which tells resolveImportPath to
// carry on with ordinary paths. A call it recognises but cannot follow is kUnmodeled with an empty
// path.
std::optional<std::pair<std::string, ImportState>> NuGetWalker::resolveFileAbove(std::string_view text,
                                                                                 std::string_view file,
                                                                                 std::string_view manifest) const {
  constexpr std::string_view kPathOf = "$([msbuild]::getpathoffileabove(";
  constexpr std::string_view kDirOf = "$([msbuild]::getdirectorynameoffileabove(";
  const std::pair<std::string, ImportState> unmodeled{"", ImportState::kUnmodeled};
  std::string name;
  std::string start;
  if (base::HasPrefixFoldASCII(text, kPathOf) && base::HasSuffix(text, "))")) {
    // The prefix ends in "(", so it cannot overlap the closing "))" and the subtraction cannot
    // wrap.
    const std::string_view inner = text.substr(kPathOf.size(), text.size() - kPathOf.size() - 2);
    std::vector<std::string> args = splitMSBuildArgs(inner);
    if (args.size() > 2) return unmodeled;
    name = args[0];
    // With one argument the search starts in the directory of the file that holds the call.
    start = args.size() == 2 ? args[1] : std::string("$(MSBuildThisFileDirectory)");
  } else if (base::HasPrefixFoldASCII(text, kDirOf)) {
    const std::string_view after = text.substr(kDirOf.size());
    const size_t close = after.find("))");
    if (close == std::string_view::npos) return unmodeled;
    std::vector<std::string> args = splitMSBuildArgs(after.substr(0, close));
    if (args.size() != 2) return unmodeled;
    std::string_view tail = after.substr(close + 2);
    if (base::HasPrefix(tail, "/")) tail.remove_prefix(1);
    // Only the form that appends the searched name to the directory found is followed, since then
    // the imported file is the very one the search hits. A tail such as "/y.props" after a search
    // for x.props would need a second lookup and is kUnmodeled. The two functions also take their
    // arguments in opposite order, hence the swapped assignments.
    if (lowerText(tail) != lowerText(args[1])) return unmodeled;
    start = args[0];
    name = args[1];
  } else {
    return std::nullopt;
  }
  // The name must be one plain segment: a slash, wildcard or sigil would break the per-directory
  // lookup below.
  if (name.empty() || name.find_first_of("$@%/*?") != std::string::npos) return unmodeled;
  const Anchored a = resolveMSBuildAnchors(start, file, manifest);
  if (a.status != Anchored::kResolved || !a.anchored) return unmodeled;
  // An empty path is the root and becomes ".", the value at which the climb stops.
  std::string dir = base::path::Clean(a.path.empty() ? "." : a.path);
  if (base::path::ClimbsOut(dir)) return std::make_pair(std::string(), ImportState::kOutside);
  // Climbs one directory at a time and stops at the first hit, so a case variant close by beats an
  // exact match further up. After a full climb the path returned is the topmost candidate, for
  // example "nothere.props".
  for (;;) {
    const std::string candidate = joinDir(dir, name);
    if (index_.regular(candidate)) return std::make_pair(candidate, ImportState::kFound);
    if (!index_.caseVariants(candidate).empty()) return std::make_pair(candidate, ImportState::kCaseVariant);
    if (dir == "." || dir == "/") {
      // An incomplete index cannot show that the file is absent everywhere above.
      return std::make_pair(candidate, index_.complete() ? ImportState::kMissing : ImportState::kUnmodeled);
    }
    dir = dirName(dir);
  }
}

// Tries the SDK names first, then the file-above functions, then the anchors. The first two
// contain expressions that resolveMSBuildAnchors would report as unexpanded, so they must come
// before it. Outside the file-above search and classify, the returned path is empty.
std::pair<std::string, ImportState> NuGetWalker::resolveImportPath(std::string_view text, std::string_view file,
                                                                   std::string_view manifest, bool fromProperty) const {
  const std::string t = replaceBackslashes(trimText(text));
  if (t.empty() || hasControl(t)) return {"", ImportState::kUnmodeled};
  const std::string lower = lowerText(t);
  static constexpr std::string_view kSDKTargets[] = {"$(msbuildbinpath)/microsoft.common.targets",
                                                     "$(msbuildbinpath)/microsoft.csharp.targets",
                                                     "$(msbuildbinpath)/microsoft.visualbasic.targets",
                                                     "$(msbuildtoolspath)/microsoft.common.targets",
                                                     "$(msbuildtoolspath)/microsoft.csharp.targets",
                                                     "$(msbuildtoolspath)/microsoft.visualbasic.targets"};
  // The whole lowered text must equal an entry, so an SDK target in a subdirectory falls through
  // to the later steps.
  if (std::find(std::begin(kSDKTargets), std::end(kSDKTargets), lower) != std::end(kSDKTargets)) {
    return {"", ImportState::kSDKTargets};
  }
  if (lower == "$(msbuildextensionspath)/$(msbuildtoolsversion)/microsoft.common.props") {
    return {"", ImportState::kSDKProps};
  }
  if (auto above = resolveFileAbove(t, file, manifest)) return *above;
  const Anchored a = resolveMSBuildAnchors(t, file, manifest);
  if (a.status == Anchored::kOutside) return {"", ImportState::kOutside};
  if (a.status == Anchored::kUnexpanded) return {"", ImportState::kUnmodeled};
  std::string path = a.path;
  if (!a.anchored) {
    // A value that came from a property is followed only when anchored. "/opt/x.props" is
    // therefore kUnmodeled here but kOutside when written directly in the Import.
    if (fromProperty) return {"", ImportState::kUnmodeled};
    if (base::HasPrefix(path, "/") || base::ContainsByte(path, ':')) return {"", ImportState::kOutside};
    // Relative imports start at the importing file, not the project: "common.props" in lib/x.props
    // means lib/common.props.
    path = joinDir(dirName(file), path);
  }
  // climbs needs the cleaned form: "../../../x.props" from src/App becomes "../x.props" only after
  // Clean.
  path = base::path::Clean(path);
  if (climbs(path)) return {"", ImportState::kOutside};
  return classify(path);
}

// Expands a wildcard in the last segment to the regular files of one directory. An empty result
// has two meanings, and ev.unmodeled separates them: the fail path adds a cause, while a pattern
// that simply matches nothing adds none.
std::vector<std::string> NuGetWalker::wildcardTargets(NuGetEval& ev, std::string_view project,
                                                      std::string_view file) const {
  const std::string text = replaceBackslashes(project);
  auto fail = [&]() {
    ev.unmodeled.push_back(NuGetCause{"nuget-msbuild-input-unmodeled", std::string(file),
                                      nugetDetail("wildcard Import " + std::string(project))});
    return std::vector<std::string>();
  };
  const size_t slash = text.rfind('/');
  const std::string dirPart = slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
  const std::string last = slash == std::string::npos ? text : text.substr(slash + 1);
  // Expressions are removed first so that a "*" or "?" inside one does not count as a directory
  // wildcard. The last segment may hold no sigil at all, because an unknown value there would
  // change the pattern.
  const std::string stripped = nugetStripExpressions(dirPart);
  if (stripped.find_first_of("*?") != std::string::npos || std::any_of(last.begin(), last.end(), isExpressionChar)) {
    return fail();
  }
  std::string dir = dirName(file);
  if (!dirPart.empty()) {
    const Anchored a =
        resolveMSBuildAnchors(std::string_view(dirPart).substr(0, dirPart.size() - 1), file, ev.manifest);
    if (a.status != Anchored::kResolved) return fail();
    std::string p = a.path;
    if (!a.anchored) {
      if (base::HasPrefix(p, "/") || base::ContainsByte(p, ':')) return fail();
      p = joinDir(dir, p);
    }
    dir = base::path::Clean(p.empty() ? "." : p);
    // Tests ClimbsOut and not climbs, because "." is a valid answer here: the root can be the
    // directory to list.
    if (base::path::ClimbsOut(dir)) return fail();
  }
  // The pattern and each name are both lowered, so "*.props" also finds A.PROPS.
  const std::string pattern = lowerText(last);
  // "*" matches within the segment, "?" one character; "[" and "]" are ordinary characters.
  auto match = [&](std::string_view name) {
    // starP is the last "*" seen and starS the place in the name where the text after it was last
    // tried. On a mismatch the star takes one more byte and matching restarts behind it: for
    // "*.props" and "a.b.props" the first "." fails at "b", and the star grows to "a.b". Going
    // back to the last star is enough, since an earlier one need not grow once a later one is
    // reached.
    size_t p = 0, s = 0, starP = std::string::npos, starS = 0;
    while (s < name.size()) {
      if (p < pattern.size() && pattern[p] == '*') {
        starP = p++;
        starS = s;
      } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[s])) {
        if (pattern[p] == '?') {
          // one character: a whole UTF-8 sequence
          ++s;
          while (s < name.size() && (static_cast<unsigned char>(name[s]) & 0xC0) == 0x80) ++s;
        } else {
          ++s;
        }
        ++p;
      } else if (starP != std::string::npos) {
        p = starP + 1;
        s = ++starS;
      } else {
        return false;
      }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Trailing stars may match nothing; any other leftover pattern means the name was too short.
    return p == pattern.size();
  };
  std::vector<std::string> out;
  for (const std::string& path : index_.inDir(dir)) {
    if (match(lowerText(baseName(path))) && index_.regular(path)) out.push_back(path);
  }
  return out;
}

// ---- lock-path values ----

std::string LockValue::key() const {
  // The kind comes first, so sorting by key groups values by kind. The cause is left out on
  // purpose of comparison: two values with the same kind and path are equal even if their causes
  // differ.
  std::string k(1, static_cast<char>('0' + static_cast<int>(kind)));
  k.push_back('\0');
  k.append(value);
  return k;
}

std::vector<NuGetCause> sortNuGetCauses(std::vector<NuGetCause> causes) {
  auto key = [](const NuGetCause& c) { return std::tie(c.Reason, c.Path, c.Detail); };
  std::stable_sort(causes.begin(), causes.end(),
                   [&](const NuGetCause& a, const NuGetCause& b) { return key(a) < key(b); });
  // unique drops only neighbours, so it depends on the sort above.
  causes.erase(std::unique(causes.begin(), causes.end()), causes.end());
  return causes;
}

// Turns each unknown expression into "*" and keeps the known text around it. It gives nullopt when
// the fixed part is too weak to anchor a pattern, and nugetLockValueFor then falls back to kOpen
// alone.
std::optional<std::string> nugetPatternFromExpressions(std::string_view text, std::string_view file,
                                                       std::string_view manifest) {
  std::string t = replaceFold(replaceBackslashes(text), "$(MSBuildProjectName)", projectName(manifest));
  std::string anchor;
  std::string_view rest;
  if (base::HasPrefixFoldASCII(t, kThisFileDir)) {
    anchor = anchorDir(file);
    rest = std::string_view(t).substr(kThisFileDir.size());
  } else if (base::HasPrefixFoldASCII(t, std::string(kProjectDir) + "/")) {
    anchor = anchorDir(manifest);
    rest = std::string_view(t).substr(kProjectDir.size());
  } else if (!t.empty() && isExpressionChar(t[0])) {
    return std::nullopt;
  } else {
    anchor = anchorDir(manifest);
    rest = t;
  }
  std::string copied;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (isExpressionChar(rest[i]) && i + 1 < rest.size() && rest[i + 1] == '(') {
      int depth = 0;
      size_t j = i + 1;
      for (; j < rest.size(); ++j) {
        if (rest[j] == '(') ++depth;
        if (rest[j] == ')' && --depth == 0) break;
      }
      if (j >= rest.size()) return std::nullopt;
      copied.push_back('*');
      i = j;
    } else {
      copied.push_back(rest[i]);
    }
  }
  std::string p = base::path::Clean(joinSnapshotAnchor(anchor, copied));
  if (climbs(p) || base::HasPrefix(p, "*") || base::Contains(p, "*/..")) return std::nullopt;
  return p;
}

// Judges one reading of the text and leaves backslashes alone, since the caller decides what they
// mean. file serves the this-file anchor and the cause, while a relative path starts at the
// manifest's directory even if a shared props file sets it. An empty cause marks a literal as
// certain.
LockValue nugetLockValueFor(std::string_view text, std::string_view manifest, std::string_view file) {
  auto cause = [&](std::string detail) {
    return NuGetCause{"nuget-custom-lock-path-unresolved", std::string(file), nugetDetail(detail)};
  };
  const std::string t(text);
  const Anchored a = resolveMSBuildAnchors(text, file, manifest);
  if (a.status == Anchored::kUnexpanded) {
    NuGetCause c = cause("NuGetLockFilePath uses an unexpanded expression: " + t);
    if (auto pattern = nugetPatternFromExpressions(text, file, manifest)) {
      return LockValue{LockKind::kPattern, *pattern, std::move(c)};
    }
    return LockValue{LockKind::kOpen, "", std::move(c)};
  }
  if (a.status == Anchored::kOutside) {
    return LockValue{LockKind::kOutside, "", cause("NuGetLockFilePath names a path outside the snapshot: " + t)};
  }
  std::string path = a.path;
  if (!a.anchored) {
    if (base::HasPrefix(path, "/") || (path.size() >= 2 && path[1] == ':')) {
      return LockValue{LockKind::kOutside, "", cause("NuGetLockFilePath is an absolute path: " + t)};
    }
    path = joinDir(dirName(manifest), path);
  }
  path = base::path::Clean(path);
  if (climbs(path)) {
    return LockValue{LockKind::kOutside, "", cause("NuGetLockFilePath names a path outside the snapshot: " + t)};
  }
  return LockValue{LockKind::kLiteral, path, NuGetCause{}};
}

// Returns every value one assignment may have: blank text gives the default LockValue, a backslash
// up to two readings, and a pattern brings a companion.
std::vector<LockValue> nugetLockValues(std::string_view text, std::string_view manifest, std::string_view file) {
  const std::string_view t = trimText(text);
  if (t.empty()) return {LockValue{}};
  if (hasControl(t)) {
    return {LockValue{LockKind::kOpen, "",
                      NuGetCause{"nuget-custom-lock-path-unresolved", std::string(file),
                                 "NuGetLockFilePath contains a control character"}}};
  }
  // A pattern is always followed by kOpen with the same cause. The cause is copied before v is
  // moved from.
  auto withCompanion = [](std::vector<LockValue>& out, LockValue v) {
    const bool pattern = v.kind == LockKind::kPattern;
    NuGetCause c = v.cause;
    out.push_back(std::move(v));
    if (pattern) out.push_back(LockValue{LockKind::kOpen, "", std::move(c)});
  };
  std::vector<LockValue> out;
  if (!base::ContainsByte(t, '\\')) {
    withCompanion(out, nugetLockValueFor(t, manifest, file));
    return out;
  }
  const NuGetCause backslash{"nuget-lock-path-conditional", std::string(file),
                             "NuGetLockFilePath uses a backslash, which is a directory separator only on Windows"};
  LockValue windows = nugetLockValueFor(replaceBackslashes(t), manifest, file);
  LockValue plain = nugetLockValueFor(t, manifest, file);
  // A reading that already has a cause keeps it; only an otherwise certain literal is marked as
  // depending on the platform.
  for (LockValue* v : {&windows, &plain}) {
    if (v->cause.Reason.empty()) v->cause = backslash;
  }
  // Must be computed before the moves below empty the values. Equal keys, such as kOpen for both
  // readings, leave one entry.
  const bool same = windows.key() == plain.key();
  withCompanion(out, std::move(windows));
  if (!same) withCompanion(out, std::move(plain));
  return out;
}

// Without replace the new values join the earlier ones as alternatives, and a value whose key is
// already held is skipped, so the first cause stays. With replace the earlier values are
// discarded.
void NuGetEval::assignLock(const std::vector<LockValue>& values, bool replace) {
  if (replace) {
    lock = values;
    return;
  }
  for (const LockValue& v : values) {
    const std::string k = v.key();
    if (std::none_of(lock.begin(), lock.end(), [&](const LockValue& l) { return l.key() == k; })) lock.push_back(v);
  }
}

std::vector<LockValue> NuGetEval::finalLock() const {
  std::vector<LockValue> all = lock;
  all.insert(all.end(), deferredLock.begin(), deferredLock.end());
  // One value stands for all unmodeled inputs and carries no cause; packageCauses reports those.
  if (!unmodeled.empty()) all.push_back(LockValue{LockKind::kUnmodeled, "", NuGetCause{}});
  std::vector<std::pair<std::string, size_t>> keyed;
  keyed.reserve(all.size());
  for (size_t i = 0; i < all.size(); ++i) keyed.emplace_back(all[i].key(), i);
  // The stable sort keeps collection order among equal keys, so an entry from lock comes before
  // its twin in deferredLock and its cause survives the loop below.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<LockValue> out;
  for (size_t i = 0; i < keyed.size(); ++i) {
    if (i > 0 && keyed[i].first == keyed[i - 1].first) continue;
    out.push_back(all[keyed[i].second]);
  }
  return out;
}

std::vector<NuGetCause> NuGetEval::packageCauses() const {
  std::vector<NuGetCause> out;
  for (const auto& [id, state] : ids) {
    // Only conditional ids contribute a cause, and one without a recorded cause is passed over.
    // Sorting at the end also merges causes that occur in several lists.
    if (state != IDState::kConditional) continue;
    if (auto it = idCause.find(id); it != idCause.end()) out.push_back(it->second);
  }
  for (const auto* list : {&idsDynamic, &unmodeled, &invalid}) out.insert(out.end(), list->begin(), list->end());
  return sortNuGetCauses(std::move(out));
}

std::vector<std::string> NuGetEval::presentIDs() const {
  std::vector<std::string> out;
  for (const auto& [id, state] : ids) {
    // Conditional ids are left out here; they surface through packageCauses instead.
    if (state == IDState::kPresent) out.push_back(id);
  }
  return out;
}

}  // namespace tovrik::lockfiles::internal

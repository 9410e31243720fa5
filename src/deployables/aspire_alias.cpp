/*
 * Finds project-wide aliases in watched C# sources and project files, and withholds the app host
 * definitions they put in doubt. A path first gives the directories that watch it. Each directory
 * then admits the file against its budget, the content is classified into an issue code or none,
 * and an issue is recorded under that directory. Classification works from its arguments alone,
 * while admission and recording change the maps of the watch. Suppress reads those maps and
 * rewrites the report's definitions, so it has to run after the last file is recorded.
 */
#include "deployables/aspire_alias.h"

#include "base/path.h"
#include "base/strings.h"
#include "base/utf8.h"
#include "deployables/aspire.h"
#include "xml/tokenizer.h"
#include "xmlencoding/decode.h"

namespace tovrik::deployables::internal {
namespace {

constexpr std::string_view kAliasMessage =
    "A project-wide C# alias changes an Aspire binding; the AppHost declaration was withheld.";
constexpr std::string_view kContextMessage =
    "A selected C# source may change the AppHost symbol binding; the Aspire declaration was withheld.";

bool UTF16Marked(std::string_view s) {
  return base::HasPrefix(s, std::string_view("\xFF\xFE", 2)) || base::HasPrefix(s, std::string_view("\xFE\xFF", 2));
}

// The NUL sorts below every other byte, so keys order by path first and by code only when the
// paths are equal.
std::string IssueKey(const AspireAliasObservation& o) { return o.path + std::string(1, '\0') + o.code; }

}  // namespace

std::vector<std::string> AspireAliasRoots(std::string_view path) {
  if (IsCSharpSource(path)) {
    std::vector<std::string> roots = AspireHostRootsForSource(path);
    // The file's own directory comes first in the list, so comparing the front tells whether that
    // directory is itself an app host. "X.AppHost/Program.cs" drops it and watches nothing, while
    // "X.AppHost/a/program.cs" has "X.AppHost" in front, differs from its own directory and stays
    // watched.
    if (!roots.empty() && base::EqualFoldASCII(base::path::Base(path), "Program.cs") &&
        roots.front() == base::path::Dir(path)) {
      roots.erase(roots.begin());
    }
    return roots;
  }
  if (base::EqualFoldASCII(base::path::Ext(path), ".csproj")) {
    std::string dir = base::path::Dir(path);
    if (IsAppHostDir(dir)) return {dir};
  }
  return {};
}

bool PossibleAspireGlobalAlias(std::string_view content) {
  return base::Contains(content, "global") && base::Contains(content, "using") &&
         (base::Contains(content, "Project") || base::Contains(content, "Distributed") ||
          base::ContainsByte(content, '\\'));
}

bool HasGlobalAspireAlias(const std::vector<CsToken>& tokens) {
  // Written as i + 3 < size because size() is unsigned: size() - 3 would wrap to a huge value for
  // fewer than three tokens.
  for (size_t i = 0; i + 3 < tokens.size(); ++i) {
    if (tokens[i].text == "global" && tokens[i + 1].text == "using" &&
        (tokens[i + 2].text == "Projects" || tokens[i + 2].text == "DistributedApplication") &&
        tokens[i + 3].text == "=") {
      return true;
    }
  }
  return false;
}

base::Result<bool> InspectAspireAliasSource(std::string_view, std::string_view content, int64_t size) {
  if (static_cast<int64_t>(content.size()) != size || size > kAspireAliasFileBytes) {
    return base::NewError("incomplete or oversized C# source");
  }
  // A NUL byte is valid UTF-8, so the validity test below would let it through.
  if (base::ContainsByte(content, '\0') || UTF16Marked(content))
    return base::NewError("unsupported C# source encoding");
  if (!base::utf8::Valid(content)) return base::NewError("invalid UTF-8 C# source");
  // Returning here skips the lexer, so a source it would refuse, such as a lone "#endif", raises
  // no issue when the words are absent.
  if (!PossibleAspireGlobalAlias(content)) return false;
  // Lexed as it stands, a byte-order mark included: unlike the app host source, which is read for what it
  // declares, a watched source only has to be read with certainty, and a directive behind the mark is not.
  auto tokens = LexAspireCSharp(content);
  if (!tokens.ok()) return tokens.error();
  return HasGlobalAspireAlias(*tokens);
}

base::Result<bool> ProjectUsingAlias(std::string_view content) {
  static const base::Error kEncoding = base::NewError("unsupported project file encoding");
  if (base::ContainsByte(content, '\0') || UTF16Marked(content) || !base::utf8::Valid(content)) return kEncoding;
  auto decoded = xmlencoding::Decode(content);
  if (!decoded.ok()) return decoded.error();
  xml::Options options;
  options.charset = xmlencoding::DecodedCharset;
  xml::Tokenizer tok(decoded->view(), options);
  std::vector<std::string> stack;
  std::string root_space;
  bool sdk = false, alias = false, unresolved = false;
  auto value = [&](std::string_view v) {
    v = base::TrimSpaceASCII(v);
    if (v == "Projects" || v == "DistributedApplication") alias = true;
    if (base::Contains(v, "$(") || base::Contains(v, "@(") || base::Contains(v, "%(")) unresolved = true;
  };
  auto inside = [&](std::initializer_list<std::string_view> path) {
    // The depth must match exactly, so a Using nested one element deeper than Project/ItemGroup is
    // ignored.
    if (stack.size() != path.size()) return false;
    size_t i = 0;
    for (std::string_view p : path) {
      if (stack[i++] != p) return false;
    }
    return true;
  };
  for (;;) {
    auto next = tok.Next();
    if (!next.ok()) return next.error();
    const xml::Token& t = *next;
    if (t.kind == xml::TokenKind::kEnd) break;
    if (t.kind == xml::TokenKind::kEndElement) {
      if (stack.empty() || stack.back() != t.name.local) return base::NewError("malformed project XML nesting");
      stack.pop_back();
      continue;
    }
    if (t.kind != xml::TokenKind::kStartElement) continue;
    // This branch reads through the closing tag of Alias itself. It therefore continues without
    // pushing the name, or the stack would keep an element whose end tag is already gone.
    if (inside({"Project", "ItemGroup", "Using"}) && t.name.local == "Alias" && t.name.space == root_space) {
      // The element is read whole; only the text directly inside it is the value.
      std::string text;
      // For "<Alias>a<b>c</b>d</Alias>" the level goes 1, 2 at b, 1 after it and 0 at the end. The
      // text "c" arrives at level 2 and is skipped, which leaves "ad".
      for (size_t level = 1; level > 0;) {
        auto inner = tok.Next();
        if (!inner.ok()) return inner.error();
        const xml::Token& u = *inner;
        if (u.kind == xml::TokenKind::kEnd) return base::NewError("malformed project XML nesting");
        if (u.kind == xml::TokenKind::kStartElement) ++level;
        if (u.kind == xml::TokenKind::kEndElement) --level;
        if (level == 1 && (u.kind == xml::TokenKind::kCharData || u.kind == xml::TokenKind::kCData)) text += u.text;
      }
      value(text);
      continue;
    }
    if (stack.empty() && t.name.local == "Project") {
      root_space = std::string(t.name.space);
      for (const xml::Attr& a : t.attrs) {
        if (a.name.local == "Sdk" && base::Contains(a.value, "Aspire.AppHost.Sdk")) sdk = true;
      }
    } else if (inside({"Project"}) && t.name.local == "Sdk" && t.name.space == root_space) {
      for (const xml::Attr& a : t.attrs) {
        if (a.name.local == "Name" && base::Contains(a.value, "Aspire.AppHost.Sdk")) sdk = true;
      }
    } else if (inside({"Project", "ItemGroup"}) && t.name.local == "Using" && t.name.space == root_space) {
      for (const xml::Attr& a : t.attrs) {
        // An attribute with a namespace prefix is a different attribute and does not count as the
        // alias.
        if (a.name.local == "Alias" && a.name.space.empty()) value(a.value);
      }
    }
    stack.emplace_back(t.name.local);
  }
  // Decided after the whole document is read, because an Sdk element may follow the Using items.
  // Without the Aspire SDK, even an unresolved alias is no error.
  if (!sdk) return false;
  // Tested before the alias result, so a file with both a plain alias and an expansion is reported
  // as unresolved.
  if (unresolved) return base::NewError("unresolved SDK global alias metadata");
  return alias;
}

bool IsPathWithin(std::string_view path, std::string_view directory) {
  if (path == directory) return true;
  // The prefix always ends in one slash, so directory "a/b" matches "a/b/c.cs" but not
  // "a/bc/d.cs".
  std::string prefix(base::TrimSuffix(directory, "/"));
  prefix += '/';
  return base::HasPrefix(path, prefix);
}

std::string_view ClassifyAspireAliasSource(std::string_view path, int64_t size, std::string_view content) {
  // Checked here for both kinds of file, since ProjectUsingAlias is not given the declared size.
  if (static_cast<int64_t>(content.size()) != size) return code::kAspireAliasContextIncomplete;
  base::Result<bool> alias = base::EqualFoldASCII(base::path::Ext(path), ".csproj")
                                 ? ProjectUsingAlias(content)
                                 : InspectAspireAliasSource(path, content, size);
  if (!alias.ok()) return code::kAspireAliasContextIncomplete;
  return *alias ? code::kAspireGlobalAlias : std::string_view();
}

bool AspireAliasWatch::Admit(const std::string& root, int64_t size) {
  int64_t& files = files_[root];
  int64_t& bytes = bytes_[root];
  if (files >= kAspireAliasFiles || size > kAspireAliasFileBytes || bytes + size > kAspireAliasDirectoryBytes) {
    // The mark is not removed again, even if a smaller file is admitted later.
    overflow_.insert(root);
    return false;
  }
  ++files;
  bytes += size;
  return true;
}

void AspireAliasWatch::Record(AspireAliasObservation issue) {
  auto it = issues_.find(issue.root);
  if (it != issues_.end() && IssueKey(it->second) <= IssueKey(issue)) return;
  // The key is copied first because the issue, with its root, is moved into the map by the same
  // call.
  std::string root = issue.root;
  issues_.insert_or_assign(std::move(root), std::move(issue));
}

void AspireAliasWatch::Suppress(Report& report) const {
  if (report.Definitions.empty() || (issues_.empty() && overflow_.empty())) return;
  std::set<std::string> withheld;
  std::vector<Definition> kept;
  kept.reserve(report.Definitions.size());
  for (Definition& d : report.Definitions) {
    if (d.Provider != providers::kAspireAppHost) {
      kept.push_back(std::move(d));
      continue;
    }
    std::string dir = base::path::Dir(d.Path);
    // Further app host definitions of a withheld directory are dropped without a second omission.
    if (withheld.count(dir) != 0) continue;
    AspireAliasObservation issue;
    // Overflow is looked up first and so outranks a recorded issue. Its diagnostic names the
    // directory, as no single file is to blame.
    if (overflow_.count(dir) != 0) {
      issue = {dir, dir, std::string(code::kAspireAliasContextLimit)};
    } else if (auto it = issues_.find(dir); it != issues_.end() && IsPathWithin(it->second.path, dir)) {
      issue = it->second;
    } else {
      kept.push_back(std::move(d));
      continue;
    }
    report.Omit(issue.path, issue.code, issue.code == code::kAspireGlobalAlias ? kAliasMessage : kContextMessage, 1);
    withheld.insert(dir);
  }
  report.Definitions = std::move(kept);
}

}  // namespace tovrik::deployables::internal

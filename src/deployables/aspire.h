// The .NET Aspire app host reader (ReadAspireAppHost, declared in readers.h): the Program.cs of an app host
// directory gives one "service" definition whose references name the projects it adds with
// `builder.AddProject<Projects.X>("name")`. It reads statically and conservatively: only top-level statements of
// a few exact shapes count, and anything that might give `Projects`, `DistributedApplication` or `builder` another
// meaning makes the file yield nothing. Aliases declared by the other sources of the app host are the alias
// watch's (aspire_alias.h).
//
// Token tests compare texts exactly, letter case included; a literal's value never stands for punctuation or a
// name. Work is linear in the token count (at most 32,768) and bounded by 2,048 recorded calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "deployables/csharp_lexer.h"

namespace tovrik::deployables::internal {

inline constexpr size_t kAspireProjectCallLimit = 2048;

// A top-level statement: its tokens, in order, without the blocks it holds.
using CsStatement = std::vector<const CsToken*>;

// The extension of the last path element is ".cs" in any letter case.
bool IsCSharpSource(std::string_view path);
// The extension, lower-cased, is ".csproj", ".fsproj" or ".vbproj".
bool IsDotnetProjectFile(std::string_view path);
// The app host directories among the file's ancestors, its own directory first, up to but not including "."
// and "/".
std::vector<std::string> AspireHostRootsForSource(std::string_view path);

// The index of the `AddProject` token of the statement's first `builder.AddProject<Projects.X>(` call, or -1.
int64_t FindAspireAddProject(const CsStatement& statement);

// The guards: a declaration, alias, namespace, local, deconstruction or assignment that may rebind the name.
bool HasCustomProjectsBinding(const std::vector<CsToken>& tokens);
bool HasCustomDistributedApplicationBinding(const std::vector<CsToken>& tokens);
// A parenthesised list holding the name followed by "=" (a deconstruction, or a lambda's parameters).
bool HasVarDeconstructionBinding(const std::vector<CsToken>& tokens, std::string_view name);
// The statement may give `builder` a new value (an assignment, a ref or out argument, a new declaration).
bool ReassignsAspireBuilder(const CsStatement& statement);

// Per-token counts and boundaries that make the namespace and using guards constant-time look-ups; every array
// has one entry per token plus one.
struct AspireBindingRanges {
  std::vector<uint32_t> projects_before;                 // tokens "Projects" before index i
  std::vector<uint32_t> distributed_application_before;  // tokens "DistributedApplication" before index i
  std::vector<uint32_t> next_semicolon;                  // first ";" at or after i; n when none
  std::vector<uint32_t> next_namespace_boundary;         // first ";" or "{" at or after i; n when none

  // A counted token lies after token i and before the boundary that follows it.
  bool ContainsBefore(const std::vector<uint32_t>& counts, const std::vector<uint32_t>& boundary, size_t i) const;
  bool ContainsProjectsBeforeSemicolon(size_t i) const;
  bool ContainsProjectsBeforeNamespaceBoundary(size_t i) const;
  bool ContainsDistributedApplicationBeforeSemicolon(size_t i) const;
};

AspireBindingRanges NewAspireBindingRanges(const std::vector<CsToken>& tokens);

}  // namespace tovrik::deployables::internal

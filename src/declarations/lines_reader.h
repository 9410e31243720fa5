// Readers of the build and package manifests whose full syntax is a program or a format that is not evaluated
// here: CMake, Meson, Autoconf, Bazel (MODULE.bazel and WORKSPACE), Elixir's mix.exs, Erlang's rebar.config,
// Julia's Project.toml, R's DESCRIPTION, Clojure (deps.edn and project.clj), Perl (cpanfile and Makefile.PL)
// and Zig's build.zig.
//
// Nothing is run, included or expanded. Each reader records its versioned reading rules as a
// "declaration-semantics" requirement and looks for one static declaration of the project's name (and, for
// mix.exs, DESCRIPTION and Project.toml, of its version) with one fixed pattern, or, for Julia, in the decoded
// TOML table; a diagnostic says why no name was taken. Content over 1 MiB or not valid UTF-8 gives a document
// marked not parsed with one diagnostic and nothing else.
#pragma once

#include <optional>
#include <string_view>

#include "declarations/document.h"

namespace tovrik::declarations {

// "CMakeLists.txt" (kind "cmake"), "meson.build" ("meson"), "configure.ac" ("autoconf"); none for any other
// base name.
std::optional<Document> ParseCMake(std::string_view path, std::string_view content);
// "MODULE.bazel" ("bazel-module"); every other base name is read as a WORKSPACE file ("bazel-workspace").
std::optional<Document> ParseBazel(std::string_view path, std::string_view content);
// mix.exs ("elixir-mix"): the application atom and the version literal.
std::optional<Document> ParseElixir(std::string_view path, std::string_view content);
// rebar.config ("erlang-rebar"): no name field; the name derives from the directory.
std::optional<Document> ParseErlang(std::string_view path, std::string_view content);
// Project.toml ("julia-project"): the top-level "name" and "version" strings of the decoded table.
std::optional<Document> ParseJulia(std::string_view path, std::string_view content);
// DESCRIPTION ("r-package"): the Package: and Version: fields.
std::optional<Document> ParseR(std::string_view path, std::string_view content);
// "project.clj" ("clojure-leiningen"); every other base name is read as deps.edn ("clojure-deps").
std::optional<Document> ParseClojure(std::string_view path, std::string_view content);
// "Makefile.PL" ("perl-extutils"); every other base name is read as a cpanfile ("perl-cpanfile").
std::optional<Document> ParsePerl(std::string_view path, std::string_view content);
// build.zig ("zig-build"): the .name assignment.
std::optional<Document> ParseZig(std::string_view path, std::string_view content);

}  // namespace tovrik::declarations

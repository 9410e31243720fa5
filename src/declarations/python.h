// The Python declarations: pyproject.toml (the project metadata, build-system, dependency-group, maturin and uv
// tables), requirements files, Pipfile, setup.py (a literal subset of its setup(...) call, read as text and never
// run) and setup.cfg, plus the resolver that follows requirements includes, keeps or merges the auxiliary
// manifests of a directory and establishes uv workspaces, sources and local dependencies.
//
// Nothing is evaluated: dynamic fields stay dynamic, markers are carried as text after a character check, direct
// references (URLs and local paths of requirements) are never copied into the report.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "declarations/document.h"

namespace tovrik::declarations {

// setup.py, requirements*.txt, requirements/*.txt and pyproject.toml; none for any other base name and for a
// pyproject.toml that only configures tools.
std::optional<Document> ParsePython(std::string_view path, std::string_view content);
// Pipfile: the package keys of "packages" and "dev-packages" and the required Python version.
std::optional<Document> ParsePipfile(std::string_view path, std::string_view content);
// setup.cfg: the static distribution name of its [metadata] section; none without a metadata or options section.
std::optional<Document> ParsePythonSetupCfg(std::string_view path, std::string_view content);

// Runs once per scan after every manifest was read; changes the Python documents in place. Never fails.
void ResolvePython(std::vector<Document>& documents, const Inventory& files);
// The same with another workspace matching budget (1,048,576 units in a scan), for tests and benchmarks.
void ResolvePythonWithWork(std::vector<Document>& documents, const Inventory& files, int64_t work);

}  // namespace tovrik::declarations

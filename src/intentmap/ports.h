// Port observations: the ports that Dockerfiles (EXPOSE), compose files (ports, expose) and Kubernetes manifests
// (containerPort) declare, each an "interface" observation named "port:" and the port (or a Kubernetes port's
// name). All three read lines with fixed rules; nothing is decoded as YAML, expanded from the environment or run.
//
// Limits, each recorded for the file and never fatal:
// - the Dockerfile's second pass and the compose reader read lines of at most 64 KiB (65,536 bytes with the line
//   feed); a longer line ends the reading, keeps what was found and records "line_length_limit";
// - a Dockerfile variable's value, once its references are expanded, keeps at most 8,192 bytes, and the expansions
//   of one file write at most 1 MiB: a value past either bound is unresolvable (a port that needs it is not
//   read) and records "variable_expansion_limit".
//
// Thread-safety: pure functions; the patterns compile once on first use and are shared read-only.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "intentmap/observation.h"
#include "intentmap/observer.h"

namespace tovrik::intentmap {

inline constexpr const char* kOmitLineLengthLimit = "line_length_limit";
inline constexpr const char* kOmitVariableExpansionLimit = "variable_expansion_limit";
inline constexpr std::size_t kScannerLineBytes = 65536;
inline constexpr std::size_t kDockerValueBytes = 8192;
inline constexpr std::size_t kDockerExpansionBudget = std::size_t{1} << 20;

bool IsDockerfile(std::string_view path);
bool IsComposeFile(std::string_view path);
bool IsK8sManifest(std::string_view path);

ReadResult ParseDockerfileExpose(std::string_view path, std::string_view content);
ReadResult ParseComposeYAMLPorts(std::string_view path, std::string_view content);
std::vector<Observation> ParseK8sContainerPorts(std::string_view path, std::string_view content);

// The observers of the detector's table.
const Observer& DockerfileExposeReader();
const Observer& ComposePortReader();
const Observer& K8sContainerPortReader();

namespace internal {

// A Dockerfile variable: its value, or unresolvable when expanding it passed a bound.
struct DockerVar {
  std::string value;
  bool overflow = false;
};
using DockerVariableTable = std::map<std::string, DockerVar, std::less<>>;

// Expands ${NAME}, ${NAME:-default}, ${NAME-default} and $NAME against the table, left to right without
// rescanning. nullopt when the result would pass `max_bytes`, when `budget` (bytes the file's expansions may
// still write, reduced here) runs out, or when a reference names an unresolvable variable.
std::optional<std::string> ResolveDockerVar(std::string_view text, const DockerVariableTable& table,
                                            std::size_t max_bytes, std::size_t* budget);

std::string_view StripYAMLComment(std::string_view text);
std::string_view ExtractContainerPort(std::string_view text);
bool IsPortText(std::string_view text);

}  // namespace internal

}  // namespace tovrik::intentmap

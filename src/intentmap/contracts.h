// API contracts and protocol definitions: OpenAPI, Swagger and AsyncAPI documents (JSON or YAML), GraphQL schema
// files and Protocol Buffers definitions, each recorded as "interface" observations: one per document, schema or
// protobuf service, and one per HTTP operation or rpc. Nothing is fetched, resolved or validated: a document is a
// contract when a marker key stands in its first 4,096 bytes and its top level holds that key.
//
// Limits: a document decodes to at most 64 levels of nesting (deeper, it is no contract); it keeps the 500
// smallest operation texts (the rest counted in "operations_omitted"); document and operation names keep at most
// 8,192 bytes, a cut recorded as "text_limit".
//
// Thread-safety: pure functions; the patterns and the method set are built once on first use and only read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "intentmap/observation.h"
#include "intentmap/observer.h"

namespace tovrik::intentmap {

inline constexpr std::size_t kContractMarkerWindow = 4096;
inline constexpr std::size_t kContractOperations = 500;
inline constexpr std::size_t kContractDecodeDepth = 64;

bool ContractCandidate(std::string_view path);

// The observations of an API document or GraphQL schema; `Recognised` is false (and there are none) when the
// file is no contract.
ReadResult ParseContract(std::string_view path, std::string_view content);

// The services and rpcs of a ".proto" file.
std::vector<Observation> ParseProto(std::string_view path, std::string_view content);

// Protobuf text of the same length with comments and the contents of double-quoted strings blanked (line feeds
// kept).
std::string StripProtoComments(std::string_view text);

// The observers of the detector's table.
const Observer& ContractReader();
const Observer& ProtoReader();

}  // namespace tovrik::intentmap

// The Swift package reader: Package.swift, never run, for the first name: "..." literal it holds.
#pragma once

#include <optional>
#include <string_view>

#include "declarations/document.h"

namespace tovrik::declarations {

// A document of kind "swift-package".
std::optional<Document> ParseSwift(std::string_view path, std::string_view content);

}  // namespace tovrik::declarations

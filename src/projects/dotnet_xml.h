// The common ground of the .NET readers: a bounded MSBuild XML element tree, condition joining, the expansion
// test, the state and reference rules, and the per-document observation budget. Nothing here evaluates MSBuild:
// conditions stay text beside what they guard, and values that need evaluation are "unresolved".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "projects/records.h"

namespace tovrik::projects {

// One element: local name as written (prefix dropped), attributes by local name in document order, the line of
// its start tag, its own character data (text and CDATA directly inside it), its child elements.
struct dotnetNode {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attrs;
  int64_t line = 0;
  std::string text;
  std::vector<std::unique_ptr<dotnetNode>> children;

  // The attribute of that exact local name, or empty text.
  std::string_view Attr(std::string_view local) const;
};

inline constexpr size_t kDotnetMaxElements = 100000;
inline constexpr size_t kDotnetMaxDepth = 128;

// Reads the bytes into an element tree: the root, or nullptr when the text holds no element at all; or an error
// whose message is the diagnostic text.
base::Result<std::unique_ptr<dotnetNode>> readDotnetXML(std::string_view content);

// The per-document observation budget: 4 MiB of observation and condition text, 8,192 observations.
struct dotnetBudget {
  int64_t remaining = 4194304;
  int64_t observations = 0;
  bool exhausted = false;

  // The joined condition, or empty text when refused (then `exhausted` is set).
  std::string condition(std::string_view inherited, std::string_view own);
  bool charge(int64_t cost);
  bool observation(int64_t cost);
};

inline constexpr int64_t kDotnetMaxObservations = 8192;
inline constexpr int64_t kDotnetMaxCondition = 65536;

std::string dotnetCondition(std::string_view inherited, std::string_view own);
bool dotnetDynamic(std::string_view text);
std::string dotnetState(std::string_view value, std::string_view condition);
Reference dotnetReference(std::string_view evidence, std::string_view kind, std::string_view value,
                          std::string_view condition);

}  // namespace tovrik::projects

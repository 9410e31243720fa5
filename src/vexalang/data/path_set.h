// The three path questions of a file (vendored, documentation, a generated file's name) answered by one search.
//
// The scan asks each file's path whether it is vendored, documentation and generated, in that order, and each
// question is one search of a union of patterns. Here the three unions are searched together, once, and the
// answers are kept for the thread's last path, so that the second and third questions cost a comparison.
// The combined search answers exactly as the unions do one by one; where it could not (a path that is not
// valid UTF-8, a union the engine cannot combine), it gives no answer and the caller searches as before.
#pragma once

#include <optional>
#include <string_view>

namespace tovrik::vexalang::data {

struct PathAnswers {
  bool vendor = false;          // the vendor union matches
  bool documentation = false;   // the documentation union matches
  bool generated_name = false;  // the generated-name union matches (the patterns of the generated-path rules)
};

std::optional<PathAnswers> AskPath(std::string_view path);

}  // namespace tovrik::vexalang::data

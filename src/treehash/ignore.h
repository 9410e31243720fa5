// Git's ignore rules as the directory digest applies them: `.gitignore` files and the repository's
// `info/exclude`, parsed into patterns and stacked from the repository's file (lowest precedence) down to the
// directory being walked (highest). No user-wide or system-wide file and no configuration setting takes part.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik::treehash {

// One pattern line of an ignore or attributes file.
struct gitPattern {
  std::string pattern;  // without a leading "!" and without one trailing "/"
  std::string base;     // root-relative directory of the file that held it; "" for the root and the repository
  bool negative = false;
  bool mustDir = false;  // matches directories only
  bool noDir = false;    // holds no "/": matched against the last path component only

  // Whether the pattern matches the root-relative path.
  bool matches(std::string_view path, bool isDirectory) const;
  // The same with the path's last component already split off.
  bool matches(std::string_view path, std::string_view last, bool isDirectory) const;

  // A shortcut that parsePathPattern works out once: most patterns are a plain name or "*" and a suffix, which
  // need no wildmatch. kGeneric (the default, also for patterns built by hand) always gives the right answer.
  enum class shape : unsigned char { kGeneric, kLiteral, kSuffix, kAny };
  shape form = shape::kGeneric;
};

// Parses one pattern; nullopt when the line makes no rule (a "!" line of an attributes file).
std::optional<gitPattern> parsePathPattern(std::string_view text, std::string_view base, bool forIgnore);

// The patterns of one ignore file, in file order.
std::vector<gitPattern> parseIgnore(std::string_view content, std::string_view base);

// The ignore rules in force in one directory. Copies are cheap and share the lists of the directories above:
// `with` makes a new stack and never changes the one it starts from.
class ignoreStack {
 public:
  ignoreStack() = default;
  // This stack followed by `patterns` (the stack itself when there are none).
  ignoreStack with(std::vector<gitPattern> patterns) const;
  // The last matching pattern decides; no match means not excluded.
  bool excluded(std::string_view path, bool isDirectory) const;
  bool empty() const { return top_ == nullptr; }

 private:
  struct Layer {
    std::vector<gitPattern> patterns;
    std::shared_ptr<const Layer> below;
  };
  std::shared_ptr<const Layer> top_;
};

}  // namespace tovrik::treehash

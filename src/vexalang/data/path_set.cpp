#include "vexalang/data/path_set.h"

#include <re2/re2.h>
#include <re2/set.h>

#include <array>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "vexalang/data/documentation.h"
#include "vexalang/data/generated.h"
#include "vexalang/data/vendor.h"

namespace tovrik::vexalang::data {

namespace {

// Whether a pattern holds a "\B": the engine behind each union then refuses matches that begin inside a
// character, which a combined search cannot do.
bool HasNonBoundary(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '\\') continue;
    if (text[i + 1] == 'B') return true;
    ++i;
  }
  return false;
}

struct Combined {
  RE2::Set set;
  bool usable = false;
  Combined() : set(Options(), RE2::UNANCHORED) {}
  // The options every pattern of the tables is compiled with.
  static RE2::Options Options() {
    RE2::Options o;
    o.set_log_errors(false);
    o.set_encoding(RE2::Options::EncodingUTF8);
    return o;
  }
};

// Made on the first question (one thread makes it, others arriving meanwhile wait); never freed.
const Combined& Set() {
  static const Combined* const combined = [] {
    auto* c = new Combined();
    const std::array<const regex::Pattern*, 3> unions = {VendorPatternUnion(), DocumentationPatternUnion(),
                                                         GeneratedNamePatternUnion()};
    for (const regex::Pattern* p : unions) {
      const std::string text = p->text();
      if (HasNonBoundary(text) || c->set.Add(re2::StringPiece(text.data(), text.size()), nullptr) < 0) return c;
    }
    c->usable = c->set.Compile();
    return c;
  }();
  return *combined;
}

}  // namespace

std::optional<PathAnswers> AskPath(std::string_view path) {
  thread_local std::string last_path;
  thread_local std::optional<PathAnswers> last;
  if (last && path == last_path) return last;
  const Combined& c = Set();
  if (!c.usable || !base::utf8::Valid(path)) return std::nullopt;
  thread_local std::vector<int> hits;
  RE2::Set::ErrorInfo info{};
  c.set.Match(re2::StringPiece(path.data(), path.size()), &hits, &info);
  if (info.kind != RE2::Set::kNoError) return std::nullopt;
  PathAnswers answers;
  for (int hit : hits) {
    if (hit == 0) answers.vendor = true;
    if (hit == 1) answers.documentation = true;
    if (hit == 2) answers.generated_name = true;
  }
  last_path.assign(path);
  last = answers;
  return answers;
}

}  // namespace tovrik::vexalang::data

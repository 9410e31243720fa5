// Strict reading of a Syft document: the structural walk that bounds it before anything is decoded, raw member
// slices, and the exact-name check of each record.
#include <vector>

#include "base/context.h"
#include "json/fold.h"
#include "json/raw.h"
#include "json/tokenizer.h"
#include "packageevidence/internal.h"

namespace tovrik::packageevidence::internal {
namespace {

constexpr size_t kMaxDepth = 64;
constexpr size_t kMaxValues = 2000000;
constexpr int64_t kMaxMembers = 100000;
constexpr size_t kContextEvery = 256;

// Options for slices of a document that already passed the walk: the walk refused repeated names and invalid
// UTF-8, and a lone surrogate escape reads as U+FFFD.
json::Options SliceOptions() {
  json::Options o;
  o.duplicates = json::Duplicates::kLastWins;
  o.lone_surrogates = json::InvalidText::kReplace;
  return o;
}

bool JSONSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view TrimJSONSpace(std::string_view s) {
  while (!s.empty() && JSONSpace(s.front())) s.remove_prefix(1);
  return s;
}

// A raw value that is null, white space around it allowed.
bool IsNull(std::string_view raw) {
  raw = TrimJSONSpace(raw);
  while (!raw.empty() && JSONSpace(raw.back())) raw.remove_suffix(1);
  return raw == "null";
}

base::Error MapWalkError(const base::Error& err) {
  return base::Is(err, json::kErrLimit) ? ErrLimitsExceeded : ErrInvalidReport;
}

// The names that matter to the walk's counting.
enum class Name : uint8_t { kNone, kArtifacts, kFiles, kRelationships, kLocations };

Name TopLevelName(std::string_view member) {
  if (member == "artifacts") return Name::kArtifacts;
  if (member == "files") return Name::kFiles;
  if (member == "artifactRelationships") return Name::kRelationships;
  return Name::kNone;
}

struct Frame {
  bool object;
  Name name;
  size_t depth;
  int64_t count = 0;  // elements of an array, member names of an object
  Name pending = Name::kNone;
};

}  // namespace

base::Error ValidateJSON(const base::Context& ctx, std::string_view bytes, const Limits& limits) {
  if (ctx.Done()) return ctx.Err();
  json::Options opts;
  opts.duplicates = json::Duplicates::kRefuse;
  opts.lone_surrogates = json::InvalidText::kReplace;
  opts.max_depth = kMaxDepth;
  opts.max_values = kMaxValues;
  json::Tokenizer tok(bytes, opts);
  std::vector<Frame> stack;
  size_t values = 0;
  int64_t locations = 0;
  for (;;) {
    auto next = tok.Next();
    if (!next.ok()) return MapWalkError(next.error());
    const json::Token& t = *next;
    switch (t.kind) {
      case json::TokenKind::kEnd:
        if (ctx.Done()) return ctx.Err();
        return base::Error();
      case json::TokenKind::kName: {
        Frame& f = stack.back();
        if (++f.count > kMaxMembers) return ErrLimitsExceeded;
        if (f.depth == 0) {
          f.pending = TopLevelName(t.text);
        } else if (f.depth == 2 && f.name == Name::kArtifacts && t.text == "locations") {
          f.pending = Name::kLocations;
        } else {
          f.pending = Name::kNone;
        }
        continue;
      }
      case json::TokenKind::kEndObject:
      case json::TokenKind::kEndArray: stack.pop_back(); continue;
      default: break;
    }
    // A value: its name comes from its container.
    Name name = Name::kNone;
    if (!stack.empty()) {
      Frame& f = stack.back();
      if (f.object) {
        name = f.pending;
      } else {
        ++f.count;
        if (f.depth == 1 && f.name == Name::kFiles) {
          if (f.count > limits.files) return ErrLimitsExceeded;
          ++locations;
        } else if (f.depth == 1 && f.name == Name::kArtifacts) {
          if (f.count > limits.artifacts) return ErrLimitsExceeded;
        } else if (f.depth == 1 && f.name == Name::kRelationships) {
          if (f.count > limits.relationships) return ErrLimitsExceeded;
        } else if (f.depth == 3 && f.name == Name::kLocations) {
          ++locations;
        }
        if (locations > limits.locations) return ErrLimitsExceeded;
        name = f.name;
      }
    }
    if (++values % kContextEvery == 0 && ctx.Done()) return ctx.Err();
    if (t.kind == json::TokenKind::kBeginObject || t.kind == json::TokenKind::kBeginArray) {
      stack.push_back(Frame{t.kind == json::TokenKind::kBeginObject, name, stack.size()});
    }
  }
}

base::Result<RawObject> DecodeObject(std::string_view raw, bool null_ok) {
  if (null_ok && IsNull(raw)) return RawObject();
  auto members = json::RawMembers(raw, SliceOptions());
  if (!members.ok()) return ErrInvalidReport;
  return std::move(members).value();
}

base::Result<std::vector<std::string_view>> DecodeArray(std::string_view raw) {
  if (IsNull(raw)) return std::vector<std::string_view>();
  auto elements = json::RawElements(raw, SliceOptions());
  if (!elements.ok()) return ErrInvalidReport;
  return std::move(elements).value();
}

base::Result<std::string> DecodeText(std::optional<std::string_view> raw) {
  if (!raw) return std::string();
  // A raw value is exactly one value that the walk accepted: a quoted text without a backslash is its own
  // content.
  if (raw->size() >= 2 && raw->front() == '"' && raw->back() == '"' && raw->find('\\') == std::string_view::npos) {
    return std::string(raw->substr(1, raw->size() - 2));
  }
  json::Tokenizer tok(*raw, SliceOptions());
  auto t = tok.Next();
  if (!t.ok()) return ErrInvalidReport;
  if (t->kind == json::TokenKind::kNull) return std::string();
  if (t->kind != json::TokenKind::kString) return ErrInvalidReport;
  return std::string(t->text);
}

std::optional<std::string_view> Find(const RawObject& object, std::string_view name) {
  const RawMember* m = json::FindMember(object, name);
  if (m == nullptr) return std::nullopt;
  return m->text;
}

bool CanonicalFields(const RawObject& object, std::span<const std::string_view> names) {
  for (const RawMember& m : object) {
    for (std::string_view field : names) {
      if (m.name != field && json::EqualFold(m.name, field)) return false;
    }
  }
  return true;
}

bool IsString(std::optional<std::string_view> raw) {
  if (!raw) return false;
  const std::string_view s = TrimJSONSpace(*raw);
  return !s.empty() && s[0] == '"';
}

bool IsArray(std::optional<std::string_view> raw) {
  if (!raw) return false;
  const std::string_view s = TrimJSONSpace(*raw);
  return !s.empty() && s[0] == '[';
}

}  // namespace tovrik::packageevidence::internal

// The rules document, its strict reading, the compiled program and its two evaluations.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "base/hash.h"
#include "base/path.h"
#include "base/strings.h"
#include "base/utf8.h"
#include "json/tokenizer.h"
#include "json/value.h"
#include "rules/rules.h"

namespace tovrik::rules {
namespace {

// All refusals of Compile pass through here, so they share ErrInvalidRules and one message prefix.
base::Error Invalid(const std::string& detail) {
  return base::WrapWithText(ErrInvalidRules, "invalid observation rules: " + detail);
}

// A valid document nests five containers deep, from the top object to a selector array, so the
// depth limit of 8 leaves room while bounding the recursion in HasNull.
json::Options StrictOptions() {
  json::Options o;
  o.duplicates = json::Duplicates::kRefuse;
  o.invalid_utf8 = json::InvalidText::kRefuse;
  o.lone_surrogates = json::InvalidText::kRefuse;
  o.trailing = json::Trailing::kRefuse;
  o.max_depth = 8;
  o.max_values = 32768;
  return o;
}

bool HasNull(const json::Value& v) {
  if (v.is_null()) return true;
  if (v.is_array()) {
    for (const json::Value& e : v.items()) {
      if (HasNull(e)) return true;
    }
  } else if (v.is_object()) {
    for (const json::Value::Member& m : v.members()) {
      if (HasNull(m.value)) return true;
    }
  }
  return false;
}

// The members of an object when it has every required name and nothing outside required and optional.
bool Shape(const json::Value& v, std::initializer_list<std::string_view> required,
           std::initializer_list<std::string_view> optional) {
  if (!v.is_object()) return false;
  for (std::string_view r : required) {
    if (v.Find(r) == nullptr) return false;
  }
  for (const json::Value::Member& m : v.members()) {
    const bool known = std::find(required.begin(), required.end(), m.name) != required.end() ||
                       std::find(optional.begin(), optional.end(), m.name) != optional.end();
    // An unknown name fails the whole object, so a misspelled field is refused and not ignored.
    if (!known) return false;
  }
  return true;
}

// The first character must be a letter or digit: a.b-1 passes, .a does not.
bool ValidID(std::string_view id) {
  if (id.empty() || id.size() > 128 || !base::IsAlnumASCII(id[0])) return false;
  for (char c : id) {
    if (!base::IsAlnumASCII(c) && c != '-' && c != '.' && c != '_') return false;
  }
  return true;
}

// Valid UTF-8 of 1 to 4096 bytes without backslash, NUL or control character (C0, DEL, C1).
bool PlainText(std::string_view s) {
  if (s.empty() || static_cast<int64_t>(s.size()) > kPathBytes || !base::utf8::Valid(s)) return false;
  for (size_t i = 0; i < s.size();) {
    const base::utf8::Decoded d = base::utf8::DecodeRune(s.substr(i));
    // Decoding by rune is needed because C1 controls take two bytes in UTF-8: U+0085 is C2 85, and
    // a plain byte test would also hit parts of ordinary letters.
    if (d.rune == '\\' || d.rune <= 0x1F || (d.rune >= 0x7F && d.rune <= 0x9F)) return false;
    i += static_cast<size_t>(d.width);
  }
  return true;
}

// The part of `s` from the last "." after the last "/", or empty.
std::string_view ExtensionOf(std::string_view s) { return base::path::Ext(s); }

// The last element of a checked path.
std::string_view NameOf(std::string_view s) { return base::path::Base(s); }

bool ValidUTF8(std::string_view s) { return base::utf8::Valid(s); }

}  // namespace

bool validPath(std::string_view p) {
  using Rule = base::path::RelativeRule;
  return base::path::IsRootRelative(p, {.max_bytes = static_cast<size_t>(kPathBytes),
                                        .utf8 = true,
                                        .controls = Rule::Controls::kNul,
                                        .colon = Rule::Colon::kNoDrive});
}

bool validSelector(std::string_view key, std::string_view v) {
  if (!PlainText(v)) return false;
  if (key == "filenames") return v != "." && v != ".." && v.find('/') == std::string_view::npos;
  // An extension may hold several dots, so .tar.gz passes, while a lone dot is too short.
  if (key == "extensions") return v.size() >= 2 && v[0] == '.' && v.find('/') == std::string_view::npos;
  // The final slash makes a prefix end at a directory boundary: src/ takes src/a.c but not
  // src2/a.c. It is removed before the path check, and the size test keeps a lone slash out.
  if (key == "path_prefixes") return v.size() >= 2 && v.back() == '/' && validPath(v.substr(0, v.size() - 1));
  return false;
}

bool strictJSON(std::string_view bytes) {
  if (!base::utf8::Valid(bytes)) return false;
  auto v = json::Decode(bytes, StrictOptions());
  return v.ok() && !HasNull(*v);
}

std::vector<std::string> Program::RuleIDs() const {
  std::vector<std::string> ids;
  for (const rule& r : rules) ids.push_back(r.id);
  return ids;
}

// Validates the whole document before filling the lookup tables and stops at the first fault. Rule
// numbers in messages count from 1 in document order, which the later sort by id does not keep.
base::Result<std::shared_ptr<const Program>> Compile(std::string_view document) {
  if (document.empty() || static_cast<int64_t>(document.size()) > kConfigBytes) {
    return Invalid("configuration size is outside 1..262144 bytes");
  }
  if (!base::utf8::Valid(document)) {
    return Invalid("expected bounded UTF-8 JSON without nulls, duplicate keys, or unpaired Unicode escapes");
  }
  auto decoded = json::Decode(document, StrictOptions());
  if (!decoded.ok() || HasNull(*decoded)) {
    return Invalid("expected bounded UTF-8 JSON without nulls, duplicate keys, or unpaired Unicode escapes");
  }
  const json::Value& top = *decoded;
  if (!Shape(top, {"schema_version", "rules"}, {})) return Invalid("expected schema_version and rules fields");
  const json::Value* version = top.Find("schema_version");
  if (!version->is_string() || version->string_value() != "1.0.0") return Invalid("unsupported schema_version");
  const json::Value* list = top.Find("rules");
  if (!list->is_array() || list->items().empty() || static_cast<int64_t>(list->items().size()) > kRules) {
    return Invalid("rules must contain 1..256 entries");
  }
  auto program = std::make_shared<Program>();
  std::set<std::string> ids;
  // Counted over all rules, as the per-selector limits alone would allow 256 * 3 * 64 = 49152
  // values.
  int64_t total = 0;
  int position = 0;
  for (const json::Value& item : list->items()) {
    const std::string n = std::to_string(++position);
    if (!Shape(item, {"id", "match"}, {"content"})) return Invalid("rule " + n + " has missing or unknown fields");
    const json::Value* id = item.Find("id");
    // Insertion is last in the chain, so only a well-formed id is recorded; a false second means
    // the id was seen before.
    if (!id->is_string() || !ValidID(id->string_value()) || !ids.insert(id->string_value()).second) {
      return Invalid("rule " + n + " has an invalid or duplicate id");
    }
    rule r;
    r.id = id->string_value();
    const json::Value* match = item.Find("match");
    // An empty match object passes Shape, having neither missing nor unknown names, so it needs
    // its own test; without a selector the rule would land in no lookup table.
    if (!Shape(*match, {}, {"filenames", "extensions", "path_prefixes"}) || match->members().empty()) {
      return Invalid("rule " + n + " requires a metadata selector");
    }
    for (std::string_view key : {"filenames", "extensions", "path_prefixes"}) {
      const json::Value* sel = match->Find(key);
      if (sel == nullptr) continue;
      if (!sel->is_array() || sel->items().empty() || static_cast<int64_t>(sel->items().size()) > kSelectorValues) {
        return Invalid("rule " + n + " selector " + std::string(key) + " requires 1..64 values");
      }
      total += static_cast<int64_t>(sel->items().size());
      if (total > kTotalSelectors) return Invalid("total selector values exceed 4096");
      std::set<std::string> values;
      for (const json::Value& e : sel->items()) {
        if (!e.is_string() || !validSelector(key, e.string_value()) || !values.insert(e.string_value()).second) {
          return Invalid("rule " + n + " has an invalid or duplicate " + std::string(key) + " value");
        }
      }
      if (key == "filenames") {
        r.filenames = std::move(values);
      } else if (key == "extensions") {
        r.extensions = std::move(values);
      } else {
        r.prefixes.assign(values.begin(), values.end());  // a set walks in ascending byte order
      }
    }
    if (const json::Value* content = item.Find("content")) {
      // A wrong shape becomes a null literal, so one message covers each fault of the content
      // object.
      const json::Value* literal = Shape(*content, {"contains_utf8"}, {}) ? content->Find("contains_utf8") : nullptr;
      if (literal == nullptr || !literal->is_string() || literal->string_value().empty() ||
          static_cast<int64_t>(literal->string_value().size()) > kLiteralBytes) {
        return Invalid("rule " + n + " requires a nonempty literal of at most 4096 UTF-8 bytes");
      }
      r.literal = literal->string_value();
    }
    program->rules.push_back(std::move(r));
  }
  // Must come before the tables are filled, because masks store positions in this vector; sorting
  // later would leave them pointing at the wrong rules.
  std::sort(program->rules.begin(), program->rules.end(), [](const rule& a, const rule& b) { return a.id < b.id; });
  for (size_t p = 0; p < program->rules.size(); ++p) {
    const rule& r = program->rules[p];
    if (r.literal) program->contentRules.add(p);
    // Each rule is filed under one kind of selector only: filenames if present, else extensions,
    // else prefixes. The other kinds are tested in candidates() for rules found by name or
    // extension.
    if (r.filenames) {
      for (const std::string& f : *r.filenames) program->byFilename[f].add(p);
    } else if (r.extensions) {
      // The table is keyed by the last extension: .tar.gz is filed under .gz, and the full suffix
      // is tested in candidates().
      for (const std::string& e : *r.extensions) program->byExtension[std::string(ExtensionOf(e))].add(p);
    } else {
      for (const std::string& pre : r.prefixes) {
        program->byPrefix[pre].add(p);
        program->prefixLengths.push_back(pre.size());
      }
    }
  }
  std::vector<size_t>& lengths = program->prefixLengths;
  // Ascending order lets candidates() stop at the first length longer than the path, and unique
  // needs equal lengths side by side.
  std::sort(lengths.begin(), lengths.end());
  lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
  // Taken over the raw bytes, so a change of spacing alone gives another digest.
  program->digest = base::Hex(base::Sha256Sum(document));
  return std::shared_ptr<const Program>(std::move(program));
}

// Gathers possible rules from the tables and keeps those whose selectors all hold: any value
// within one selector is enough, but every selector kind present must match. A rule for extension
// .c with prefix src/ takes src/a.c and refuses lib/a.c.
mask Program::candidates(const File& f) const {
  const std::string_view name = NameOf(f.Path);
  const std::string_view ext = ExtensionOf(f.Path);
  // The prefix-only rules match when the path begins with one of their prefixes: those are found by prefix.
  mask kept;
  for (const size_t n : prefixLengths) {
    if (n > f.Path.size()) break;
    // Cuts the path at each known prefix length and looks the piece up: with length 4, src/a.c is
    // looked up as src/.
    if (auto it = byPrefix.find(std::string_view(f.Path).substr(0, n)); it != byPrefix.end()) kept |= it->second;
  }
  mask u;
  if (auto it = byFilename.find(name); it != byFilename.end()) u |= it->second;
  if (!ext.empty()) {
    if (auto it = byExtension.find(ext); it != byExtension.end()) u |= it->second;
  }
  u.each([&](size_t p) {
    const rule& r = rules[p];
    if (r.filenames && r.filenames->find(std::string(name)) == r.filenames->end()) return;
    if (r.extensions) {
      bool any = false;
      // The whole suffix counts: a.gz is found through .gz but fails a rule that wants only
      // .tar.gz.
      for (const std::string& e : *r.extensions) any = any || base::HasSuffix(name, e);
      if (!any) return;
    }
    if (!r.prefixes.empty()) {
      bool any = false;
      for (const std::string& pre : r.prefixes) any = any || base::HasPrefix(f.Path, pre);
      if (!any) return;
    }
    kept.add(p);
  });
  return kept;
}

// Gives at most one observation per rule. An empty result means that content rules applied and
// none matched; when none applied, the result is ErrNotContentCandidate.
base::Result<std::vector<Observation>> Program::MatchContent(const File& f, std::string_view content) const {
  if (f.Size < 0 || !validPath(f.Path)) return ErrInvalidInputFile;
  if (f.Size > kContentBytes || static_cast<int64_t>(content.size()) > kContentBytes) return ErrContentTooLarge;
  // A miss or a digest speaks for the complete file only, so content shorter or longer than the
  // recorded size is refused.
  if (f.Size != static_cast<int64_t>(content.size())) return ErrContentIncomplete;
  if (!ValidUTF8(content)) return ErrContentNotUTF8;
  bool candidate = false;
  std::string digest;
  std::vector<Observation> out;
  candidates(f).each([&](size_t p) {
    const rule& r = rules[p];
    if (!r.literal) return;
    candidate = true;
    // glibc's memmem is the two-way search: linear in the content whatever the literal and content hold.
    const void* hit = ::memmem(content.data(), content.size(), r.literal->data(), r.literal->size());
    if (hit == nullptr) return;
    // Hashed on the first hit and shared by later ones, so content without a match costs no hash.
    if (digest.empty()) digest = base::Hex(base::Sha256Sum(content));
    out.push_back(Observation{f.Path, r.id, "content", f.Size, digest});
  });
  if (!candidate) return ErrNotContentCandidate;
  return out;
}

}  // namespace tovrik::rules

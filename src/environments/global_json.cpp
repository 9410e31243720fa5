// The reader of one global.json: the leniency the .NET tooling documents for the file (a byte-order mark, line
// and block comments, trailing commas) and nothing else, then the SDK selection fields of its `sdk` member.
// Every deviation leaves the selection "unresolved" with a diagnostic; the reader itself never fails.
#include <array>

#include "base/unicode.h"
#include "environments/internal.h"
#include "json/tokenizer.h"
#include "json/value.h"
#include "jsontext/jsontext.h"
#include "profile/section.h"

namespace tovrik::environments::internal {
namespace {

constexpr size_t kGlobalJSONDataBytes = kMaxGlobalJSONBytes;
constexpr size_t kJSONDepth = 128;
constexpr size_t kJSONValues = 100001;

constexpr std::array<std::string_view, 9> kRollForwardPolicies = {"patch",       "feature",     "minor",
                                                                  "major",       "latestPatch", "latestFeature",
                                                                  "latestMinor", "latestMajor", "disable"};

// Shared by the key walk and the decode, so both apply the same duplicate, depth and value-count
// rules.
json::Options walkOptions() {
  json::Options o;
  o.duplicates = json::Duplicates::kRefuse;
  o.max_depth = kJSONDepth;
  o.max_values = kJSONValues;
  return o;
}

// The match is exact and case-sensitive: "latestPatch" passes, "latestpatch" does not.
bool isPolicy(std::string_view s) {
  for (std::string_view p : kRollForwardPolicies) {
    if (p == s) return true;
  }
  return false;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlnum(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The result is a view into the caller's bytes, and the flag is only ever set to true, so the
// caller must start it at false.
std::string_view dropBOM(std::string_view data, bool* removed) {
  if (data.size() >= 3 && data.substr(0, 3) == "\xEF\xBB\xBF") {
    *removed = true;
    return data.substr(3);
  }
  return data;
}

// A value decoded the way a string field takes it: null gives the empty text, a string its text.
std::optional<std::string> asString(const json::Value& v) {
  // The empty text for null fails both SDKVersion and isPolicy, so a null version or rollForward
  // is still refused by ParseGlobal.
  if (v.is_null()) return std::string();
  if (v.is_string()) return v.string_value();
  return std::nullopt;
}

// The text after the lenient passes, decoded; nullopt when any pass refuses it.
struct Lenient {
  json::Value value;
  bool removed = false;
};

}  // namespace

base::Result<Stripped> StripJSONComments(std::string_view data) {
  Stripped out;
  std::optional<std::string> text = jsontext::BlankComments(data, &out.removed);
  if (!text) return base::NewError("unterminated block comment");
  out.text = std::move(*text);
  return out;
}

// Blanks a comma only when it follows a value and the next byte that is not white space closes an
// object or array. In "[1,]" the comma goes; in "[,]" and "[1,,]" every comma stays, so the strict
// parser still refuses the text. Comments must already be blanked, because a comment between comma
// and bracket would hide the bracket.
Stripped StripTrailingCommas(std::string_view data) {
  Stripped out{std::string(data), false};
  std::string& s = out.text;
  const size_t n = s.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  bool in_string = false;
  int last = -1;  // the nearest byte before i that is not white space (-1: none)
  for (size_t i = 0; i < n; ++i) {
    const char c = s[i];
    if (in_string) {
      // Steps over the escaped byte, so that \" does not end the string early and expose commas in
      // the rest of it to the test below.
      if (c == '\\' && i + 1 < n) {
        last = static_cast<int>(i + 1);
        ++i;
        continue;
      }
      if (c == '"') in_string = false;
      last = static_cast<int>(i);
      continue;
    }
    if (c == '"') {
      in_string = true;
      last = static_cast<int>(i);
      continue;
    }
    if (c == ',') {
      size_t j = i + 1;
      while (j < n && blank(s[j])) ++j;
      const bool closes = j < n && (s[j] == '}' || s[j] == ']');
      const bool after_value = last >= 0 && s[static_cast<size_t>(last)] != '{' &&
                               s[static_cast<size_t>(last)] != '[' && s[static_cast<size_t>(last)] != ':' &&
                               s[static_cast<size_t>(last)] != ',';
      if (closes && after_value) {
        // A space replaces the comma, so the length and all later offsets stay as they were.
        s[i] = ' ';
        out.removed = true;
        continue;
      }
    }
    if (!blank(c)) last = static_cast<int>(i);
  }
  return out;
}

// Runs the tokenizer to the end of the text and drops the tokens; the first refusal, such as a
// repeated member name, is the result. An empty error means the whole text passed.
base::Error UniqueJSONKeys(std::string_view text) {
  json::Tokenizer tok(text, walkOptions());
  for (;;) {
    auto t = tok.Next();
    if (!t.ok()) return t.error();
    if (t->kind == json::TokenKind::kEnd) return base::Error();
  }
}

// Accepts three dot-separated digit runs, then optionally "-" and alphanumeric groups parted by
// single dots or hyphens. "8.0.100" and "8.0.100-preview.1" pass; "8.0", "8.0.x" and "8.0.100-"
// fail because a part is missing or empty.
bool SDKVersion(std::string_view s) {
  if (s.size() > 128) return false;
  size_t i = 0;
  for (int part = 0; part < 3; ++part) {
    if (part > 0) {
      if (i >= s.size() || s[i] != '.') return false;
      ++i;
    }
    const size_t start = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    if (i == start) return false;
  }
  if (i == s.size()) return true;
  if (s[i] != '-') return false;
  ++i;
  for (;;) {
    const size_t start = i;
    while (i < s.size() && isAlnum(s[i])) ++i;
    if (i == start) return false;
    if (i == s.size()) return true;
    if (s[i] != '.' && s[i] != '-') return false;
    ++i;
  }
}

namespace {

// The BOM, comment and comma passes and the token walk; the decoded value, or the refusal's step.
enum class LenientFailure { kNone, kComment, kSyntax };

// Takes the passes in the same order as ParseGlobal: the mark first, then comments, then commas,
// since each pass relies on the one before. The output is written only on success.
LenientFailure lenientDecode(std::string_view data, Lenient& out) {
  bool bom = false;
  data = dropBOM(data, &bom);
  auto comments = StripJSONComments(data);
  if (!comments.ok()) return LenientFailure::kComment;
  Stripped commas = StripTrailingCommas(comments->text);
  if (UniqueJSONKeys(commas.text)) return LenientFailure::kSyntax;
  auto value = json::Decode(commas.text, walkOptions());
  if (!value.ok()) return LenientFailure::kSyntax;
  out.value = std::move(value).value();
  out.removed = bom || comments->removed || commas.removed;
  return LenientFailure::kNone;
}

}  // namespace

// Expects the selection to arrive with its path and ids set, as diagnostics and boundaries copy
// them, and with its version and policy fields still empty. Problems in the overall structure end
// the parse at once; a bad field value is noted and the remaining fields are still read, so one
// file can give several diagnostics.
void ParseGlobal(Scratch& scratch, Selection& sel, std::string_view data) {
  auto refuse = [&](std::string_view code, std::string_view message) {
    sel.state = "unresolved";
    scratch.status = profile::Spell(profile::Status::kPartial);
    scratch.diagnostics.push_back({sel.global_json, std::string(code), std::string(message)});
  };
  // Checked before any pass runs, so an oversized text is never scanned or copied. This exit sets
  // the state and status but adds no diagnostic.
  if (data.size() > kGlobalJSONDataBytes) {
    sel.state = "unresolved";
    scratch.status = profile::Spell(profile::Status::kPartial);
    return;
  }
  bool bom = false;
  std::string_view text = dropBOM(data, &bom);
  // Runs on the text with its comments still in place, so invalid bytes inside a comment refuse
  // the file too.
  if (!jsontext::ValidUnicode(text)) {
    return refuse("unsupported-json-text", "global.json contains invalid UTF-8 or unpaired Unicode escapes.");
  }
  auto comments = StripJSONComments(text);
  if (!comments.ok()) return refuse("invalid-global-json", "global.json contains an unterminated block comment.");
  Stripped commas = StripTrailingCommas(comments->text);
  const bool lenient = bom || comments->removed || commas.removed;
  if (UniqueJSONKeys(commas.text)) {
    return refuse("invalid-global-json", "global.json is malformed or contains duplicate object members.");
  }
  // A bare null is well-formed JSON and passes the key walk; catching it here gives it a message
  // of its own.
  if (base::unicode::TrimSpace(commas.text) == "null") {
    return refuse("invalid-global-json", "global.json must contain an object.");
  }
  auto decoded = json::Decode(commas.text, walkOptions());
  if (!decoded.ok() || !decoded->is_object()) {
    return refuse("invalid-global-json", "global.json is malformed or uses unsupported JSON syntax.");
  }
  const json::Value* sdk = nullptr;
  for (const json::Value::Member& m : decoded->members()) {
    if (m.name == "sdk") {
      sdk = &m.value;
    } else if (base::unicode::EqualFold(m.name, "sdk")) {
      // A case variant such as "SDK" refuses the file even when an exact "sdk" member is also
      // present.
      return refuse("unsupported-sdk-casing", "The sdk member name is case-sensitive.");
    }
  }
  if (sdk == nullptr) {
    sel.state = "unconstrained";
    return;
  }
  if (!sdk->is_object()) return refuse("invalid-global-json-sdk", "The sdk member must be an object.");
  const json::Value* version = nullptr;
  const json::Value* roll_forward = nullptr;
  const json::Value* allow = nullptr;
  const json::Value* paths = nullptr;
  for (const json::Value::Member& m : sdk->members()) {
    if (m.name == "version") {
      version = &m.value;
    } else if (m.name == "rollForward") {
      roll_forward = &m.value;
    } else if (m.name == "allowPrerelease") {
      allow = &m.value;
    } else if (m.name == "paths") {
      // Only errorMessage is accepted and ignored. Any other name, including a case variant,
      // returns before a single field has been stored in the selection.
      paths = &m.value;
    } else if (m.name != "errorMessage") {
      return refuse("unsupported-sdk-field", "global.json sdk contains an unsupported selection field.");
    }
  }
  if (version != nullptr) {
    std::optional<std::string> v = asString(*version);
    if (v && SDKVersion(*v) && !v->empty()) {
      sel.sdk_version = *v;
    } else {
      refuse("unsupported-sdk-version",
             "sdk.version must be a full numeric SDK version; ranges and wildcards are unsupported.");
    }
  }
  // The policy text as declared decides the steps below; only one of the nine documented policies is kept in the
  // selection (an unknown text, which may be of any length, is never copied into the report).
  std::string policy;
  if (roll_forward != nullptr) {
    std::optional<std::string> v = asString(*roll_forward);
    if (v) policy = *v;
    if (v && isPolicy(*v)) {
      sel.roll_forward = *v;
    } else {
      refuse("unsupported-roll-forward", "sdk.rollForward is not a documented policy.");
    }
  }
  // A version without a policy takes "patch", and that default is stored: "8.0.100" alone yields
  // roll_forward "patch".
  if (policy.empty() && !sel.sdk_version.empty()) {
    policy = "patch";
    sel.roll_forward = policy;
  }
  // Only latestMajor can stand without a version. A refused version counts as absent here: "8.0.x"
  // with "latestMinor" gives both the version diagnostic and this one.
  if (!policy.empty() && sel.sdk_version.empty() && policy != "latestMajor") {
    refuse("roll-forward-requires-version", "This rollForward policy requires sdk.version.");
  }
  if (allow != nullptr) {
    if (allow->is_bool()) {
      sel.allow_prerelease = allow->bool_value();
    } else {
      refuse("invalid-allow-prerelease", "sdk.allowPrerelease must be boolean.");
    }
  }
  // Null, or an array of strings and nulls, is accepted. Only a non-empty array adds the boundary,
  // and it leaves the selection's state alone.
  if (paths != nullptr) {
    bool ok = paths->is_null() || paths->is_array();
    if (ok && paths->is_array()) {
      for (const json::Value& e : paths->items()) ok = ok && (e.is_string() || e.is_null());
    }
    if (!ok) {
      refuse("unsupported-sdk-paths", "sdk.paths must be an array of strings.");
    } else if (paths->is_array() && paths->size() > 0) {
      scratch.boundaries.push_back({sel.global_json, sel.project_id, sel.context_id, "sdk-search-paths-unresolved",
                                    "Declared SDK search paths are retained as a selection boundary; no filesystem "
                                    "or installed SDK probe was performed."});
    }
  }
  if (sel.state != "unresolved") {
    // Tests whether allow_prerelease is present, not its value: an sdk object with only
    // "allowPrerelease": false is "declared", while an empty one is "unconstrained".
    const bool policy_set = !sel.sdk_version.empty() || !sel.roll_forward.empty() || sel.allow_prerelease;
    sel.state = policy_set ? "declared" : "unconstrained";
  }
  // A refused file already carries its reason, so the note about accepted leniency is kept for
  // selections that succeeded.
  if (sel.state == "unresolved") return;
  if (lenient) {
    scratch.diagnostics.push_back({sel.global_json, "global-json-lenient-syntax",
                                   "global.json was accepted through the documented JSONC leniency for BOM, "
                                   "comments, or trailing commas."});
  }
}

// Answers true for a text that cannot be decoded or is not an object, so false means the file was
// read and has no such member. The name is matched in any letter case, unlike "sdk" in
// ParseGlobal.
bool HasDeclarationOnlyGlobalJSONFields(std::string_view data) {
  Lenient l;
  if (lenientDecode(data, l) != LenientFailure::kNone || !l.value.is_object()) return true;
  for (const json::Value::Member& m : l.value.members()) {
    if (base::unicode::EqualFold(m.name, "msbuild-sdks")) return true;
  }
  return false;
}

}  // namespace tovrik::environments::internal

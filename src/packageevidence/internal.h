// The value rules and the strict reading steps behind Import and Associate, exposed for their tests.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "json/raw.h"
#include "packageevidence/packageevidence.h"

namespace tovrik::base {
class Context;
}

namespace tovrik::packageevidence::internal {

// ---- value rules ----

// 1 to 256 characters: an ASCII letter or digit, then letters, digits, ".", "_", ":", "+" or "-".
bool IsIdentifier(std::string_view s);
// One or more hexadecimal digits, either case.
bool IsHex(std::string_view s);
// Contains a character of category Cc (U+0000-U+001F, U+007F-U+009F); invalid bytes count as U+FFFD.
bool HasControl(std::string_view s);

// The text when neither it nor up to four successive percent-decodings of it look like a URL, a credential, a
// path or a control character; else "".
std::string SafeText(std::string_view text);
// Whether SafeText keeps the text.
bool SafeTextAccepts(std::string_view text);
// A package URL without qualifiers or subpath whose remainder passes SafeText and holds no "//"; else "".
std::string SafePURL(std::string_view text);

// SHA-256 as 64 lowercase hexadecimal digits.
std::string DigestHex(std::string_view bytes);
// The digest of the compact JSON array [path, access].
std::string LocationDigest(std::string_view path, std::string_view access);

using Annotations = std::vector<std::pair<std::string, std::string>>;
Location NewLocation(std::string path, std::string access, const Annotations& annotations);

// The retained metadata of a package (`raw` absent when the member was).
Metadata RetainedMetadata(std::string_view metadata_type, std::optional<std::string_view> raw);
// The retained configuration of the descriptor.
Configuration RetainedConfiguration(std::optional<std::string_view> raw);
// The evidence basis of a package.
std::string Basis(std::string_view metadata_type, std::string_view found_by);

// ---- strict reading ----

// One member of an object: its unescaped name and the exact bytes of its value (json/raw.h).
using RawMember = json::RawMember;
using RawObject = std::vector<RawMember>;

// The members of `raw` when it is an object (ErrInvalidReport otherwise; `null_ok` takes null as no members).
base::Result<RawObject> DecodeObject(std::string_view raw, bool null_ok = false);
// The elements of `raw` when it is an array (null gives none).
base::Result<std::vector<std::string_view>> DecodeArray(std::string_view raw);
// A text member: absent or null give "", a string its unescaped text, anything else ErrInvalidReport.
base::Result<std::string> DecodeText(std::optional<std::string_view> raw);

// The raw value of the member named exactly `name`.
std::optional<std::string_view> Find(const RawObject& object, std::string_view name);

// False when some member name equals one of `names` under simple case folding without being equal byte for byte.
bool CanonicalFields(const RawObject& object, std::span<const std::string_view> names);
// The raw value, after white space, begins with a double quote / an opening bracket. Absent is neither.
bool IsString(std::optional<std::string_view> raw);
bool IsArray(std::optional<std::string_view> raw);

// The structural walk of a whole document under `limits` (effective).
base::Error ValidateJSON(const base::Context& ctx, std::string_view bytes, const Limits& limits);

// ---- association ----

bool Relative(std::string_view text);
bool ValidReportRoot(std::string_view text);
bool ValidIdentity(const Identity& id);
std::optional<std::string> MapPath(std::string_view path, std::string_view report_root,
                                   std::string_view inventory_root);

}  // namespace tovrik::packageevidence::internal

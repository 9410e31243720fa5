// The profile schema set: the profile schema with the section schemas it refers to, compiled once per process on
// the first check of a saved report (never at start-up) and shared, read-only, by every later check.
#include "json/value.h"
#include "schemas/schemas.h"

namespace tovrik::schemas {
namespace {

// The export of "profile" embeds exactly its section schemas under their own identities, so compiling it resolves
// every reference inside the table and loads nothing else.
const base::Result<Validator>& ProfileSet() {
  static const base::Result<Validator> outcome = BuiltinValidator("profile");
  return outcome;
}

}  // namespace

base::Error ValidateProfile(const json::Value& value) {
  const base::Result<Validator>& set = ProfileSet();
  if (!set.ok()) return set.error();
  return set->Validate(value);
}

}  // namespace tovrik::schemas

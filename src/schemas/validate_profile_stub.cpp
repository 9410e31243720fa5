// A stand-in for the profile schema check until the schema set is compiled here: it accepts every value.
#include "schemas/schemas.h"

namespace tovrik::schemas {

base::Error ValidateProfile(const json::Value& value) {
  (void)value;
  return base::Error();
}

}  // namespace tovrik::schemas

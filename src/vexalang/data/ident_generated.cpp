/*
 * Supplies an empty detector list, so a loop over it runs no tests.
 */
#include "vexalang/data/ident_tables.h"

namespace tovrik::vexalang::data {

void BuildGeneratedContentDetectors() {}
std::span<const GeneratedContentDetector> GeneratedContentDetectors() { return {}; }

}  // namespace tovrik::vexalang::data

// Test support: python3 as an independent oracle. Header-only; used by the tests of mapdoc and mapdiff.
#pragma once

#include "testsupport/test_support.h"

namespace tovrik::mapdoc::testing {

using testsupport::PythonBytes;
using testsupport::RunPython;

}  // namespace tovrik::mapdoc::testing

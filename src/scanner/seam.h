// What the scan pipeline and per-file analysis use of the attribute rules and the language detection driver.
#pragma once

#include "scanner/attributes.h"
#include "scanner/detect.h"

// The detector seam: per-file detectors the scan engine calls from its worker tasks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "profile/report.h"

namespace tovrik::base {
class Context;
}

namespace tovrik::profile {

// The view of one scanned file handed to a detector. The views are valid for the call only: a detector that keeps
// anything copies it.
struct File {
  std::string_view Path;      // clean, relative, slash-separated path in the scanned snapshot
  int64_t Size = 0;           // the file's size in the snapshot
  std::string_view Content;   // the bounded read of the file; the whole file exactly when its length equals Size
  std::string_view Language;  // the language found for the file (before grouping)
  bool Included = false;      // whether the file counts toward language statistics
};

// A per-file detector. `Detect` runs for several files at once from different threads; a detector that keeps
// state guards it itself. Findings are appended to `findings`; they are kept even when an error is returned too.
class Detector {
 public:
  virtual ~Detector() = default;
  virtual base::Error Detect(const base::Context& ctx, const File& file, std::vector<Finding>& findings) = 0;
  virtual std::string Name() const = 0;
};

}  // namespace tovrik::profile

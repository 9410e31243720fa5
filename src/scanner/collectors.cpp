#include "scanner/collectors.h"

namespace tovrik::scanner {

const SectionReaders& DefaultSectionReaders() {
  static const SectionReaders kReaders;
  return kReaders;
}

}  // namespace tovrik::scanner

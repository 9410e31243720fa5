#include "scanner/collectors.h"

#include "base/context.h"

namespace tovrik::scanner {

const SectionReaders& DefaultSectionReaders() {
  static const SectionReaders kReaders;
  return kReaders;
}

const base::Context& FinishContext::Ctx() const {
  static const base::Context kBackground;
  return ctx != nullptr ? *ctx : kBackground;
}

}  // namespace tovrik::scanner

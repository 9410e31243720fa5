#include "intentmap/config_files_text.h"

namespace tovrik::intentmap {

std::string TextCopies::Copy(std::string_view text) {
  if (text.size() <= kCopiedTextBytes) return std::string(text);
  limited_ = true;
  std::size_t cut = kCopiedTextBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut));
}

bool TextCopies::Spend(std::size_t bytes) {
  if (exhausted_ || bytes > kCopiedTextBudget - spent_) {
    exhausted_ = true;
    limited_ = true;
    return false;
  }
  spent_ += bytes;
  return true;
}

}  // namespace tovrik::intentmap

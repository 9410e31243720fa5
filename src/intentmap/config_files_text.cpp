/*
 * Bounds the text that goes into observations: one copy is cut at a character start, a joined copy
 * gives up its head before a tail that fits, and a per-file budget closes for good once overrun,
 * all through one shared flag.
 */
#include "intentmap/config_files_text.h"

#include <algorithm>

namespace tovrik::intentmap {

namespace {

// Steps back over continuation bytes: a cut at 8192 inside a character that starts at 8191 becomes
// 8191.
std::size_t CharacterCut(std::string_view text, std::size_t cut) {
  while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

}  // namespace

std::string TextCopies::Copy(std::string_view text) {
  if (text.size() <= kCopiedTextBytes) return std::string(text);
  limited_ = true;
  return std::string(text.substr(0, CharacterCut(text, kCopiedTextBytes)));
}

std::string TextCopies::CopyJoined(std::string_view head, std::string_view sep, std::string_view tail) {
  if (head.size() + sep.size() + tail.size() <= kCopiedTextBytes) {
    std::string out(head);
    out.append(sep).append(tail);
    return out;
  }
  limited_ = true;
  // Past this point the subtraction below cannot wrap, as sep and tail are shorter than the limit.
  if (sep.size() + tail.size() >= kCopiedTextBytes) {
    std::string out(head.substr(0, std::min(head.size(), kCopiedTextBytes)));
    out.append(sep).append(tail.substr(0, std::min(tail.size(), kCopiedTextBytes + 1)));
    return Copy(out);
  }
  std::string out(head.substr(0, CharacterCut(head, kCopiedTextBytes - sep.size() - tail.size())));
  out.append(sep).append(tail);
  return out;
}

bool TextCopies::Spend(std::size_t bytes) {
  // Subtracting cannot wrap, since spent_ never exceeds the budget.
  if (exhausted_ || bytes > kCopiedTextBudget - spent_) {
    exhausted_ = true;
    limited_ = true;
    return false;
  }
  spent_ += bytes;
  return true;
}

}  // namespace tovrik::intentmap

/*
 * Turns a closed list of words into a text flag and into the sentence that refuses other values.
 * Registering the flag ties the caller's string to its Choices, and parsing then stores whatever
 * text arrives. The refusal comes only when a command calls Check, which asks Allows first and
 * builds the message from InWords.
 */
#include "command/choice.h"

#include <algorithm>
#include <cassert>

#include "base/quote.h"
#include "command/flag.h"
#include "command/suggest.h"

namespace tovrik::command {
namespace {

// A string value that knows its flag's choices, so that readers of the flag (the command-line contract) can list
// them.
class ChoiceValue : public Value {
 public:
  ChoiceValue(std::string* target, const Choices& choices) : target_(target), choices_(choices) {}
  std::string String() const override { return *target_; }
  base::Error Set(std::string_view text) override {
    target_->assign(text);
    return base::Error();
  }
  std::string Type() const override { return "string"; }
  const Choices* choices() const override { return &choices_; }

 private:
  std::string* target_;
  // Held by reference, so the Choices must outlive the flag; a temporary passed to FlagSet::Choice
  // would leave this dangling.
  const Choices& choices_;
};

}  // namespace

Choices::Choices(std::string name, std::vector<std::string> choices, Form form)
    : name_(std::move(name)), choices_(std::move(choices)), form_(form) {
  assert(!name_.empty() && !choices_.empty());
}

std::string Choices::InWords() const {
  std::string out;
  const size_t n = choices_.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) {
      // With kOr, two choices get no comma ("fail or continue") and three get one before each
      // later word ("auto, git, or directory"); kCommas puts one even between two.
      if (form_.wording == Wording::kCommas || n > 2) out += ",";
      out += " ";
      if (form_.wording == Wording::kOr && i + 1 == n) out += "or ";
    }
    out += choices_[i];
  }
  return out;
}

bool Choices::Allows(std::string_view value) const {
  if (value.empty() && form_.empty_allowed) return true;
  return std::find(choices_.begin(), choices_.end(), value) != choices_.end();
}

base::Error Choices::Check(std::string_view value) const {
  if (Allows(value)) return base::Error();
  const std::string flag = "--" + name_;
  switch (form_.refusal) {
    case Refusal::kMustBe: return EnumValueError(flag, InWords(), value, choices_);
    case Refusal::kUnsupported:
      return base::NewError("unsupported " + flag + " " + base::Quote(value) + "; choose " + InWords());
    case Refusal::kUnsupportedCut:
      return base::NewError("unsupported " + flag + " " + base::Quote(base::DiagnosticValue(value)) + "; choose " +
                            InWords());
    case Refusal::kUnknown:
      return base::NewError("unknown " + name_ + " " + base::Quote(base::DiagnosticValue(value)) +
                            "; choose: " + InWords());
    case Refusal::kSupportsOnly: return base::NewError(flag + " supports only " + InWords());
  }
  // Reached only when the form holds a value outside the enumerators; it then refuses as kMustBe
  // does.
  return EnumValueError(flag, InWords(), value, choices_);
}

std::vector<std::string> Choices::ContractValues() const {
  return form_.listed ? choices_ : std::vector<std::string>{};
}

Flag& FlagSet::Choice(std::string* target, const Choices& choices, std::string shorthand, std::string def,
                      std::string usage) {
  *target = std::move(def);
  // The default is not passed on: the value reads it through the target, so the assignment has to
  // come first.
  return Var(std::make_unique<ChoiceValue>(target, choices), choices.name(), std::move(shorthand), std::move(usage));
}

}  // namespace tovrik::command

// Enumerated flags: text flags whose value must be one of a closed list of words, the choices. One declaration,
// a `Choices`, holds everything the program says about a flag's values:
//   - the choices, in the order in which the refusal and the command-line contract list them;
//   - how they read in a sentence ("fail or continue", "auto, git, or directory", "balanced, low-memory, thorough");
//   - the refusal of any other value, with a did-you-mean suggestion where its form has one;
//   - the allowed values the command-line contract lists for the flag (the choices, or none).
//
//   const command::Choices& OnErrorChoices() {          // built once, on first use
//     static const auto* choices = new command::Choices("on-error", {"fail", "continue"});
//     return *choices;
//   }
//   pf.Choice(&o.onError, OnErrorChoices(), "", "fail", "Per-file read errors: ...");   // the flag
//   TOVRIK_RETURN_IF_ERROR(OnErrorChoices().Check(o.onError));                          // in the run action
//
// The parser accepts any text for such a flag: the command checks the value at the step of its run where the
// value matters, so a refusal keeps its place among the command's other errors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/vocabulary.h"

namespace tovrik::command {

// How the choices read in a refusal.
enum class Wording : uint8_t {
  kOr,      // "text", "fail or continue", "auto, git, or directory"
  kCommas,  // "balanced, low-memory, thorough"
};

// The sentence that refuses a value outside the choices; <words> are the choices in their wording. Values are
// quoted with backslash escapes (base::Quote); "cut" values are first cut to 256 bytes and made terminal-safe
// (base::DiagnosticValue).
enum class Refusal : uint8_t {
  kMustBe,          // "--<name> must be <words>", then "; did you mean <choice>?" when another choice is near the
                    // value (EnumValueError); the value itself is never shown
  kUnsupported,     // "unsupported --<name> <value>; choose <words>", the value quoted as given
  kUnsupportedCut,  // "unsupported --<name> <value>; choose <words>", the value cut, then quoted
  kUnknown,         // "unknown <name> <value>; choose: <words>", the value cut, then quoted
  kSupportsOnly,    // "--<name> supports only <words>"
};

class Choices {
 public:
  struct Form {
    Wording wording = Wording::kOr;
    Refusal refusal = Refusal::kMustBe;
    bool listed = true;          // the command-line contract lists the choices as the flag's allowed values
    bool empty_allowed = false;  // the empty text (the flag left unset) passes too, without being a choice
  };

  // `name` is the flag's name without dashes; `choices` are not empty.
  Choices(std::string name, std::vector<std::string> choices, Form form);
  Choices(std::string name, std::vector<std::string> choices) : Choices(std::move(name), std::move(choices), Form{}) {}

  const std::string& name() const { return name_; }
  const std::vector<std::string>& choices() const { return choices_; }
  const Form& form() const { return form_; }

  // The choices in their wording.
  std::string InWords() const;
  // Whether `value` is one of the choices (or empty, when the form allows that).
  bool Allows(std::string_view value) const;
  // None when the value is allowed; else the refusal.
  base::Error Check(std::string_view value) const;
  // The allowed values the command-line contract lists: the choices, or none for an unlisted flag.
  std::vector<std::string> ContractValues() const;

 private:
  std::string name_;
  std::vector<std::string> choices_;
  Form form_;
};

// The words of a closed vocabulary, in its enumerators' order, as the choices of a flag.
template <base::Vocabulary E>
std::vector<std::string> ChoicesOf() {
  std::vector<std::string> out;
  for (std::string_view word : WordsOf(E{})) out.emplace_back(word);
  return out;
}

}  // namespace tovrik::command

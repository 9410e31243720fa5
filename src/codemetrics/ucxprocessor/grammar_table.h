// The grammar table: which counter grammar a language is counted with.
//
// A fixed table of 204 language names (as language identification names them) and the 203 grammars of the
// counter database they map to; "TSX" and "TypeScript" share "TypeScript". Names match exactly, letter case
// and spaces included. Constant data: safe to use from any thread.
#pragma once

#include <string_view>
#include <utility>

namespace tovrik::codemetrics::ucxprocessor {

// The grammar of `language` and true, or an empty name and false when the language is not in the table.
// The returned view refers to constant data that lives as long as the process.
std::pair<std::string_view, bool> Grammar(std::string_view language);

}  // namespace tovrik::codemetrics::ucxprocessor

// The text form of the registries section.
#include "registries/text.h"

#include <ostream>
#include <string>

#include "base/quote.h"
#include "base/stream.h"
#include "registries/registries.h"

namespace tovrik::registries {

// A null report writes nothing and counts as success. The first failed write ends the function
// with its error, so lines written earlier remain in the stream.
base::Error writeRegistries(std::ostream& out, const registries::Report* report) {
  if (report == nullptr) return base::Error();
  const registries::Report& r = *report;
  TOVRIK_RETURN_IF_ERROR(
      base::Put(out, "Registry declarations; source: " + base::TerminalValue(r.source.mode) + "; status: " +
                         base::TerminalValue(r.status) + "\n" + std::to_string(r.coverage.candidate_files) +
                         " candidate files; " + std::to_string(r.coverage.parsed_files) + " parsed; " +
                         std::to_string(r.coverage.retained_declarations) + " retained declarations\n"));
  TOVRIK_RETURN_IF_ERROR(base::Put(out,
                                   "Declared configuration only; no effective feed set. Names and origins may identify "
                                   "internal infrastructure.\n"));
  for (const registries::Configuration& c : r.configurations) {
    TOVRIK_RETURN_IF_ERROR(base::Put(out, base::Quote(c.path) + " (" + base::TerminalValue(c.ecosystem) + "; " +
                                              base::TerminalValue(c.status) +
                                              "; syntax: " + base::TerminalValue(c.syntax_status) + ")\n"));
    for (const registries::Declaration& d : c.declarations) {
      // The line is assembled in full and written with a single Put, so optional parts can be
      // added along the way.
      std::string line = "  " + std::to_string(d.index) + ": " + base::TerminalValue(d.section) + "/" +
                         base::TerminalValue(d.operation) + " (" + base::TerminalValue(d.semantics) + ")";
      // The entries point at the optionals in d, so no label is copied; their order here is the
      // order in the output.
      const std::pair<const char*, const std::optional<registries::Label>*> labels[] = {{"name", &d.name},
                                                                                        {"scope", &d.scope},
                                                                                        {"pattern", &d.pattern}};
      for (const auto& [key, l] : labels) {
        // Tests whether the label is set, not whether it has text. A label that was omitted or
        // unresolved has an empty value and is still printed, with its status telling why.
        if (*l)
          line +=
              "; " + std::string(key) + "=" + base::Quote((*l)->value) + " (" + base::TerminalValue((*l)->status) + ")";
      }
      if (d.endpoint)
        line += "; endpoint=" + base::Quote(d.endpoint->origin) + " (" + base::TerminalValue(d.endpoint->status) + ")";
      // There are three states: unset prints nothing, while an explicit false prints
      // "disabled=false".
      if (d.disabled) line += std::string("; disabled=") + (*d.disabled ? "true" : "false");
      TOVRIK_RETURN_IF_ERROR(base::Put(out, line + "\n"));
    }
  }
  // Written after all configurations, and also when there are none.
  for (const auto& [key, count] : r.omissions) {
    TOVRIK_RETURN_IF_ERROR(
        base::Put(out, "Omitted inputs: " + std::to_string(count) + " (" + base::TerminalValue(key) + ")\n"));
  }
  return base::Error();
}

}  // namespace tovrik::registries

// Repository text on its way into the map: what the map cannot hold is withheld here, with its reason, so that
// no file of the repository can make the whole map fail validation.
#include <string>
#include <string_view>
#include <utility>

#include "base/hash.h"
#include "componentmap/withheld.h"
#include "mapbuild/observers.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::mapbuild {

std::string_view textRefusal(std::string_view text) { return componentmap::WithheldReason(text, false); }

bool setProperty(mapdoc::Properties& props, std::string_view key, std::string_view value) {
  if (key.empty() || !textRefusal(key).empty()) return false;
  // A route ("/orders") is the one property that may read like an absolute path.
  if (const std::string_view why = componentmap::WithheldReason(value, mapdoc::ValidPropertyValue(key, value));
      !why.empty()) {
    std::string withheld(key);
    withheld += "_withheld";
    props.erase(std::string(key));
    props[withheld] = std::string(why);
    return true;
  }
  props.erase(std::string(key) + "_withheld");
  props[std::string(key)] = std::string(value);
  return true;
}

std::string identityText(std::string_view text) {
  if (textRefusal(text).empty()) return std::string(text);
  return "withheld:" + base::Hex(base::Sha256Sum(text)).substr(0, 16);
}

void setFactValue(mapdoc::Fact& f, std::string_view value) {
  if (const std::string_view why = componentmap::WithheldReason(value, true); !why.empty()) {
    f.value.clear();
    f.properties["value_withheld"] = std::string(why);
    return;
  }
  f.value = std::string(value);
}

bool evidencePath(std::string_view path, bool documentation) {
  return mapdoc::ValidPath(path) && (documentation || !mapdoc::DocumentationPath(path));
}

mapdoc::Evidence configEvidence(std::string path, const mapdoc::Producer& rule) {
  return {.basis = "declared_config",
          .path = std::move(path),
          .span = std::nullopt,
          .source_kind = "configuration",
          .rule = rule,
          .provider = std::nullopt};
}

mapdoc::Evidence inventoryEvidence(std::string path) {
  return {.basis = "resolved_reference",
          .path = std::move(path),
          .span = std::nullopt,
          .source_kind = "file",
          .rule = kSelectedInventory,
          .provider = std::nullopt};
}

}  // namespace tovrik::mapbuild

// The settings report as JSON and as text.
#include "json/writer.h"
#include "maprun/settings.h"

namespace tovrik::maprun {

std::string MapSettingsJSON(const MapSettingsReport& report) {
  json::Writer w(json::Style::kCompact);
  {
    // Closing braces are written when `row` and `o` go out of scope, so this block has to end
    // before the document is taken from `w`.
    json::ObjectWriter o(w);
    o.Field("schema_version", report.schema_version).Field("kind", report.kind).Field("preset", report.preset);
    json::Writer& rows = o.Key("settings");
    rows.BeginArray();
    for (const MapEffectiveSetting& s : report.settings) {
      json::ObjectWriter row(rows);
      row.Field("name", s.name)
          .Field("value", s.value)
          .Field("unit", s.unit)
          .Field("category", s.category)
          .Field("origin", s.origin)
          .Field("description", s.description)
          .FieldOmitEmpty("minimum", s.minimum)
          .FieldOmitEmpty("maximum", s.maximum);
    }
    rows.EndArray();
    o.Field("notes", report.notes);
  }
  // Only strings are written, which cannot fail.
  return *w.Document();
}

std::string MapSettingsText(const MapSettingsReport& report) {
  std::string out = "Map settings (" + report.preset + " preset)\n";
  for (const MapEffectiveSetting& s : report.settings) {
    // A text at or past its width is not cut, and the one space added after it still separates the
    // columns: the 32 characters of git.retained_readers_single_lane overrun the 20 of the first
    // column and push the rest of that row to the right.
    auto pad = [&out](const std::string& text, size_t width) {
      out += text;
      if (text.size() < width) out.append(width - text.size(), ' ');
      out += ' ';
    };
    pad(s.name, 20);
    pad(s.value, 10);
    pad(s.category, 18);
    // The last column goes out unpadded, so no row ends in filler spaces.
    out += s.origin;
    out += '\n';
  }
  for (const std::string& note : report.notes) out += "Note: " + note + "\n";
  return out;
}

}  // namespace tovrik::maprun

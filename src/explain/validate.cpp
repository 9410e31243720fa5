// The canonical-form check of a document, and its plain-text rendering.
#include <cstdio>

#include "base/unicode.h"
#include "base/utf8.h"
#include "explain/explain.h"

namespace tovrik::explain {

namespace {

// Feeds the document's own members back through the builder that would have made it. Only the
// builder's inputs are copied; status, observation id, provider version and the other limits are
// left for the builder to set, so a changed one shows up as a difference in ValidateReport.
base::Result<Report> Rebuild(const Report& r) {
  if (r.query.kind == QueryKind::kProject) {
    // Extent, overrides and the classification limit are not passed on for a project, so a project
    // document that holds one of them no longer equals its rebuilt copy.
    ProjectTrace t;
    t.Source = r.source;
    t.Path = r.query.path;
    t.Scope = r.scope;
    t.Facts = r.facts;
    t.Steps = r.steps;
    t.Decision = r.decision;
    t.Omissions = r.omissions;
    return ProjectReport(t);
  }
  LanguageTrace t;
  t.Source = r.source;
  t.Path = r.query.path;
  t.Scope = r.scope;
  t.Extent = r.extent;
  t.ClassificationLimit = r.limits.classification_bytes;
  t.Overrides = r.overrides;
  t.Facts = r.facts;
  t.Steps = r.steps;
  t.Decision = r.decision;
  t.Omissions = r.omissions;
  return LanguageReport(t);
}

}  // namespace

// Fails in two ways: the builder's own message when it refuses the members, or the canonical-form
// message when it accepts them but returns a different document.
base::Error ValidateReport(const Report* r) {
  if (r == nullptr) return base::NewError("explanation report is required");
  auto built = Rebuild(*r);
  if (!built.ok()) return built.error();
  if (!(*built == *r)) return base::NewError("explanation report is not in canonical bounded form");
  return base::Error();
}

// Returns the text unchanged when every character is graphic, even if it contains quotes or
// backslashes. A single other character or invalid byte puts the whole text in double quotes with
// escapes: a, tab, b becomes "a\tb".
std::string printable(std::string_view s) {
  bool graphic = true;
  for (size_t i = 0; i < s.size() && graphic;) {
    const base::utf8::Decoded d = base::utf8::DecodeRune(s.substr(i));
    // Width 1 marks a byte that did not decode. A real U+FFFD in the text is three bytes wide and
    // counts as an ordinary character.
    if ((d.rune == base::utf8::kRuneError && d.width == 1) || !base::unicode::IsGraphic(d.rune)) graphic = false;
    i += static_cast<size_t>(d.width);
  }
  if (graphic) return std::string(s);
  std::string out = "\"";
  char buf[16];
  for (size_t i = 0; i < s.size();) {
    const base::utf8::Decoded d = base::utf8::DecodeRune(s.substr(i));
    const std::string_view bytes = s.substr(i, static_cast<size_t>(d.width));
    i += static_cast<size_t>(d.width);
    const char32_t r = d.rune;
    if (r == base::utf8::kRuneError && d.width == 1) {
      // The cast keeps a byte such as 0xff from being sign-extended where char is signed, which
      // would print ffffffff instead of ff.
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(bytes[0]));
      out += buf;
      continue;
    }
    // Has to come before the graphic test, since both characters are graphic and would be copied
    // without their backslash.
    if (r == '"' || r == '\\') {
      out += '\\';
      out += static_cast<char>(r);
      continue;
    }
    if (base::unicode::IsGraphic(r)) {
      out += bytes;
      continue;
    }
    // The continue statements act on the enclosing loop, so only characters without a short escape
    // get past the switch.
    switch (r) {
      case '\a': out += "\\a"; continue;
      case '\b': out += "\\b"; continue;
      case '\f': out += "\\f"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\v': out += "\\v"; continue;
      default: break;
    }
    if (r < 0x80) {
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(r));
    } else if (r <= 0xFFFF) {
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(r));
    } else {
      std::snprintf(buf, sizeof buf, "\\U%08x", static_cast<unsigned>(r));
    }
    out += buf;
  }
  out += '"';
  return out;
}

base::Result<std::string> Text(const Report* r) {
  // Also covers a null pointer, so r can be dereferenced below. The detailed reason is replaced by
  // one general message.
  if (ValidateReport(r)) return base::NewError("unsupported explanation report");
  const Report& d = *r;
  // Every free-text value goes through printable, so a newline in a path cannot break the line
  // layout.
  auto p = [](const std::string& s) { return printable(s); };
  std::string out =
      p(d.query.path) + ": " + std::string(Spell(d.decision.status)) + " (" + p(d.decision.reason) + ")\n";
  if (!d.decision.reported_language.empty()) {
    out += "language: " + p(d.decision.reported_language);
    // The detected language is added only when it differs from the reported one.
    if (!d.decision.detected_language.empty() && d.decision.detected_language != d.decision.reported_language) {
      out += " (detected " + p(d.decision.detected_language) + ")";
    }
    if (!d.decision.strategy.empty()) out += " via " + p(d.decision.strategy);
    out += "\n";
  }
  out += "source: " + p(d.source.mode);
  if (!d.source.tree.empty()) out += " tree " + p(d.source.tree);
  out += " (" + p(d.source.consistency) + ")\n";
  if (d.query.kind == QueryKind::kProject) {
    out += "extent: not retained for project facts\n";
  } else {
    out += "extent: " + std::to_string(d.extent.read_bytes) + "/" + std::to_string(d.extent.file_bytes) +
           " bytes read; " + std::to_string(d.extent.classified_bytes) +
           " classified; complete=" + (d.extent.content_complete ? "true" : "false") + "\n";
  }
  for (const Override& o : d.overrides) {
    out += "override: " + p(o.attribute) + "=" + p(o.value);
    // The builder refuses a retained override without source and line, so both are there to print.
    if (o.provenance == Provenance::kRetained) {
      out += " at " + p(o.source) + ":" + std::to_string(o.line) + "\n";
    } else {
      out += " (provenance unavailable)\n";
    }
  }
  for (const Fact& f : d.facts) {
    out += "fact: " + p(f.kind) + " " + p(f.state);
    // Kind and state are always printed; these five appear only when they are not empty, in this
    // order.
    const std::pair<const char*, const std::string*> optional[] = {{" project=", &f.project},
                                                                   {" target=", &f.target},
                                                                   {" evidence=", &f.evidence},
                                                                   {" condition=", &f.condition},
                                                                   {" detail=", &f.detail}};
    for (const auto& [label, value] : optional) {
      if (!value->empty()) out += label + p(*value);
    }
    out += "\n";
  }
  for (size_t i = 0; i < d.steps.size(); ++i) {
    const Step& s = d.steps[i];
    out += std::to_string(i + 1) + ". " + p(s.rule) + " [" + p(s.provider) + "]: " + p(s.outcome);
    if (!s.evidence.empty()) out += " \u2014 " + p(s.evidence);
    out += "\n";
  }
  for (const Omission& o : d.omissions) out += "omitted: " + p(o.reason) + " (" + std::to_string(o.count) + ")\n";
  return out;
}

}  // namespace tovrik::explain

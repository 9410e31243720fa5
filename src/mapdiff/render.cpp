// The three forms of a map comparison: JSON, Markdown for review comments, and plain text.
#include <ostream>
#include <string>

#include "base/stream.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "json/writer.h"
#include "mapdiff/mapdiff.h"

namespace tovrik::mapdiff {

// Uses Field throughout rather than FieldOmitEmpty, so a count of zero still appears and a reader
// need not tell a missing member from a zero.
void WriteJson(json::Writer& w, const Counts& v) {
  json::ObjectWriter o(w);
  o.Field("added", v.added).Field("removed", v.removed).Field("changed", v.changed).Field("unchanged", v.unchanged);
  o.Field("material", v.material).Field("indeterminate_removal", v.indeterminate_removal);
}

// Kind, label and reason disappear when empty, but `fields` goes through Field, so its member
// stays even while the optional is unset, as it is for an added or removed entity.
void WriteJson(json::Writer& w, const Change& v) {
  json::ObjectWriter o(w);
  o.Field("entity", v.entity).Field("id", v.id).FieldOmitEmpty("kind", v.kind).FieldOmitEmpty("label", v.label);
  o.Field("status", v.status).Field("fields", v.fields).Field("material", v.material);
  o.Field("certainty", v.certainty).FieldOmitEmpty("reason", v.reason);
}

// Status is left out when unset while `reasons` keeps its member, so a side on which the question
// is absent reads {"present":false,"reasons":null}.
void WriteJson(json::Writer& w, const CoverageView& v) {
  json::ObjectWriter o(w);
  o.Field("present", v.present).FieldOmitEmpty("status", v.status).Field("reasons", v.reasons);
}

// Both sides are written even when one map lacks the question; `present` inside each side tells
// which one that is.
void WriteJson(json::Writer& w, const CoverageChange& v) {
  json::ObjectWriter o(w);
  o.Field("question", v.question).Field("scope", v.scope).Field("base", v.base).Field("head", v.head);
}

// Here `fields` is a plain vector, so an added or removed ledger entry carries an empty list where
// a Change carries null.
void WriteJson(json::Writer& w, const LedgerChange& v) {
  json::ObjectWriter o(w);
  o.Field("tool", v.tool).Field("report_kind", v.report_kind).Field("scope", v.scope).Field("status", v.status);
  o.Field("fields", v.fields);
}

// A field added to Report is picked up by its defaulted comparison but not by this list, so it
// needs a Field call here as well.
void WriteJson(json::Writer& w, const Report& v) {
  json::ObjectWriter o(w);
  o.Field("schema_version", v.schema_version).Field("kind", v.kind).Field("status", v.status);
  o.Field("source_binding", v.source_binding).Field("observer_compatibility", v.observer_compatibility);
  o.Field("base", v.base).Field("head", v.head).Field("counts", v.counts).Field("changes", v.changes);
  o.Field("provider_status", v.provider_status).Field("provider_changes", v.provider_changes);
  o.Field("coverage_changes", v.coverage_changes).Field("coverage_ledger_status", v.coverage_ledger_status);
  o.Field("coverage_ledger_changes", v.coverage_ledger_changes).Field("caveats", v.caveats);
}

// A writer error is not passed on: the caller gets an empty string. A report that was written is
// at least an object, so its text is not empty.
std::string ToJSON(const Report& r) {
  json::Writer w(json::Style::kCompact);
  WriteJson(w, r);
  base::Result<std::string> text = w.Text();
  return text.ok() ? std::move(text).value() : std::string();
}

namespace {

using base::Put;

// Repository text made safe for one Markdown line: control characters, line and paragraph separators and bytes
// that are not UTF-8 become U+FFFD, and backticks become apostrophes, so the text can neither start a line of its
// own nor close the code span it stands in.
std::string MarkdownText(std::string_view s) {
  std::string out;
  // A first guess only: one undecodable byte grows to three bytes, so the result can be longer
  // than the input.
  out.reserve(s.size());
  while (!s.empty()) {
    base::utf8::Decoded d = base::utf8::DecodeRune(s);
    // The view is taken before the prefix is dropped, so a valid character is copied below byte
    // for byte instead of being encoded again.
    std::string_view raw = s.substr(0, static_cast<size_t>(d.width));
    s.remove_prefix(static_cast<size_t>(d.width));
    if (d.rune == '`') {
      out.push_back('\'');
    } else if ((d.rune == base::utf8::kRuneError && d.width == 1) || base::unicode::IsControl(d.rune) ||
               d.rune == 0x2028 || d.rune == 0x2029) {
      // The UTF-8 bytes of U+FFFD. The test for width 1 tells an undecodable byte from a U+FFFD
      // already in the text, which is three bytes wide and is copied as it stands.
      out += "\xEF\xBF\xBD";
    } else {
      out += raw;
    }
  }
  return out;
}

std::string Join(const std::vector<std::string>& list, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += sep;
    out += list[i];
  }
  return out;
}

// The edge test comes first because an edge's `kind` holds its type, which is not a node kind. A
// kind that does not parse, or that has no heading, falls into "Other". The result is matched
// against kSections in WriteMarkdown.
std::string_view Section(const Change& c) {
  if (c.entity == "edge") return "Edges";
  const std::optional<mapdoc::NodeKind> kind = mapdoc::ParseWord<mapdoc::NodeKind>(c.kind);
  if (!kind || mapdoc::Heading(*kind).empty()) return "Other";
  return mapdoc::Heading(*kind);
}

}  // namespace

base::Error WriteMarkdown(std::ostream& out, const Report& r) {
  // The number stands in the title only for kChanged. It leaves out indeterminate changes, so it
  // can be lower than the number of lines listed below.
  std::string title = r.status == ComparisonStatus::kUnchanged ? "No material changes"
                      : r.status == ComparisonStatus::kIndeterminate
                          ? "Indeterminate (coverage incomplete)"
                          : std::to_string(r.counts.material) + " material change(s)";
  TOVRIK_RETURN_IF_ERROR(Put(out, "## Architecture diff: " + title + "\n\n"));
  TOVRIK_RETURN_IF_ERROR(Put(out, "**Source binding:** " + std::string(Spell(r.source_binding)) +
                                      " | **Observer compatibility:** " + r.observer_compatibility + "\n\n"));
  TOVRIK_RETURN_IF_ERROR(Put(out, "| Added | Removed | Changed | Unchanged |\n|---|---|---|---|\n| " +
                                      std::to_string(r.counts.added) + " | " + std::to_string(r.counts.removed) +
                                      " | " + std::to_string(r.counts.changed) + " | " +
                                      std::to_string(r.counts.unchanged) + " |\n\n"));
  using mapdoc::NodeKind;
  // Sets the order of the sections. A node kind that gets a heading must be listed here too:
  // Section returns that heading, and a change whose section is not in this list is not printed.
  static constexpr std::string_view kSections[] = {mapdoc::Heading(NodeKind::kComponent),
                                                   mapdoc::Heading(NodeKind::kDeployable),
                                                   mapdoc::Heading(NodeKind::kInterface),
                                                   mapdoc::Heading(NodeKind::kCapability),
                                                   mapdoc::Heading(NodeKind::kPackage),
                                                   "Edges",
                                                   "Other"};
  bool wrote = false;
  for (std::string_view section : kSections) {
    // The lines are gathered first, so a section without material changes gets no heading.
    // Scanning the changes once per section keeps the report's sorted order inside it.
    std::string lines;
    for (const Change& c : r.changes) {
      if (!c.material || Section(c) != section) continue;
      static constexpr std::string_view kSymbols[] = {"+", "-", "~"};  // by ChangeStatus
      // The index is the enum's value, 0 for added to 2 for removed's successor, changed; a new
      // status needs its symbol at the same position.
      const std::string_view symbol = kSymbols[static_cast<size_t>(c.status)];
      std::string text = c.label.empty() ? c.id : c.label;
      // Only under "Other" does the heading not tell the kind, so it is put before the label. This
      // happens ahead of MarkdownText, which therefore cleans the kind as well.
      if (section == "Other" && !c.kind.empty()) text = c.kind + ": " + text;
      lines += "- `" + std::string(symbol) + "` **" + std::string(Spell(c.status)) + "** `" + MarkdownText(text) + "`";
      if (c.certainty == "indeterminate") lines += " _(coverage incomplete)_";
      if (c.fields && !c.fields->empty()) lines += " [" + Join(*c.fields, ", ") + "]";
      if (!c.reason.empty()) lines += ": " + MarkdownText(c.reason);
      lines += "\n";
    }
    if (lines.empty()) continue;
    wrote = true;
    TOVRIK_RETURN_IF_ERROR(Put(out, "### " + std::string(section) + "\n\n" + lines + "\n"));
  }
  // With an indeterminate status nothing is claimed here, even if no section was written; the note
  // below speaks for the removals.
  if (!wrote && r.status == ComparisonStatus::kUnchanged)
    TOVRIK_RETURN_IF_ERROR(Put(out, "_No material differences found._\n"));
  if (r.counts.indeterminate_removal > 0) {
    TOVRIK_RETURN_IF_ERROR(Put(out, "> **Note:** " + std::to_string(r.counts.indeterminate_removal) +
                                        " removal(s) are indeterminate \xE2\x80\x94 the head map's coverage is "
                                        "incomplete for those observations, so absence cannot be confirmed as "
                                        "deletion.\n\n"));
  }
  if (!r.coverage_ledger_changes.empty()) {
    TOVRIK_RETURN_IF_ERROR(Put(out, "**Provider coverage:** " + r.coverage_ledger_status + " (" +
                                        std::to_string(r.coverage_ledger_changes.size()) + " change(s))\n\n"));
  }
  // Neighbouring quote lines form one block quote in Markdown, and the empty line after the loop
  // ends it.
  for (const std::string& caveat : r.caveats) TOVRIK_RETURN_IF_ERROR(Put(out, "> **Caveat:** " + caveat + "\n"));
  if (!r.caveats.empty()) TOVRIK_RETURN_IF_ERROR(Put(out, "\n"));
  return base::Error();
}

// Unlike the Markdown form, this one lists changes that are not material too, by id and not by
// label. Provider and ledger changes appear only as numbers.
base::Error writeMapComparison(std::ostream& out, const Report& r) {
  const Counts& c = r.counts;
  TOVRIK_RETURN_IF_ERROR(Put(out, "Map comparison: " + std::string(Spell(r.status)) +
                                      "\nSource binding: " + std::string(Spell(r.source_binding)) +
                                      "\nObserver compatibility: " + r.observer_compatibility +
                                      "\nMaterial changes: " + std::to_string(c.material) +
                                      "\nObserved entries: " + std::to_string(c.added) + " added, " +
                                      std::to_string(c.removed) + " removed, " + std::to_string(c.changed) +
                                      " changed, " + std::to_string(c.unchanged) + " unchanged\n"));
  if (c.indeterminate_removal > 0) {
    TOVRIK_RETURN_IF_ERROR(Put(out, "Indeterminate removals: " + std::to_string(c.indeterminate_removal) + "\n"));
  }
  // The status is printed in any case and the number only when there are changes, so an unchanged
  // ledger gives "Provider coverage: same". The provider line below is built the same way.
  std::string ledger = "Provider coverage: " + r.coverage_ledger_status;
  if (!r.coverage_ledger_changes.empty())
    ledger += " (" + std::to_string(r.coverage_ledger_changes.size()) + " changes)";
  TOVRIK_RETURN_IF_ERROR(Put(out, ledger + "\n"));
  std::string provider = "Provider observations: " + std::string(Spell(r.provider_status));
  if (!r.provider_changes.empty()) provider += " (" + std::to_string(r.provider_changes.size()) + " changes)";
  TOVRIK_RETURN_IF_ERROR(Put(out, provider + "\n"));
  for (const std::string& caveat : r.caveats) TOVRIK_RETURN_IF_ERROR(Put(out, "Caveat: " + caveat + "\n"));
  for (const Change& ch : r.changes) {
    // A changed node whose name differs gives, for example, "changed node ID (observed) [name]",
    // with its id in place of ID.
    std::string line = std::string(Spell(ch.status)) + " " + ch.entity + " " + ch.id + " (" + ch.certainty + ")";
    if (ch.fields && !ch.fields->empty()) line += " [" + Join(*ch.fields, ", ") + "]";
    TOVRIK_RETURN_IF_ERROR(Put(out, line + "\n"));
  }
  return base::Error();
}

}  // namespace tovrik::mapdiff

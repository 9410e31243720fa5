/*
 * Turns the accuracy cards built into the program, or a given JSON text, into an AccuracyCards
 * value. Small typed readers handle one member each and report a wrong type under the member's
 * name; callers add the enclosing path, and Decode adds the outermost prefix. Load is Decode
 * applied to the built-in text, parsed afresh on each call. Decoding stops at the first error and
 * returns no partial cards; members that no reader asks for are ignored.
 */
#include "atlas/atlas.h"

#include <cstddef>

#include "json/value.h"

// The array is defined at global scope, hence its declaration outside the namespace. Its length is
// a separate symbol, so the text needs no terminating zero.
extern const char tovrik_accuracy_cards[];
extern const std::size_t tovrik_accuracy_cards_size;

namespace tovrik::atlas {
namespace {

using json::Value;

base::Error TypeError(std::string_view field, std::string_view want) {
  return base::NewError(std::string(field) + ": expected " + std::string(want));
}

// Each reader leaves the target unchanged for an absent member or a null, as a JSON decoder into plain fields
// does, and refuses a value of another type.
base::Error ReadString(const Value& obj, std::string_view name, std::string* out) {
  const Value* v = obj.Find(name);
  if (v == nullptr || v->is_null()) return base::Error();
  if (!v->is_string()) return TypeError(name, "a string");
  *out = v->string_value();
  return base::Error();
}

// An empty string and a missing member stay distinct: the first sets the optional to "", the
// second leaves it unset.
base::Error ReadOptString(const Value& obj, std::string_view name, std::optional<std::string>* out) {
  const Value* v = obj.Find(name);
  if (v == nullptr || v->is_null()) return base::Error();
  if (!v->is_string()) return TypeError(name, "a string");
  *out = v->string_value();
  return base::Error();
}

base::Error ReadInt(const Value& obj, std::string_view name, int64_t* out) {
  const Value* v = obj.Find(name);
  if (v == nullptr || v->is_null()) return base::Error();
  // AsInt64 yields no value for a number it cannot give as an integer, so 1.5 is refused instead
  // of being cut to 1.
  std::optional<int64_t> n = v->is_number() ? v->AsInt64() : std::nullopt;
  if (!n) return TypeError(name, "an integer");
  *out = *n;
  return base::Error();
}

base::Error ReadOptInt(const Value& obj, std::string_view name, std::optional<int64_t>* out) {
  // This check cannot be left to ReadInt, which succeeds on an absent or null member without
  // writing; n would then be stored as 0 where no value was given.
  const Value* v = obj.Find(name);
  if (v == nullptr || v->is_null()) return base::Error();
  int64_t n = 0;
  TOVRIK_RETURN_IF_ERROR(ReadInt(obj, name, &n));
  *out = n;
  return base::Error();
}

base::Error ReadOptNumber(const Value& obj, std::string_view name, std::optional<double>* out) {
  const Value* v = obj.Find(name);
  if (v == nullptr || v->is_null()) return base::Error();
  std::optional<double> d = v->is_number() ? v->AsDouble() : std::nullopt;
  if (!d) return TypeError(name, "a number");
  *out = *d;
  return base::Error();
}

base::Error ReadInterval(const Value& obj, std::string_view name, std::optional<std::pair<double, double>>* out) {
  const Value* v = obj.Find(name);
  if (v == nullptr || v->is_null()) return base::Error();
  // The size is checked before the elements are indexed. Integers count as numbers, so [0.3, 1]
  // becomes the pair 0.3 and 1.0.
  if (!v->is_array() || v->size() != 2) return TypeError(name, "two numbers");
  std::optional<double> lo = v->items()[0].is_number() ? v->items()[0].AsDouble() : std::nullopt;
  std::optional<double> hi = v->items()[1].is_number() ? v->items()[1].AsDouble() : std::nullopt;
  if (!lo || !hi) return TypeError(name, "two numbers");
  *out = std::make_pair(*lo, *hi);
  return base::Error();
}

base::Result<KindScore> ReadKindScore(const Value& v) {
  // A null score is refused here, unlike a null member inside it, because the tolerance for null
  // sits in the readers' own lookup by name.
  if (!v.is_object()) return TypeError("score", "an object");
  KindScore s;
  TOVRIK_RETURN_IF_ERROR(ReadInt(v, "tp", &s.tp));
  TOVRIK_RETURN_IF_ERROR(ReadInt(v, "fp", &s.fp));
  TOVRIK_RETURN_IF_ERROR(ReadInt(v, "fn", &s.fn));
  TOVRIK_RETURN_IF_ERROR(ReadOptNumber(v, "precision", &s.precision));
  TOVRIK_RETURN_IF_ERROR(ReadOptNumber(v, "recall", &s.recall));
  TOVRIK_RETURN_IF_ERROR(ReadInterval(v, "precision_ci_95", &s.precision_ci_95));
  TOVRIK_RETURN_IF_ERROR(ReadInterval(v, "recall_ci_95", &s.recall_ci_95));
  TOVRIK_RETURN_IF_ERROR(ReadOptNumber(v, "ci_lower", &s.ci_lower));
  TOVRIK_RETURN_IF_ERROR(ReadOptString(v, "sufficiency", &s.sufficiency));
  TOVRIK_RETURN_IF_ERROR(ReadInt(v, "label_count", &s.label_count));
  TOVRIK_RETURN_IF_ERROR(ReadOptInt(v, "repo_count", &s.repo_count));
  TOVRIK_RETURN_IF_ERROR(ReadOptString(v, "note", &s.note));
  return s;
}

base::Error ReadScores(const Value& obj, std::string_view name, std::map<std::string, KindScore>* out) {
  const Value* v = obj.Find(name);
  if (v == nullptr || v->is_null()) return base::Error();
  if (!v->is_object()) return TypeError(name, "an object");
  for (const Value::Member& m : v->members()) {
    auto score = ReadKindScore(m.value);
    // Each level puts its own name in front, so a bad tp under kind k reads "overall.k: tp:
    // expected an integer".
    if (!score.ok()) return base::Wrap(score.error(), std::string(name) + "." + m.name);
    (*out)[m.name] = std::move(*score);
  }
  return base::Error();
}

base::Result<AccuracyCards> DecodeCards(std::string_view text) {
  json::Options options;
  // A repeated member does not fail the decode; the later value counts.
  options.duplicates = json::Duplicates::kLastWins;
  TOVRIK_ASSIGN_OR_RETURN(Value root, json::Decode(text, options));
  if (!root.is_object()) return base::NewError("expected an object");
  AccuracyCards c;
  TOVRIK_RETURN_IF_ERROR(ReadString(root, "schema_version", &c.schema_version));
  TOVRIK_RETURN_IF_ERROR(ReadString(root, "generated_at_utc", &c.generated_at_utc));
  TOVRIK_RETURN_IF_ERROR(ReadInt(root, "evaluated_repos", &c.evaluated_repos));
  TOVRIK_RETURN_IF_ERROR(ReadString(root, "label_source", &c.label_source));
  TOVRIK_RETURN_IF_ERROR(ReadString(root, "scope_note", &c.scope_note));
  TOVRIK_RETURN_IF_ERROR(ReadScores(root, "overall", &c.overall));
  if (const Value* repos = root.Find("per_repo"); repos != nullptr && !repos->is_null()) {
    if (!repos->is_array()) return TypeError("per_repo", "a list");
    for (const Value& r : repos->items()) {
      if (!r.is_object()) return TypeError("per_repo", "a list of objects");
      RepoScore rs;
      TOVRIK_RETURN_IF_ERROR(ReadString(r, "repo_id", &rs.repo_id));
      TOVRIK_RETURN_IF_ERROR(ReadString(r, "commit", &rs.commit));
      TOVRIK_RETURN_IF_ERROR(ReadScores(r, "scores", &rs.scores));
      TOVRIK_RETURN_IF_ERROR(ReadOptString(r, "note", &rs.note));
      c.per_repo.push_back(std::move(rs));
    }
  }
  if (const Value* notes = root.Find("notes"); notes != nullptr && !notes->is_null()) {
    if (!notes->is_array()) return TypeError("notes", "a list of strings");
    // Filled apart and moved in at the end, so an empty list yields notes that are present but
    // empty, while an absent or null member leaves them unset.
    std::vector<std::string> list;
    for (const Value& n : notes->items()) {
      if (!n.is_string()) return TypeError("notes", "a list of strings");
      list.push_back(n.string_value());
    }
    c.notes = std::move(list);
  }
  return c;
}

}  // namespace

// The view points into the built-in array without a copy and stays valid for the life of the
// program.
std::string_view CardText() { return {tovrik_accuracy_cards, tovrik_accuracy_cards_size}; }

base::Result<AccuracyCards> Decode(std::string_view text) {
  auto cards = DecodeCards(text);
  if (!cards.ok()) return base::Wrap(cards.error(), "accuracy cards");
  return cards;
}

base::Result<AccuracyCards> Load() { return Decode(CardText()); }

}  // namespace tovrik::atlas

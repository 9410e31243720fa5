// A normalised map written straight to its output: the text of MarshalNormalized in pieces of about a megabyte,
// so that a map of hundreds of megabytes is never held as text beside its records (nor counted first to size
// such a buffer).
#include "mapdoc/stream.h"

#include <string>
#include <utility>

#include "base/strings.h"
#include "json/writer.h"

namespace tovrik::mapdoc {
namespace {

constexpr size_t kPiece = size_t{1} << 20;

// What the indented writer puts around the elements of a list that is the one member of an object: stripped,
// the elements keep the indentation of a list that is a member of the document (two levels deep), which is
// where the node and edge lists stand.
constexpr std::string_view kListOpen = "{\n  \"n\": [";
constexpr std::string_view kListClose = "\n  ]\n}";

// The end of the document's text when both record lists are empty: the lists are the document's last members.
constexpr std::string_view kEmptyLists = ",\n  \"nodes\": [],\n  \"edges\": []\n}";

using Sink = std::function<base::Error(std::string_view)>;

// Writes the elements of `list` as the document's writer would inside the list, a piece at a time.
template <typename T>
base::Error StreamList(const std::vector<T>& list, const Sink& sink) {
  size_t i = 0;
  while (i < list.size()) {
    json::Writer w(json::Style::kIndent);
    w.Reserve(kPiece + kPiece / 4);
    w.BeginObject();
    w.Name("n");
    w.BeginArray();
    const bool first = i == 0;
    do {
      WriteJson(w, list[i++]);
    } while (i < list.size() && w.size() < kPiece);
    w.EndArray();
    w.EndObject();
    TOVRIK_ASSIGN_OR_RETURN(std::string text, w.Text());
    std::string_view piece(text);
    if (!base::HasPrefix(piece, kListOpen) || !base::HasSuffix(piece, kListClose)) {
      return base::NewError("map text: unexpected list layout");  // the writer's layout is fixed: never happens
    }
    piece = piece.substr(kListOpen.size(), piece.size() - kListOpen.size() - kListClose.size());
    // A piece after the first starts with the comma that separates it from the one before.
    if (!first) TOVRIK_RETURN_IF_ERROR(sink(","));
    TOVRIK_RETURN_IF_ERROR(sink(piece));
  }
  return base::Error();
}

}  // namespace

base::Error StreamNormalized(const Document& doc, const Sink& sink) {
  if (doc.nodes.size() + doc.edges.size() < 1024) {
    TOVRIK_ASSIGN_OR_RETURN(std::string text, MarshalNormalized(doc));
    return sink(text);
  }
  // The document without its record lists (all the rest is small), written whole; then the lists in pieces.
  Document head;
  head.schema_version = doc.schema_version;
  head.kind = doc.kind;
  head.status = doc.status;
  head.source = doc.source;
  head.coverage = doc.coverage;
  head.coverage_ledger = doc.coverage_ledger;
  head.analyzer_coverage = doc.analyzer_coverage;
  head.analyzer_blind_spots = doc.analyzer_blind_spots;
  TOVRIK_ASSIGN_OR_RETURN(std::string text, MarshalNormalized(head));
  std::string_view shell(text);
  if (!base::HasSuffix(shell, std::string(kEmptyLists) + "\n")) {
    TOVRIK_ASSIGN_OR_RETURN(std::string whole, MarshalNormalized(doc));
    return sink(whole);
  }
  TOVRIK_RETURN_IF_ERROR(sink(shell.substr(0, shell.size() - kEmptyLists.size() - 1)));
  TOVRIK_RETURN_IF_ERROR(sink(",\n  \"nodes\": ["));
  TOVRIK_RETURN_IF_ERROR(StreamList(doc.nodes, sink));
  TOVRIK_RETURN_IF_ERROR(sink(doc.nodes.empty() ? "],\n  \"edges\": [" : "\n  ],\n  \"edges\": ["));
  TOVRIK_RETURN_IF_ERROR(StreamList(doc.edges, sink));
  return sink(doc.edges.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace tovrik::mapdoc

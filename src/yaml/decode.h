// Bounded decoding of YAML streams into Values (value.h).
//
// libyaml turns the text into events; our own composer turns the events of one document into a Value. A stream is
// read one document at a time (Stream), or only its first document is decoded (DecodeFirst); nothing after the
// document asked for is looked at.
//
//   yaml::Stream stream(content);
//   for (;;) {
//     auto doc = stream.Next();
//     if (!doc.ok()) return doc.error();      // base::Is(doc.error(), yaml::kErrDocumentLimit) for the 129th
//     if (!doc->has_value()) break;           // end of the stream
//     if ((*doc)->is_null()) continue;        // an empty document
//     use(**doc);                             // a map
//   }
//
// Scalar rules (YAML 1.1, whatever a %YAML directive says; the resolution applies to plain scalars without a tag,
// quoted and block scalars are strings):
//   null:    empty, ~, null, Null, NULL
//   bool:    true, yes, on (and false, no, off), each in lower case, Capitalised or UPPER case; y and n are strings
//   int:     [-+]? then 0 | [1-9][0-9_]* (decimal), 0[0-7_]+ (octal), 0x[0-9a-fA-F_]+, 0b[01_]+, or base 60
//            [1-9][0-9_]*(:[0-5]?[0-9])+; at least one digit; underscores are dropped. 0o17 and 09 are strings.
//            An integer outside the int64 range becomes the nearest double.
//   double:  [-+]? digits with an optional point and an optional exponent [eE][-+]?[0-9]+, holding at least one digit
//            before the exponent and a point or an exponent (1., .5, 1e3, 1.5E-3, 1_000.5); base 60 with a point
//            (1:30.5); [-+]?.inf, .Inf, .INF; .nan, .NaN, .NAN. 1.2.3, 12e and . are strings.
//   string:  everything else, timestamps included (2001-12-14 stays text).
// Tags: !!str, !!int, !!float, !!bool and !!null on a scalar convert it by the rules above whatever its style (!!float
// takes integers too) or fail; the non-specific tag ! makes a string. Every other tag is dropped: a scalar under
// it is kept as its text (a tagged scalar is never resolved by the plain rules, so !Ref 42 is the string "42"),
// a list or map stays what it is. That is how CloudFormation's !Ref, !Sub, !GetAtt and friends read.
// Maps:
//   Keys are scalars with their decoded types; a list or map as a key fails ("complex keys are not supported").
//   A repeated key keeps its first position and takes its last value.
//   Merge keys: a plain, untagged << whose value is a map, or a list of maps (aliases or written out), merges those
//   maps' entries into the map that holds it, at the position of the << entry. Keys written in the map itself always
//   win over merged ones wherever they stand; among merged maps the first to give a key wins (the earlier item of a
//   list, the earlier of two << entries). Any other << value fails.
// Anchors and aliases: an alias is a copy of the last node its anchor named before it (an anchor may be named
// again); an alias to an unknown anchor fails, and so does an alias inside the node its anchor names (a cycle).
//
// Bounds (Options), each an ordinary decode error, reached quickly and without a blow-up of time or memory:
//   max_depth        nested lists and maps, counted the same in block and flow style (10,000 "[" on one line fail
//                    at the 257th) and after alias expansion (an alias to a deep node counts its depth where it
//                    stands).
//   max_alias_nodes  the nodes that alias expansion copies, over the whole stream (billion laughs fails when the
//                    copies pass it). Nodes written out in the text are bounded by the text's own length, so a
//                    decoded stream is at most linear in its input plus this bound.
//   max_alias_bytes  the scalar bytes that alias expansion copies, over the whole stream, which bounds the text form
//                    (value.h) of any decoded value the same way.
//   max_documents    Stream only: the documents read; the next attempt fails with kErrDocumentLimit unless the
//                    stream ends there, even when that document would fail to decode.
// Errors give a place and a cause: "line 3 column 5: mapping values are not allowed in this context".
//
// Known differences from the peers we test against, over the same text (differential_test.cpp shows each; its peer
// scripts read timestamps and !!binary as text, drop unknown tags, turn integers past int64 into doubles, let
// repeated keys take their last value and keep npm yaml from reading a lone "." as NaN, so that the corpus
// comparison tests the rest):
//   PyYAML (libyaml C loader, YAML 1.1):
//     1e3, 1.0e5, 1.e5, 1.5E3 (an exponent without a point or without a sign) are strings there, doubles here;
//     -.5 and +.5 (a sign before a leading point) are strings there, doubles here;
//     integers past int64 stay exact there, become doubles here;
//     timestamps are dates there, strings here; !!binary is bytes there, its text here;
//     an anchor named twice fails there, the later one wins here;
//     an alias inside its own anchor's node makes a recursive value there, fails here;
//     unknown tags fail there, are dropped here;
//     keys 1, 1.0 and true are one key there (Python equality), three keys here;
//     maps order merged keys first there, at the << entry here; of two << entries in one map, the later wins
//     there, the earlier here;
//     a stream of several documents read as one document fails there, only the first is read here (DecodeFirst).
//   npm yaml (version 1.1 schema):
//     y, Y, n, N are booleans there, strings here; 09 is 9 there, a string here; "." and ".e5" are NaN there,
//     strings here;
//     %YAML 1.2 switches it to the 1.2 rules (yes is a string), here the 1.1 rules always apply;
//     !!float "1" is left a string there, a double here;
//     timestamps are dates there, strings here; !!binary is bytes there, its text here;
//     an alias cycle overflows its stack there, fails here;
//     complex keys are accepted there, fail here;
//     a repeated key fails there unless uniqueKeys is turned off (the peer script does), here the last value wins.
//
// Thread safety: a Stream is used by one thread at a time; distinct streams are independent (no shared state).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "base/error.h"
#include "yaml/value.h"

namespace tovrik::yaml {

struct Options {
  // What a document's top level must be: kMap accepts a map or a null document (empty, ~, null) and fails on
  // anything else; kAny accepts every value.
  enum class Top : uint8_t { kMap, kAny };
  Top top = Top::kMap;
  int max_documents = 128;
  int max_depth = 256;
  int64_t max_alias_nodes = 1 << 20;
  int64_t max_alias_bytes = 16 << 20;
};

// The error of the attempt after the last allowed document (its text names the limit). Test with base::Is.
extern const base::Error kErrDocumentLimit;

class Stream {
 public:
  // `text` must outlive the stream.
  explicit Stream(std::string_view text, Options options = Options());
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // The next document: its value (for Top::kMap a map, or null for an empty or null document), nullopt at the end
  // of the stream, or the error that stops it. After the end or an error every further call gives the same.
  base::Result<std::optional<Value>> Next();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The first document of `text` (null when the text holds none); what follows it is not read. max_documents does
// not apply.
base::Result<Value> DecodeFirst(std::string_view text, const Options& options = Options());

}  // namespace tovrik::yaml

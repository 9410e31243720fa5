// The strict reader of saved maps. It streams tokens straight into the typed records: no generic tree is built,
// and since every member must be declared and of its declared type, nothing nests deeper than the records do.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "base/quote.h"
#include "base/strings.h"
#include "json/fold.h"
#include "json/tokenizer.h"
#include "mapdoc/fields.h"
#include "mapdoc/internal.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::mapdoc {
namespace {

using internal::Invalid;
using json::Token;
using json::TokenKind;

// The member names of the record T in the order its description (fields.h) gives them: the names an incoming
// member binds to, and the indexes each Read below switches on.
template <typename T>
class Names {
 public:
  using Record = T;
  template <typename M>
  Names& Req(std::string_view field, M T::*) {
    return Add(field);
  }
  template <typename M>
  Names& Opt(std::string_view field, M T::*) {
    return Add(field);
  }
  template <typename M, typename N>
  Names& Req(std::string_view field, M T::*, N M::*) {
    return Add(field);
  }
  template <typename M, typename N>
  Names& Opt(std::string_view field, M T::*, N M::*) {
    return Add(field);
  }

  // Listed once per record type, on first use.
  static std::span<const std::string_view> Of() {
    static const std::vector<std::string_view> names = [] {
      Names walker;
      Fields(walker);
      return std::move(walker.names_);
    }();
    return names;
  }

 private:
  Names& Add(std::string_view field) {
    names_.push_back(field);
    return *this;
  }
  std::vector<std::string_view> names_;
};

json::Options ReaderOptions() {
  json::Options o;
  o.duplicates = json::Duplicates::kLastWins;
  o.invalid_utf8 = json::InvalidText::kReplace;
  o.lone_surrogates = json::InvalidText::kReplace;
  o.trailing = json::Trailing::kRefuse;
  return o;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : tok_(text, ReaderOptions()) {}

  base::Error ReadDocument(Document& d) {
    base::Result<Token> t = tok_.PeekValue();
    if (!t.ok()) return t.error();
    if (t->kind != TokenKind::kBeginObject && t->kind != TokenKind::kNull) {
      return base::NewError("a map document is a JSON object, not " + Found(*t));
    }
    return Read(d);
  }

  // Only white space may follow the document.
  base::Error EnsureEOF() {
    base::Result<Token> t = tok_.Next();
    if (!t.ok() || t->kind != TokenKind::kEnd) return Invalid("trailing JSON value");
    return base::Error();
  }

 private:
  static std::string Found(const Token& t) {
    return std::string(json::TokenKindName(t.kind)) + " at offset " + std::to_string(t.begin);
  }

  base::Error TypeError(std::string_view want, const Token& t) {
    return base::NewError("member " + base::Quote(member_) + " takes " + std::string(want) + ", not " + Found(t));
  }

  base::Error Skip() {
    TOVRIK_ASSIGN_OR_RETURN(Token t, tok_.Next());
    (void)t;
    return base::Error();
  }

  // Reads an object of the record T whose members bind to T's described names (exactly, or else without regard to
  // letter case); `member` reads the value of the member with the given index, and `done` checks the whole object
  // once its last member is read. null leaves the record as it is (empty) and is not checked.
  template <typename T, typename F, typename D = base::Error (*)()>
  base::Error Object(
      F member, D done = [] { return base::Error(); }) {
    const std::span<const std::string_view> fields = Names<T>::Of();
    TOVRIK_ASSIGN_OR_RETURN(Token t, tok_.Next());
    if (t.kind == TokenKind::kNull) return base::Error();
    if (t.kind != TokenKind::kBeginObject) return TypeError("an object", t);
    for (;;) {
      TOVRIK_ASSIGN_OR_RETURN(Token name, tok_.Next());
      if (name.kind == TokenKind::kEndObject) return done();
      size_t index = json::BindName(name.text, fields);
      if (index == json::kNoField) {
        return base::NewError("unknown member " + base::Quote(name.text) + " at offset " + std::to_string(name.begin));
      }
      member_ = fields[index];
      TOVRIK_RETURN_IF_ERROR(member(index));
    }
  }

  base::Error String(std::string& out) {
    TOVRIK_ASSIGN_OR_RETURN(Token t, tok_.Next());
    if (t.kind == TokenKind::kString) {
      out.assign(t.text);
    } else if (t.kind == TokenKind::kNull) {
      out.clear();
    } else {
      return TypeError("a string", t);
    }
    return base::Error();
  }

  base::Error Bool(bool& out) {
    TOVRIK_ASSIGN_OR_RETURN(Token t, tok_.Next());
    if (t.kind == TokenKind::kTrue || t.kind == TokenKind::kFalse) {
      out = t.kind == TokenKind::kTrue;
    } else if (t.kind == TokenKind::kNull) {
      out = false;
    } else {
      return TypeError("a boolean", t);
    }
    return base::Error();
  }

  base::Error Int(int64_t& out) {
    TOVRIK_ASSIGN_OR_RETURN(Token t, tok_.Next());
    if (t.kind == TokenKind::kNull) {
      out = 0;
      return base::Error();
    }
    if (t.kind != TokenKind::kNumber) return TypeError("an integer", t);
    int64_t v = 0;
    if (t.text.find_first_of(".eE") != std::string_view::npos || !base::ParseInt64(t.text, &v)) {
      return base::NewError("member " + base::Quote(member_) + " takes a whole number within the 64-bit range, not " +
                            std::string(t.text) + " at offset " + std::to_string(t.begin));
    }
    out = v;
    return base::Error();
  }

  // A list: null gives an empty one; each element is read into a fresh item.
  template <typename T, typename F>
  base::Error List(std::vector<T>& out, F item) {
    out.clear();
    TOVRIK_ASSIGN_OR_RETURN(Token t, tok_.Next());
    if (t.kind == TokenKind::kNull) return base::Error();
    if (t.kind != TokenKind::kBeginArray) return TypeError("a list", t);
    std::string_view member = member_;
    for (;;) {
      TOVRIK_ASSIGN_OR_RETURN(Token next, tok_.Peek());
      if (next.kind == TokenKind::kEndArray) {
        (void)tok_.Next();
        return base::Error();
      }
      out.emplace_back();
      member_ = member;
      TOVRIK_RETURN_IF_ERROR(item(out.back()));
    }
  }

  // A word of a vocabulary. Only the last of repeated members counts, so the word is checked once its object is
  // read (Word::Check); an absent or null member reads as the empty word, which no vocabulary holds.
  template <typename E>
  struct Word {
    std::optional<E> value;
    std::string text;
    base::Error Check(E& out, std::string_view what, std::string_view after = {}) const {
      if (!value) return Refused(what, text, after);
      out = *value;
      return base::Error();
    }
    // For a rule whose text does not quote the word.
    base::Error CheckOr(E& out, std::string_view refusal) const {
      if (!value) return base::NewError(std::string(refusal));
      out = *value;
      return base::Error();
    }
  };

  // The refusal of a word reads as the rule it replaces would: `what`, the quoted word and `after`.
  static base::Error Refused(std::string_view what, std::string_view word, std::string_view after = {}) {
    return base::NewError(std::string(what) + " " + base::Quote(word) + std::string(after));
  }

  template <typename E>
  base::Error ReadWord(Word<E>& out) {
    TOVRIK_RETURN_IF_ERROR(String(out.text));
    out.value = ParseWord<E>(out.text);
    return base::Error();
  }

  base::Error Strings(std::vector<std::string>& out) {
    return List(out, [this](std::string& s) { return String(s); });
  }

  // A property map: any member names; string values (null reads as the empty string); a repeated name keeps its
  // last value.
  base::Error Props(Properties& out) {
    out.clear();
    TOVRIK_ASSIGN_OR_RETURN(Token t, tok_.Next());
    if (t.kind == TokenKind::kNull) return base::Error();
    if (t.kind != TokenKind::kBeginObject) return TypeError("an object of strings", t);
    for (;;) {
      TOVRIK_ASSIGN_OR_RETURN(Token name, tok_.Next());
      if (name.kind == TokenKind::kEndObject) return base::Error();
      std::string key(name.text);
      TOVRIK_ASSIGN_OR_RETURN(Token value, tok_.Next());
      if (value.kind == TokenKind::kString) {
        out.insert_or_assign(std::move(key), std::string(value.text));
      } else if (value.kind == TokenKind::kNull) {
        out.insert_or_assign(std::move(key), std::string());
      } else {
        return TypeError("an object of strings", value);
      }
    }
  }

  // An optional record: null leaves it absent.
  template <typename T>
  base::Error Optional(std::optional<T>& out) {
    out.reset();
    TOVRIK_ASSIGN_OR_RETURN(Token t, tok_.Peek());
    if (t.kind == TokenKind::kNull) {
      (void)tok_.Next();
      return base::Error();
    }
    out.emplace();
    return Read(*out);
  }

  // A repeated member replaces the earlier value whole: every record is read into a fresh value.
  template <typename T>
  base::Error Fresh(T& out) {
    out = T();
    return Read(out);
  }

  base::Error Read(Digest& d) {
    return Object<Digest>([&](size_t i) {
      std::string* f[] = {&d.algorithm, &d.scope, &d.normalization, &d.value};
      return String(*f[i]);
    });
  }

  // The mode word is checked by the document, in Validate's order; a repeated source replaces the word too.
  base::Error Read(Source& s, Word<SourceMode>& mode) {
    s = Source();
    mode = {};
    return Object<Source>([&](size_t i) {
      if (i == 0) return ReadWord(mode);
      if (i == 4) return Optional(s.digest);
      std::string* f[] = {nullptr, &s.revision, &s.commit, &s.tree};
      return String(*f[i]);
    });
  }

  // A null coverage has no status word.
  base::Error Read(Coverage& c) {
    TOVRIK_ASSIGN_OR_RETURN(Token t, tok_.Peek());
    if (t.kind == TokenKind::kNull) {
      TOVRIK_RETURN_IF_ERROR(Skip());
      return Refused("invalid coverage", "");
    }
    Word<CoverageStatus> status;
    return Object<Coverage>([&](size_t i) { return i == 0 ? ReadWord(status) : Strings(c.reasons); },
                            [&] { return status.Check(c.status, "invalid coverage"); });
  }

  // A record's coverage member; one that is absent reads as a coverage without a status word.
  base::Error CoverageMember(bool& seen, Coverage& c) {
    seen = true;
    return Fresh(c);
  }
  static base::Error CoverageSeen(bool seen) { return seen ? base::Error() : Refused("invalid coverage", ""); }

  base::Error Read(QuestionCoverage& q) {
    Word<CoverageStatus> status;
    return Object<QuestionCoverage>(
        [&](size_t i) {
          switch (i) {
            case 0: return String(q.question);
            case 1: return String(q.scope);
            case 2: return ReadWord(status);
            default: return Strings(q.coverage.reasons);
          }
        },
        [&] { return status.Check(q.coverage.status, "invalid coverage"); });
  }

  base::Error Read(CoverageLedgerEntry& e) {
    Word<LedgerBinding> binding;
    return Object<CoverageLedgerEntry>(
        [&](size_t i) {
          switch (i) {
            case 0: return String(e.tool);
            case 1: return String(e.report_kind);
            case 2: return String(e.scope);
            case 3: return ReadWord(binding);
            case 4: return Bool(e.ran);
            case 5: return Strings(e.covered_files);
            case 6: return String(e.state);
            default: return String(e.reason);
          }
        },
        [&] {
          // Validate names a missing field or a wrong scope of the entry before its binding: so does the reader.
          if (!binding.value) TOVRIK_RETURN_IF_ERROR(internal::ValidateLedgerEntryHead(e));
          return binding.Check(e.binding, "coverage ledger has invalid binding",
                               "; valid values: verified, mismatch, unknown, caller_asserted");
        });
  }

  base::Error Read(AnalyzerCoverageEntry& e) {
    Word<LanguageBasis> basis;
    Word<NotCovered> notCovered;
    return Object<AnalyzerCoverageEntry>(
        [&](size_t i) {
          switch (i) {
            case 0: return String(e.component_id);
            case 1: return String(e.language);
            case 2: return ReadWord(basis);
            case 3: return String(e.tool);
            case 4: return String(e.descriptor_version);
            case 5: return String(e.descriptor_source);
            case 6: return Bool(e.expected_applicable);
            case 7: return Bool(e.ran);
            case 8: return Strings(e.covered_files);
            case 9: return ReadWord(notCovered);
            default: return String(e.reason);
          }
        },
        [&] {
          // Validate names a missing field of the entry before its words: so does the reader.
          if (!basis.value || !notCovered.value) TOVRIK_RETURN_IF_ERROR(internal::ValidateAnalyzerEntryHead(e));
          TOVRIK_RETURN_IF_ERROR(basis.Check(e.language_basis, "analyzer coverage has invalid language_basis"));
          return notCovered.Check(e.not_covered, "analyzer coverage has invalid not_covered");
        });
  }

  base::Error Read(AnalyzerBlindSpot& b) {
    Word<NotCovered> reason;
    return Object<AnalyzerBlindSpot>(
        [&](size_t i) { return i == 0 ? ReadWord(reason) : Int(b.entries); },
        [&] { return reason.CheckOr(b.reason, "analyzer blind spot requires reason and positive entries"); });
  }

  base::Error Read(Span& s) {
    return Object<Span>([&](size_t i) {
      int64_t* f[] = {&s.start_line, &s.start_column, &s.end_line, &s.end_column};
      return Int(*f[i]);
    });
  }

  base::Error Read(Producer& p) {
    return Object<Producer>([&](size_t i) { return String(i == 0 ? p.id : p.version); });
  }

  base::Error Read(Evidence& e) {
    return Object<Evidence>([&](size_t i) {
      switch (i) {
        case 0: return String(e.basis);
        case 1: return String(e.path);
        case 2: return Optional(e.span);
        case 3: return String(e.source_kind);
        case 4: return Optional(e.rule);
        default: return Optional(e.provider);
      }
    });
  }

  base::Error Evidences(std::vector<Evidence>& out) {
    return List(out, [this](Evidence& e) { return Read(e); });
  }

  base::Error Read(Fact& f) {
    bool covered = false;
    return Object<Fact>(
        [&](size_t i) {
          switch (i) {
            case 0: return String(f.kind);
            case 1: return String(f.name);
            case 2: return String(f.value);
            case 3: return String(f.state);
            case 4: return String(f.condition);
            case 5: return Props(f.properties);
            case 6: return CoverageMember(covered, f.coverage);
            default: return Evidences(f.evidence);
          }
        },
        [&] { return CoverageSeen(covered); });
  }

  base::Error Read(Node& n, size_t index) {
    bool covered = false;
    Word<NodeKind> kind;
    return Object<Node>(
        [&](size_t i) {
          switch (i) {
            case 0: return String(n.id);
            case 1: return ReadWord(kind);
            case 2: return String(n.name);
            case 3: return Strings(n.paths);
            case 4: return String(n.discriminator);
            case 5: return CoverageMember(covered, n.coverage);
            case 6: return Evidences(n.evidence);
            case 7: return Props(n.properties);
            default: return List(n.facts, [this](Fact& f) { return Read(f); });
          }
        },
        [&] {
          TOVRIK_RETURN_IF_ERROR(CoverageSeen(covered));
          if (kind.value) {
            n.kind = *kind.value;
          } else {
            refusedKinds_.push_back({index, std::move(kind.text)});
          }
          return base::Error();
        });
  }

  base::Error Read(Edge& e, size_t index) {
    bool covered = false;
    Word<EdgeType> type;
    return Object<Edge>(
        [&](size_t i) {
          switch (i) {
            case 0: return String(e.id);
            case 1: return ReadWord(type);
            case 2: return String(e.from);
            case 3: return String(e.to);
            case 4: return String(e.discriminator);
            case 5: return CoverageMember(covered, e.coverage);
            case 6: return Evidences(e.evidence);
            default: return Props(e.properties);
          }
        },
        [&] {
          TOVRIK_RETURN_IF_ERROR(CoverageSeen(covered));
          if (type.value) {
            e.type = *type.value;
          } else {
            refusedTypes_.push_back({index, std::move(type.text)});
          }
          return base::Error();
        });
  }

  // A node kind or edge type outside its vocabulary is refused once the whole document is read, with the text
  // the canonical form would give the map if that word were its only fault: the id a saved record carries is
  // checked against the one its word gives first (nodes before edges, in the order read), and otherwise the
  // record is named by its id (the given one, or the one its word gives) with the word.
  base::Error RefusedWords(const Document& d) const {
    if (refusedKinds_.empty() && refusedTypes_.empty()) return base::Error();
    // The refusals of a list are recorded in the order its records are read, so by ascending index.
    auto word = [](const std::vector<Refusal>& refused, size_t index, auto known) -> std::string_view {
      auto at = std::lower_bound(refused.begin(), refused.end(), index,
                                 [](const Refusal& r, size_t i) { return r.index < i; });
      if (at != refused.end() && at->index == index) return at->word;
      return Spell(known);
    };
    auto nodeID = [&](size_t i) {
      const Node& n = d.nodes[i];
      return internal::NodeIDOf(word(refusedKinds_, i, n.kind), n.paths, n.discriminator);
    };
    auto edgeID = [&](size_t i) {
      const Edge& e = d.edges[i];
      return internal::EdgeIDOf(word(refusedTypes_, i, e.type), e.from, e.to, e.discriminator);
    };
    for (size_t i = 0; i < d.nodes.size(); ++i) {
      if (!d.nodes[i].id.empty() && d.nodes[i].id != nodeID(i)) {
        return Invalid("node " + base::Quote(d.nodes[i].id) + " has noncanonical id");
      }
    }
    for (size_t i = 0; i < d.edges.size(); ++i) {
      if (!d.edges[i].id.empty() && d.edges[i].id != edgeID(i)) {
        return Invalid("edge " + base::Quote(d.edges[i].id) + " has noncanonical id");
      }
    }
    // The checks come in the order of the records' ids, nodes first.
    auto first = [](const std::vector<Refusal>& refused, auto idOf) {
      std::pair<std::string, std::string_view> best;
      for (const Refusal& r : refused) {
        std::string id = idOf(r.index);
        if (&r == &refused.front() || id < best.first) best = {std::move(id), r.word};
      }
      return best;
    };
    if (!refusedKinds_.empty()) {
      auto [id, w] = first(refusedKinds_, [&](size_t i) { return d.nodes[i].id.empty() ? nodeID(i) : d.nodes[i].id; });
      return Invalid("node " + base::Quote(id) + " has invalid kind " + base::Quote(w));
    }
    auto [id, w] = first(refusedTypes_, [&](size_t i) { return d.edges[i].id.empty() ? edgeID(i) : d.edges[i].id; });
    return Invalid("edge " + base::Quote(id) + " has invalid type " + base::Quote(w));
  }

  base::Error Read(Document& d) {
    Word<CoverageStatus> status;
    Word<SourceMode> mode;
    return Object<Document>(
        [&](size_t i) {
          switch (i) {
            case 0: return String(d.schema_version);
            case 1: return String(d.kind);
            case 2: return ReadWord(status);
            case 3: return Read(d.source, mode);
            case 4: return List(d.coverage, [this](QuestionCoverage& q) { return Read(q); });
            case 5: return List(d.coverage_ledger, [this](CoverageLedgerEntry& e) { return Read(e); });
            case 6: return List(d.analyzer_coverage, [this](AnalyzerCoverageEntry& e) { return Read(e); });
            case 7: return List(d.analyzer_blind_spots, [this](AnalyzerBlindSpot& b) { return Read(b); });
            case 8: refusedKinds_.clear(); return List(d.nodes, [&](Node& n) { return Read(n, d.nodes.size() - 1); });
            default: refusedTypes_.clear(); return List(d.edges, [&](Edge& e) { return Read(e, d.edges.size() - 1); });
          }
        },
        [&] {
          // Validate names a wrong version or kind before the status: so does the reader.
          TOVRIK_RETURN_IF_ERROR(internal::ValidateHeader(d));
          TOVRIK_RETURN_IF_ERROR(status.Check(d.status, "invalid document status"));
          TOVRIK_RETURN_IF_ERROR(mode.CheckOr(d.source.mode, "source mode must be git or directory"));
          return RefusedWords(d);
        });
  }

  // A node or edge (by its position in the document's list) whose kind or type word is outside the vocabulary.
  struct Refusal {
    size_t index = 0;
    std::string word;
  };

  json::Tokenizer tok_;
  std::vector<Refusal> refusedKinds_;
  std::vector<Refusal> refusedTypes_;
  std::string_view member_ = "document";
};

}  // namespace

base::Result<Document> UnmarshalStrict(std::string_view text) {
  Document d;
  Reader r(text);
  if (base::Error err = r.ReadDocument(d)) return base::Is(err, kErrInvalidMapDocument) ? err : Invalid(err.message());
  TOVRIK_RETURN_IF_ERROR(r.EnsureEOF());
  return Normalize(std::move(d));
}

}  // namespace tovrik::mapdoc

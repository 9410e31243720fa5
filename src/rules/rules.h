// Caller rules: a JSON program the caller hands over explicitly (never discovered in the scanned content) that
// selects files by exact name, name ending and directory prefix, and may require that a file's complete content
// contain a literal UTF-8 text.
//
//   TOVRIK_ASSIGN_OR_RETURN(std::shared_ptr<const rules::Program> p, rules::Compile(bytes));
//   TOVRIK_ASSIGN_OR_RETURN(auto c, rules::Collector::New(p, "directory", "", 0));
//   TOVRIK_ASSIGN_OR_RETURN(bool needs_content, c->ObserveMetadata({path, size}));   // every regular file
//   ... c->ObserveContent(file, content) or c->OmitContent(file, reason) for at most 256 content candidates ...
//   TOVRIK_ASSIGN_OR_RETURN(rules::Report r, c->Finish());
//
// The document is read strictly (no null, no repeated key, depth 8, 32,768 values, numbers kept as text) and
// bounded (256 rules, 64 values per selector, 4,096 in all, literals of 4,096 bytes). A file's candidate rules come
// from two index entries and the prefix-only rules, never from a walk of every rule; literals are found with a
// linear-time substring search, so crafted content costs no more than plain content.
//
// A Program never changes after Compile and may be shared between threads. A Collector is used by one task.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "json/record.h"
#include "profile/report.h"
#include "profile/section.h"

namespace tovrik::rules {

inline const base::Error ErrInvalidRules = base::NewSentinel("invalid observation rules");
inline const base::Error ErrInvalidInputFile = base::NewSentinel("invalid rule input file");
inline const base::Error ErrContentTooLarge = base::NewSentinel("rule content exceeds complete-file limit");
inline const base::Error ErrContentIncomplete = base::NewSentinel("rule content is incomplete or changed");
inline const base::Error ErrContentNotUTF8 = base::NewSentinel("rule content is not valid UTF-8");
inline const base::Error ErrNotContentCandidate = base::NewSentinel("file is not a content-rule candidate");
inline const base::Error ErrCollectorSequence = base::NewSentinel("invalid rule collector sequence");
inline const base::Error ErrCounterOverflow = base::NewSentinel("rule counter overflow");
inline const base::Error ErrCollectorContext = base::NewSentinel("invalid rule collector context");

inline constexpr int64_t kConfigBytes = 262144;
inline constexpr int64_t kRules = 256;
inline constexpr int64_t kSelectorValues = 64;
inline constexpr int64_t kTotalSelectors = 4096;
inline constexpr int64_t kLiteralBytes = 4096;
inline constexpr int64_t kPathBytes = 4096;
inline constexpr int64_t kContentBytes = 65536;
inline constexpr int64_t kContentFiles = 256;
inline constexpr int64_t kObservations = 1024;

// A set of rule positions, one bit per possible rule.
struct mask {
  std::array<uint64_t, 4> words{};
  void add(size_t p) { words[p / 64] |= uint64_t(1) << (p % 64); }
  bool has(size_t p) const { return (words[p / 64] >> (p % 64)) & 1; }
  bool empty() const { return (words[0] | words[1] | words[2] | words[3]) == 0; }
  mask& operator|=(const mask& o) {
    for (size_t i = 0; i < 4; ++i) words[i] |= o.words[i];
    return *this;
  }
  // Calls fn(position) in ascending order.
  template <typename Fn>
  void each(Fn fn) const {
    for (size_t w = 0; w < 4; ++w) {
      for (uint64_t bits = words[w]; bits != 0; bits &= bits - 1) fn(w * 64 + size_t(__builtin_ctzll(bits)));
    }
  }
};

struct rule {
  std::string id;
  std::optional<std::set<std::string>> filenames;
  std::optional<std::set<std::string>> extensions;
  std::vector<std::string> prefixes;  // ascending
  std::optional<std::string> literal;
};

// The metadata of one scanned file.
struct File {
  std::string Path;
  int64_t Size = 0;
};

struct Observation {
  std::string path;
  std::string rule_id;
  std::string evidence;  // "metadata" or "content"
  int64_t size = 0;
  std::string source_sha256;  // content matches only
};

struct Program {
  std::string digest;
  std::vector<rule> rules;
  std::map<std::string, mask, std::less<>> byFilename;
  std::map<std::string, mask, std::less<>> byExtension;
  // The prefix-only rules by prefix, and the lengths those prefixes have: a path finds the ones it begins with
  // through one look-up per length instead of a comparison per rule and prefix.
  std::map<std::string, mask, std::less<>> byPrefix;
  std::vector<size_t> prefixLengths;  // ascending, distinct
  mask contentRules;                  // the rules with a literal

  std::vector<std::string> RuleIDs() const;
  const std::string& SHA256() const { return digest; }
  mask candidates(const File& f) const;
  base::Result<std::vector<Observation>> MatchContent(const File& f, std::string_view content) const;
};

base::Result<std::shared_ptr<const Program>> Compile(std::string_view document);

bool validPath(std::string_view path);
bool validSelector(std::string_view key, std::string_view value);
bool strictJSON(std::string_view bytes);

// ---- the report and its collector ----

// Its own source block, not profile::SectionSource: the rules section names the mode `kind` and promises no
// read consistency.
struct Source {
  std::string kind;
  std::string tree;
};

struct Limits {
  int64_t content_bytes = kContentBytes;
  int64_t caller_max_file_bytes = 0;
};

struct RuleSummary {
  std::string id;
  bool requires_content = false;
  uint64_t candidate_files = 0;
  uint64_t evaluated_files = 0;
  uint64_t matched_files = 0;
  uint64_t content_omitted_files = 0;
};

struct Report : profile::Section {
  std::string rules_sha256;
  Source source;
  std::string source_consistency;
  std::string status{profile::Spell(profile::Status::kComplete)};
  Limits limits;
  uint64_t inventory_files = 0;
  uint64_t candidate_files = 0;
  uint64_t content_candidate_files = 0;
  uint64_t content_eligible_files = 0;
  uint64_t content_admitted_files = 0;
  uint64_t content_evaluated_files = 0;
  uint64_t content_omitted_files = 0;
  uint64_t total_matches = 0;
  uint64_t omitted_matches = 0;
  std::map<std::string, uint64_t> omissions;
  std::vector<RuleSummary> rules;
  std::vector<Observation> observations;

  void WriteJson(json::Writer& w) const override;
};

// ---- the members of each record, in the order they are written ----

void Fields(json::RecordOf<RuleSummary> auto& r) {
  using T = RuleSummary;
  r.Req("id", &T::id).Req("requires_content", &T::requires_content).Req("candidate_files", &T::candidate_files);
  r.Req("evaluated_files", &T::evaluated_files).Req("matched_files", &T::matched_files);
  r.Req("content_omitted_files", &T::content_omitted_files);
}

void Fields(json::RecordOf<Observation> auto& r) {
  using T = Observation;
  r.Req("path", &T::path).Req("rule_id", &T::rule_id).Req("evidence", &T::evidence).Req("size", &T::size);
  r.Opt("source_sha256", &T::source_sha256);
}

void Fields(json::RecordOf<Report> auto& r) {
  using T = Report;
  r.Const("provider", "tovrik").Const("evaluator_version", "1.0.0").Const("rules_schema_version", "1.0.0");
  r.Req("rules_sha256", &T::rules_sha256);
  r.Object("source", [](auto& s) { s.Req("kind", &T::source, &Source::kind).Opt("tree", &T::source, &Source::tree); });
  r.Req("source_consistency", &T::source_consistency);
  r.Const("scope", "selected_regular_files_including_vendor_generated_and_data");
  r.Req("status", &T::status).Const("order", "path_then_rule_id");
  r.Object("limits", [](auto& l) {
    l.Const("config_bytes", kConfigBytes).Const("rules", kRules);
    l.Const("selector_values", kSelectorValues).Const("total_selectors", kTotalSelectors);
    l.Const("literal_bytes", kLiteralBytes).Const("path_bytes", kPathBytes);
    l.Req("content_bytes", &T::limits, &Limits::content_bytes);
    l.Const("content_files", kContentFiles).Const("observations", kObservations);
    l.Req("caller_max_file_bytes", &T::limits, &Limits::caller_max_file_bytes);
  });
  r.Req("inventory_files", &T::inventory_files).Req("candidate_files", &T::candidate_files);
  r.Req("content_candidate_files", &T::content_candidate_files);
  r.Req("content_eligible_files", &T::content_eligible_files);
  r.Req("content_admitted_files", &T::content_admitted_files);
  r.Req("content_evaluated_files", &T::content_evaluated_files);
  r.Req("content_omitted_files", &T::content_omitted_files).Req("total_matches", &T::total_matches);
  r.Req("omitted_matches", &T::omitted_matches).Req("omissions", &T::omissions);
  r.Req("rules", &T::rules).Req("observations", &T::observations);
}

class Collector {
 public:
  static base::Result<std::unique_ptr<Collector>> New(std::shared_ptr<const Program> program, std::string_view kind,
                                                      std::string_view tree, int64_t max_file_bytes);
  base::Result<bool> ObserveMetadata(const File& f);
  base::Error Omit(std::string_view reason);
  base::Error ObserveContent(const File& f, std::string_view content);
  base::Error OmitContent(const File& f, std::string_view reason);
  base::Result<std::shared_ptr<Report>> Finish();

 private:
  Collector() = default;
  base::Error available() const;
  mask contentMask(const File& f) const;
  base::Error checkContent(const File& f, bool admit, const mask& m) const;
  void retain(Observation o);

  std::shared_ptr<const Program> program_;
  Report report_;
  std::vector<Observation> evidence_;  // a heap whose top is the greatest (path, rule id)
  std::vector<uint64_t> omitted_;
  std::set<std::string> admitted_;
  bool sealed_ = false;
};

}  // namespace tovrik::rules

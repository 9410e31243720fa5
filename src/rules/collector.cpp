// The rules collector: the accounting of one scan's rule evaluation and the `rules` section.
#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "base/hash.h"
#include "json/writer.h"
#include "profile/section.h"
#include "rules/rules.h"
#include "scanner/options.h"

namespace tovrik::rules {
namespace {

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

// Path first, then rule id. Both retain and Finish use this order, so the heap and the sorted
// report agree on which observations come first.
bool compareObservation(const Observation& a, const Observation& b) {
  if (a.path != b.path) return a.path < b.path;
  return a.rule_id < b.rule_id;
}

bool ValidTree(std::string_view t) { return t.size() == 40 && base::IsLowerHex(t); }

// Whether every counter can take `add` more.
bool Room(std::initializer_list<std::pair<uint64_t, uint64_t>> counters) {
  for (const auto& [value, add] : counters) {
    // Subtracting keeps the test itself from wrapping: at value kMax an add of 1 fails because 1 >
    // 0.
    if (add > kMax - value) return false;
  }
  return true;
}

}  // namespace

base::Result<std::unique_ptr<Collector>> Collector::New(std::shared_ptr<const Program> program, std::string_view kind,
                                                        std::string_view tree, int64_t max_file_bytes) {
  if (!program || program->rules.empty() || max_file_bytes < 0) return ErrCollectorContext;
  if (kind == scanner::kSourceGit) {
    if (!ValidTree(tree)) return ErrCollectorContext;
  } else if (kind == scanner::kSourceDirectory) {
    if (!tree.empty()) return ErrCollectorContext;
  } else {
    return ErrCollectorContext;
  }
  std::unique_ptr<Collector> c(new Collector());
  Report& r = c->report_;
  r.rules_sha256 = program->digest;
  r.source = Source{std::string(kind), std::string(tree)};
  r.source_consistency = kind == scanner::kSourceGit ? "selected_git_tree" : "live_directory";
  r.limits.caller_max_file_bytes = max_file_bytes;
  // A limit of 0 falls back to kContentBytes, and a larger one is cut to it, so the section
  // reports the limit in force beside the caller's own value.
  r.limits.content_bytes = max_file_bytes >= 1 && max_file_bytes < kContentBytes ? max_file_bytes : kContentBytes;
  // Summaries and omitted_ follow the program's rule order, so a bit position p from a mask
  // indexes all three.
  for (const rule& x : program->rules) r.rules.push_back(RuleSummary{x.id, x.literal.has_value(), 0, 0, 0, 0});
  c->omitted_.assign(program->rules.size(), 0);
  c->program_ = std::move(program);
  return c;
}

// Called first by the observing and omitting methods; once Finish has sealed the report they all
// return ErrCollectorSequence.
base::Error Collector::available() const {
  if (!program_ || sealed_) return ErrCollectorSequence;
  return base::Error();
}

mask Collector::contentMask(const File& f) const {
  mask m = program_->candidates(f);
  for (size_t i = 0; i < 4; ++i) m.words[i] &= program_->contentRules.words[i];
  return m;
}

// Works in two passes: the first tests that every counter has room, the second counts, so an
// overflow leaves the totals as they were. The result is true when a content rule applies and the
// size fits; the caller then owes an ObserveContent or OmitContent for the file, or Finish counts
// it as not_evaluated.
base::Result<bool> Collector::ObserveMetadata(const File& f) {
  TOVRIK_RETURN_IF_ERROR(available());
  if (f.Size < 0 || !validPath(f.Path)) return ErrInvalidInputFile;
  Report& r = report_;
  const mask c = program_->candidates(f);
  mask m = c;
  for (size_t i = 0; i < 4; ++i) m.words[i] &= program_->contentRules.words[i];
  const bool content = !m.empty();
  std::string reason;
  // The reason names whose limit was hit: the caller's if it lowered content_bytes, else the
  // built-in one.
  if (f.Size > r.limits.content_bytes)
    reason = r.limits.content_bytes >= kContentBytes ? "file_too_large" : "caller_file_limit";
  uint64_t metadata_rules = 0;
  bool room = Room({{r.inventory_files, 1}, {r.candidate_files, c.empty() ? 0u : 1u}});
  if (content) {
    room = room && Room({{r.content_candidate_files, 1}});
    if (reason.empty()) {
      room = room && Room({{r.content_eligible_files, 1}});
    } else {
      room = room && Room({{r.content_omitted_files, 1}, {r.omissions[reason], 1}});
    }
  }
  c.each([&](size_t p) {
    const RuleSummary& s = r.rules[p];
    room = room && Room({{s.candidate_files, 1}});
    // A rule without a literal is settled by metadata alone, so being a candidate is already a
    // match. A file hit by one such rule and one content rule adds 1 to total_matches now, and the
    // second may add 1 more later.
    if (!program_->rules[p].literal) {
      ++metadata_rules;
      room = room && Room({{s.evaluated_files, 1}, {s.matched_files, 1}});
    } else if (!reason.empty()) {
      room = room && Room({{omitted_[p], 1}});
    }
  });
  room = room && Room({{r.total_matches, metadata_rules}});
  if (!room) {
    // Indexing the map in the room test may have created a zero entry, which would otherwise stay
    // as a reason nothing was omitted for.
    if (!reason.empty() && r.omissions[reason] == 0) r.omissions.erase(reason);
    return ErrCounterOverflow;
  }
  ++r.inventory_files;
  if (!c.empty()) ++r.candidate_files;
  if (content) {
    ++r.content_candidate_files;
    if (!reason.empty()) {
      ++r.content_omitted_files;
      ++r.omissions[reason];
    } else {
      ++r.content_eligible_files;
    }
  }
  c.each([&](size_t p) {
    RuleSummary& s = r.rules[p];
    ++s.candidate_files;
    if (!program_->rules[p].literal) {
      ++s.evaluated_files;
      ++s.matched_files;
      retain(Observation{f.Path, s.id, "metadata", f.Size, ""});
    } else if (!reason.empty()) {
      ++omitted_[p];
    }
  });
  r.total_matches += metadata_rules;
  return content && reason.empty();
}

base::Error Collector::Omit(std::string_view reason) {
  TOVRIK_RETURN_IF_ERROR(available());
  auto it = report_.omissions.find(std::string(reason));
  if (it != report_.omissions.end() && it->second == kMax) return ErrCounterOverflow;
  ++report_.omissions[std::string(reason)];
  return base::Error();
}

// Verifies that a content candidate is still open before either outcome is booked. Omissions for
// content_budget pass admit as false, since their content was not sought, and so do not use up a
// kContentFiles place.
base::Error Collector::checkContent(const File& f, bool admit, const mask& m) const {
  const Report& r = report_;
  if (admitted_.count(f.Path) != 0) return ErrCollectorSequence;
  if (admit && r.content_admitted_files >= static_cast<uint64_t>(kContentFiles)) return ErrCollectorSequence;
  // With 5 candidates, 3 evaluated and 2 omitted, 2 >= 5 - 3 and nothing is left to settle. The
  // first comparison keeps the unsigned subtraction from wrapping.
  if (r.content_candidate_files < r.content_evaluated_files ||
      r.content_omitted_files >= r.content_candidate_files - r.content_evaluated_files) {
    return ErrCollectorSequence;
  }
  bool ok = true;
  m.each([&](size_t p) {
    const RuleSummary& s = r.rules[p];
    if (s.candidate_files < s.evaluated_files || omitted_[p] >= s.candidate_files - s.evaluated_files) ok = false;
  });
  return ok ? base::Error() : ErrCollectorSequence;
}

base::Error Collector::ObserveContent(const File& f, std::string_view content) {
  TOVRIK_RETURN_IF_ERROR(available());
  if (f.Size < 0 || !validPath(f.Path)) return ErrInvalidInputFile;
  if (f.Size > report_.limits.content_bytes) return ErrContentTooLarge;
  const mask m = contentMask(f);
  if (m.empty()) return ErrNotContentCandidate;
  TOVRIK_RETURN_IF_ERROR(checkContent(f, true, m));
  // Matching comes before the first counter changes, so a refused file leaves no half-booked
  // state.
  TOVRIK_ASSIGN_OR_RETURN(std::vector<Observation> found, program_->MatchContent(f, content));
  if (!Room({{report_.total_matches, found.size()}})) return ErrCounterOverflow;
  admitted_.insert(f.Path);
  ++report_.content_admitted_files;
  ++report_.content_evaluated_files;
  m.each([&](size_t p) { ++report_.rules[p].evaluated_files; });
  for (Observation& o : found) {
    for (RuleSummary& s : report_.rules) {
      if (s.id == o.rule_id) {
        ++s.matched_files;
        break;
      }
    }
    retain(std::move(o));
  }
  report_.total_matches += found.size();
  return base::Error();
}

base::Error Collector::OmitContent(const File& f, std::string_view reason) {
  TOVRIK_RETURN_IF_ERROR(available());
  // Only reasons that can arise after ObserveMetadata returned true are taken. Size reasons were
  // booked there, which is also why an oversize file is a sequence error here.
  if (reason != "content_budget" && reason != "incomplete_content" && reason != "invalid_utf8") {
    return ErrCollectorContext;
  }
  if (f.Size < 0 || !validPath(f.Path)) return ErrInvalidInputFile;
  if (f.Size > report_.limits.content_bytes) return ErrCollectorSequence;
  const mask m = contentMask(f);
  if (m.empty()) return ErrNotContentCandidate;
  const bool admit = reason != "content_budget";
  TOVRIK_RETURN_IF_ERROR(checkContent(f, admit, m));
  auto it = report_.omissions.find(std::string(reason));
  if (it != report_.omissions.end() && it->second == kMax) return ErrCounterOverflow;
  if (admit) {
    admitted_.insert(f.Path);
    ++report_.content_admitted_files;
  }
  ++report_.content_omitted_files;
  ++report_.omissions[std::string(reason)];
  m.each([&](size_t p) { ++omitted_[p]; });
  return base::Error();
}

// Keeps the kObservations smallest entries whatever order they come in. The heap's front is the
// largest one kept; a new entry that does not sort before it is dropped, while total_matches still
// counts it.
void Collector::retain(Observation o) {
  if (static_cast<int64_t>(evidence_.size()) < kObservations) {
    evidence_.push_back(std::move(o));
    std::push_heap(evidence_.begin(), evidence_.end(), compareObservation);
    return;
  }
  if (!compareObservation(o, evidence_.front())) return;
  std::pop_heap(evidence_.begin(), evidence_.end(), compareObservation);
  evidence_.back() = std::move(o);
  std::push_heap(evidence_.begin(), evidence_.end(), compareObservation);
}

// Seals once and hands out a fresh copy each time, so later calls give the same report and a
// caller's changes do not reach the collector.
base::Result<std::shared_ptr<Report>> Collector::Finish() {
  if (!program_) return ErrCollectorSequence;
  Report& r = report_;
  if (!sealed_) {
    bool ok = r.content_admitted_files <= static_cast<uint64_t>(kContentFiles) &&
              r.content_evaluated_files <= r.content_admitted_files &&
              r.content_eligible_files <= r.content_candidate_files &&
              r.content_admitted_files <= r.content_eligible_files &&
              r.content_candidate_files >= r.content_evaluated_files &&
              r.content_omitted_files <= r.content_candidate_files - r.content_evaluated_files;
    for (size_t p = 0; ok && p < r.rules.size(); ++p) {
      const RuleSummary& s = r.rules[p];
      ok = s.evaluated_files <= s.candidate_files && s.matched_files <= s.evaluated_files &&
           (!s.requires_content || omitted_[p] <= s.candidate_files - s.evaluated_files);
    }
    if (!ok) return ErrCollectorSequence;
    // Candidates that were never settled are closed off here: 10 candidates, 6 evaluated and 3
    // omitted leave 1 as not_evaluated.
    const uint64_t d = r.content_candidate_files - r.content_evaluated_files - r.content_omitted_files;
    if (d > 0) {
      r.omissions["not_evaluated"] = d;
      r.content_omitted_files += d;
    }
    for (RuleSummary& s : r.rules) {
      // Also covers files that were never settled, which omitted_ does not count.
      if (s.requires_content) s.content_omitted_files = s.candidate_files - s.evaluated_files;
    }
    r.observations = evidence_;
    std::sort(r.observations.begin(), r.observations.end(), compareObservation);
    if (r.total_matches < r.observations.size()) return ErrCollectorSequence;
    r.omitted_matches = r.total_matches - r.observations.size();
    auto count = [&](const char* k) {
      auto it = r.omissions.find(k);
      return it == r.omissions.end() ? uint64_t(0) : it->second;
    };
    // Other omissions, such as non_regular_file, are reported without making the section partial
    // by themselves.
    if (r.content_omitted_files > 0 || r.omitted_matches > 0 || count("unsupported_path") > 0 ||
        count("tree_size_limit") > 0) {
      r.status = profile::Spell(profile::Status::kPartial);
    }
    // Must follow the partial test, since a scan that hit the tree limit with no file counted
    // overrides partial with skipped.
    if (r.inventory_files == 0 && count("tree_size_limit") > 0) r.status = profile::Spell(profile::Status::kSkipped);
    sealed_ = true;
  }
  return std::make_shared<Report>(r);
}

void Report::WriteJson(json::Writer& w) const { json::WriteJson(w, *this); }

}  // namespace tovrik::rules

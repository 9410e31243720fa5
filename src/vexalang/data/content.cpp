/*
 * Turns the flat list of content entries into a map from extension to ordered rules, once per
 * process. MakeHeuristics reads the list with one cursor: a row entry opens an extension, a rule
 * entry opens a rule, and the pattern entries after it belong to that rule. The lookups share the
 * finished table, which is not changed again, so pointers to its rows stay valid for the life of
 * the process.
 */
#include "vexalang/data/content.h"

#include <cassert>

#include "vexalang/data/content_table.h"

namespace tovrik::vexalang::data {

namespace {

constexpr size_t kHeuristicRows = 164;

rule::languages LanguagesOf(const internal::ContentEntry& e) {
  rule::languages l;
  l.langs.emplace_back(e.a);
  if (!e.b.empty()) l.langs.emplace_back(e.b);
  return l;
}

const HeuristicsTable* MakeHeuristics();

}  // namespace

const HeuristicsTable& HeuristicsByExtension() {
  // Made on the first lookup (one thread makes it, others arriving meanwhile wait); read-only afterwards.
  static const HeuristicsTable* const table = MakeHeuristics();
  return *table;
}

// The key is matched as given, with no case folding: .txt finds its row, .TXT gives null.
const rule::Heuristics* HeuristicsForExtension(std::string_view extension) {
  const HeuristicsTable& table = HeuristicsByExtension();
  auto it = table.find(extension);
  return it == table.end() ? nullptr : &it->second;
}

namespace internal {

void BuildHeuristics() { (void)HeuristicsByExtension(); }

}  // namespace internal

namespace {

const HeuristicsTable* MakeHeuristics() {
  using namespace internal;
  using enum ContentOp;
  // Process-long, like every table of the knowledge base; never freed.
  auto* table = new HeuristicsTable();
  table->reserve(kHeuristicRows);
  const std::span<const ContentEntry> entries = ContentEntries();
  size_t i = 0;
  // Collects the patterns that follow a rule entry.
  auto take_patterns = [&](auto&& add) {
    // Shares the cursor i with the loops below and stops, without consuming, at the first entry
    // that is not a pattern. For kAnd, kMatch, kNotMatch, kAlways it takes the two patterns and
    // leaves i at kAlways.
    while (i < entries.size()) {
      const ContentEntry& p = entries[i];
      if (p.op != kMatch && p.op != kNotMatch && p.op != kPlain && p.op != kAbsent && p.op != kFilterListHeader) {
        break;
      }
      add(p);
      ++i;
    }
  };
  while (i < entries.size()) {
    const ContentEntry& row = entries[i++];
    assert(row.op == kRow);
    // Filled in entry order, which matters because the first rule that holds decides.
    rule::Heuristics rules;
    while (i < entries.size() && entries[i].op != kRow) {
      const ContentEntry& r = entries[i++];
      switch (r.op) {
        case kOr: {
          // kAbsent sets nothing, so the rule is still added, in its place, with a null pattern.
          const regex::Pattern* pattern = nullptr;
          take_patterns([&](const ContentEntry& p) {
            if (p.op == kMatch) pattern = regex::DeferredMultiline(p.a);
            if (p.op == kFilterListHeader) pattern = regex::FilterListHeaderPattern();
            assert(p.op != kFilterListHeader || pattern != nullptr);
          });
          rules.push_back(std::make_unique<rule::Or>(LanguagesOf(r), pattern));
          break;
        }
        case kAnd: {
          std::vector<rule::Condition> conditions;
          take_patterns([&](const ContentEntry& p) {
            if (p.op == kAbsent) {
              conditions.push_back(nullptr);
            } else if (p.op == kNotMatch) {
              conditions.push_back(rule::MustNotMatch(regex::DeferredMultiline(p.a)));
            } else {
              conditions.push_back(rule::MustMatch(regex::DeferredMultiline(p.a)));
            }
          });
          rules.push_back(std::make_unique<rule::And>(LanguagesOf(r), std::move(conditions)));
          break;
        }
        case kNot: {
          std::vector<const regex::Pattern*> patterns;
          take_patterns([&](const ContentEntry& p) {
            patterns.push_back(p.op == kAbsent ? nullptr : regex::DeferredMultiline(p.a));
          });
          rules.push_back(std::make_unique<rule::Not>(LanguagesOf(r), std::move(patterns)));
          break;
        }
        case kAlways: rules.push_back(std::make_unique<rule::Always>(LanguagesOf(r))); break;
        default: assert(false && "pattern entry outside a rule");
      }
    }
    // emplace would keep the earlier of two rows with one extension, so extensions must be unique
    // in the entries.
    [[maybe_unused]] const bool added = table->emplace(row.a, std::move(rules)).second;
    assert(added);
  }
  assert(table->size() == kHeuristicRows);
  return table;
}

}  // namespace

}  // namespace tovrik::vexalang::data

// The in-memory model of one file in Git's configuration syntax, and its decoder. Read-only.
//
// Sections and variable names match without regard to case (Unicode simple folding); subsection names match
// byte for byte. `Section` and `Subsection` add a missing entry, so even lookups change the model. References
// to sections, subsections and option lists stay valid while the model lives (entries are never moved).
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "gitvault/ioutil/io.h"

namespace tovrik::gitvault::format::config {

// Equality under Unicode simple case folding.
bool EqualFold(std::string_view a, std::string_view b);

struct Option {
  std::string Key;
  std::string Value;
};

class Options {
 public:
  // The value of the last option whose key matches; empty when none does.
  std::string Get(std::string_view key) const;
  // All matching values, in file order.
  std::vector<std::string> GetAll(std::string_view key) const;
  void Add(std::string key, std::string value) { list_.push_back(Option{std::move(key), std::move(value)}); }
  const std::vector<Option>& List() const { return list_; }
  size_t size() const { return list_.size(); }

 private:
  std::vector<Option> list_;
};

struct Subsection {
  std::string Name;
  config::Options Options;
};

struct Section {
  std::string Name;
  config::Options Options;
  std::deque<config::Subsection> Subsections;
  // The last subsection named exactly `name`, appended when there is none.
  config::Subsection& Subsection(std::string_view name);
};

struct Config {
  std::deque<config::Section> Sections;
  // The last section whose name matches case-insensitively, appended when there is none.
  config::Section& Section(std::string_view name);
  Config& AddOption(std::string_view section, std::string_view subsection, std::string key, std::string value);
};

inline Config New() { return Config(); }

class Decoder {
 public:
  explicit Decoder(ioutil::Reader* src) : src_(src) {}
  // Reads the whole stream and adds everything to `cfg`; the first syntax error ("line L, column C: ...") stops it.
  base::Error Decode(Config* cfg);

 private:
  ioutil::Reader* src_;
};

inline Decoder NewDecoder(ioutil::Reader* src) { return Decoder(src); }

// Decodes bytes already in memory.
base::Error DecodeBytes(std::string_view data, Config* cfg);

}  // namespace tovrik::gitvault::format::config

#include "training.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>
#include <unordered_map>

#include "base/hash.h"
#include "vexalang/tokenizer/tokenizer.h"

namespace tovrik::trainer {

namespace fs = std::filesystem;

namespace {

bool ByLabelAndPath(const TrainingFile& a, const TrainingFile& b) {
  if (a.label != b.label) return a.label < b.label;
  return a.path < b.path;
}

base::Error CollectFiles(const fs::path& root, const fs::path& dir, const std::string& label,
                         std::vector<TrainingFile>* out) {
  std::error_code ec;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  if (ec) return base::NewError("read corpus directory " + dir.string() + ": " + ec.message());
  std::sort(entries.begin(), entries.end());
  for (const fs::path& p : entries) {
    fs::file_status st = fs::symlink_status(p, ec);
    if (ec) return base::NewError("stat " + p.string() + ": " + ec.message());
    if (fs::is_symlink(st)) return base::NewError("corpus entry is a link: " + p.string());
    if (fs::is_directory(st)) {
      TOVRIK_RETURN_IF_ERROR(CollectFiles(root, p, label, out));
      continue;
    }
    if (!fs::is_regular_file(st)) return base::NewError("corpus entry is not a regular file: " + p.string());
    std::ifstream in(p, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    if (!in.good() && !in.eof()) return base::NewError("read " + p.string());
    TrainingFile file;
    file.label = label;
    file.path = fs::relative(p, root).generic_string();
    file.content = data.str();
    if (file.content.size() > kMaxSampleBytes) {
      return base::NewError("sample larger than 51200 bytes: " + file.path);
    }
    out->push_back(std::move(file));
  }
  return base::Error();
}

using TokenCounts = std::vector<std::map<std::string, std::uint32_t>>;
using TokenIndex = std::unordered_map<std::string, std::uint32_t>;

// A language's centroid over the vocabulary `index` with the weights `icf`: the sum of its samples' vectors,
// each (ln tf + 1) x ICF per token and scaled to unit length, then scaled to unit length itself. With `keep`
// (sorted indices), only those entries are summed; the samples are still scaled over the whole vocabulary.
std::vector<std::pair<std::uint32_t, double>> Centroid(const std::vector<std::size_t>& samples,
                                                       const TokenCounts& counts, const TokenIndex& index,
                                                       const std::vector<double>& icf,
                                                       const std::vector<std::uint32_t>* keep) {
  std::map<std::uint32_t, double> sum;
  for (std::size_t i : samples) {
    std::vector<std::pair<std::uint32_t, double>> w;
    for (const auto& [token, n] : counts[i]) {
      auto it = index.find(token);
      if (it == index.end()) continue;
      w.emplace_back(it->second, (std::log(static_cast<double>(n)) + 1) * icf[it->second]);
    }
    if (w.empty()) continue;
    std::sort(w.begin(), w.end());
    double squares = 0;
    for (const auto& [t, x] : w) squares += x * x;
    const double norm = std::sqrt(squares);
    for (const auto& [t, x] : w) {
      if (keep == nullptr || std::binary_search(keep->begin(), keep->end(), t)) sum[t] += x / norm;
    }
  }
  std::vector<std::pair<std::uint32_t, double>> entries;
  double squares = 0;
  for (const auto& [t, x] : sum) squares += x * x;
  const double norm = std::sqrt(squares);
  if (norm > 0) {
    for (const auto& [t, x] : sum) entries.emplace_back(t, x / norm);
  }
  return entries;
}

// The ICF of every token: 1 + ln(L / df), L the number of languages and df the number of them that hold it.
std::vector<double> InverseClassFrequencies(const std::vector<std::uint32_t>& df, double languages) {
  std::vector<double> icf(df.size());
  for (std::size_t t = 0; t < df.size(); ++t) icf[t] = 1 + std::log(languages / static_cast<double>(df[t]));
  return icf;
}

// Cuts every centroid to the tokens of its `limit` largest values (ties: the lower index) and drops the tokens
// that no centroid keeps (the vocabulary keeps its byte order; indices are renumbered). The ICF is then taken
// again over the centroids, each token's df being the number of centroids that list it, and every centroid
// is formed again over its kept tokens with those weights, so the model's ICF and centroids agree with what it
// lists and with the document vectors the classifier forms over its vocabulary.
void KeepLargestEntries(std::size_t limit, const std::vector<std::vector<std::size_t>>& samples_of_record,
                        const TokenCounts& counts, ModelContents* contents) {
  std::vector<std::vector<std::uint32_t>> kept(contents->records.size());
  std::vector<bool> used(contents->vocabulary.size(), false);
  for (std::size_t r = 0; r < contents->records.size(); ++r) {
    std::vector<std::pair<std::uint32_t, double>> ranked = contents->records[r].entries;
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (ranked.size() > limit) ranked.resize(limit);
    for (const auto& [t, x] : ranked) {
      kept[r].push_back(t);
      used[t] = true;
    }
  }
  std::vector<std::uint32_t> renumbered(contents->vocabulary.size(), 0);
  std::vector<std::string> vocabulary;
  TokenIndex index;
  for (std::size_t t = 0; t < used.size(); ++t) {
    if (!used[t]) continue;
    renumbered[t] = static_cast<std::uint32_t>(vocabulary.size());
    index.emplace(contents->vocabulary[t], renumbered[t]);
    vocabulary.push_back(std::move(contents->vocabulary[t]));
  }
  std::vector<std::uint32_t> df(vocabulary.size(), 0);
  for (std::vector<std::uint32_t>& tokens : kept) {
    for (std::uint32_t& t : tokens) {
      t = renumbered[t];
      ++df[t];
    }
    std::sort(tokens.begin(), tokens.end());
  }
  contents->vocabulary = std::move(vocabulary);
  contents->icf = InverseClassFrequencies(df, static_cast<double>(contents->records.size()));
  for (std::size_t r = 0; r < contents->records.size(); ++r) {
    contents->records[r].entries = Centroid(samples_of_record[r], counts, index, contents->icf, &kept[r]);
  }
}

}  // namespace

base::Result<std::vector<TrainingFile>> ReadCorpus(const std::string& root) {
  std::error_code ec;
  std::vector<fs::path> labels;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) labels.push_back(it->path());
  if (ec) return base::NewError("read corpus " + root + ": " + ec.message());
  std::sort(labels.begin(), labels.end());
  std::vector<TrainingFile> files;
  for (const fs::path& dir : labels) {
    if (!fs::is_directory(fs::symlink_status(dir, ec))) {
      return base::NewError("corpus entry is not a language directory: " + dir.string());
    }
    TOVRIK_RETURN_IF_ERROR(CollectFiles(root, dir, dir.filename().string(), &files));
  }
  return files;
}

std::string Manifest(const std::vector<TrainingFile>& files) {
  std::vector<const TrainingFile*> sorted;
  for (const TrainingFile& f : files) sorted.push_back(&f);
  std::sort(sorted.begin(), sorted.end(),
            [](const TrainingFile* a, const TrainingFile* b) { return ByLabelAndPath(*a, *b); });
  std::string out;
  for (const TrainingFile* f : sorted) {
    out += f->label + "\t" + f->path + "\t" + base::Hex(base::Sha256Sum(f->content)) + "\n";
  }
  return out;
}

base::Result<TrainingResult> Train(std::vector<TrainingFile> files, const TrainingOptions& options,
                                   const LabelKeyFn& label_key) {
  if (files.empty()) return base::NewError("the corpus holds no samples");
  std::sort(files.begin(), files.end(), ByLabelAndPath);
  for (std::size_t i = 1; i < files.size(); ++i) {
    if (files[i].label == files[i - 1].label && files[i].path == files[i - 1].path) {
      return base::NewError("sample listed twice: " + files[i].path);
    }
  }

  TrainingResult result;
  result.manifest = Manifest(files);
  result.contents.source_digest = base::Sha256Sum(result.manifest);

  // Per sample: token -> count. Per token: the number of samples holding it.
  TokenCounts counts(files.size());
  std::map<std::string, std::size_t> sample_frequency;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].content.size() > kMaxSampleBytes) {
      return base::NewError("sample larger than 51200 bytes: " + files[i].path);
    }
    vexalang::tokenizer::ForEachToken(files[i].content, [&](std::string_view t) { ++counts[i][std::string(t)]; });
    for (const auto& [token, n] : counts[i]) ++sample_frequency[token];
  }

  TokenIndex index;
  for (const auto& [token, n] : sample_frequency) {
    if (n < options.min_files_per_token) continue;
    index.emplace(token, static_cast<std::uint32_t>(result.contents.vocabulary.size()));
    result.contents.vocabulary.push_back(token);
  }
  const std::size_t v = result.contents.vocabulary.size();
  if (v == 0) return base::NewError("no token occurs in enough samples");

  // Languages in byte order of their model keys; several labels may not share one key.
  std::map<std::string, std::vector<std::size_t>> samples_by_key;
  std::map<std::string, std::string> label_of_key;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::optional<std::string> key = label_key(files[i].label);
    if (!key) return base::NewError("corpus label names no language: " + files[i].label);
    auto [it, inserted] = label_of_key.emplace(*key, files[i].label);
    if (!inserted && it->second != files[i].label) {
      return base::NewError("corpus labels " + it->second + " and " + files[i].label + " name one language");
    }
    samples_by_key[*key].push_back(i);
  }
  const double languages = static_cast<double>(samples_by_key.size());

  // Document frequency over languages.
  std::vector<std::uint32_t> df(v, 0);
  for (const auto& [key, samples] : samples_by_key) {
    std::set<std::uint32_t> seen;
    for (std::size_t i : samples) {
      for (const auto& [token, n] : counts[i]) {
        auto it = index.find(token);
        if (it != index.end()) seen.insert(it->second);
      }
    }
    for (std::uint32_t t : seen) ++df[t];
  }
  result.contents.icf = InverseClassFrequencies(df, languages);

  std::vector<std::vector<std::size_t>> samples_of_record;
  for (const auto& [key, samples] : samples_by_key) {
    ModelRecord record;
    record.name = key;
    record.entries = Centroid(samples, counts, index, result.contents.icf, nullptr);
    result.contents.records.push_back(std::move(record));
    samples_of_record.push_back(samples);
  }
  if (options.max_entries_per_language > 0) {
    KeepLargestEntries(options.max_entries_per_language, samples_of_record, counts, &result.contents);
  }
  return result;
}

}  // namespace tovrik::trainer

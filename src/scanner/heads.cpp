/*
 * Carries the leading bytes of files to the readers that demand them, using one bit per reader.
 * HeadMarks sets the bits on jobs as they are handed out; takeHeads, headSource and finishHeads
 * later test them in the workers. Bit k means the reader at index k on both sides, so the reader
 * list must keep the same order throughout. Notes collect in the job's result, and a reader's note
 * there is what tells finishHeads that it has been served.
 */
#include "scanner/heads.h"

#include <algorithm>

#include "base/context.h"
#include "base/task_group.h"
#include "scanner/analyze.h"
#include "scanner/bounded_read.h"

namespace tovrik::scanner {

HeadMarks::HeadMarks(const HeadReaders& readers) {
  for (size_t k = 0; k < readers.size(); ++k) {
    const HeadDemand& d = readers[k].demand;
    // A reader that wants no bytes or no files gets no slot, so `files - 1` in foresee can't wrap
    // around.
    if (d.bytes <= 0 || d.files == 0) continue;
    Slot s;
    // The bit follows the reader's index, not the slot's: if reader 1 is skipped, readers 0 and 2
    // get bits 1 and 4. The index must stay below 32, the width of the mask.
    s.bit = uint32_t{1} << k;
    // Points into `readers`, which must therefore outlive this object and stay unmoved.
    s.demand = &d;
    slots_.push_back(std::move(s));
  }
}

namespace {

// From this many files on, each reader past the first chooses on a task of its own: a choice goes through every
// path, and on a large tree (babel's 27,000 files) each took a few milliseconds while the first job waited.
constexpr size_t kForeseeApartFrom = 4096;

}  // namespace

base::Error HeadMarks::foresee(const std::vector<ForeseenFile>& files) {
  auto choose = [&files](Slot& s) {
    std::vector<std::string_view> admitted;
    for (const ForeseenFile& f : files) {
      if (!s.demand->admits || s.demand->admits(f.path, f.size)) admitted.push_back(f.path);
    }
    s.foreseen = true;
    // When everything admitted fits there is no cut-off path; this also covers an empty list,
    // which has no nth element to take.
    s.all = admitted.size() <= s.demand->files;
    if (s.all) return;
    const auto nth = admitted.begin() + static_cast<std::ptrdiff_t>(s.demand->files - 1);
    // Finds the cut-off without a full sort. With `files` 3 and paths e, a, d, b, c, index 2 holds
    // c, so mark takes a, b and c.
    std::nth_element(admitted.begin(), nth, admitted.end());
    s.last = std::string(*nth);
  };
  const size_t tasks = files.size() >= kForeseeApartFrom ? slots_.size() : 1;
  return base::TaskGroup::Current().ForEach(base::Context::Background(), slots_.size(), tasks, [&](size_t k) {
    // Each task writes to its own slot and only reads the shared file list, so no lock is needed.
    choose(slots_[k]);
    return base::Error();
  });
}

void HeadMarks::mark(job& j) {
  for (Slot& s : slots_) {
    if (s.foreseen) {
      if (!s.all && std::string_view(j.path) > std::string_view(s.last)) continue;
      // A path before the cut-off may still be one the demand refused, so admission is tested
      // again.
      if (s.demand->admits && !s.demand->admits(j.path, j.size)) continue;
    } else {
      if (s.chosen >= s.demand->files) continue;
      if (s.demand->admits && !s.demand->admits(j.path, j.size)) continue;
      ++s.chosen;
    }
    j.headFor |= s.bit;
  }
}

namespace {

// Hands `data` to the reader when it covers what the reader wants of a file of `size` bytes.
void Offer(const HeadReader& reader, std::string_view path, int64_t listed, std::string_view data, int64_t size,
           result& res) {
  // A file shorter than the demand is covered by its full length. For a demand of 512, 100 bytes
  // suffice for a 100-byte file, but 300 bytes of a 4096-byte file are turned down.
  const int64_t want = std::min(reader.demand.bytes, std::max<int64_t>(size, 0));
  if (static_cast<int64_t>(data.size()) < want) return;
  const int64_t kept = std::min<int64_t>(static_cast<int64_t>(data.size()), reader.demand.bytes);
  std::unique_ptr<HeadNote> note =
      reader.by->inspectHead(FileHead{path, listed, true, data.substr(0, static_cast<size_t>(kept)), size});
  if (note) res.heads.push_back(HeldNote{reader.by, std::move(note)});
}

bool Marked(uint32_t head_for, size_t k) { return (head_for & (uint32_t{1} << k)) != 0; }

// One read of at most `bytes` of the marked job's file: `data` (kept alive by `held` or `owned`) and its size.
bool ReadHead(const AnalysisEnv& env, const HeadSource& source, int64_t bytes, std::shared_ptr<const void>& held,
              std::string& owned, std::string_view& data, int64_t& size) {
  if (source.view) {
    auto r = source.view->view(bytes);
    if (!r.ok()) return false;
    // `data` points into memory that this pointer keeps alive once `r` is gone.
    held = std::move(r->keep);
    data = r->data;
    size = r->size;
  } else if (source.read) {
    auto r = source.read(bytes);
    if (!r.ok()) return false;
    owned = std::move(r->data);
    data = owned;
    size = r->size;
  } else {
    // Reused by later reads on the same thread, so `data` must be used up before the next one.
    thread_local ReadBuffer buffer;
    auto r = readJobFileInto(*env.root, source.path, source.listed, bytes - 1, buffer);
    if (!r.ok()) return false;
    data = r->content;
    size = r->size;
  }
  return size >= 0;
}

}  // namespace

void takeHeads(const AnalysisEnv& env, const job& j, std::string_view data, int64_t size, result& res) {
  if (env.heads == nullptr || size < 0) return;
  const HeadReaders& readers = *env.heads;
  for (size_t k = 0; k < readers.size(); ++k) {
    const HeadReader& reader = readers[k];
    if (reader.demand.bytes <= 0 || (!Marked(j.headFor, k) && !reader.demand.whenRead)) continue;
    Offer(reader, j.path, j.size, data, size, res);
  }
}

std::optional<HeadSource> headSource(const AnalysisEnv& env, const job& j) {
  if (env.heads == nullptr || j.headFor == 0) return std::nullopt;
  return HeadSource{j.path, j.size, j.headFor, j.read, j.readView, j.listedRegular};
}

void finishHeads(const base::Context& ctx, const AnalysisEnv& env, const HeadSource* marked, int64_t listed,
                 result& res) {
  if (env.heads == nullptr || ctx.Done()) return;
  const HeadReaders& readers = *env.heads;
  if (marked != nullptr) {
    uint32_t missing = 0;
    int64_t bytes = 0;
    for (size_t k = 0; k < readers.size(); ++k) {
      if (!Marked(marked->headFor, k) || res.headOf(readers[k].by)) continue;
      missing |= uint32_t{1} << k;
      // The largest demand sets the single read: for 512 and 4096 it asks for 4096, and Offer
      // trims the first reader's share to 512.
      bytes = std::max(bytes, readers[k].demand.bytes);
    }
    std::shared_ptr<const void> held;
    std::string owned;
    std::string_view data;
    int64_t size = 0;
    // If the read fails, no bytes are offered, and the loop below still gives the everyFile
    // readers their bare note.
    if (missing != 0 && ReadHead(env, *marked, bytes, held, owned, data, size)) {
      for (size_t k = 0; k < readers.size(); ++k) {
        if (Marked(missing, k)) Offer(readers[k], marked->path, marked->size, data, size, res);
      }
    }
  }
  for (const HeadReader& reader : readers) {
    // A reader that already has a note is passed over, so the bare note doesn't come on top of one
    // made from bytes.
    if (!reader.demand.everyFile || res.headOf(reader.by)) continue;
    std::unique_ptr<HeadNote> note = reader.by->inspectHead(FileHead{res.path, listed, false, {}, 0});
    if (note) res.heads.push_back(HeldNote{reader.by, std::move(note)});
  }
}

}  // namespace tovrik::scanner

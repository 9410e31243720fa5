/*
 * Turns sampled call stacks into a gzip-compressed pprof message. CPUProfile and HeapProfile shape
 * the platform's samples into a PprofProfile, whose mappings and symbols the caller may fill in
 * afterwards; EncodePprof writes that as a protocol-buffer message and Gzip compresses the bytes.
 * While encoding, the parts refer to one another by number: samples to locations, locations to
 * mappings and functions, and names to a shared string table. That table can be written only after
 * the last name has been given its index.
 */
#include "maprun/pprof.h"

#include <zlib.h>

#include <cmath>
#include <map>
#include <unordered_map>

namespace tovrik::maprun {
namespace {

// Protocol-buffer wire format: varints, and length-delimited fields built inside out.
class Proto {
 public:
  // Seven bits go out per byte, lowest group first, with the high bit set on all but the last
  // byte: 300 becomes 0xac 0x02.
  void Varint(uint64_t v) {
    while (v >= 0x80) {
      out_ += static_cast<char>((v & 0x7f) | 0x80);
      v >>= 7;
    }
    out_ += static_cast<char>(v);
  }
  // The key puts the field number above three bits of wire type: field 1 with wire type 2 gives
  // 0x0a.
  void Tag(int field, int wire) { Varint(static_cast<uint64_t>(field) << 3 | static_cast<uint64_t>(wire)); }
  // Zero values are left out, as proto3 writers do.
  void Uint(int field, uint64_t v) {
    if (v == 0) return;
    Tag(field, 0);
    Varint(v);
  }
  // A negative value is converted to its 64-bit two's complement, so it takes ten bytes, as
  // proto's int64 expects.
  void Int(int field, int64_t v) { Uint(field, static_cast<uint64_t>(v)); }
  void Bool(int field, bool v) { Uint(field, v ? 1 : 0); }
  void Bytes(int field, const std::string& b) {
    Tag(field, 2);
    Varint(b.size());
    out_ += b;
  }
  // Always written, even when empty: repeated strings and embedded messages.
  void Message(int field, const Proto& m) { Bytes(field, m.out_); }
  // An empty list is left out, but zeros inside a list are kept, so a sample's values stay aligned
  // with the sample types: {3, 0} is written as the bytes 03 00.
  template <typename T>
  void Packed(int field, const std::vector<T>& values) {
    if (values.empty()) return;
    Proto p;
    for (T v : values) p.Varint(static_cast<uint64_t>(v));
    Message(field, p);
  }
  const std::string& str() const { return out_; }

 private:
  std::string out_;
};

// Index 0 is taken by the empty string at construction, as the format requires. A field that
// refers to it is therefore dropped by Uint and reads back as 0, which is the same string.
class Strings {
 public:
  Strings() { Index(""); }
  // The map proposes the table's current size as the index and the table grows only when the
  // string is new, which keeps the two in step.
  int64_t Index(const std::string& s) {
    auto [it, fresh] = index_.emplace(s, static_cast<int64_t>(table_.size()));
    if (fresh) table_.push_back(s);
    return it->second;
  }
  const std::vector<std::string>& table() const { return table_; }

 private:
  std::map<std::string, int64_t> index_;
  std::vector<std::string> table_;
};

Proto ValueType(Strings& strings, const PprofValueType& v) {
  Proto p;
  p.Int(1, strings.Index(v.type));
  p.Int(2, strings.Index(v.unit));
  return p;
}

}  // namespace

// Samples come first because they number the locations; mappings, locations and functions are then
// written from those numbers. Field numbers are those of profile.proto.
std::string EncodePprof(const PprofProfile& profile) {
  Strings strings;
  Proto out;
  for (const PprofValueType& t : profile.sample_types) out.Message(1, ValueType(strings, t));

  // One location per distinct address, numbered from 1 in order of first use; each names the mapping that
  // holds it (0 when none does).
  std::unordered_map<uint64_t, uint64_t> location_of;
  // The reverse of location_of: location id n is at position n - 1.
  std::vector<uint64_t> addresses;
  for (const auto& [stack, values] : profile.samples) {
    Proto s;
    std::vector<uint64_t> ids;
    ids.reserve(stack.size());
    for (uint64_t a : stack) {
      auto [it, fresh] = location_of.emplace(a, addresses.size() + 1);
      if (fresh) addresses.push_back(a);
      ids.push_back(it->second);
    }
    s.Packed(1, ids);
    s.Packed(2, values);
    out.Message(2, s);
  }
  // The mapping of each location and the function its symbols name there. The addresses of callers are return
  // addresses, so the byte before one is what lies in the calling function.
  std::vector<size_t> mapping_of(addresses.size(), 0);  // 1-based, 0 for none
  std::vector<uint64_t> function_of(addresses.size(), 0);
  std::vector<bool> named(profile.mappings.size(), false);
  // Functions are shared by name, so two addresses in the same function, or in like-named
  // functions of two mappings, get one id.
  std::map<std::string, uint64_t> function_ids;
  std::vector<const std::string*> functions;
  for (size_t i = 0; i < addresses.size(); ++i) {
    for (size_t m = 0; m < profile.mappings.size(); ++m) {
      const platform::ExecutableMapping& map = profile.mappings[m];
      // Mappings are half-open ranges, and the first one that holds the address wins.
      if (addresses[i] < map.start || addresses[i] >= map.limit) continue;
      mapping_of[i] = m + 1;
      // The symbols list may be shorter than the mappings; the location then keeps its mapping but
      // gets no function.
      if (m >= profile.symbols.size()) break;
      // With start 0x400000, offset 0x1000 and address 0x401000 this gives 0x1fff. At the very
      // start of a mapping nothing is subtracted, since the byte before would lie outside it.
      const uint64_t in_file = addresses[i] - (addresses[i] > map.start ? 1 : 0) - map.start + map.offset;
      if (const FileSymbols::Function* f = profile.symbols[m].At(in_file)) {
        auto [it, fresh] = function_ids.emplace(f->name, functions.size() + 1);
        if (fresh) functions.push_back(&f->name);
        function_of[i] = it->second;
        named[m] = true;
      }
      break;
    }
  }
  for (size_t i = 0; i < profile.mappings.size(); ++i) {
    const platform::ExecutableMapping& m = profile.mappings[i];
    Proto p;
    // Ids are positions plus one, matching what mapping_of holds, because 0 means no mapping.
    p.Uint(1, i + 1);
    p.Uint(2, m.start);
    p.Uint(3, m.limit);
    p.Uint(4, m.offset);
    p.Int(5, strings.Index(m.file));
    if (i < profile.symbols.size()) p.Int(6, strings.Index(profile.symbols[i].build_id));
    p.Bool(7, named[i]);
    out.Message(3, p);
  }
  for (size_t i = 0; i < addresses.size(); ++i) {
    Proto p;
    p.Uint(1, i + 1);
    p.Uint(2, mapping_of[i]);
    p.Uint(3, addresses[i]);
    // The line entry carries a function id and no line number; an unnamed location goes out with
    // its address alone.
    if (function_of[i] != 0) {
      Proto line;
      line.Uint(1, function_of[i]);
      p.Message(4, line);
    }
    out.Message(4, p);
  }
  for (size_t i = 0; i < functions.size(); ++i) {
    Proto f;
    f.Uint(1, i + 1);
    // The mangled name serves as both the display name and the system name.
    const int64_t name = strings.Index(*functions[i]);
    f.Int(2, name);
    f.Int(3, name);
    out.Message(5, f);
  }
  // The period type, comments and default type are interned here, before the table is written
  // below; a string indexed after that loop would be missing from the output.
  Proto period_type = ValueType(strings, profile.period_type);
  std::vector<int64_t> comments;
  for (const std::string& c : profile.comments) comments.push_back(strings.Index(c));
  const int64_t default_type = profile.default_sample_type.empty() ? 0 : strings.Index(profile.default_sample_type);
  for (const std::string& s : strings.table()) out.Bytes(6, s);
  out.Int(9, profile.time_nanos);
  out.Int(10, profile.duration_nanos);
  out.Message(11, period_type);
  out.Int(12, profile.period);
  out.Packed(13, comments);
  out.Int(14, default_type);
  return out.str();
}

base::Result<std::string> Gzip(const std::string& bytes) {
  z_stream z = {};
  // 15 window bits plus 16: a gzip header and trailer around the deflate stream.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return base::NewError("gzip: cannot start the compressor");
  }
  // The input is compressed in a single call, so the buffer must hold the worst case from the
  // start; the unused tail is cut off below.
  std::string out(deflateBound(&z, bytes.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  const size_t written = out.size() - z.avail_out;
  deflateEnd(&z);
  // Z_FINISH reports Z_STREAM_END once the whole stream, trailer included, is out; any other code
  // means the output is incomplete.
  if (rc != Z_STREAM_END) return base::NewError("gzip: compression did not finish");
  out.resize(written);
  return out;
}

PprofProfile CPUProfile(const platform::CPUSamples& samples, std::vector<platform::ExecutableMapping> mappings) {
  PprofProfile p;
  p.sample_types = {{"samples", "count"}, {"cpu", "nanoseconds"}};
  p.period_type = {"cpu", "nanoseconds"};
  p.period = samples.period_ns;
  p.time_nanos = samples.start_unix_ns;
  p.duration_nanos = samples.duration_ns;
  p.mappings = std::move(mappings);
  for (const platform::StackRecord& s : samples.stacks) {
    // Each sample stands for one period of CPU time: 3 samples at a period of 10,000,000 ns count
    // as 30,000,000 ns.
    p.samples.push_back({s.frames, {s.count, s.count * samples.period_ns}});
  }
  // Dropped samples are reported as a comment and not added to the values.
  if (samples.dropped > 0) p.comments.push_back("dropped samples: " + std::to_string(samples.dropped));
  return p;
}

PprofProfile HeapProfile(const std::vector<platform::StackRecord>& samples,
                         std::vector<platform::ExecutableMapping> mappings) {
  PprofProfile p;
  p.sample_types = {{"alloc_objects", "count"},
                    {"alloc_space", "bytes"},
                    {"inuse_objects", "count"},
                    {"inuse_space", "bytes"}};
  p.period_type = {"space", "bytes"};
  p.period = platform::kHeapSampleRate;
  p.default_sample_type = "inuse_space";
  p.mappings = std::move(mappings);
  for (const platform::StackRecord& s : samples) {
    // An allocation of n bytes is sampled with probability 1 - exp(-n/rate): scale by its inverse.
    auto scale = [](int64_t count, int64_t bytes) -> std::pair<int64_t, int64_t> {
      // A stack whose blocks have all been freed has a live count of 0, and the average below
      // would divide by it.
      if (count == 0) return {0, 0};
      // The record's average size stands in for n. When it equals the sampling rate the factor is
      // about 1.58, so 10 sampled objects are reported as 16.
      const double avg = static_cast<double>(bytes) / static_cast<double>(count);
      const double f = 1.0 / (1.0 - std::exp(-avg / static_cast<double>(platform::kHeapSampleRate)));
      return {static_cast<int64_t>(std::llround(count * f)), static_cast<int64_t>(std::llround(bytes * f))};
    };
    // Total and live figures are scaled apart because their average sizes can differ.
    const auto [objects, space] = scale(s.count, s.bytes);
    const auto [live_objects, live_space] = scale(s.live_count, s.live_bytes);
    p.samples.push_back({s.frames, {objects, space, live_objects, live_space}});
  }
  return p;
}

}  // namespace tovrik::maprun

/*
 * Checks the profiles from two sides: real CPU and heap runs are read back by outside pprof
 * readers, and a small hand-made profile is compared with its expected bytes. Spin and a loop of
 * allocations provide something to sample, and ReadWithOracles holds the checks both kinds of
 * profile share. CPU sampling belongs to the whole process, so a test that starts it must stop it
 * before another can start.
 */
#include "maprun/profiles.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "maprun/pprof.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"

namespace tovrik::maprun {
namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;

// Inflates through a 64 KiB buffer until zlib stops returning Z_OK. Truncated input ends the loop
// with an error code rather than hanging, and the check after the loop then fails.
std::string Gunzip(const std::string& gz) {
  z_stream z = {};
  // Adding 16 makes zlib accept a gzip wrapper and nothing else, so a bare zlib stream would fail
  // here.
  EXPECT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
  std::string out;
  char buf[65536];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  z.avail_in = static_cast<uInt>(gz.size());
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    // Appended before the status is tested, because the call that returns Z_STREAM_END can also
    // deliver the last bytes.
    out.append(buf, sizeof buf - z.avail_out);
  }
  inflateEnd(&z);
  EXPECT_EQ(rc, Z_STREAM_END);
  return out;
}

// Work worth sampling, on two threads.
__attribute__((noinline)) uint64_t Spin(std::chrono::milliseconds d) {
  // The volatile variable keeps the loop from being optimised away, and noinline on the function
  // gives it a frame of its own to be named.
  volatile uint64_t x = 1;
  const auto end = std::chrono::steady_clock::now() + d;
  while (std::chrono::steady_clock::now() < end) {
    // Many steps run between clock reads, so most of the time is spent in this function and not in
    // the clock.
    for (int i = 0; i < 10000; ++i) x = x * 6364136223846793005ULL + 1442695040888963407ULL;
  }
  return x;
}

// What the real readers make of a profile: go tool pprof (-raw and -top), protoc's raw decoder and the npm
// package pprof-format, which reports the sample types.
void ReadWithOracles(const std::string& path, const std::string& sample_types) {
  TOVRIK_REQUIRE_TOOL("go", "go version");
  TOVRIK_REQUIRE_TOOL("protoc", "protoc --version");
  TOVRIK_REQUIRE_TOOL("node", "node --version");
  const std::string modules = testsupport::NpmOracleDir() + "/node_modules";
  TOVRIK_REQUIRE_TOOL("pprof-format", "test -d " + ShellQuote(modules + "/pprof-format"));

  auto raw = RunCommand("HOME=/tmp GOFLAGS=-mod=mod go tool pprof -raw " + ShellQuote(path) + " 2>&1");
  ASSERT_EQ(raw.status, 0) << raw.out;
  EXPECT_NE(raw.out.find("PeriodType: "), std::string::npos) << raw.out;
  // The expected types must come on the line right after the heading, in the order the profile
  // declares them.
  EXPECT_NE(raw.out.find("Samples:\n" + sample_types), std::string::npos) << raw.out;
  EXPECT_NE(raw.out.find("Locations"), std::string::npos) << raw.out;
  EXPECT_NE(raw.out.find("Mappings"), std::string::npos) << raw.out;
  // The functions are named from the profile itself, and with the binary given as pprof is usually run; the
  // first mapping is the program's, with the build id readelf reports.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  // The first pass gives pprof no binary, so the names can come only from the profile.
  for (const std::string& binary : {std::string(), self}) {
    auto top = RunCommand("HOME=/tmp go tool pprof -top " + (binary.empty() ? "" : ShellQuote(binary) + " ") +
                          ShellQuote(path) + " 2>&1");
    ASSERT_EQ(top.status, 0) << top.out;
    EXPECT_NE(top.out.find("flat%"), std::string::npos) << top.out;
    EXPECT_NE(top.out.find(" tovrik::maprun::"), std::string::npos) << top.out;
    // pprof shows a location without a function as its file name in brackets; finding none for
    // this program means its listed frames were named.
    EXPECT_EQ(top.out.find("[" + std::filesystem::path(self).filename().string() + "]"), std::string::npos) << top.out;
  }
  TOVRIK_REQUIRE_TOOL("readelf", "readelf --version");
  auto id = RunCommand("readelf -n " + ShellQuote(self) + " | sed -n 's/.*Build ID: //p'");
  ASSERT_EQ(id.status, 0);
  ASSERT_FALSE(id.out.empty());
  // Searching from this heading on keeps a line numbered 1 in an earlier section from matching.
  const std::string mappings = raw.out.substr(raw.out.find("Mappings"));
  const size_t at = mappings.find("\n1: ");
  ASSERT_NE(at, std::string::npos) << mappings;
  // The search for the line's end starts one past the newline that was matched, or it would find
  // that same one.
  const std::string first = mappings.substr(at, mappings.find('\n', at + 1) - at);
  // The last character dropped from the readelf output is its newline.
  EXPECT_NE(first.find(self + " " + id.out.substr(0, id.out.size() - 1)), std::string::npos) << mappings;

  testsupport::TempDir scratch("tovrik-pprof");
  // protoc reads the bare message, so the gzip layer is taken off first.
  testsupport::WriteFile(scratch / "profile.pb", Gunzip(testsupport::ReadFile(path)));
  auto decoded = RunCommand("protoc --decode_raw < " + ShellQuote(scratch / "profile.pb") + " 2>&1");
  ASSERT_EQ(decoded.status, 0) << decoded.out;
  EXPECT_NE(decoded.out.find("6: \"\""), std::string::npos) << "the string table starts with the empty string";

  // The script prints three lines: the sample types, whether there are samples and each has one
  // value per type and at least one location, and whether each location has a mapping or an
  // address. The comparison below expects the types and then true twice.
  testsupport::WriteFile(scratch / "read.cjs",
                         "const {Profile} = require(process.argv[2] + '/pprof-format');\n"
                         "const zlib = require('zlib'); const fs = require('fs');\n"
                         "const p = Profile.decode(zlib.gunzipSync(fs.readFileSync(process.argv[3])));\n"
                         "const s = (i) => p.stringTable.strings[Number(i)];\n"
                         "console.log(p.sampleType.map(t => s(t.type) + '/' + s(t.unit)).join(' '));\n"
                         "console.log(p.sample.length > 0 && p.sample.every(x => x.value.length === "
                         "p.sampleType.length && x.locationId.length > 0));\n"
                         "console.log(p.location.every(l => Number(l.mappingId) > 0 || l.address > 0));\n");
  auto js = RunCommand("node " + ShellQuote(scratch / "read.cjs") + " " + ShellQuote(modules) + " " + ShellQuote(path) +
                       " 2>&1");
  ASSERT_EQ(js.status, 0) << js.out;
  EXPECT_EQ(js.out, sample_types + "\ntrue\ntrue\n");
}

TEST(CPUProfile, ReadByPprofReaders) {
  testsupport::TempDir dir("tovrik-cpuprofile");
  const std::string path = dir / "cpu.pprof";
  CPUProfileRun run = StartCPUProfile(path);
  ASSERT_FALSE(run.err) << run.err.message();
  // At 100 samples per second of CPU time, 600 ms of work gives about 60 samples per thread.
  std::thread other([] { Spin(std::chrono::milliseconds(600)); });
  Spin(std::chrono::milliseconds(600));
  // The thread is joined before the stop, so its whole run falls inside the profile.
  other.join();
  ASSERT_FALSE(run.stop());
  EXPECT_FALSE(run.stop()) << "a second stop does nothing";
  ReadWithOracles(path, "samples/count cpu/nanoseconds");
}

TEST(HeapProfile, ReadByPprofReaders) {
  // Must precede the allocations, since earlier ones are not sampled.
  StartHeapProfile();
  // Lives until the test ends, so these blocks still count as in use when the profile is written.
  std::vector<std::unique_ptr<std::vector<char>>> kept;
  for (int i = 0; i < 4000; ++i) {
    auto block = std::make_unique<std::vector<char>>(4096 + i);
    // Even-numbered blocks are kept and odd ones are freed at the end of their turn, so the in-use
    // figures differ from the allocated ones.
    if (i % 2 == 0) kept.push_back(std::move(block));
  }
  testsupport::TempDir dir("tovrik-memprofile");
  const std::string path = dir / "heap.pprof";
  ASSERT_FALSE(WriteHeapProfile(path));
  int64_t dropped = 0;
  // Reading the samples again after the write checks that writing the profile does not use them
  // up.
  EXPECT_FALSE(platform::HeapSamples(&dropped).empty()) << "about 16 MiB allocated gives samples";
  ReadWithOracles(path, "alloc_objects/count alloc_space/bytes inuse_objects/count inuse_space/bytes");
}

TEST(Profiles, EmptyPathsAndRefusedOutputs) {
  CPUProfileRun none = StartCPUProfile("");
  EXPECT_FALSE(none.err);
  // The stop action can be called even though nothing was started.
  EXPECT_FALSE(none.stop());
  EXPECT_FALSE(WriteHeapProfile(""));

  testsupport::TempDir dir("tovrik-profiles");
  dir.Mkdir("sub");
  dir.Write("target", "keep");
  dir.Symlink(dir / "target", "link");
  const std::string missing = dir / "missing/cpu.pprof";
  CPUProfileRun bad = StartCPUProfile(missing);
  EXPECT_EQ(bad.err.message(), "--cpuprofile: create " + missing + ": no such file or directory");
  // After a failed start the stop action reports no second error.
  EXPECT_FALSE(bad.stop());
  EXPECT_EQ(StartCPUProfile(dir / "sub").err.message(), "--cpuprofile: create " + (dir / "sub") + ": is a directory");
  EXPECT_EQ(WriteHeapProfile(dir / "link").message(),
            "--memprofile: create " + (dir / "link") + ": refusing to write through a symbolic link");
  // The refusal must also leave the file behind the link as it was.
  EXPECT_EQ(testsupport::ReadFile(dir / "target"), "keep");
  // Sampling is the process's: a second profile cannot start while one runs.
  CPUProfileRun first = StartCPUProfile(dir / "a.pprof");
  ASSERT_FALSE(first.err);
  EXPECT_EQ(StartCPUProfile(dir / "b.pprof").err.message(), "--cpuprofile: start: cpu profiling already in use");
  // Stopping here frees the sampler for whatever runs next in the process.
  EXPECT_FALSE(first.stop());
}

TEST(EncodePprof, WireFormatOfAKnownProfile) {
  PprofProfile p;
  p.sample_types = {{"samples", "count"}};
  // The address lies inside the mapping below, so its location gets mapping id 1. No symbols are
  // given, so no function is written.
  p.samples = {{{0x401000}, {3}}};
  p.mappings = {{0x400000, 0x500000, 0, "/bin/x"}};
  p.period_type = {"cpu", "nanoseconds"};
  p.period = 10;
  const std::string bytes = EncodePprof(p);
  // sample_type {type: 1, unit: 2}; sample {location_id: [1], value: [3]}; mapping; location; strings.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x0a\x04\x08\x01\x10\x02", 4));
  // 0x12 is field 2 with wire type 2, and 6 is the length. Inside, 0a 01 01 is the packed list of
  // location ids and 12 01 03 the packed values.
  EXPECT_NE(bytes.find(std::string("\x12\x06\x0a\x01\x01\x12\x01\x03", 8)), std::string::npos);
  // 0x32 is field 6 with wire type 2, followed by length 0. The explicit size of 2 is needed
  // because a zero byte would otherwise end the literal.
  EXPECT_NE(bytes.find(std::string("\x32\x00", 2)), std::string::npos) << "string 0 is empty";
  EXPECT_NE(bytes.find("/bin/x"), std::string::npos);
  auto gz = Gzip(bytes);
  ASSERT_TRUE(gz.ok());
  // These two bytes open every gzip stream.
  EXPECT_EQ(gz->substr(0, 2), "\x1f\x8b");
  EXPECT_EQ(Gunzip(*gz), bytes);
}

}  // namespace
}  // namespace tovrik::maprun

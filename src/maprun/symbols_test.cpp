#include "maprun/symbols.h"

#include <cxxabi.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/sampling.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"

namespace tovrik::maprun {
namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;

__attribute__((noinline)) int KnownFunction(int x) { return x * 3 + 1; }

std::string Demangled(const std::string& name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> out(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status),
                                                  &std::free);
  return status == 0 ? std::string(out.get()) : name;
}

// The test program's own file, read as a profile reads it: its build id is the one readelf reports, and the
// function around a known address, placed in the file through the mapping that holds it, is that function.
TEST(FileSymbols, OfThisProgramAgreeWithReadelf) {
  TOVRIK_REQUIRE_TOOL("readelf", "readelf --version");
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  base::Result<FileSymbols> symbols = ReadFileSymbols(self);
  ASSERT_TRUE(symbols.ok()) << symbols.error().message();
  auto notes = RunCommand("readelf -n " + ShellQuote(self) + " | sed -n 's/.*Build ID: //p'");
  ASSERT_EQ(notes.status, 0);
  EXPECT_EQ(symbols->build_id + "\n", notes.out);
  EXPECT_FALSE(symbols->build_id.empty());

  const auto address = reinterpret_cast<uint64_t>(&KnownFunction);
  const FileSymbols::Function* found = nullptr;
  for (const platform::ExecutableMapping& m : platform::ExecutableMappings()) {
    if (address >= m.start && address < m.limit) {
      EXPECT_EQ(m.file, self);
      found = symbols->At(address - m.start + m.offset);
      ASSERT_NE(found, nullptr);
    }
  }
  ASSERT_NE(found, nullptr) << "no executable mapping holds the function";
  EXPECT_EQ(Demangled(found->name), "tovrik::maprun::(anonymous namespace)::KnownFunction(int)");
  EXPECT_GT(found->size, 0u);
  EXPECT_EQ(KnownFunction(1), 4);
}

TEST(FileSymbols, RefusesWhatIsNoELFFile) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  const std::string head = testsupport::ReadFile(self).substr(0, 64);
  struct Case {
    std::string image;
    std::string error;
  };
  const Case cases[] = {
      {"", "not a little-endian 64-bit ELF file"},
      {"#!/bin/sh\necho hello\n", "not a little-endian 64-bit ELF file"},
      // The header of a real program without the tables it points at.
      {head, "ELF tables lie outside the file"},
  };
  for (const Case& c : cases) {
    base::Result<FileSymbols> got = ParseELFSymbols(c.image);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().message(), c.error);
  }
  EXPECT_FALSE(ReadFileSymbols("relative/path").ok());
  EXPECT_FALSE(ReadFileSymbols("/nonexistent/tovrik").ok());
}

TEST(FileSymbols, AtFindsTheFunctionAroundAnOffset) {
  FileSymbols s;
  s.functions = {{0x100, 0x20, "a"}, {0x200, 0x10, "b"}, {0x200, 0x40, "c"}};
  struct Case {
    uint64_t offset;
    std::string name;  // empty: none
  };
  // Two functions may start at one offset: one that spans the offset is taken, past the shorter one's end the
  // longer one.
  const Case cases[] = {{0x0ff, ""}, {0x100, "a"}, {0x11f, "a"}, {0x120, ""},
                        {0x1ff, ""}, {0x205, "c"}, {0x230, "c"}, {0x240, ""}};
  for (const Case& c : cases) {
    const FileSymbols::Function* f = s.At(c.offset);
    EXPECT_EQ(f == nullptr ? "" : f->name, c.name) << c.offset;
  }
}

}  // namespace
}  // namespace tovrik::maprun

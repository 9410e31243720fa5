// The function symbols and build id of a mapped ELF file, so that a profile can name the functions of its own
// addresses: readers that symbolise from the binary need debugging information a release build does not carry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tovrik::maprun {

struct FileSymbols {
  struct Function {
    uint64_t offset = 0;  // where the function starts, as an offset into the file
    uint64_t size = 0;
    std::string name;  // as the symbol table holds it (mangled)
  };
  std::string build_id;             // the GNU build id in lower-case hexadecimal; empty when there is none
  std::vector<Function> functions;  // sorted by offset, then by name

  // The function whose bytes hold the file offset, or null.
  const Function* At(uint64_t file_offset) const;
};

// The symbols of a little-endian 64-bit ELF image: the functions of its symbol table (the dynamic symbol table
// when the file was stripped of the other), placed at file offsets through its loadable segments, and its build
// id. An image that is no such ELF file, or whose tables lie outside it, is an error.
base::Result<FileSymbols> ParseELFSymbols(std::string_view image);

// The same for the file at the absolute `path`, read through a read-only mapping.
base::Result<FileSymbols> ReadFileSymbols(const std::string& path);

}  // namespace tovrik::maprun

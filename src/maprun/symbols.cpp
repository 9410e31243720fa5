/*
 * Reads an ELF image held in memory and produces a table of functions by file offset, together
 * with the build id. The path reader maps the file and hands its bytes to the parser, which checks
 * the header, loads the program and section headers, and then walks one symbol table. Symbol
 * addresses become file offsets through the loadable segments. The parser leaves the functions
 * sorted, and the offset lookup depends on that order for its binary search.
 */
#include "maprun/symbols.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/fs.h"

namespace tovrik::maprun {
namespace {

const base::Error kErrNotELF = base::NewSentinel("not a little-endian 64-bit ELF file");
const base::Error kErrTruncated = base::NewSentinel("ELF tables lie outside the file");

// Reads a record of type T at `offset` of the image; false when it does not fit.
template <typename T>
bool ReadAt(std::string_view image, uint64_t offset, T* out) {
  // The offset is compared first so that the subtraction cannot wrap. With 100 bytes, offset 90
  // and a 64-byte record, 10 bytes remain and the read is refused.
  if (offset > image.size() || image.size() - offset < sizeof(T)) return false;
  // Copying avoids reading through a pointer that may not be aligned for T.
  std::memcpy(out, image.data() + offset, sizeof(T));
  return true;
}

// The bytes of a section, or false when they lie outside the image.
bool SectionBytes(std::string_view image, const Elf64_Shdr& s, std::string_view* out) {
  // A SHT_NOBITS section takes up no bytes in the file, so its size says nothing about the image.
  if (s.sh_type == SHT_NOBITS || s.sh_offset > image.size() || image.size() - s.sh_offset < s.sh_size) return false;
  *out = image.substr(s.sh_offset, s.sh_size);
  return true;
}

// The GNU build id among the notes of a note section, in lower-case hexadecimal; empty when none is there.
std::string BuildID(std::string_view notes) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Rounds up to a multiple of four: 4 stays 4 and 5 becomes 8. The 32-bit note sizes are widened
  // first, so the rounding cannot overflow.
  auto align4 = [](uint64_t n) { return (n + 3) & ~uint64_t{3}; };
  uint64_t at = 0;
  Elf64_Nhdr h;
  while (ReadAt(notes, at, &h)) {
    const uint64_t name_at = at + sizeof(h);
    const uint64_t desc_at = name_at + align4(h.n_namesz);
    const uint64_t next = desc_at + align4(h.n_descsz);
    if (next > notes.size()) break;
    // The name size counts the closing NUL, hence the explicit length of 4 on both sides.
    if (h.n_type == NT_GNU_BUILD_ID && h.n_namesz == 4 && notes.substr(name_at, 4) == std::string_view("GNU\0", 4)) {
      std::string hex;
      for (unsigned char c : notes.substr(desc_at, h.n_descsz)) {
        hex += kHex[c >> 4];
        hex += kHex[c & 15];
      }
      return hex;
    }
    // The next note lies at least one header further on, so the loop always advances.
    at = next;
  }
  return "";
}

}  // namespace

const FileSymbols::Function* FileSymbols::At(uint64_t file_offset) const {
  auto it = std::upper_bound(functions.begin(), functions.end(), file_offset,
                             [](uint64_t off, const Function& f) { return off < f.offset; });
  // The nearest start at or before the offset; functions that share that start are looked at in turn, so the
  // longer of two aliases still answers past the shorter one's end.
  while (it != functions.begin()) {
    --it;
    // For functions b (size 0x10) and c (size 0x40), both at 0x200, offset 0x230 is 0x30 past the
    // start and gives c.
    if (file_offset - it->offset < it->size) return &*it;
    if (it == functions.begin() || std::prev(it)->offset != it->offset) break;
  }
  return nullptr;
}

base::Result<FileSymbols> ParseELFSymbols(std::string_view image) {
  Elf64_Ehdr eh;
  if (!ReadAt(image, 0, &eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_ident[EI_DATA] != ELFDATA2LSB) {
    return kErrNotELF;
  }
  // The tables are read in strides of these structs, so the entry sizes in the header must equal
  // them.
  if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_phentsize != sizeof(Elf64_Phdr)) return kErrNotELF;

  std::vector<Elf64_Phdr> loads;
  for (uint64_t i = 0; i < eh.e_phnum; ++i) {
    Elf64_Phdr ph;
    if (!ReadAt(image, eh.e_phoff + i * sizeof(ph), &ph)) return kErrTruncated;
    if (ph.p_type == PT_LOAD) loads.push_back(ph);
  }
  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  for (uint64_t i = 0; i < eh.e_shnum; ++i) {
    if (!ReadAt(image, eh.e_shoff + i * sizeof(Elf64_Shdr), &sections[i])) return kErrTruncated;
  }

  FileSymbols out;
  const Elf64_Shdr* table = nullptr;
  for (const Elf64_Shdr& s : sections) {
    // SHT_SYMTAB replaces a dynamic table found earlier, while SHT_DYNSYM is taken only when
    // nothing was found before it. The pointer stays valid because the vector no longer grows.
    if (s.sh_type == SHT_SYMTAB) table = &s;
    if (s.sh_type == SHT_DYNSYM && table == nullptr) table = &s;
    std::string_view notes;
    if (s.sh_type == SHT_NOTE && out.build_id.empty() && SectionBytes(image, s, &notes)) out.build_id = BuildID(notes);
  }
  // Having no symbol table is not an error: the result has no functions but may carry a build id.
  if (table == nullptr) return out;
  std::string_view symbols, names;
  // The sh_link field of a symbol table is the index of the section with its names.
  if (table->sh_link >= sections.size() || !SectionBytes(image, *table, &symbols) ||
      !SectionBytes(image, sections[table->sh_link], &names)) {
    return kErrTruncated;
  }
  for (uint64_t at = 0; at + sizeof(Elf64_Sym) <= symbols.size(); at += sizeof(Elf64_Sym)) {
    Elf64_Sym sym;
    ReadAt(symbols, at, &sym);
    const int type = ELF64_ST_TYPE(sym.st_info);
    // Undefined symbols live in another file, and one of size zero could never hold an offset.
    if ((type != STT_FUNC && type != STT_GNU_IFUNC) || sym.st_shndx == SHN_UNDEF || sym.st_size == 0) continue;
    if (sym.st_name >= names.size()) continue;
    // A function's address is placed in the file through the loadable segment that holds it.
    for (const Elf64_Phdr& ph : loads) {
      // The file size of the segment is the limit, not its memory size, since bytes beyond it have
      // no place in the file.
      if (sym.st_value < ph.p_vaddr || sym.st_value - ph.p_vaddr >= ph.p_filesz) continue;
      const std::string_view rest = names.substr(sym.st_name);
      // Address 0x401040 in a segment at 0x401000 with file offset 0x1000 gives 0x1040.
      out.functions.push_back(
          {sym.st_value - ph.p_vaddr + ph.p_offset, sym.st_size, std::string(rest.substr(0, rest.find('\0')))});
      break;
    }
  }
  std::sort(out.functions.begin(), out.functions.end(),
            [](const auto& a, const auto& b) { return a.offset != b.offset ? a.offset < b.offset : a.name < b.name; });
  return out;
}

base::Result<FileSymbols> ReadFileSymbols(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (path.empty() || path[0] != '/' || slash == std::string::npos) return kErrNotELF;
  // For "/prog" the slash is at 0, so the directory is "/" rather than an empty string.
  TOVRIK_ASSIGN_OR_RETURN(std::shared_ptr<platform::FileSystem> fs,
                          platform::NewOSFileSystem(slash == 0 ? "/" : path.substr(0, slash)));
  TOVRIK_ASSIGN_OR_RETURN(platform::FileHandle file, fs->Open(path.substr(slash + 1)));
  std::shared_ptr<const platform::MappedFile> mapped = file->Map(false);
  if (mapped == nullptr) return kErrNotELF;
  // The result owns copies of its strings, so it outlives the mapping released here.
  return ParseELFSymbols(mapped->Bytes());
}

}  // namespace tovrik::maprun

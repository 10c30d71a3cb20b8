/*
 * Reads the whole file into memory and collects its dynamic linking data by walking the section
 * headers. The ELF header leads to the section headers, and each section of interest finds its
 * names in the string table that its sh_link points to. Structures are copied out of the buffer
 * only after a bounds check. A failed check on a header or a version record sets the error and
 * returns at once, so the sets may then be partly filled and callers should test the error first.
 */
#include "ElfDynamic.h"

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tbtest {

DynamicLinking ReadDynamicLinking(const std::string &path) {
  DynamicLinking out;
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty buffer and so ends in the "file too short" error
  // below.
  const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Compares by subtraction because offset + size could wrap around. In a file of 100 bytes,
  // offset 90 with size 20 fails, since 20 is more than the 10 bytes left.
  auto fits = [&](uint64_t offset, uint64_t size) { return offset <= file.size() && size <= file.size() - offset; };
  auto string_at = [&](const Elf64_Shdr &strings, uint64_t index) -> std::string {
    if (index >= strings.sh_size || !fits(strings.sh_offset + index, 1)) return "?";
    const char *text = file.data() + strings.sh_offset + index;
    // strnlen stops at the end of the buffer when a name has no terminator.
    return std::string(text, strnlen(text, file.size() - (strings.sh_offset + index)));
  };
  Elf64_Ehdr header{};
  if (!fits(0, sizeof header)) {
    out.error = "file too short";
    return out;
  }
  std::memcpy(&header, file.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
    out.error = "not an ELF64 file";
    return out;
  }
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  for (size_t i = 0; i < sections.size(); ++i) {
    // The step is the entry size the file states, which need not equal the size of the structure
    // copied.
    const uint64_t offset = header.e_shoff + uint64_t{i} * header.e_shentsize;
    if (!fits(offset, sizeof(Elf64_Shdr))) {
      out.error = "section header outside the file";
      return out;
    }
    std::memcpy(&sections[i], file.data() + offset, sizeof(Elf64_Shdr));
  }
  for (const Elf64_Shdr &section : sections) {
    if (section.sh_link >= sections.size()) continue;
    const Elf64_Shdr &strings = sections[section.sh_link];
    if (section.sh_type == SHT_DYNAMIC) {
      for (uint64_t offset = section.sh_offset; fits(offset, sizeof(Elf64_Dyn)); offset += sizeof(Elf64_Dyn)) {
        Elf64_Dyn entry{};
        std::memcpy(&entry, file.data() + offset, sizeof entry);
        // DT_NULL marks the end of the table; whatever follows it is padding.
        if (entry.d_tag == DT_NULL) break;
        if (entry.d_tag == DT_NEEDED) out.needed.insert(string_at(strings, entry.d_un.d_val));
      }
    } else if (section.sh_type == SHT_GNU_verneed) {
      uint64_t offset = section.sh_offset;
      // Offsets here are relative to the record that holds them, and 0 ends a chain. A record at
      // 1000 with vn_aux 16 has its first version at 1016, and a vna_next of 16 there leads to
      // 1032.
      for (;;) {
        Elf64_Verneed need{};
        if (!fits(offset, sizeof need)) {
          out.error = "version need outside the file";
          return out;
        }
        std::memcpy(&need, file.data() + offset, sizeof need);
        const std::string library = string_at(strings, need.vn_file);
        uint64_t aux_offset = offset + need.vn_aux;
        for (unsigned i = 0; i < need.vn_cnt; ++i) {
          Elf64_Vernaux aux{};
          if (!fits(aux_offset, sizeof aux)) {
            out.error = "version need outside the file";
            return out;
          }
          std::memcpy(&aux, file.data() + aux_offset, sizeof aux);
          out.version_needs.push_back(library + ": " + string_at(strings, aux.vna_name));
          if (aux.vna_next == 0) break;
          aux_offset += aux.vna_next;
        }
        if (need.vn_next == 0) break;
        offset += need.vn_next;
      }
    } else if (section.sh_type == SHT_DYNSYM) {
      // An entry size of 0 would divide by zero, so it counts as no symbols. 240 bytes with
      // entries of 24 give 10.
      const uint64_t count = section.sh_entsize ? section.sh_size / section.sh_entsize : 0;
      // Entry 0 is the reserved null symbol and would otherwise appear as an undefined empty name.
      for (uint64_t i = 1; i < count; ++i) {
        Elf64_Sym symbol{};
        const uint64_t offset = section.sh_offset + i * section.sh_entsize;
        if (!fits(offset, sizeof symbol)) break;
        std::memcpy(&symbol, file.data() + offset, sizeof symbol);
        if (symbol.st_shndx == SHN_UNDEF) {
          out.undefined.insert(string_at(strings, symbol.st_name));
          continue;
        }
        const unsigned bind = ELF64_ST_BIND(symbol.st_info);
        // Local symbols and those with hidden, internal or protected visibility are left out.
        if (ELF64_ST_VISIBILITY(symbol.st_other) == STV_DEFAULT &&
            (bind == STB_GLOBAL || bind == STB_WEAK || bind == STB_GNU_UNIQUE))
          out.exported.insert(string_at(strings, symbol.st_name));
      }
    }
  }
  return out;
}

}  // namespace tbtest

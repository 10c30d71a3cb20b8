// Both built module files (HALCON's and HALCON XL's) export FGInit and nothing
// else of their own, and each needs its own host library: their dynamic
// sections, read from the files themselves (and cross-checked with nm when the
// machine has it).
#include <elf.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// Names of the defined, visible symbols of an ELF64 file's dynamic symbol table.
std::set<std::string> DefinedDynamicSymbols(const std::string &path, std::string *error) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto fits = [&](size_t offset, size_t size) { return offset <= file.size() && size <= file.size() - offset; };
  std::set<std::string> names;
  Elf64_Ehdr header{};
  if (!fits(0, sizeof header)) {
    *error = "file too short";
    return names;
  }
  std::memcpy(&header, file.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
    *error = "not an ELF64 file";
    return names;
  }
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  for (size_t i = 0; i < sections.size(); ++i) {
    const size_t offset = header.e_shoff + i * header.e_shentsize;
    if (!fits(offset, sizeof(Elf64_Shdr))) {
      *error = "section header outside the file";
      return names;
    }
    std::memcpy(&sections[i], file.data() + offset, sizeof(Elf64_Shdr));
  }
  for (const Elf64_Shdr &section : sections) {
    if (section.sh_type != SHT_DYNSYM || section.sh_link >= sections.size()) continue;
    const Elf64_Shdr &strings = sections[section.sh_link];
    const size_t count = section.sh_entsize ? section.sh_size / section.sh_entsize : 0;
    for (size_t i = 1; i < count; ++i) {
      Elf64_Sym symbol{};
      const size_t offset = section.sh_offset + i * section.sh_entsize;
      if (!fits(offset, sizeof symbol)) break;
      std::memcpy(&symbol, file.data() + offset, sizeof symbol);
      if (symbol.st_shndx == SHN_UNDEF) continue;
      if (ELF64_ST_VISIBILITY(symbol.st_other) != STV_DEFAULT) continue;
      const unsigned bind = ELF64_ST_BIND(symbol.st_info);
      if (bind != STB_GLOBAL && bind != STB_WEAK && bind != STB_GNU_UNIQUE) continue;
      if (!fits(strings.sh_offset + symbol.st_name, 1)) continue;
      const char *name = file.data() + strings.sh_offset + symbol.st_name;
      const size_t limit = file.size() - (strings.sh_offset + symbol.st_name);
      names.insert(std::string(name, strnlen(name, limit)));
    }
  }
  return names;
}

// The libraries an ELF64 file names as needed (DT_NEEDED of its dynamic section).
std::set<std::string> NeededLibraries(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto fits = [&](size_t offset, size_t size) { return offset <= file.size() && size <= file.size() - offset; };
  std::set<std::string> names;
  Elf64_Ehdr header{};
  if (!fits(0, sizeof header)) return names;
  std::memcpy(&header, file.data(), sizeof header);
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  for (size_t i = 0; i < sections.size(); ++i) {
    const size_t offset = header.e_shoff + i * header.e_shentsize;
    if (!fits(offset, sizeof(Elf64_Shdr))) return names;
    std::memcpy(&sections[i], file.data() + offset, sizeof(Elf64_Shdr));
  }
  for (const Elf64_Shdr &section : sections) {
    if (section.sh_type != SHT_DYNAMIC || section.sh_link >= sections.size()) continue;
    const Elf64_Shdr &strings = sections[section.sh_link];
    for (size_t offset = section.sh_offset; fits(offset, sizeof(Elf64_Dyn)); offset += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry{};
      std::memcpy(&entry, file.data() + offset, sizeof entry);
      if (entry.d_tag == DT_NULL) break;
      if (entry.d_tag != DT_NEEDED || !fits(strings.sh_offset + entry.d_un.d_val, 1)) continue;
      const char *name = file.data() + strings.sh_offset + entry.d_un.d_val;
      names.insert(std::string(name, strnlen(name, file.size() - (strings.sh_offset + entry.d_un.d_val))));
    }
  }
  return names;
}

// Each module file with the host library it must link and the one it must not.
struct ModuleFile {
  const char *what;
  std::string path;
  const char *host;
  const char *other_host;
};

std::vector<ModuleFile> ModuleFiles() {
  return {{"HALCON", tbtest::ModulePath(), "libhalcon.so", "libhalconxl.so"},
          {"HALCON XL", TB_XL_MODULE_PATH, "libhalconxl.so", "libhalcon.so"}};
}

TEST(LifecycleExports, OnlyFGInitLeavesEitherModule) {
  for (const ModuleFile &module : ModuleFiles()) {
    SCOPED_TRACE(module.what);
    std::string error;
    const std::set<std::string> names = DefinedDynamicSymbols(module.path, &error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(names, std::set<std::string>{"FGInit"});
  }
}

TEST(LifecycleExports, EachModuleNeedsItsOwnHostLibrary) {
  for (const ModuleFile &module : ModuleFiles()) {
    SCOPED_TRACE(module.what);
    const std::set<std::string> needed = NeededLibraries(module.path);
    EXPECT_EQ(needed.count(module.host), 1u) << module.path;
    EXPECT_EQ(needed.count(module.other_host), 0u) << module.path;
    for (const std::string &name : needed) EXPECT_EQ(name.find("TBCAMSDK"), std::string::npos) << name;
  }
}

TEST(LifecycleExports, NmAgrees) {
  for (const ModuleFile &module : ModuleFiles()) {
    SCOPED_TRACE(module.what);
    const std::string command = "nm -D --defined-only '" + module.path + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) GTEST_SKIP() << "cannot run nm";
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe.get())) output += buffer;
    const int status = pclose(pipe.release());
    if (status != 0 && output.empty()) GTEST_SKIP() << "nm is not available";
    std::set<std::string> names;
    size_t start = 0;
    while (start < output.size()) {
      size_t end = output.find('\n', start);
      if (end == std::string::npos) end = output.size();
      const std::string line = output.substr(start, end - start);
      start = end + 1;
      const size_t last_blank = line.rfind(' ');
      if (last_blank != std::string::npos) names.insert(line.substr(last_blank + 1));
    }
    EXPECT_EQ(names, std::set<std::string>{"FGInit"}) << output;
  }
}

}  // namespace

// Reader of what an ELF64 file asks of the dynamic loader and offers it:
// needed libraries, version needs, undefined and exported names of its
// dynamic symbol table (what `readelf -d`, `readelf -V` and `nm -D` show),
// read from the file's own sections. Bounded by the file: a damaged file gives
// an error text, never a read outside it.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace tbtest {

// The parts of an ELF64 file's dynamic linking data that the checks read.
struct DynamicLinking {
  std::string error;                       // empty when the file was read
  std::set<std::string> needed;            // DT_NEEDED
  std::vector<std::string> version_needs;  // "file: version" of .gnu.version_r
  std::set<std::string> undefined;         // undefined names of .dynsym
  std::set<std::string> exported;          // defined, visible global names of .dynsym
};

DynamicLinking ReadDynamicLinking(const std::string &path);

}  // namespace tbtest

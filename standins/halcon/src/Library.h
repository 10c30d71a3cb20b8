// Loading an interface module by path and finding a symbol in it, for the
// driver. The Windows and POSIX sides are in Library.cpp.
#pragma once

#include <string>

namespace halcon::detail {

// Null with *error set when the file does not load.
void *OpenLibrary(const std::string &path, std::string *error);
void *FindSymbol(void *library, const char *name);
void CloseLibrary(void *library);

}  // namespace halcon::detail

/*
 * Wraps the platform's dynamic loader behind an opaque handle: the result of OpenLibrary goes to
 * FindSymbol and last to CloseLibrary, after which symbols found through it must not be used.
 */
#include "Library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace halcon::detail {

#if defined(_WIN32)
void *OpenLibrary(const std::string &path, std::string *error) {
  HMODULE library = LoadLibraryA(path.c_str());
  if (library == nullptr && error != nullptr)
    *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
  return reinterpret_cast<void *>(library);
}

void *FindSymbol(void *library, const char *name) {
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void *library) {
  if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}
#else
void *OpenLibrary(const std::string &path, std::string *error) {
  // A path without a slash would be searched for; a module is always named by path.
  const std::string name = path.find('/') == std::string::npos ? "./" + path : path;
  // Clears any older loader error, so that the text read below belongs to this dlopen.
  dlerror();
  // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL keeps
  // the module's symbols out of later libraries' lookups.
  void *library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr && error != nullptr) {
    const char *text = dlerror();
    *error = text != nullptr ? text : "cannot load " + path;
  }
  return library;
}

void *FindSymbol(void *library, const char *name) {
  return dlsym(library, name);
}

void CloseLibrary(void *library) {
  // Null is accepted, so the result of a failed OpenLibrary can be passed.
  if (library != nullptr) dlclose(library);
}
#endif

}  // namespace halcon::detail

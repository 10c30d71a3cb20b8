// Libraries through the dynamic loader.
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/LoaderSymbolVersions.h"

namespace tb::platform {
namespace {

// dlerror() forgets its text once read; the last load failure is kept here.
char g_LastLoadError[512];

}  // namespace

void *LoadLibraryFile(const char *path, int32_t *error_code) {
  dlerror();
  errno = 0;
  void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  const int saved_errno = errno;
  if (library) {
    g_LastLoadError[0] = '\0';
    if (error_code) *error_code = 0;
    return library;
  }
  const char *text = dlerror();
  std::strncpy(g_LastLoadError, text ? text : "", sizeof g_LastLoadError - 1);
  g_LastLoadError[sizeof g_LastLoadError - 1] = '\0';
  if (error_code) *error_code = saved_errno;
  return nullptr;
}

const char *LastLoadErrorText() {
  return g_LastLoadError[0] ? g_LastLoadError : nullptr;
}

void *FindSymbol(void *library, const char *name) {
  if (!library || !name) return nullptr;
  return dlsym(library, name);
}

void FreeLibraryFile(void *library) {
  if (library) dlclose(library);
}

bool GetOwnModulePath(char *buffer, size_t size) {
  if (!buffer || size == 0) return false;
  Dl_info info{};
  // Any function of the module names the module's own file.
  if (!dladdr(reinterpret_cast<void *>(&GetOwnModulePath), &info) || !info.dli_fname || !*info.dli_fname) return false;
  const size_t length = std::strlen(info.dli_fname);
  if (length >= size) return false;
  std::memcpy(buffer, info.dli_fname, length + 1);
  return true;
}

bool PinOwnModule(const char *path) {
  if (!path) return false;
  // RTLD_NOLOAD: only the copy already in the process is pinned; nothing else
  // is ever loaded by this name. The reference is never released.
  return dlopen(path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

}  // namespace tb::platform

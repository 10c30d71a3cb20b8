// Loading libraries on Windows: LoadLibraryA / GetProcAddress / FreeLibrary,
// and the module's own file through the address of one of its functions.
#include "platform/DynamicLibrary.h"

#include <windows.h>

namespace tb::platform {

void *LoadLibraryFile(const char *path, int32_t *error_code) {
  if (error_code) *error_code = 0;
  if (!path) {
    if (error_code) *error_code = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  HMODULE library = LoadLibraryA(path);
  if (!library && error_code) *error_code = static_cast<int32_t>(GetLastError());
  return reinterpret_cast<void *>(library);
}

// The message box already carries the system's error code; Windows has no
// separate loader text to add.
const char *LastLoadErrorText() {
  return nullptr;
}

void *FindSymbol(void *library, const char *name) {
  if (!library || !name) return nullptr;
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void FreeLibraryFile(void *library) {
  if (library) FreeLibrary(static_cast<HMODULE>(library));
}

namespace {

// The module that holds this code: the interface DLL itself, whatever its file name.
HMODULE OwnModule() {
  HMODULE self = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&OwnModule), &self))
    return nullptr;
  return self;
}

}  // namespace

bool GetOwnModulePath(char *buffer, size_t size) {
  if (!buffer || size == 0) return false;
  buffer[0] = '\0';
  HMODULE self = OwnModule();
  if (!self) return false;
  const DWORD capacity = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
  const DWORD length = GetModuleFileNameA(self, buffer, capacity);
  // A path that fills the buffer has been cut (and, on older systems, left
  // unterminated): treat it as unreadable rather than load a wrong file.
  if (length == 0 || length >= capacity) {
    buffer[0] = '\0';
    return false;
  }
  return true;
}

bool PinOwnModule(const char *path) {
  // The reference is deliberately never released.
  return path && LoadLibraryA(path) != nullptr;
}

}  // namespace tb::platform

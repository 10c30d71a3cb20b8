// Loading libraries by path and binding their symbols by name.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tb::platform {

// Loads a library by path. On failure returns null and sets *error_code to the
// system error (GetLastError on Windows; errno, cleared before the load, elsewhere).
void *LoadLibraryFile(const char *path, int32_t *error_code);
// The loader's own description of the last failure (dlerror), or null.
const char *LastLoadErrorText();
void *FindSymbol(void *library, const char *name);
void FreeLibraryFile(void *library);

// The module's own file path; false when it cannot be read or does not fit.
bool GetOwnModulePath(char *buffer, size_t size);
// Loads the module once more by path and never releases that reference, so the
// host's unloading of the interface does not remove it from the process.
bool PinOwnModule(const char *path);

}  // namespace tb::platform

// The registry on Windows: HKEY_LOCAL_MACHINE through the registry API, in the
// process's own (64-bit) view.
#include "platform/Registry.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace tb::platform {

namespace {

HKEY AsKey(void *handle) {
  return static_cast<HKEY>(handle);
}

}  // namespace

RegistryKey::~RegistryKey() {
  Close();
}

bool RegistryKey::Open(const char *path) {
  Close();
  if (!path) return false;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  handle_ = key;
  return true;
}

bool RegistryKey::CreateOrOpen(const char *path) {
  Close();
  if (!path) return false;
  HKEY key = nullptr;
  // Creating needs write access to the parent only; the key itself is opened
  // for reading. Without that right a missing key simply stays missing.
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  handle_ = key;
  return true;
}

bool RegistryKey::ReadString(const char *name, char *buffer, size_t size) const {
  if (!handle_ || !buffer || size == 0) return false;
  DWORD type = 0;
  DWORD length = 0;
  LONG status = RegQueryValueExA(AsKey(handle_), name, nullptr, &type, nullptr, &length);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  // Read the whole value, then cut it to the caller's buffer: a value longer
  // than the buffer is shortened, never refused and never left unterminated.
  // The value may change between the two calls, so retry on growth.
  std::vector<char> text;
  for (int attempt = 0; attempt < 4; ++attempt) {
    text.assign(static_cast<size_t>(length) + 1, '\0');
    DWORD read = length;
    status = RegQueryValueExA(AsKey(handle_), name, nullptr, &type, reinterpret_cast<BYTE *>(text.data()), &read);
    if (status == ERROR_MORE_DATA) {
      length = read;
      continue;
    }
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    length = read;
    break;
  }
  if (status != ERROR_SUCCESS) return false;
  // The stored bytes need not end with a terminator; stop at the first one.
  size_t count = strnlen(text.data(), length);
  if (count > size - 1) count = size - 1;
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return true;
}

void RegistryKey::Close() {
  if (handle_) {
    RegCloseKey(AsKey(handle_));
    handle_ = nullptr;
  }
}

}  // namespace tb::platform

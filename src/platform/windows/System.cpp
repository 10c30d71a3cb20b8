// Small system services on Windows.
#include "platform/System.h"

#include <windows.h>

namespace tb::platform {

void SleepMilliseconds(uint32_t milliseconds) {
  Sleep(milliseconds);
}

bool GetCurrentDirectoryText(char *buffer, size_t size) {
  if (!buffer || size == 0) return false;
  buffer[0] = '\0';
  const DWORD capacity = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
  // The result is the length without the terminator when it fits, else the
  // size needed including it.
  const DWORD length = GetCurrentDirectoryA(capacity, buffer);
  if (length == 0 || length >= capacity) {
    buffer[0] = '\0';
    return false;
  }
  return true;
}

void *GetActiveWindowHandle() {
  return reinterpret_cast<void *>(GetActiveWindow());
}

}  // namespace tb::platform

/*
 * Sleeping and the current directory through POSIX calls; no window is ever reported.
 */
#include "platform/System.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tb::platform {

void SleepMilliseconds(uint32_t milliseconds) {
  timespec remaining{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  // An interrupting signal leaves the unslept time in remaining, so only that is slept next.
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

bool GetCurrentDirectoryText(char *buffer, size_t size) {
  if (!buffer || size == 0) return false;
  // getcwd fails unless the terminator fits too.
  return getcwd(buffer, size) != nullptr;
}

void *GetActiveWindowHandle() {
  return nullptr;
}

}  // namespace tb::platform

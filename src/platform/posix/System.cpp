#include "platform/System.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tb::platform {

void SleepMilliseconds(uint32_t milliseconds) {
  timespec remaining{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

bool GetCurrentDirectoryText(char *buffer, size_t size) {
  if (!buffer || size == 0) return false;
  return getcwd(buffer, size) != nullptr;
}

void *GetActiveWindowHandle() {
  return nullptr;
}

WallClockTime NowWithTimeZone() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tzset();
  tm local{};
  const time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  WallClockTime result{};
  result.seconds = static_cast<int64_t>(now.tv_sec);
  result.millitm = static_cast<uint16_t>(now.tv_nsec / 1000000L);
  // Minutes west of UTC of the zone's standard time, as the C run-time's
  // timeb reports it; the daylight flag tells whether summer time applies.
  long standard_offset_east = local.tm_gmtoff;
  if (local.tm_isdst > 0) standard_offset_east -= 3600;
  result.timezone = static_cast<int16_t>(-standard_offset_east / 60);
  result.dstflag = static_cast<int16_t>(local.tm_isdst > 0 ? 1 : 0);
  return result;
}

}  // namespace tb::platform

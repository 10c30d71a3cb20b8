// Small system services: sleeping, the current directory and the active window.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tb::platform {

void SleepMilliseconds(uint32_t milliseconds);
// The process's current directory; false when it cannot be read or does not fit.
bool GetCurrentDirectoryText(char *buffer, size_t size);
// The active window of the calling thread (null where there is none).
void *GetActiveWindowHandle();

// Path separator used between the SDK directory and its file name.
#if defined(_WIN32)
constexpr const char *kSdkFileSuffix = "\\TBCAMSDK_X64.dll";
#else
constexpr const char *kSdkFileSuffix = "/libTBCAMSDK_X64.so";
#endif

// System error code reported when a path does not fit its buffer.
#if defined(_WIN32)
constexpr int32_t kErrorPathTooLong = 206;  // ERROR_FILENAME_EXCED_RANGE
#else
constexpr int32_t kErrorPathTooLong = 36;  // ENAMETOOLONG
#endif

}  // namespace tb::platform

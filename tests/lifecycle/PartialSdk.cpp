// A camera SDK that exports only a few operations, for the test that the
// module works with an SDK lacking some: what is missing must behave as a
// refusing SDK, never as a crash. Besides the operations it exports counters
// that the test reads through its own dlopen of this file.
#include <cstdint>
#include <cstring>

#include "tbcamsdk/TbSdkTypes.h"

#define PARTIAL_SDK_API extern "C" __attribute__((visibility("default")))

namespace {
int32_t g_InitCalls = 0;
int32_t g_LastLanguage = -1;
int32_t g_EnumerateCalls = 0;
}  // namespace

PARTIAL_SDK_API TbStatus CameraSdkInit(int32_t language) {
  ++g_InitCalls;
  g_LastLanguage = language;
  return kTbOk;
}

// One USB camera; CameraInit is not exported, so it can never be opened.
PARTIAL_SDK_API TbStatus CameraEnumerateDevice(TbDeviceInfo *list, int32_t *count) {
  ++g_EnumerateCalls;
  if (!list || !count) return -1;
  if (*count < 1) {
    *count = 0;
    return kTbOk;
  }
  std::memset(list, 0, sizeof *list);
  std::strcpy(list->acProductSeries, "Partial");
  std::strcpy(list->acProductName, "PartialCam");
  std::strcpy(list->acFriendlyName, "Partial-1");
  std::strcpy(list->acSn, "P0001");
  std::strcpy(list->acPortType, "USB3");
  *count = 1;
  return kTbOk;
}

PARTIAL_SDK_API int32_t PartialSdkInitCalls() {
  return g_InitCalls;
}
PARTIAL_SDK_API int32_t PartialSdkLastLanguage() {
  return g_LastLanguage;
}
PARTIAL_SDK_API int32_t PartialSdkEnumerateCalls() {
  return g_EnumerateCalls;
}

// Records exchanged with the Talbrix camera SDK (the maker's library or the
// simulator). Layouts are fixed byte for byte; the static_asserts keep them so.
#pragma once

#include <cstddef>
#include <cstdint>

using TbStatus = int32_t;  // 0 is success
using TbCameraHandle = int32_t;

constexpr TbStatus kTbOk = 0;

// Output pixel formats (GigE Vision codes).
constexpr uint32_t kTbPixelMono8 = 0x01080001u;
// The second-highest byte of a GigE Vision code is the number of bits one pixel occupies: 0x10 is
// 16, so a 640 by 480 frame takes 614400 bytes, twice what the 8-bit format needs.
constexpr uint32_t kTbPixelMono16 = 0x01100007u;
// Here the size byte is 0x18, which is 24 bits: three bytes per pixel, interleaved in the order
// blue, green, red.
constexpr uint32_t kTbPixelBgr8 = 0x02180015u;

// Trigger modes.
constexpr int32_t kTbTriggerContinuous = 0;
constexpr int32_t kTbTriggerSoftware = 1;
// The modes are numbered from 0 without gaps, so a mode is offered exactly when it is below
// iTriggerModeCount: a count of 1 admits only 0, a count of 3 admits 0 to 2.
constexpr int32_t kTbTriggerHardware = 2;

// Mirror directions of CameraSetMirror / CameraGetMirror.
constexpr int32_t kTbMirrorHorizontal = 0;
// The directions are selectors and not bits to be combined. Each mirror call takes one direction
// with its own enable value, so switching both takes two calls.
constexpr int32_t kTbMirrorVertical = 1;

// I/O line modes of CameraSetInPutIOMode / CameraSetOutPutIOMode.
constexpr int32_t kTbIoModeTriggerInput = 0;
constexpr int32_t kTbIoModeStrobeOutput = 1;
constexpr int32_t kTbIoModeGpInput = 2;
constexpr int32_t kTbIoModeGpOutput = 3;
constexpr int32_t kTbIoModePwmOutput = 4;

// A full array of this many TbDeviceInfo records takes 256 * 260 = 66560 bytes, which matters when
// choosing where to put it.
constexpr int32_t kTbMaxDevices = 256;
// This sizes an array inside TbCapability, so it is part of the binary layout: 16 entries of 8
// bytes fill offsets 8 to 136, and another value would shift every field behind them.
constexpr int32_t kTbMaxMediaTypes = 16;

// The character arrays add up to 256 bytes, which puts uInstance on a 4-byte boundary without
// padding. A terminated text has room for one character less than its array, such as 31 in acSn.
struct TbDeviceInfo {
  char acProductSeries[32];
  char acProductName[32];
  char acFriendlyName[64];
  char acSensorType[32];
  char acSn[32];
  // The longest network form with IPv4 addresses fits: 10 characters of prefix, 15 for each
  // address and the "@" make 41, plus the terminator.
  char acPortType[64];  // connection text: "USB3", or "NET-1000M-<camera ip>@<host ip>"
  uint32_t uInstance;
};
// CameraEnumerateDevice takes a pointer to a list, so this size is also the distance between
// records; with a size off by 4, record 3 would be read 12 bytes away from its place.
static_assert(sizeof(TbDeviceInfo) == 260, "TbDeviceInfo layout");
static_assert(offsetof(TbDeviceInfo, acProductName) == 32, "TbDeviceInfo layout");
static_assert(offsetof(TbDeviceInfo, acFriendlyName) == 64, "TbDeviceInfo layout");
static_assert(offsetof(TbDeviceInfo, acSensorType) == 128, "TbDeviceInfo layout");
static_assert(offsetof(TbDeviceInfo, acSn) == 160, "TbDeviceInfo layout");
static_assert(offsetof(TbDeviceInfo, acPortType) == 192, "TbDeviceInfo layout");
static_assert(offsetof(TbDeviceInfo, uInstance) == 256, "TbDeviceInfo layout");

struct TbMediaType {
  uint32_t uPixelFormat;
  int32_t iBitDepth;
};
static_assert(sizeof(TbMediaType) == 8, "TbMediaType layout");

// The fields are ordered so that no hidden padding arises: the 4-byte fields end at offset 160, a
// multiple of 8, where the doubles begin. Inserting a single 4-byte field before them would move
// them by 8 bytes, not 4.
struct TbCapability {
  int32_t iTriggerModeCount;  // 1: continuous only; 3: continuous, software, hardware
  // Only the first iMediaTypeCount entries of the array that follows count as filled. With 0 there
  // is no first entry to fall back on, so check the count before reading index 0.
  int32_t iMediaTypeCount;    // 0 to 16
  TbMediaType tMediaTypes[kTbMaxMediaTypes];
  int32_t iResolutionPresetCount;
  int32_t iMaxWidth;
  int32_t iMaxHeight;
  int32_t iAnalogGainMin;
  int32_t iAnalogGainMax;
  float fAnalogGainStep;
  double dExposureMin;
  double dExposureMax;
  double dExposureStep;  // microseconds
  // Despite the prefix this is a 32-bit integer, not a bool; a one-byte type would leave the other
  // three bytes unread.
  int32_t bMonoSensor;   // 0 colour
  // This word makes the tail explicit. The doubles give the record 8-byte alignment, so its size
  // would be rounded up from 188 to 192 even without it.
  int32_t iReserved;
};
static_assert(sizeof(TbCapability) == 192, "TbCapability layout");
static_assert(offsetof(TbCapability, iMediaTypeCount) == 4, "TbCapability layout");
static_assert(offsetof(TbCapability, tMediaTypes) == 8, "TbCapability layout");
static_assert(offsetof(TbCapability, iResolutionPresetCount) == 136, "TbCapability layout");
static_assert(offsetof(TbCapability, iMaxWidth) == 140, "TbCapability layout");
static_assert(offsetof(TbCapability, iMaxHeight) == 144, "TbCapability layout");
static_assert(offsetof(TbCapability, iAnalogGainMin) == 148, "TbCapability layout");
static_assert(offsetof(TbCapability, iAnalogGainMax) == 152, "TbCapability layout");
static_assert(offsetof(TbCapability, fAnalogGainStep) == 156, "TbCapability layout");
static_assert(offsetof(TbCapability, dExposureMin) == 160, "TbCapability layout");
static_assert(offsetof(TbCapability, dExposureMax) == 168, "TbCapability layout");
static_assert(offsetof(TbCapability, dExposureStep) == 176, "TbCapability layout");
static_assert(offsetof(TbCapability, bMonoSensor) == 184, "TbCapability layout");

// CameraGetImageBuffer takes this record together with the raw pointer, and CameraImageProcess and
// CameraImageOverlay take it again, so keep the head with the buffer it was delivered with.
struct TbFrameHead {
  uint32_t uiMediaType;  // raw pixel format
  uint32_t uBytes;       // raw byte count
  int32_t iWidth;
  int32_t iHeight;
  uint32_t uiFrameNumber;
  // The low word alone wraps after 2^32 microseconds, about 71.6 minutes. To get the full time,
  // widen the high word to 64 bits before shifting it left by 32, then add the low word: high 1
  // and low 5 give 4294967301.
  uint32_t uiTimeStampLow;  // microseconds, low word
  uint32_t uiTimeStampHigh;
  // Whole microseconds only, whereas the exposure calls use a double, so a fractional setting
  // cannot be matched exactly against this value.
  uint32_t uiExposure;  // microseconds
  uint32_t uiAnalogGain;
  // Nine 4-byte fields end at offset 36, and these 28 bytes bring the record to 64. A new field
  // has to be taken out of this array to keep the size.
  uint32_t auReserved[7];
};
static_assert(sizeof(TbFrameHead) == 64, "TbFrameHead layout");
static_assert(offsetof(TbFrameHead, iWidth) == 8, "TbFrameHead layout");
static_assert(offsetof(TbFrameHead, iHeight) == 12, "TbFrameHead layout");
static_assert(offsetof(TbFrameHead, uiFrameNumber) == 16, "TbFrameHead layout");
static_assert(offsetof(TbFrameHead, uiTimeStampLow) == 20, "TbFrameHead layout");
static_assert(offsetof(TbFrameHead, uiTimeStampHigh) == 24, "TbFrameHead layout");
static_assert(offsetof(TbFrameHead, uiExposure) == 28, "TbFrameHead layout");
static_assert(offsetof(TbFrameHead, uiAnalogGain) == 32, "TbFrameHead layout");

constexpr int32_t kTbResolutionCustom = 255;

// One record type serves both reading and setting the resolution. Except for the text, every field
// is 4 bytes wide, so the layout has no padding: 4 + 32 + 14 * 4 = 92.
struct TbImageResolution {
  // Compare with kTbResolutionCustom before treating this as a preset number.
  int32_t iIndex;  // 255 = custom region, else a preset
  char acDescription[32];
  uint32_t uBinSumMode;
  uint32_t uBinAverageMode;
  uint32_t uSkipMode;
  uint32_t uResampleMask;
  int32_t iHOffsetFOV;
  int32_t iVOffsetFOV;
  int32_t iWidthFOV;
  int32_t iHeightFOV;
  // The output size is stored apart from iWidthFOV and iHeightFOV; writing one pair leaves the
  // other as it was.
  int32_t iWidth;   // output width
  int32_t iHeight;  // output height
  // These two words hold offsets 76 to 84, so the fields behind them keep their places only while
  // both stay.
  int32_t iReserved[2];
  int32_t iWidthZoomSw;
  int32_t iHeightZoomSw;
};
static_assert(sizeof(TbImageResolution) == 92, "TbImageResolution layout");
static_assert(offsetof(TbImageResolution, acDescription) == 4, "TbImageResolution layout");
static_assert(offsetof(TbImageResolution, uBinSumMode) == 36, "TbImageResolution layout");
static_assert(offsetof(TbImageResolution, uBinAverageMode) == 40, "TbImageResolution layout");
static_assert(offsetof(TbImageResolution, uSkipMode) == 44, "TbImageResolution layout");
static_assert(offsetof(TbImageResolution, uResampleMask) == 48, "TbImageResolution layout");
static_assert(offsetof(TbImageResolution, iHOffsetFOV) == 52, "TbImageResolution layout");
static_assert(offsetof(TbImageResolution, iVOffsetFOV) == 56, "TbImageResolution layout");
static_assert(offsetof(TbImageResolution, iWidthFOV) == 60, "TbImageResolution layout");
static_assert(offsetof(TbImageResolution, iHeightFOV) == 64, "TbImageResolution layout");
static_assert(offsetof(TbImageResolution, iWidth) == 68, "TbImageResolution layout");
static_assert(offsetof(TbImageResolution, iHeight) == 72, "TbImageResolution layout");
static_assert(offsetof(TbImageResolution, iReserved) == 76, "TbImageResolution layout");
static_assert(offsetof(TbImageResolution, iWidthZoomSw) == 84, "TbImageResolution layout");
static_assert(offsetof(TbImageResolution, iHeightZoomSw) == 88, "TbImageResolution layout");

// Defaults of the numeric parameters, of a newly opened handle and of the
// host's open parameters. A numeric parameter has two: the default its range
// query answers, and the value the get entry answers for a handle without a
// camera. For most parameters both are the same value and one constant serves
// the catalogue and the get entry alike. Where the two answers differ, each
// has its own name (...RangeDefault for the catalogue, ...WithoutCamera for
// the get entry): they are separate answers of the interface, and neither is
// derived from the other.
#pragma once

#include <cstdint>

#include "params/Choices.h"
#include "params/ColorSpaces.h"

namespace tb::params::defaults {

// --- one value for both answers

constexpr int32_t kGrabTimeoutMs = 1000;  // also the timeout of a newly opened handle
constexpr int32_t kContrast = 100;
constexpr int32_t kGamma = 100;
constexpr int32_t kExposureMode = 1;  // auto
constexpr int32_t kFrameSpeed = 0;
constexpr int32_t kAntiFlick = 0;  // off
constexpr int32_t kSharpness = 0;
constexpr int32_t kResolution = 0;
constexpr int32_t kOffset = 0;       // offsetX and offsetY
constexpr int32_t kTriggerMode = 0;  // continuous
constexpr int32_t kTriggerJitterTimeUs = 0;
constexpr int32_t kTriggerDelayTimeUs = 0;
constexpr double kChannelGain = 1.0;  // red, green and blue gain
constexpr int32_t kSaturation = 100;
constexpr double kGain = 1.0;
constexpr int32_t kPwmDuty = 50;  // the range default, and the duty of a newly opened handle

// --- two different answers

constexpr int32_t kShutterRangeDefault = 100000;
constexpr int32_t kShutterWithoutCamera = 10000;
constexpr int32_t kAutoExposureTargetRangeDefault = 120;
constexpr int32_t kAutoExposureTargetWithoutCamera = 0;
constexpr int32_t kWidthRangeDefault = 640;
constexpr int32_t kWidthWithoutCamera = 0;
constexpr int32_t kHeightRangeDefault = 480;
constexpr int32_t kHeightWithoutCamera = 0;
constexpr int32_t kStrobeDelayTimeRangeDefault = 50;
constexpr int32_t kStrobeDelayTimeWithoutCamera = 0;
constexpr int32_t kStrobePulseWidthRangeDefault = 10;
constexpr int32_t kStrobePulseWidthWithoutCamera = 0;
constexpr int32_t kColorTemperatureRangeDefault = 2;
constexpr int32_t kColorTemperatureWithoutCamera = 0;  // also on a monochrome camera

// --- a newly opened handle (besides kGrabTimeoutMs and kPwmDuty)

constexpr int32_t kPwmCycle = 1000;  // both PWM outputs
constexpr int32_t kFrameBufferCount = 1;
// The I/O mode names the handle reports (none is sent to the camera).
inline constexpr const char *kIn0ModName = kIoModeNameTriggerInput;
inline constexpr const char *kOut0ModName = kIoModeNameStrobeOutput;
inline constexpr const char *kOut1ModName = kIoModeNameGpOutput;

// --- the host's open parameters, as registration writes them into the class record

constexpr int32_t kOpenHorizontalResolution = 1;
constexpr int32_t kOpenVerticalResolution = 1;
constexpr int32_t kOpenImageWidth = 0;  // 0: the rest of the sensor
constexpr int32_t kOpenImageHeight = 0;
constexpr int32_t kOpenStartRow = 0;
constexpr int32_t kOpenStartColumn = 0;
constexpr int32_t kOpenField = 4;
constexpr int32_t kOpenBitsPerChannel = 8;
inline constexpr const char *kOpenColorSpace = kGrayRule.name;
constexpr float kOpenGain = 1.0f;
constexpr bool kOpenExternalTrigger = false;
inline constexpr const char *kOpenCameraType = "auto";
inline constexpr const char *kOpenDevice = "0";
constexpr int32_t kOpenPort = 0;
constexpr int32_t kOpenLineIn = 0;

}  // namespace tb::params::defaults

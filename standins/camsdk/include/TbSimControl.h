// Control and inspection API of the simulated camera SDK, for tests and tools.
// These are extra exports of libTBCAMSDK_X64.so / TBCAMSDK_X64.dll, beside the
// SDK operations; a real SDK has none of them.
//
// Call log: one entry per SDK operation call, in order, written as
//   Name(arg,arg,...)
// with the camera handle first for per-camera operations and only the input
// arguments (output places are left out). Integers in decimal, floating-point
// values with "%g", texts in double quotes, null pointers as null and other
// input pointers as ptr. Record inputs are shown by their members in braces:
//   TbImageResolution: {index,sum,avr,skip,resample,hoff,voff,wfov,hfov,w,h,zoomw,zoomh}
// e.g. "CameraSetRotate(1,1)", "CameraSetMirror(1,0,1)",
//      "CameraSetIspOutFormat(1,17301505)", "CameraGetGain(1)",
//      "CameraGetImageBuffer(1,1000)", "CameraSetDenoise3DParams(1,1,5,null)".
#pragma once

#include <cstddef>
#include <cstdint>

#include "tbcamsdk/TbSdkTypes.h"

#if defined(_WIN32)
#if defined(TBSIM_BUILDING)
#define TBSIM_API __declspec(dllexport)
#else
#define TBSIM_API __declspec(dllimport)
#endif
#else
#define TBSIM_API __attribute__((visibility("default")))
#endif

struct TbSimFrameStats {
  uint64_t made;       // frames the producer made
  uint64_t delivered;  // frames handed out by CameraGetImageBuffer
  uint64_t dropped;    // frames dropped because the ring was full, or cleared
};

// State of one I/O line of a camera as the SDK calls left it.
struct TbSimIoLine {
  int32_t input_mode;     // CameraSetInPutIOMode: 0 trigger input, 2 general-purpose input
  int32_t output_mode;    // CameraSetOutPutIOMode: 1 strobe, 3 general-purpose, 4 PWM output
  uint32_t output_state;  // CameraSetIOState
  uint32_t pwm_cycle;     // CameraSetOutPutPWM
  uint32_t pwm_duty;
  uint32_t input_state;  // TbSimSetInputLine
};

// Entries the call log keeps (about 4,600 frames' worth of grab calls).
constexpr int32_t kTbSimCallLogCapacity = 65536;

extern "C" {
// Closes every camera, stops every producer, reloads the camera set (the file
// named by TBCAMSIM_CONFIG, else the two built-in cameras), clears the call
// log, the faults and the statistics. Returns 0, or non-zero with
// TbSimLastError() when the configuration is malformed (then no cameras).
TBSIM_API int32_t TbSimReset(void);
// Replaces the camera set from JSON text or a file; 0 or non-zero (see above).
TBSIM_API int32_t TbSimLoadConfigText(const char *json);
TBSIM_API int32_t TbSimLoadConfigFile(const char *path);
TBSIM_API const char *TbSimLastError(void);
TBSIM_API int32_t TbSimCameraCount(void);
// Index in the camera set of an open SDK handle; -1 when none.
TBSIM_API int32_t TbSimCameraIndexOfHandle(int32_t handle);

// The call log keeps the newest kTbSimCallLogCapacity entries: once full,
// each new entry drops the oldest one, and TbSimCallLogDropped counts them.
TBSIM_API void TbSimSetCallLogEnabled(int32_t enabled);  // on by default
// Empties the log and sets the count of dropped entries to 0.
TBSIM_API void TbSimClearCallLog(void);
TBSIM_API int32_t TbSimCallLogCount(void);
// Entries dropped to keep the log within its bound since it was last cleared.
TBSIM_API int64_t TbSimCallLogDropped(void);
// Copies entry `index` (0 the oldest kept; terminated, cut to size); returns
// its full length or -1.
TBSIM_API int32_t TbSimCallLogEntry(int32_t index, char *buffer, int32_t size);

// One hardware trigger pulse on a camera in trigger mode 2.
TBSIM_API int32_t TbSimHardwareTrigger(int32_t camera_index);
TBSIM_API int32_t TbSimSetInputLine(int32_t camera_index, int32_t line, uint32_t state);
// Reads back line 0..3 of a camera; 0, or non-zero for an unknown camera or line.
TBSIM_API int32_t TbSimGetIoLine(int32_t camera_index, int32_t line, TbSimIoLine *state);

// Fault switches; camera_index -1 addresses the whole SDK. Names:
//   "enumerate_fails" (-1)    CameraEnumerateDevice fails when value != 0
//   "init_fails"              CameraInit of that camera fails
//   "busy"                    CameraInit of that camera reports the camera busy
//   "no_frames"               frames stop: every grab times out
//   "disconnect_after"        the camera disconnects after `value` frames
//   "late_ms"                 every frame arrives `value` ms late
//   "head_width", "head_height"  the frame head reports this size (test of bad heads)
//   "empty_frames"            frame heads report 0 x 0 (a camera delivering empty frames)
//   "zero_delay"              frames are made as fast as they are taken (benchmarks)
// Returns 0, or non-zero for an unknown name or camera.
TBSIM_API int32_t TbSimSetFault(int32_t camera_index, const char *fault, int64_t value);
// Makes one SDK operation return `status` (0 clears it) for every camera.
TBSIM_API int32_t TbSimFailOperation(const char *operation, int32_t status);

TBSIM_API int32_t TbSimGetFrameStats(int32_t camera_index, TbSimFrameStats *stats);
// Waits until the camera has made at least `count` frames since the camera
// set was loaded (0), or the timeout passed (non-zero); lets tests await
// frames without sleeping.
TBSIM_API int32_t TbSimWaitFramesMade(int32_t camera_index, uint64_t count, uint32_t timeout_ms);
// Copy of the last output CameraImageProcess wrote for an open handle, and its head.
TBSIM_API int32_t TbSimGetLastProcessed(int32_t handle, uint8_t *out, size_t capacity, size_t *size, TbFrameHead *head);
// Number of times the settings page of a camera was created / shown.
TBSIM_API int32_t TbSimSettingPageRequests(int32_t camera_index);
}

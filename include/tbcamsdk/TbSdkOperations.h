// Every camera SDK operation the module binds, with its exact signature, as one
// list. The module's entry-point table, the simulator's exports and the tests
// that walk the exported names are all generated from this list.
//
// TB_SDK_OPERATIONS(X) calls X(Name, (parameter list), (argument names)) once per
// operation, in a fixed order. Every operation returns TbStatus.
#pragma once

#include "tbcamsdk/TbSdkTypes.h"

// clang-format off
#define TB_SDK_OPERATIONS(X) \
  X(CameraSdkInit, (int32_t language), (language)) \
  X(CameraEnumerateDevice, (TbDeviceInfo *list, int32_t *count), (list, count)) \
  X(CameraInit, (TbDeviceInfo *device, int32_t param_load_mode, int32_t team, TbCameraHandle *handle), (device, param_load_mode, team, handle)) \
  X(CameraUnInit, (TbCameraHandle h), (h)) \
  X(CameraPlay, (TbCameraHandle h), (h)) \
  X(CameraPause, (TbCameraHandle h), (h)) \
  X(CameraClearBuffer, (TbCameraHandle h), (h)) \
  X(CameraSoftTrigger, (TbCameraHandle h), (h)) \
  X(CameraGetCapability, (TbCameraHandle h, TbCapability *capability), (h, capability)) \
  X(CameraGetImageResolution, (TbCameraHandle h, TbImageResolution *resolution), (h, resolution)) \
  X(CameraSetImageResolution, (TbCameraHandle h, TbImageResolution *resolution), (h, resolution)) \
  X(CameraSetIspOutFormat, (TbCameraHandle h, uint32_t pixel_format), (h, pixel_format)) \
  X(CameraGetTriggerMode, (TbCameraHandle h, int32_t *mode), (h, mode)) \
  X(CameraSetTriggerMode, (TbCameraHandle h, int32_t mode), (h, mode)) \
  X(CameraGetImageBuffer, (TbCameraHandle h, TbFrameHead *head, uint8_t **raw, uint32_t timeout_ms), (h, head, raw, timeout_ms)) \
  X(CameraImageProcess, (TbCameraHandle h, uint8_t *raw, uint8_t *out, TbFrameHead *head), (h, raw, out, head)) \
  X(CameraReleaseImageBuffer, (TbCameraHandle h, uint8_t *raw), (h, raw)) \
  X(CameraImageOverlay, (TbCameraHandle h, uint8_t *out, TbFrameHead *head), (h, out, head)) \
  X(CameraCreateSettingPage, (TbCameraHandle h, void *parent_window, const char *title, void *callback, void *context, uint32_t reserved), (h, parent_window, title, callback, context, reserved)) \
  X(CameraShowSettingPage, (TbCameraHandle h, int32_t show), (h, show)) \
  X(CameraSetExposureTime, (TbCameraHandle h, double exposure_us), (h, exposure_us)) \
  X(CameraGetExposureTime, (TbCameraHandle h, double *exposure_us), (h, exposure_us)) \
  X(CameraSetMirror, (TbCameraHandle h, int32_t direction, int32_t enable), (h, direction, enable)) \
  X(CameraGetMirror, (TbCameraHandle h, int32_t direction, int32_t *enable), (h, direction, enable)) \
  X(CameraSetDenoise3DParams, (TbCameraHandle h, int32_t enable, int32_t count, float *weights), (h, enable, count, weights)) \
  X(CameraGetDenoise3DParams, (TbCameraHandle h, int32_t *enable, int32_t *count, int32_t *supported, float *weights), (h, enable, count, supported, weights)) \
  X(CameraSetGain, (TbCameraHandle h, int32_t r, int32_t g, int32_t b), (h, r, g, b)) \
  X(CameraGetGain, (TbCameraHandle h, int32_t *r, int32_t *g, int32_t *b), (h, r, g, b)) \
  X(CameraSetInPutIOMode, (TbCameraHandle h, int32_t line, int32_t mode), (h, line, mode)) \
  X(CameraSetOutPutIOMode, (TbCameraHandle h, int32_t line, int32_t mode), (h, line, mode)) \
  X(CameraSetOutPutPWM, (TbCameraHandle h, int32_t line, uint32_t cycle, uint32_t duty), (h, line, cycle, duty)) \
  X(CameraSetIOState, (TbCameraHandle h, int32_t line, uint32_t state), (h, line, state)) \
  X(CameraGetIOState, (TbCameraHandle h, int32_t line, uint32_t *state), (h, line, state)) \
  X(CameraSetExtTrigJitterTime, (TbCameraHandle h, uint32_t us), (h, us)) \
  X(CameraGetExtTrigJitterTime, (TbCameraHandle h, uint32_t *us), (h, us)) \
  X(CameraSetTriggerDelayTime, (TbCameraHandle h, uint32_t us), (h, us)) \
  X(CameraGetTriggerDelayTime, (TbCameraHandle h, uint32_t *us), (h, us)) \
  X(CameraSetStrobeDelayTime, (TbCameraHandle h, uint32_t us), (h, us)) \
  X(CameraGetStrobeDelayTime, (TbCameraHandle h, uint32_t *us), (h, us)) \
  X(CameraSetStrobePulseWidth, (TbCameraHandle h, uint32_t us), (h, us)) \
  X(CameraGetStrobePulseWidth, (TbCameraHandle h, uint32_t *us), (h, us)) \
  X(CameraSetContrast, (TbCameraHandle h, int32_t value), (h, value)) \
  X(CameraGetContrast, (TbCameraHandle h, int32_t *value), (h, value)) \
  X(CameraSetGamma, (TbCameraHandle h, int32_t value), (h, value)) \
  X(CameraGetGamma, (TbCameraHandle h, int32_t *value), (h, value)) \
  X(CameraSetAeState, (TbCameraHandle h, int32_t value), (h, value)) \
  X(CameraGetAeState, (TbCameraHandle h, int32_t *value), (h, value)) \
  X(CameraSetAeTarget, (TbCameraHandle h, int32_t value), (h, value)) \
  X(CameraGetAeTarget, (TbCameraHandle h, int32_t *value), (h, value)) \
  X(CameraSetFrameSpeed, (TbCameraHandle h, int32_t value), (h, value)) \
  X(CameraGetFrameSpeed, (TbCameraHandle h, int32_t *value), (h, value)) \
  X(CameraSetAntiFlick, (TbCameraHandle h, int32_t value), (h, value)) \
  X(CameraGetAntiFlick, (TbCameraHandle h, int32_t *value), (h, value)) \
  X(CameraSetLightFrequency, (TbCameraHandle h, int32_t value), (h, value)) \
  X(CameraGetLightFrequency, (TbCameraHandle h, int32_t *value), (h, value)) \
  X(CameraSetSharpness, (TbCameraHandle h, int32_t value), (h, value)) \
  X(CameraGetSharpness, (TbCameraHandle h, int32_t *value), (h, value)) \
  X(CameraSetNoiseFilter, (TbCameraHandle h, int32_t value), (h, value)) \
  X(CameraGetNoiseFilterState, (TbCameraHandle h, int32_t *value), (h, value)) \
  X(CameraSetRotate, (TbCameraHandle h, int32_t value), (h, value)) \
  X(CameraGetRotate, (TbCameraHandle h, int32_t *value), (h, value)) \
  X(CameraSetMonochrome, (TbCameraHandle h, int32_t value), (h, value)) \
  X(CameraGetMonochrome, (TbCameraHandle h, int32_t *value), (h, value)) \
  X(CameraSetInverse, (TbCameraHandle h, int32_t value), (h, value)) \
  X(CameraGetInverse, (TbCameraHandle h, int32_t *value), (h, value)) \
  X(CameraSetExtTrigShutterType, (TbCameraHandle h, int32_t value), (h, value)) \
  X(CameraGetExtTrigShutterType, (TbCameraHandle h, int32_t *value), (h, value)) \
  X(CameraSetStrobeMode, (TbCameraHandle h, int32_t value), (h, value)) \
  X(CameraGetStrobeMode, (TbCameraHandle h, int32_t *value), (h, value)) \
  X(CameraSetStrobePolarity, (TbCameraHandle h, int32_t value), (h, value)) \
  X(CameraGetStrobePolarity, (TbCameraHandle h, int32_t *value), (h, value)) \
  X(CameraSetClrTempMode, (TbCameraHandle h, int32_t value), (h, value)) \
  X(CameraSetPresetClrTemp, (TbCameraHandle h, int32_t value), (h, value)) \
  X(CameraGetPresetClrTemp, (TbCameraHandle h, int32_t *value), (h, value)) \
  X(CameraSetSaturation, (TbCameraHandle h, int32_t value), (h, value)) \
  X(CameraGetSaturation, (TbCameraHandle h, int32_t *value), (h, value)) \
  X(CameraSetAnalogGain, (TbCameraHandle h, int32_t value), (h, value)) \
  X(CameraGetAnalogGain, (TbCameraHandle h, int32_t *value), (h, value))
// clang-format on

// Function pointer types: TbFn_CameraInit and so on.
#define TB_SDK_DECLARE_FN_TYPE(name, params, args) using TbFn_##name = TbStatus(*) params;
// The list is expanded here, once per operation, so the helper macro must stay defined until this
// point and can be dropped right after. Each parameter list arrives with its own parentheses,
// which is why the helper writes none: CameraPlay becomes "using TbFn_CameraPlay =
// TbStatus(*)(TbCameraHandle h);". The helper also supplies the semicolon, as the list puts no
// separator between entries. The argument names go unused here but must be accepted, because X is
// handed three arguments for each entry. Editing a signature in the list changes the pointer type
// with it, so a function of the old signature no longer converts to it without a cast.
TB_SDK_OPERATIONS(TB_SDK_DECLARE_FN_TYPE)
#undef TB_SDK_DECLARE_FN_TYPE

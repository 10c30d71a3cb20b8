// The get-parameter entry: one fixed-order table of names and their handlers,
// then the catalogue queries. Most values are read live from the camera; a
// handle without a camera answers each row's default. Outputs of the SDK are
// cleared before each call, so a refused call answers 0. Reading the region
// rows refreshes the slot's copy of the camera's resolution record; nothing
// else is changed.

#include <exception>

#include "halcon/HostErrors.h"
#include "host/Entries.h"
#include "params/Answer.h"
#include "params/Catalogue.h"
#include "params/Channel.h"
#include "params/Choices.h"
#include "params/ColorSpaces.h"
#include "params/Defaults.h"
#include "params/Region.h"
#include "params/TextCompare.h"
#include "params/ValueReading.h"
#include "sdk/SdkEntryTable.h"
#include "state/InstanceData.h"

namespace tb::params {
namespace {

using sdk::g_Sdk;
using sdk::SdkEntryTable;

struct GetCall {
  const AcqInstance &fginst;
  InstanceData &inst;
  Hcpar &out;

  bool HasCamera() const { return inst.hCamera != 0; }
  TbCameraHandle Camera() const { return inst.hCamera; }
  bool HasColourCamera() const { return HasCamera() && inst.tCapability.bMonoSensor == 0; }
};

using GetHandler = void (*)(GetCall &);

struct GetRow {
  const char *name;
  GetHandler handler;
};

using IntGetter = TbStatus (*)(TbCameraHandle, int32_t *);
using UIntGetter = TbStatus (*)(TbCameraHandle, uint32_t *);

// ------------------------------------------------------------ generic rows

// Signed 32-bit camera value, sign-extended; `Fallback` without a camera.
template <IntGetter SdkEntryTable::*Operation, int32_t Fallback>
void GetInt32(GetCall &call) {
  if (!call.HasCamera()) return PutInteger(call.out, Fallback);
  int32_t value = 0;
  (g_Sdk.*Operation)(call.Camera(), &value);
  PutInteger(call.out, value);
}

// Unsigned 32-bit camera value (times in microseconds), zero-extended; `Fallback` without a camera.
template <UIntGetter SdkEntryTable::*Operation, int32_t Fallback>
void GetUInt32(GetCall &call) {
  if (!call.HasCamera()) return PutInteger(call.out, Fallback);
  uint32_t value = 0;
  (g_Sdk.*Operation)(call.Camera(), &value);
  PutInteger(call.out, static_cast<int64_t>(value));
}

// Code 0 answers the choice's `off` text, any other its `on` text; `off` without a camera.
template <IntGetter SdkEntryTable::*Operation, const BinaryChoice &Choice>
void GetChoice(GetCall &call) {
  if (!call.HasCamera()) return PutText(call.out, Choice.Off());
  int32_t code = 0;
  (g_Sdk.*Operation)(call.Camera(), &code);
  PutText(call.out, ChoiceText(Choice, code));
}

// Rows of colour sensors only: a monochrome sensor answers the default.
template <IntGetter SdkEntryTable::*Operation, int32_t Fallback>
void GetColourInt32(GetCall &call) {
  if (!call.HasColourCamera()) return PutInteger(call.out, Fallback);
  int32_t value = 0;
  (g_Sdk.*Operation)(call.Camera(), &value);
  PutInteger(call.out, value);
}

// ------------------------------------------------------------ single rows

void GetGrabTimeout(GetCall &call) {
  PutInteger(call.out, call.inst.llGrabTimeout);
}

void GetShutter(GetCall &call) {
  if (!call.HasCamera()) return PutInteger(call.out, defaults::kShutterWithoutCamera);
  double exposure = 0.0;
  g_Sdk.CameraGetExposureTime(call.Camera(), &exposure);
  int32_t value = 0;
  if (!TruncateToInt32(exposure, &value)) value = 0;  // not a time a camera reports
  PutInteger(call.out, value);
}

// 0 when anti-flicker is off, else the light frequency code + 1 (1 = 50 Hz, 2 = 60 Hz).
void GetAntiFlick(GetCall &call) {
  if (!call.HasCamera()) return PutInteger(call.out, defaults::kAntiFlick);
  int32_t enabled = 0;
  g_Sdk.CameraGetAntiFlick(call.Camera(), &enabled);
  if (enabled == 0) return PutInteger(call.out, 0);
  int32_t frequency = 0;
  g_Sdk.CameraGetLightFrequency(call.Camera(), &frequency);
  PutInteger(call.out, static_cast<int64_t>(frequency) + 1);
}

template <int32_t Direction>
void GetMirror(GetCall &call) {
  if (!call.HasCamera()) return PutText(call.out, kEnableChoice.Off());
  int32_t enabled = 0;
  g_Sdk.CameraGetMirror(call.Camera(), Direction, &enabled);
  PutText(call.out, ChoiceText(kEnableChoice, enabled));
}

// The frame count's own text "2" .. "8" while enabled over two or more frames;
// counts above 8 answer the list's last entry.
void GetNoiseReduction3D(GetCall &call) {
  if (!call.HasCamera()) return PutText(call.out, kNoise3DList[0]);
  int32_t enabled = 0;
  int32_t count = 0;
  g_Sdk.CameraGetDenoise3DParams(call.Camera(), &enabled, &count, nullptr, nullptr);
  if (enabled == 0 || count < 2) return PutText(call.out, kNoise3DList[0]);
  const int32_t steps = static_cast<int32_t>(kNumNoise3DSteps);
  const int32_t index = count > steps ? steps - 1 : count - 1;
  PutText(call.out, kNoise3DList[index]);
}

void GetRotate(GetCall &call) {
  if (!call.HasCamera()) return PutText(call.out, kRotationList[0]);
  int32_t code = 0;
  g_Sdk.CameraGetRotate(call.Camera(), &code);
  const bool known = code >= 0 && code < static_cast<int32_t>(kNumRotations);
  PutText(call.out, known ? kRotationList[code] : "");
}

// ------------------------------------------------------ region, resolution

// The camera's current record, kept in the slot; false without a camera.
bool RefreshResolution(GetCall &call) {
  if (!call.HasCamera()) return false;
  g_Sdk.CameraGetImageResolution(call.Camera(), &call.inst.tResolution);
  return true;
}

void GetResolution(GetCall &call) {
  PutInteger(call.out, RefreshResolution(call) ? call.inst.tResolution.iIndex : defaults::kResolution);
}

void GetResolutionMod(GetCall &call) {
  PutText(call.out, RefreshResolution(call) ? ResolutionModeName(call.inst.tResolution) : kResolutionModeUnknown);
}

template <int32_t TbImageResolution::*Member, int32_t Fallback>
void GetRegionMember(GetCall &call) {
  PutInteger(call.out, RefreshResolution(call) ? call.inst.tResolution.*Member : Fallback);
}

// Output size, or the software zoom size when both zoom members are set.
template <int32_t TbImageResolution::*Output, int32_t TbImageResolution::*Zoom, int32_t Fallback>
void GetOutputSize(GetCall &call) {
  if (!RefreshResolution(call)) return PutInteger(call.out, Fallback);
  const TbImageResolution &resolution = call.inst.tResolution;
  const bool zoomed = resolution.iWidthZoomSw > 0 && resolution.iHeightZoomSw > 0;
  PutInteger(call.out, zoomed ? resolution.*Zoom : resolution.*Output);
}

// ------------------------------------------------------------ colour, gain

// Gain code / 100 of one channel; the default without a colour camera.
template <Channel Named>
void GetChannelGain(GetCall &call) {
  if (!call.HasColourCamera()) return PutReal(call.out, defaults::kChannelGain);
  int32_t codes[3] = {0, 0, 0};
  g_Sdk.CameraGetGain(call.Camera(), &codes[kRed], &codes[kGreen], &codes[kBlue]);
  PutReal(call.out, static_cast<double>(static_cast<float>(codes[Named])) / 100.0);
}

// Analog gain code times the camera's gain step, in single precision.
void GetAnalogGain(GetCall &call) {
  if (!call.HasCamera()) return PutReal(call.out, defaults::kGain);
  int32_t code = 0;
  g_Sdk.CameraGetAnalogGain(call.Camera(), &code);
  const float gain = static_cast<float>(code) * call.inst.tCapability.fAnalogGainStep;
  PutReal(call.out, static_cast<double>(gain));
}

// From the handle's channel count: a count of 4 is delivered as three planes.
void GetColorSpace(GetCall &call) {
  switch (call.fginst.num_channels) {
    case 1:
      return PutText(call.out, kGrayRule.name);
    case 3:
    case 4:
      return PutText(call.out, kBgr24Rule.name);
    default:
      return PutText(call.out, "");
  }
}

// ------------------------------------------------------------- I/O lines

template <int32_t Line>
void GetGpi(GetCall &call) {
  if (!call.HasCamera()) return PutInteger(call.out, 0);
  uint32_t state = 0;
  g_Sdk.CameraGetIOState(call.Camera(), Line, &state);
  PutInteger(call.out, static_cast<int64_t>(state));
}

template <int32_t Line>
void GetGpo(GetCall &call) {
  PutInteger(call.out, call.inst.iGPOState[Line]);
}

template <int Slot>
void GetIoMode(GetCall &call) {
  PutText(call.out, call.inst.szIOMode[Slot]);
}

template <int32_t InstanceData::*Member>
void GetPwm(GetCall &call) {
  PutInteger(call.out, static_cast<int64_t>(static_cast<uint32_t>(call.inst.*Member)));
}

// ------------------------------------------------------------------ table

using S = SdkEntryTable;
using R = TbImageResolution;
namespace D = defaults;

// clang-format off
constexpr GetRow kGetTable[] = {
  {"grab_timeout",              GetGrabTimeout},
  {"shutter",                   GetShutter},
  {"contrast",                  GetInt32<&S::CameraGetContrast, D::kContrast>},
  {"gamma",                     GetInt32<&S::CameraGetGamma, D::kGamma>},
  {"exposure_mode",             GetInt32<&S::CameraGetAeState, D::kExposureMode>},
  {"auto_exposure_target",      GetInt32<&S::CameraGetAeTarget, D::kAutoExposureTargetWithoutCamera>},
  {"frame_speed",               GetInt32<&S::CameraGetFrameSpeed, D::kFrameSpeed>},
  {"anti_flick",                GetAntiFlick},
  {"horizontal_mirror_enable",  GetMirror<kTbMirrorHorizontal>},
  {"vertical_mirror_enable",    GetMirror<kTbMirrorVertical>},
  {"sharpness",                 GetInt32<&S::CameraGetSharpness, D::kSharpness>},
  {"noise_reduction_2d",        GetChoice<&S::CameraGetNoiseFilterState, kEnableChoice>},
  {"noise_reduction_3d",        GetNoiseReduction3D},
  {"rotate",                    GetRotate},
  {"monochrome_enable",         GetChoice<&S::CameraGetMonochrome, kEnableChoice>},
  {"inverse_enable",            GetChoice<&S::CameraGetInverse, kEnableChoice>},
  {"resolution",                GetResolution},
  {"resolution_mod",            GetResolutionMod},
  {"offsetX",                   GetRegionMember<&R::iHOffsetFOV, D::kOffset>},
  {"offsetY",                   GetRegionMember<&R::iVOffsetFOV, D::kOffset>},
  {"width",                     GetOutputSize<&R::iWidth, &R::iWidthZoomSw, D::kWidthWithoutCamera>},
  {"height",                    GetOutputSize<&R::iHeight, &R::iHeightZoomSw, D::kHeightWithoutCamera>},
  {"trigger_mode",              GetInt32<&S::CameraGetTriggerMode, D::kTriggerMode>},
  {"trigger_level_jitter_time", GetUInt32<&S::CameraGetExtTrigJitterTime, D::kTriggerJitterTimeUs>},
  {"trigger_delay_time",        GetUInt32<&S::CameraGetTriggerDelayTime, D::kTriggerDelayTimeUs>},
  {"trigger_shutter_mode",      GetChoice<&S::CameraGetExtTrigShutterType, kTriggerShutterChoice>},
  {"strobe_mode",               GetChoice<&S::CameraGetStrobeMode, kStrobeModeChoice>},
  {"strobe_polarity",           GetChoice<&S::CameraGetStrobePolarity, kStrobePolarityChoice>},
  {"strobe_delay_time",         GetUInt32<&S::CameraGetStrobeDelayTime, D::kStrobeDelayTimeWithoutCamera>},
  {"strobe_pulse_width",        GetUInt32<&S::CameraGetStrobePulseWidth, D::kStrobePulseWidthWithoutCamera>},
  {"color_temperature",         GetColourInt32<&S::CameraGetPresetClrTemp, D::kColorTemperatureWithoutCamera>},
  {"red_gain",                  GetChannelGain<kRed>},
  {"green_gain",                GetChannelGain<kGreen>},
  {"blue_gain",                 GetChannelGain<kBlue>},
  {"saturation",                GetColourInt32<&S::CameraGetSaturation, D::kSaturation>},
  {"gain",                      GetAnalogGain},
  {"color_space",               GetColorSpace},
  {"GPI0",                      GetGpi<0>},
  {"GPI1",                      GetGpi<1>},
  {"GPO0",                      GetGpo<0>},
  {"GPO1",                      GetGpo<1>},
  {"GPO2",                      GetGpo<2>},
  {"GPO3",                      GetGpo<3>},
  {"In0Mod",                    GetIoMode<kIoModeInput0>},
  {"Out0Mod",                   GetIoMode<kIoModeOutput0>},
  {"Out1Mod",                   GetIoMode<kIoModeOutput1>},
  {"PWMOut0Cycle",              GetPwm<&InstanceData::iPWMOut0Cycle>},
  {"PWMOut0Duty",               GetPwm<&InstanceData::iPWMOut0Duty>},
  {"PWMOut1Cycle",              GetPwm<&InstanceData::iPWMOut1Cycle>},
  {"PWMOut1Duty",               GetPwm<&InstanceData::iPWMOut1Duty>},
};
// clang-format on

const GetRow *FindGetRow(const char *name) {
  for (const GetRow &row : kGetTable)
    if (EqualsIgnoreCase(name, row.name)) return &row;
  return nullptr;
}

Herror GetParam(AcqInstance *fginst, const char *name, Hcpar *values, int32_t *num_values) {
  if (values == nullptr || num_values == nullptr) return kErrUnknownParam;  // nowhere to answer
  *num_values = 1;
  if (const GetRow *row = FindGetRow(name)) {
    // Only a handle that went through the open request has a slot.
    if (fginst == nullptr || fginst->currInst == nullptr) return kErrNoDevice;
    GetCall call{*fginst, *fginst->currInst, values[0]};
    row->handler(call);
    return kOk;
  }
  return AnswerCatalogueQuery(name, values, num_values);
}

}  // namespace
}  // namespace tb::params

Herror FGGetParam(Hproc_handle /*proc_id*/, AcqInstance *fginst, char *param, Hcpar *values,
                  int32_t *num_values) noexcept {
  try {
    return tb::params::GetParam(fginst, param, values, num_values);
  } catch (...) {
    return tb::kErrOutOfMemory;  // nothing here allocates; no exception leaves the module regardless
  }
}

// The set-parameter entry: one fixed-order table of names, each with the type
// tag it insists on (if any), whether it works without a camera, and its
// handler. The first name equal to the request (ignoring ASCII case) decides.
//
// Order of one request: the tag test of rows that insist on a tag; then, for
// rows that need a camera, a handle without camera returns 2 untouched; then
// the handler reads and checks the value and acts. Rows that work without a
// camera (grab timeout, play and pause flags, PWM and GPO stores, the host's
// own parameters) test the camera themselves. Camera SDK results are not
// examined: the camera's own answer is what the get entry later reads back.

#include <cstdio>
#include <cstring>
#include <exception>

#include "halcon/HostErrors.h"
#include "host/Entries.h"
#include "host/HostCall.h"
#include "params/Catalogue.h"
#include "params/Channel.h"
#include "params/Choices.h"
#include "params/ColorSpaces.h"
#include "params/Region.h"
#include "params/TextCompare.h"
#include "params/ValueReading.h"
#include "platform/System.h"
#include "sdk/SdkEntryTable.h"
#include "state/InstanceData.h"

namespace tb::params {
namespace {

using sdk::g_Sdk;
using sdk::SdkEntryTable;

struct SetCall {
  AcqInstance &fginst;
  InstanceData &inst;
  const Hcpar &value;

  bool HasCamera() const { return inst.hCamera != 0; }
  TbCameraHandle Camera() const { return inst.hCamera; }
  bool IsMonoSensor() const { return inst.tCapability.bMonoSensor != 0; }
};

using SetHandler = Herror (*)(SetCall &);

constexpr int32_t kAnyTag = 0;

struct SetRow {
  const char *name;
  int32_t required_tag;  // kAnyTag, LONG_PAR or STRING_PAR
  bool needs_camera;     // false: the handler runs, and tests the camera itself
  SetHandler handler;
};

using IntSetter = TbStatus (*)(TbCameraHandle, int32_t);
using UIntSetter = TbStatus (*)(TbCameraHandle, uint32_t);

// Returns from a handler with the status of a value read that failed.
#define TB_TRY(expression)                           \
  do {                                               \
    const Herror tb_status_ = (expression);          \
    if (host::Failed(tb_status_)) return tb_status_; \
  } while (false)

// ------------------------------------------------------------ generic rows

// Integer passed on as its low 32 bits.
template <IntSetter SdkEntryTable::*Operation>
Herror SetInt32(SetCall &call) {
  int64_t value = 0;
  TB_TRY(ReadInteger(call.value, &value));
  (g_Sdk.*Operation)(call.Camera(), Low32(value));
  return kOk;
}

// Time in microseconds passed on as its low 32 bits, unsigned.
template <UIntSetter SdkEntryTable::*Operation>
Herror SetUInt32(SetCall &call) {
  int64_t value = 0;
  TB_TRY(ReadInteger(call.value, &value));
  (g_Sdk.*Operation)(call.Camera(), Low32Unsigned(value));
  return kOk;
}

// One of two texts, passed on as code 0 or 1.
template <IntSetter SdkEntryTable::*Operation, const BinaryChoice &Choice>
Herror SetChoice(SetCall &call) {
  const char *text = nullptr;
  TB_TRY(ReadText(call.value, &text));
  const int32_t code = MatchChoice(Choice, text);
  if (code < 0) return kErrValueNotSupported;
  (g_Sdk.*Operation)(call.Camera(), code);
  return kOk;
}

// Rows of colour sensors only: a monochrome sensor accepts and ignores them.
template <SetHandler Handler>
Herror ColourSensorOnly(SetCall &call) {
  if (call.IsMonoSensor()) return kOk;
  return Handler(call);
}

// ----------------------------------------------------- acquisition control

Herror SetGrabTimeout(SetCall &call) {
  call.inst.llGrabTimeout = call.value.par.l;  // the whole 64-bit value; tag 1 tested
  return kOk;
}

Herror CameraPlay(SetCall &call) {
  call.inst.bGrabStarted = 1;
  if (call.HasCamera()) g_Sdk.CameraPlay(call.Camera());
  return kOk;
}

Herror SoftwareTrigger(SetCall &call) {
  g_Sdk.CameraSoftTrigger(call.Camera());
  return kOk;
}

Herror CameraPause(SetCall &call) {
  if (call.HasCamera()) g_Sdk.CameraPause(call.Camera());
  call.inst.bGrabStarted = 0;
  return kOk;
}

// The settings window's title: the device text in square brackets, then
// "Camera Settings", cut to the title buffer's 95 characters.
constexpr size_t kSettingsTitleSize = 96;

Herror ShowCameraSettings(SetCall &call) {
  char title[kSettingsTitleSize];
  const char *device = call.fginst.open.device;
  const int device_length = static_cast<int>(strnlen(device, sizeof(call.fginst.open.device)));
  std::snprintf(title, sizeof(title), "[%.*s]%s", device_length, device, "Camera Settings");
  g_Sdk.CameraCreateSettingPage(call.Camera(), platform::GetActiveWindowHandle(), title, nullptr, nullptr, 0);
  g_Sdk.CameraShowSettingPage(call.Camera(), 1);
  return kOk;
}

// ---------------------------------------------------------- image settings

Herror SetShutter(SetCall &call) {
  int64_t value = 0;
  TB_TRY(ReadInteger(call.value, &value));
  g_Sdk.CameraSetExposureTime(call.Camera(), static_cast<double>(value));
  return kOk;
}

constexpr int32_t kLightFrequency50Hz = 0;
constexpr int32_t kLightFrequency60Hz = 1;

Herror SetAntiFlick(SetCall &call) {
  int64_t value = 0;
  TB_TRY(ReadInteger(call.value, &value));
  if (value == 0) {
    g_Sdk.CameraSetAntiFlick(call.Camera(), 0);
    return kOk;
  }
  g_Sdk.CameraSetAntiFlick(call.Camera(), 1);
  g_Sdk.CameraSetLightFrequency(call.Camera(), value == 1 ? kLightFrequency50Hz : kLightFrequency60Hz);
  return kOk;
}

template <int32_t Direction>
Herror SetMirror(SetCall &call) {
  const char *text = nullptr;
  TB_TRY(ReadText(call.value, &text));
  const int32_t enable = MatchChoice(kEnableChoice, text);
  if (enable < 0) return kErrValueNotSupported;
  g_Sdk.CameraSetMirror(call.Camera(), Direction, enable);
  return kOk;
}

Herror SetNoiseReduction3D(SetCall &call) {
  const char *text = nullptr;
  TB_TRY(ReadText(call.value, &text));
  const int32_t index = IndexOfText(kNoise3DList, text);
  if (index < 0) return kErrValueNotSupported;
  if (index == 0)
    g_Sdk.CameraSetDenoise3DParams(call.Camera(), 0, 0, nullptr);
  else
    g_Sdk.CameraSetDenoise3DParams(call.Camera(), 1, index + 1, nullptr);
  return kOk;
}

Herror SetRotate(SetCall &call) {
  const char *text = nullptr;
  TB_TRY(ReadText(call.value, &text));
  const int32_t index = IndexOfText(kRotationList, text);
  if (index < 0) return kErrValueNotSupported;
  g_Sdk.CameraSetRotate(call.Camera(), index);
  return kOk;
}

// ------------------------------------------------------ region, resolution

// Sends the slot's custom region to the camera.
void SendCustomRegion(SetCall &call) {
  call.inst.tResolution.iIndex = kTbResolutionCustom;
  g_Sdk.CameraSetImageResolution(call.Camera(), &call.inst.tResolution);
}

Herror SetResolution(SetCall &call) {
  int64_t value = 0;
  TB_TRY(ReadInteger(call.value, &value));
  if (value == kTbResolutionCustom) {
    SendCustomRegion(call);
  } else {
    TbImageResolution preset = PresetResolution(Low32(value));
    g_Sdk.CameraSetImageResolution(call.Camera(), &preset);
  }
  // The stored record is the camera's current one.
  g_Sdk.CameraGetImageResolution(call.Camera(), &call.inst.tResolution);
  return kOk;
}

Herror SetResolutionMod(SetCall &call) {
  const char *text = nullptr;
  TB_TRY(ReadText(call.value, &text));
  SetResolutionMode(call.inst.tResolution, text);
  SendCustomRegion(call);
  return kOk;
}

template <int32_t TbImageResolution::*Offset>
Herror SetRegionOffset(SetCall &call) {
  int64_t value = 0;
  TB_TRY(ReadInteger(call.value, &value));
  call.inst.tResolution.*Offset = Low32(value);
  SendCustomRegion(call);
  return kOk;
}

// Width or height of the custom region: clears the software zoom, sets the
// region's and the output's size, then derives the output size from binning.
template <int32_t TbImageResolution::*RegionSize, int32_t TbImageResolution::*OutputSize>
Herror SetRegionSize(SetCall &call) {
  int64_t value = 0;
  TB_TRY(ReadInteger(call.value, &value));
  TbImageResolution &resolution = call.inst.tResolution;
  resolution.iWidthZoomSw = 0;
  resolution.iHeightZoomSw = 0;
  resolution.*RegionSize = Low32(value);
  resolution.*OutputSize = Low32(value);
  ApplyOutputSizeRule(resolution);
  SendCustomRegion(call);
  return kOk;
}

// ------------------------------------------------------------ colour, gain

constexpr int32_t kClrTempModePreset = 1;

Herror SetColorTemperature(SetCall &call) {
  int64_t value = 0;
  TB_TRY(ReadInteger(call.value, &value));
  g_Sdk.CameraSetClrTempMode(call.Camera(), kClrTempModePreset);
  g_Sdk.CameraSetPresetClrTemp(call.Camera(), Low32(value));
  return kOk;
}

// Channel gain: the camera's three codes are read, the named one replaced by
// the value x 100 (truncated), and all three written back.
template <Channel Named>
Herror SetChannelGain(SetCall &call) {
  double value = 0.0;
  TB_TRY(ReadReal(call.value, &value));
  int32_t code = 0;
  if (!TruncateToInt32(value * 100.0, &code)) return kErrValueNotSupported;
  int32_t codes[3] = {0, 0, 0};
  g_Sdk.CameraGetGain(call.Camera(), &codes[kRed], &codes[kGreen], &codes[kBlue]);
  codes[Named] = code;
  g_Sdk.CameraSetGain(call.Camera(), codes[kRed], codes[kGreen], codes[kBlue]);
  return kOk;
}

// Analog gain: the code is the value over the camera's gain step, truncated.
Herror SetAnalogGain(SetCall &call) {
  double value = 0.0;
  TB_TRY(ReadReal(call.value, &value));
  const double step = static_cast<double>(call.inst.tCapability.fAnalogGainStep);
  int32_t code = 0;
  if (step == 0.0 || !TruncateToInt32(value / step, &code)) return kErrValueNotSupported;
  g_Sdk.CameraSetAnalogGain(call.Camera(), code);
  return kOk;
}

Herror SetBitsPerChannel(SetCall &call) {
  const int64_t bits = call.value.par.l;  // tag 1 tested
  bool accepted = false;
  for (const int64_t candidate : kSettableBitsPerChannel) accepted = accepted || bits == candidate;
  if (!accepted) return kErrValueNotSupported;
  if (call.HasCamera()) {
    if (!ChannelsTakeBits(call.fginst.num_channels, bits)) return kErrValueNotSupported;
    if (call.fginst.num_channels == 1)
      g_Sdk.CameraSetIspOutFormat(call.Camera(), OutputFormat(kGrayRule, static_cast<int32_t>(bits)));
  }
  call.fginst.open.bits_per_channel = static_cast<int32_t>(bits);
  return kOk;
}

void WriteColorSpaceText(AcqInstance &fginst, const char *text) {
  std::snprintf(fginst.open.color_space, sizeof(fginst.open.color_space), "%s", text);
}

// Switches between the colour spaces the value list offers; a colour handle
// keeps to its one depth.
Herror SetColorSpace(SetCall &call) {
  const char *text = nullptr;
  TB_TRY(ReadText(call.value, &text));
  const int32_t index = IndexOfText(kColorSpaceValues, text);
  if (index < 0) return kErrValueNotSupported;
  const ColorSpaceRule *rule = FindColorSpaceRule(kColorSpaceValues[index]);
  const int32_t bits = call.fginst.open.bits_per_channel;
  if (!ChannelsTakeBits(rule->channels, bits)) return kErrValueNotSupported;
  call.fginst.num_channels = rule->channels;
  g_Sdk.CameraSetIspOutFormat(call.Camera(), OutputFormat(*rule, bits));
  WriteColorSpaceText(call.fginst, rule->name);
  return kOk;
}

// ------------------------------------------------------------- I/O lines

// The mode name is kept as the caller spelled it.
void StoreIoModeName(InstanceData &inst, int slot, const char *text) {
  std::snprintf(inst.szIOMode[slot], sizeof(inst.szIOMode[slot]), "%s", text);
}

Herror SetInput0Mode(SetCall &call) {
  const char *text = nullptr;
  TB_TRY(ReadText(call.value, &text));
  int32_t mode = 0;
  if (!MatchCodedText(kInputModes, text, &mode)) return kErrValueNotSupported;
  g_Sdk.CameraSetInPutIOMode(call.Camera(), 0, mode);
  StoreIoModeName(call.inst, kIoModeInput0, text);
  return kOk;
}

template <int32_t Line, int Slot>
Herror SetOutputMode(SetCall &call) {
  const char *text = nullptr;
  TB_TRY(ReadText(call.value, &text));
  int32_t mode = 0;
  if (!MatchCodedText(kOutputModes, text, &mode)) return kErrValueNotSupported;
  g_Sdk.CameraSetOutPutIOMode(call.Camera(), Line, mode);
  StoreIoModeName(call.inst, Slot, text);
  return kOk;
}

// PWM member: stored also without a camera; with one, the output's pair of
// cycle and duty is sent with the new member.
template <int32_t Line, int32_t InstanceData::*Member>
Herror SetPwm(SetCall &call) {
  int64_t value = 0;
  TB_TRY(ReadInteger(call.value, &value));
  call.inst.*Member = Low32(value);
  if (!call.HasCamera()) return kOk;
  const int32_t cycle = Line == 0 ? call.inst.iPWMOut0Cycle : call.inst.iPWMOut1Cycle;
  const int32_t duty = Line == 0 ? call.inst.iPWMOut0Duty : call.inst.iPWMOut1Duty;
  g_Sdk.CameraSetOutPutPWM(call.Camera(), Line, static_cast<uint32_t>(cycle), static_cast<uint32_t>(duty));
  return kOk;
}

template <int32_t Line>
Herror SetGpo(SetCall &call) {
  int64_t value = 0;
  TB_TRY(ReadInteger(call.value, &value));
  call.inst.iGPOState[Line] = Low32(value);
  if (call.HasCamera()) g_Sdk.CameraSetIOState(call.Camera(), Line, Low32Unsigned(value));
  return kOk;
}

// ------------------------------------------------------- host image part

// A part member of the host record, accepted when value + `other` does not
// exceed `limit` (64-bit arithmetic; no lower bound).
template <int32_t AcqOpenParams::*Field, int32_t AcqOpenParams::*Other, int32_t AcqOpenParams::*Limit>
Herror SetImagePart(SetCall &call) {
  int64_t value = 0;
  TB_TRY(ReadInteger(call.value, &value));
  AcqOpenParams &open = call.fginst.open;
  int64_t sum = 0;
  if (__builtin_add_overflow(value, static_cast<int64_t>(open.*Other), &sum)) return kErrValueNotSupported;
  if (sum > open.*Limit) return kErrValueNotSupported;
  open.*Field = Low32(value);
  return kOk;
}

#undef TB_TRY

// ------------------------------------------------------------------ table

using S = SdkEntryTable;
using R = TbImageResolution;
using P = AcqOpenParams;
constexpr bool kCamera = true;
constexpr bool kNoCamera = false;

// clang-format off
constexpr SetRow kSetTable[] = {
  {"grab_timeout",              LONG_PAR,   kNoCamera, SetGrabTimeout},
  {"camera_play",               kAnyTag,    kNoCamera, CameraPlay},
  {"software_trig",             kAnyTag,    kCamera,   SoftwareTrigger},
  {"camera_pause",              kAnyTag,    kNoCamera, CameraPause},
  {"show_camera_settings",      kAnyTag,    kCamera,   ShowCameraSettings},
  {"shutter",                   kAnyTag,    kCamera,   SetShutter},
  {"contrast",                  kAnyTag,    kCamera,   SetInt32<&S::CameraSetContrast>},
  {"gamma",                     kAnyTag,    kCamera,   SetInt32<&S::CameraSetGamma>},
  {"exposure_mode",             kAnyTag,    kCamera,   SetInt32<&S::CameraSetAeState>},
  {"auto_exposure_target",      kAnyTag,    kCamera,   SetInt32<&S::CameraSetAeTarget>},
  {"frame_speed",               kAnyTag,    kCamera,   SetInt32<&S::CameraSetFrameSpeed>},
  {"anti_flick",                kAnyTag,    kCamera,   SetAntiFlick},
  {"horizontal_mirror_enable",  STRING_PAR, kCamera,   SetMirror<kTbMirrorHorizontal>},
  {"vertical_mirror_enable",    STRING_PAR, kCamera,   SetMirror<kTbMirrorVertical>},
  {"sharpness",                 kAnyTag,    kCamera,   SetInt32<&S::CameraSetSharpness>},
  {"noise_reduction_2d",        STRING_PAR, kCamera,   SetChoice<&S::CameraSetNoiseFilter, kEnableChoice>},
  {"noise_reduction_3d",        STRING_PAR, kCamera,   SetNoiseReduction3D},
  {"rotate",                    STRING_PAR, kCamera,   SetRotate},
  {"monochrome_enable",         STRING_PAR, kCamera,   SetChoice<&S::CameraSetMonochrome, kEnableChoice>},
  {"inverse_enable",            STRING_PAR, kCamera,   SetChoice<&S::CameraSetInverse, kEnableChoice>},
  {"resolution",                kAnyTag,    kCamera,   SetResolution},
  {"resolution_mod",            STRING_PAR, kCamera,   SetResolutionMod},
  {"offsetX",                   kAnyTag,    kCamera,   SetRegionOffset<&R::iHOffsetFOV>},
  {"offsetY",                   kAnyTag,    kCamera,   SetRegionOffset<&R::iVOffsetFOV>},
  {"width",                     kAnyTag,    kCamera,   SetRegionSize<&R::iWidthFOV, &R::iWidth>},
  {"height",                    kAnyTag,    kCamera,   SetRegionSize<&R::iHeightFOV, &R::iHeight>},
  {"trigger_mode",              kAnyTag,    kCamera,   SetInt32<&S::CameraSetTriggerMode>},
  {"trigger_level_jitter_time", kAnyTag,    kCamera,   SetUInt32<&S::CameraSetExtTrigJitterTime>},
  {"trigger_delay_time",        kAnyTag,    kCamera,   SetUInt32<&S::CameraSetTriggerDelayTime>},
  {"trigger_shutter_mode",      STRING_PAR, kCamera,   SetChoice<&S::CameraSetExtTrigShutterType, kTriggerShutterChoice>},
  {"strobe_mode",               STRING_PAR, kCamera,   SetChoice<&S::CameraSetStrobeMode, kStrobeModeChoice>},
  {"strobe_polarity",           STRING_PAR, kCamera,   SetChoice<&S::CameraSetStrobePolarity, kStrobePolarityChoice>},
  {"strobe_delay_time",         kAnyTag,    kCamera,   SetUInt32<&S::CameraSetStrobeDelayTime>},
  {"strobe_pulse_width",        kAnyTag,    kCamera,   SetUInt32<&S::CameraSetStrobePulseWidth>},
  {"color_temperature",         kAnyTag,    kCamera,   ColourSensorOnly<SetColorTemperature>},
  {"red_gain",                  kAnyTag,    kCamera,   ColourSensorOnly<SetChannelGain<kRed>>},
  {"green_gain",                kAnyTag,    kCamera,   ColourSensorOnly<SetChannelGain<kGreen>>},
  {"blue_gain",                 kAnyTag,    kCamera,   ColourSensorOnly<SetChannelGain<kBlue>>},
  {"saturation",                kAnyTag,    kCamera,   ColourSensorOnly<SetInt32<&S::CameraSetSaturation>>},
  {"gain",                      kAnyTag,    kCamera,   SetAnalogGain},
  {"bits_per_channel",          LONG_PAR,   kNoCamera, SetBitsPerChannel},
  {"color_space",               STRING_PAR, kCamera,   SetColorSpace},
  {"In0Mod",                    STRING_PAR, kCamera,   SetInput0Mode},
  {"Out0Mod",                   STRING_PAR, kCamera,   SetOutputMode<0, kIoModeOutput0>},
  {"Out1Mod",                   STRING_PAR, kCamera,   SetOutputMode<1, kIoModeOutput1>},
  {"PWMOut0Cycle",              kAnyTag,    kNoCamera, SetPwm<0, &InstanceData::iPWMOut0Cycle>},
  {"PWMOut0Duty",               kAnyTag,    kNoCamera, SetPwm<0, &InstanceData::iPWMOut0Duty>},
  {"PWMOut1Cycle",              kAnyTag,    kNoCamera, SetPwm<1, &InstanceData::iPWMOut1Cycle>},
  {"PWMOut1Duty",               kAnyTag,    kNoCamera, SetPwm<1, &InstanceData::iPWMOut1Duty>},
  {"GPO0",                      kAnyTag,    kNoCamera, SetGpo<0>},
  {"GPO1",                      kAnyTag,    kNoCamera, SetGpo<1>},
  {"GPO2",                      kAnyTag,    kNoCamera, SetGpo<2>},
  {"GPO3",                      kAnyTag,    kNoCamera, SetGpo<3>},
  {"start_column",              kAnyTag,    kNoCamera, SetImagePart<&P::start_col, &P::image_width, &P::horizontal_resolution>},
  {"start_row",                 kAnyTag,    kNoCamera, SetImagePart<&P::start_row, &P::image_height, &P::vertical_resolution>},
  {"image_width",               kAnyTag,    kNoCamera, SetImagePart<&P::image_width, &P::start_col, &P::horizontal_resolution>},
  {"image_height",              kAnyTag,    kNoCamera, SetImagePart<&P::image_height, &P::start_row, &P::vertical_resolution>},
};
// clang-format on

const SetRow *FindSetRow(const char *name) {
  for (const SetRow &row : kSetTable)
    if (EqualsIgnoreCase(name, row.name)) return &row;
  return nullptr;
}

Herror SetParam(AcqInstance *fginst, const char *name, const Hcpar *value, int32_t num) {
  const SetRow *row = FindSetRow(name);
  if (row == nullptr) return kErrUnknownParam;
  // The host passes the number of values it gives; with none there is nothing to read.
  if (num < 1) return kErrValueNotSupported;
  // A missing value reads as one without a type: the rows that read a value refuse it.
  static const Hcpar kNoValue{};
  if (value == nullptr) value = &kNoValue;
  if (row->required_tag != kAnyTag && value->type != row->required_tag) return kErrWrongType;
  // Only a handle that went through the open request has a slot.
  if (fginst == nullptr || fginst->currInst == nullptr) return kErrNoDevice;
  SetCall call{*fginst, *fginst->currInst, *value};
  if (row->needs_camera && !call.HasCamera()) return kOk;
  return row->handler(call);
}

}  // namespace
}  // namespace tb::params

Herror FGSetParam(Hproc_handle /*proc_id*/, AcqInstance *fginst, char *param, Hcpar *value, int32_t num) noexcept {
  try {
    return tb::params::SetParam(fginst, param, value, num);
  } catch (...) {
    return tb::kErrOutOfMemory;  // nothing here allocates; no exception leaves the module regardless
  }
}

// The set-parameter entry: the rows of params/ParamTable.h with their set
// column, each with the type tag it insists on (if any), whether it works
// without a camera, and its handler. The row whose name equals the request
// (ignoring ASCII case) decides.
//
// Order of one request: the tag test of rows that insist on a tag; then, for
// rows that need a camera, a handle without camera returns kOk untouched; then
// the handler reads and checks the value and acts. Rows that work without a
// camera (grab timeout, play and pause flags, PWM and GPO stores, the host's
// own parameters) test the camera themselves. Camera SDK results are not
// examined: the camera's own answer is what the get entry later reads back.

#include <cstdio>
#include <exception>
#include <string_view>

#include "halcon/HostErrors.h"
#include "host/Entries.h"
#include "host/HostCall.h"
#include "host/HostText.h"
#include "params/Channel.h"
#include "params/Choices.h"
#include "params/ColorSpaces.h"
#include "params/ParamTable.h"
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

  bool HasCamera() const { return ::HasCamera(inst); }
  TbCameraHandle Camera() const { return inst.hCamera; }
  bool IsMonoSensor() const { return inst.tCapability.bMonoSensor != 0; }
};

using SetHandler = Herror (*)(SetCall &);

// The set column of a row.
struct SetRule {
  int32_t required_tag;  // kAnyTag, LONG_PAR or STRING_PAR
  bool needs_camera;     // false: the handler runs, and tests the camera itself
  SetHandler handler;    // null: the parameter cannot be set
};

constexpr int32_t kAnyTag = 0;
constexpr bool kCamera = true;
constexpr bool kNoCamera = false;

constexpr SetRule Set(int32_t required_tag, bool needs_camera, SetHandler handler) {
  return SetRule{required_tag, needs_camera, handler};
}
constexpr SetRule kNoSet{kAnyTag, kCamera, nullptr};

// The value type of an SDK setter of one 32-bit value: int32_t or uint32_t.
template <typename Operation>
struct SetterValue;
template <typename T>
struct SetterValue<TbStatus (*SdkEntryTable::*)(TbCameraHandle, T)> {
  using type = T;
};

// Returns from a handler with the status of a value read that failed.
#define TB_TRY(expression)                           \
  do {                                               \
    const Herror tb_status_ = (expression);          \
    if (host::Failed(tb_status_)) return tb_status_; \
  } while (false)

// ------------------------------------------------------------ generic rows

// Integer passed on as its low 32 bits, signed or unsigned (times in
// microseconds) as the operation takes it.
template <auto Operation>
Herror SetInteger(SetCall &call) {
  int64_t value = 0;
  TB_TRY(ReadInteger(call.value, &value));
  using Value = typename SetterValue<decltype(Operation)>::type;
  (g_Sdk.*Operation)(call.Camera(), static_cast<Value>(Low32Unsigned(value)));
  return kOk;
}

// One of two texts, passed on as code 0 or 1.
template <auto Operation, const BinaryChoice &Choice>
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
  call.inst.llGrabTimeout = call.value.par.l;  // the whole 64-bit value; LONG_PAR tested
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
  const std::string_view device = host::FieldText(call.fginst.open.device);
  std::snprintf(title, sizeof(title), "[%.*s]%s", static_cast<int>(device.size()), device.data(), "Camera Settings");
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
  const int64_t bits = call.value.par.l;  // LONG_PAR tested
  bool accepted = false;
  for (const int64_t candidate : kSettableBitsPerChannel) accepted = accepted || bits == candidate;
  if (!accepted) return kErrValueNotSupported;
  if (call.HasCamera()) {
    if (!ChannelsTakeBits(call.fginst.num_channels, bits)) return kErrValueNotSupported;
    if (call.fginst.num_channels == kGrayRule.channels)
      g_Sdk.CameraSetIspOutFormat(call.Camera(), OutputFormat(kGrayRule, static_cast<int32_t>(bits)));
  }
  call.fginst.open.bits_per_channel = static_cast<int32_t>(bits);
  return kOk;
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
  host::CopyToField(call.fginst.open.color_space, rule->name);
  return kOk;
}

// ------------------------------------------------------------- I/O lines

// The mode name is kept as the caller spelled it.
void StoreIoModeName(InstanceData &inst, int place, const char *text) {
  host::CopyToField(inst.szIOMode[place], text);
}

Herror SetInput0Mode(SetCall &call) {
  const char *text = nullptr;
  TB_TRY(ReadText(call.value, &text));
  int32_t mode = 0;
  if (!MatchCodedText(kInputModes, text, &mode)) return kErrValueNotSupported;
  g_Sdk.CameraSetInPutIOMode(call.Camera(), 0, mode);
  StoreIoModeName(call.inst, kIn0Mod, text);
  return kOk;
}

template <int32_t Line, int Place>
Herror SetOutputMode(SetCall &call) {
  const char *text = nullptr;
  TB_TRY(ReadText(call.value, &text));
  int32_t mode = 0;
  if (!MatchCodedText(kOutputModes, text, &mode)) return kErrValueNotSupported;
  g_Sdk.CameraSetOutPutIOMode(call.Camera(), Line, mode);
  StoreIoModeName(call.inst, Place, text);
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
using I = InstanceData;

struct SetRow {
  const char *name;
  ParamType type;
  SetRule rule;
};

#define TB_SET_ROW(name, type, list, description, values, range, set, get) SetRow{name, type, set},
constexpr SetRow kSetTable[] = {TB_INTERFACE_PARAMS(TB_SET_ROW) TB_HOST_PARAMS(TB_SET_ROW)};
#undef TB_SET_ROW

// A text parameter takes texts only, and a row that insists on a tag insists
// on its parameter's own. (Rows that cannot be set are read-only integers.)
constexpr bool TagsFitTypes() {
  for (const SetRow &row : kSetTable) {
    if ((row.type == kText) != (row.rule.required_tag == STRING_PAR)) return false;
    if (row.rule.required_tag == LONG_PAR && row.type != kInteger) return false;
  }
  return true;
}
static_assert(TagsFitTypes(), "a set row's type tag does not fit its parameter's type");

// The set rule of the parameter named (ignoring case); null when it cannot be set.
const SetRule *FindSetRule(const char *name) {
  for (const SetRow &row : kSetTable)
    if (row.rule.handler != nullptr && EqualsIgnoreCase(name, row.name)) return &row.rule;
  return nullptr;
}

Herror SetParam(AcqInstance *fginst, const char *name, const Hcpar *value, int32_t num) {
  const SetRule *rule = FindSetRule(name);
  if (rule == nullptr) return kErrUnknownParam;
  // The host passes the number of values it gives; with none there is nothing to read.
  if (num < 1) return kErrValueNotSupported;
  // A missing value reads as one without a type: the rows that read a value refuse it.
  static const Hcpar kNoValue{};
  if (value == nullptr) value = &kNoValue;
  if (rule->required_tag != kAnyTag && value->type != rule->required_tag) return kErrWrongType;
  // Only a handle that went through the open request has a slot.
  if (fginst == nullptr || fginst->currInst == nullptr) return kErrNoDevice;
  SetCall call{*fginst, *fginst->currInst, *value};
  if (rule->needs_camera && !call.HasCamera()) return kOk;
  return rule->handler(call);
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

// The get-parameter entry: the rows of params/ParamTable.h with their get
// column, then the catalogue queries. Most values are read live from the
// camera; a handle without a camera answers each row's default. Outputs of
// the SDK are cleared before each call, so a refused call answers 0. Reading
// the region rows refreshes the slot's copy of the camera's resolution
// record; nothing else is changed.

#include <exception>

#include "halcon/HostErrors.h"
#include "host/Entries.h"
#include "params/Answer.h"
#include "params/Catalogue.h"
#include "params/Channel.h"
#include "params/Choices.h"
#include "params/ColorSpaces.h"
#include "params/Defaults.h"
#include "params/ParamTable.h"
#include "params/Region.h"
#include "params/TextCompare.h"
#include "params/ValueReading.h"
#include "sdk/SdkEntryTable.h"
#include "state/InstanceData.h"

namespace tb::params {
namespace {

using sdk::g_Sdk;
using sdk::SdkEntryTable;

// Which camera a row reads from: any, or only a colour one (a monochrome
// sensor answers the row's default, as a handle without a camera does).
enum CameraNeed : uint8_t { kAnyCamera, kColourCamera };

struct GetCall {
  const AcqInstance &fginst;
  InstanceData &inst;
  Hcpar &out;

  bool HasCamera() const { return ::HasCamera(inst); }
  TbCameraHandle Camera() const { return inst.hCamera; }
  bool HasColourCamera() const { return HasCamera() && inst.tCapability.bMonoSensor == 0; }
  bool Has(CameraNeed need) const { return need == kColourCamera ? HasColourCamera() : HasCamera(); }
};

using GetHandler = void (*)(GetCall &);

// The get column of a row: its handler, null when the parameter cannot be read.
constexpr GetHandler Get(GetHandler handler) {
  return handler;
}
constexpr GetHandler kNoGet = nullptr;

// The value type of an SDK getter of one 32-bit value: int32_t or uint32_t.
template <typename Operation>
struct GetterValue;
template <typename T>
struct GetterValue<TbStatus (*SdkEntryTable::*)(TbCameraHandle, T *)> {
  using type = T;
};

// ------------------------------------------------------------ generic rows

// 32-bit camera value: signed ones sign-extended, unsigned ones (times in
// microseconds) zero-extended; `Fallback` without the camera the row needs.
template <auto Operation, int32_t Fallback, CameraNeed Need = kAnyCamera>
void GetInteger(GetCall &call) {
  if (!call.Has(Need)) return PutInteger(call.out, Fallback);
  typename GetterValue<decltype(Operation)>::type value = 0;
  (g_Sdk.*Operation)(call.Camera(), &value);
  PutInteger(call.out, static_cast<int64_t>(value));
}

// Code 0 answers the choice's `off` text, any other its `on` text; `off` without a camera.
template <auto Operation, const BinaryChoice &Choice>
void GetChoice(GetCall &call) {
  if (!call.HasCamera()) return PutText(call.out, Choice.Off());
  int32_t code = 0;
  (g_Sdk.*Operation)(call.Camera(), &code);
  PutText(call.out, ChoiceText(Choice, code));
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

// From the handle's channel count, no SDK call.
void GetColorSpace(GetCall &call) {
  PutText(call.out, ColorSpaceOfChannels(call.fginst.num_channels));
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

template <int Place>
void GetIoMode(GetCall &call) {
  PutText(call.out, call.inst.szIOMode[Place]);
}

template <int32_t InstanceData::*Member>
void GetPwm(GetCall &call) {
  PutInteger(call.out, static_cast<int64_t>(static_cast<uint32_t>(call.inst.*Member)));
}

// ------------------------------------------------------------------ table

using S = SdkEntryTable;
using R = TbImageResolution;
using I = InstanceData;
namespace D = defaults;

struct GetRow {
  const char *name;
  GetHandler handler;
};

#define TB_GET_ROW(name, type, list, description, values, range, set, get) GetRow{name, get},
constexpr GetRow kGetTable[] = {TB_INTERFACE_PARAMS(TB_GET_ROW) TB_HOST_PARAMS(TB_GET_ROW)};
#undef TB_GET_ROW

// The handler of the parameter named (ignoring case); null when it cannot be read.
GetHandler FindGetHandler(const char *name) {
  for (const GetRow &row : kGetTable)
    if (row.handler != nullptr && EqualsIgnoreCase(name, row.name)) return row.handler;
  return nullptr;
}

Herror GetParam(AcqInstance *fginst, const char *name, Hcpar *values, int32_t *num_values) {
  if (values == nullptr || num_values == nullptr) return kErrUnknownParam;  // nowhere to answer
  *num_values = 1;
  if (const GetHandler handler = FindGetHandler(name)) {
    // Only a handle that went through the open request has a slot.
    if (fginst == nullptr || fginst->currInst == nullptr) return kErrNoDevice;
    GetCall call{*fginst, *fginst->currInst, values[0]};
    handler(call);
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

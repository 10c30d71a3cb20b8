// The open entry: turns the slot the open request handed out into an open
// camera. It enumerates the cameras, selects one by display name (or the first
// for "default"), initialises it, checks the host's open parameters against
// what the camera can do, allocates the board with its frame buffer from the
// host, and starts the video stream. Every failure after the camera's
// initialisation goes through ReleaseOpenResources, so that the slot is free
// again and nothing of the host's memory is kept.
#include "device/Open.h"

#include <cstring>
#include <exception>
#include <limits>
#include <string>

#include "device/DeviceList.h"
#include "device/FrameBufferSize.h"
#include "halcon/HostErrors.h"
#include "host/Entries.h"
#include "host/HostCall.h"
#include "host/HostText.h"
#include "messages/MessageTable.h"
#include "params/ColorSpaces.h"
#include "params/Defaults.h"
#include "platform/MessageBox.h"
#include "sdk/SdkEntryTable.h"
#include "state/ModuleState.h"

namespace {

using tb::host::CopyToField;
using tb::host::FieldEqualsNoCase;
using tb::host::FieldText;
using tb::params::AcceptsBits;
using tb::params::ColorSpaceRule;
using tb::params::OutputFormat;
using tb::sdk::g_Sdk;

namespace D = tb::params::defaults;

// The device text that selects the first camera found.
constexpr const char *kFirstCameraDevice = "default";
constexpr int32_t kMaxPort = 3;
constexpr int32_t kRequiredLineIn = 0;
// External triggering needs a software or hardware mode beside continuous.
constexpr int32_t kMinTriggerModesForExternal = 3;

constexpr const char *kGenericNotString = "Generic parameter accepts only string values!";

// Shows one of the open's messages in the module's language and waits for the user.
void ShowOpenMessage(int message) {
  tb::platform::ShowMessageBox(GetMessageText(message, giLanguage), "", CodePageOfLanguage(giLanguage));
}

// Index in g_DeviceList of the requested device, or -1. For "default" the first
// camera is taken and its display name replaces the host record's device text,
// so that the board and the duplicate check both see display names.
int SelectDevice(AcqOpenParams &params) {
  if (FieldEqualsNoCase(params.device, kFirstCameraDevice)) {
    CopyToField(params.device, GetDeviceFriendlyName(g_DeviceList[0]));
    return 0;
  }
  for (int i = 0; i < giCameraCounts; ++i)
    if (FieldEqualsNoCase(params.device, GetDeviceFriendlyName(g_DeviceList[i]))) return i;
  return -1;
}

bool MediaTypeOffersBits(const TbCapability &capability, int32_t bits) {
  int32_t count = capability.iMediaTypeCount;
  if (count > kTbMaxMediaTypes) count = kTbMaxMediaTypes;
  for (int32_t i = 0; i < count; ++i)
    if (capability.tMediaTypes[i].iBitDepth == bits) return true;
  return false;
}

// HALCON passes a single -1 (integer or real) when no generic parameter is given.
bool GenericListIsAbsent(const Hcpar *list, int32_t count) {
  if (list == nullptr || count <= 0) return true;
  if (count != 1) return false;
  int64_t as_integer = 0;
  double as_real = 0.0;
  std::memcpy(&as_integer, &list[0].par, sizeof as_integer);
  std::memcpy(&as_real, &list[0].par, sizeof as_real);
  return as_integer == -1 || as_real == -1.0;
}

bool GenericListIsStrings(const Hcpar *list, int32_t count) {
  if (GenericListIsAbsent(list, count)) return true;
  for (int32_t i = 0; i < count; ++i)
    if (list[i].type != STRING_PAR) return false;
  return true;
}

bool DeviceOpenInOtherSlot(const InstanceData &slot, const AcqOpenParams &params) {
  for (const InstanceData &other : g_InstanceTable) {
    if (other.iSlotIndex == slot.iSlotIndex || other.board == nullptr) continue;
    if (FieldEqualsNoCase(params.device, FieldText(other.board->szDeviceName))) return true;
  }
  return false;
}

// Stores a worked-out size into the host record. A size beyond 32 bits only
// comes from a start offset far outside the sensor, whose region is refused
// anyway; the field then keeps its 0.
void StoreSize(int32_t &field, int64_t size) {
  if (size >= std::numeric_limits<int32_t>::min() && size <= std::numeric_limits<int32_t>::max())
    field = static_cast<int32_t>(size);
}

// The requested region against the sensor. A zero width or height means "the
// rest of the sensor, centred" (the sensor less twice the start offset) and is
// written into the host record before the check; a region that leaves no
// image does not fit either.
bool ApplyRegion(AcqOpenParams &params, int32_t sensor_width, int32_t sensor_height) {
  int64_t width = params.image_width;
  int64_t height = params.image_height;
  if (width == 0) {
    width = static_cast<int64_t>(sensor_width) - 2 * static_cast<int64_t>(params.start_col);
    StoreSize(params.image_width, width);
  }
  if (height == 0) {
    height = static_cast<int64_t>(sensor_height) - 2 * static_cast<int64_t>(params.start_row);
    StoreSize(params.image_height, height);
  }
  if (sensor_width <= 0 || sensor_height <= 0) return false;
  if (width <= 0 || height <= 0) return false;
  return params.start_col + width <= sensor_width && params.start_row + height <= sensor_height;
}

// Open, check: what the request asks against what the camera offers. Once
// the colour space is accepted, and before the remaining checks, it sets the
// handle's channel count and the camera's output format.
Herror CheckRequestAndSetFormat(AcqInstance *fginst, InstanceData *slot) {
  const AcqOpenParams &params = fginst->open;
  const TbCapability &capability = slot->tCapability;

  if (params.port < 0 || params.port > kMaxPort || params.line_in != kRequiredLineIn) return tb::kErrValueNotSupported;

  if (!MediaTypeOffersBits(capability, params.bits_per_channel)) {
    ShowOpenMessage(kMsgBadBitsPerChannel);
    return tb::kErrValueNotSupported;
  }

  const ColorSpaceRule *rule = tb::params::FindColorSpaceRule(FieldText(params.color_space));
  if (rule == nullptr) return tb::kErrValueNotSupported;
  if (!AcceptsBits(*rule, params.bits_per_channel)) {
    ShowOpenMessage(kMsgBadBitsPerChannel);
    return tb::kErrValueNotSupported;
  }
  fginst->num_channels = rule->channels;
  g_Sdk.CameraSetIspOutFormat(slot->hCamera, OutputFormat(*rule, params.bits_per_channel));

  if (params.external_trigger && capability.iTriggerModeCount < kMinTriggerModesForExternal) {
    ShowOpenMessage(kMsgNoExternalTrigger);
    return tb::kErrValueNotSupported;
  }

  if (DeviceOpenInOtherSlot(*slot, params)) return tb::kErrDeviceBusy;
  return tb::kOk;
}

// Open, allocate: the slot's board. The open request hands out only a slot
// without one, so every board belongs to the one handle that opened it.
Herror AllocateBoard(Hproc_handle proc_id, const AcqOpenParams &params, InstanceData *slot) {
  BoardData *board = nullptr;
  const Herror status = tb::host::CheckedAlloc(proc_id, sizeof(BoardData), tb::host::traced::kAllocBoard, &board);
  if (tb::host::Failed(status)) return status;
  std::memset(board, 0, sizeof *board);
  CopyToField(board->szDeviceName, FieldText(params.device));
  slot->board = board;
  return tb::kOk;
}

// Open, geometry: the sensor's size into the host record and the region
// worked out against it; false when the region does not fit the sensor.
bool ApplyGeometry(AcqInstance *fginst, const TbCapability &capability) {
  AcqOpenParams &params = fginst->open;
  const int32_t sensor_width = capability.iMaxWidth;
  const int32_t sensor_height = capability.iMaxHeight;
  params.horizontal_resolution = sensor_width;
  fginst->delivered_width = sensor_width;
  params.vertical_resolution = sensor_height;
  fginst->delivered_height = sensor_height;
  fginst->after_generic = 0;
  return ApplyRegion(params, sensor_width, sensor_height);
}

// Open, allocate: the new board's frame buffers, each for the sensor's largest frame.
Herror AllocateFrameBuffers(Hproc_handle proc_id, InstanceData *slot, const TbCapability &capability) {
  // Sized in 64 bits: a large sensor must not wrap into a buffer smaller than
  // the frames processed into it. Both sizes are positive here.
  const uint64_t buffer_bytes = tb::device::FrameBufferBytes(static_cast<uint64_t>(capability.iMaxWidth),
                                                             static_cast<uint64_t>(capability.iMaxHeight));
  if (buffer_bytes > std::numeric_limits<size_t>::max()) return tb::kErrOutOfMemory;
  const size_t frame_buffer_size = static_cast<size_t>(buffer_bytes);

  BoardData *board = slot->board;
  const int32_t buffer_count = FrameBuffersInUse(*slot);
  for (int32_t i = 0; i < buffer_count; ++i) {
    const Herror status = tb::host::CheckedAlloc(proc_id, frame_buffer_size, tb::host::traced::kAllocFrameBuffer,
                                                 &board->BoardFrameBuffer[i]);
    if (tb::host::Failed(status)) {
      board->BoardFrameBuffer[i] = nullptr;  // nothing of a failed allocation is kept
      return status;
    }
  }
  return tb::kOk;
}

// Open, start: the handle counts as open, the camera streams, and the slot's
// I/O modes and PWM settings start from their defaults.
void StartCamera(InstanceData *slot) {
  ++giOpenCount;
  ++slot->board->iRefCount;
  g_Sdk.CameraPlay(slot->hCamera);
  CopyToField(slot->szIOMode[kIn0Mod], D::kIn0ModName);
  CopyToField(slot->szIOMode[kOut0Mod], D::kOut0ModName);
  CopyToField(slot->szIOMode[kOut1Mod], D::kOut1ModName);
  slot->iPWMOut0Cycle = D::kPwmCycle;
  slot->iPWMOut1Cycle = D::kPwmCycle;
  slot->iPWMOut0Duty = D::kPwmDuty;
  slot->iPWMOut1Duty = D::kPwmDuty;
}

// The open's steps from the camera's initialisation on; `slot` holds the
// camera. Check, allocate, start: whatever fails releases what this open took.
Herror OpenInitialisedCamera(Hproc_handle proc_id, AcqInstance *fginst, InstanceData *slot) {
  std::memset(&slot->tCapability, 0, sizeof slot->tCapability);
  g_Sdk.CameraGetCapability(slot->hCamera, &slot->tCapability);
  g_Sdk.CameraGetImageResolution(slot->hCamera, &slot->tResolution);
  const TbCapability &capability = slot->tCapability;

  const Herror checked = CheckRequestAndSetFormat(fginst, slot);
  if (tb::host::Failed(checked)) return ReleaseOpenResources(proc_id, slot, checked);

  const Herror allocated = AllocateBoard(proc_id, fginst->open, slot);
  if (tb::host::Failed(allocated)) return ReleaseOpenResources(proc_id, slot, allocated);

  if (!GenericListIsStrings(fginst->generic, fginst->num_generic)) {
    if (HDoLowError) IOPrintErrorMessage(const_cast<char *>(kGenericNotString));
    return ReleaseOpenResources(proc_id, slot, tb::kErrWrongType);
  }

  if (!ApplyGeometry(fginst, capability)) return ReleaseOpenResources(proc_id, slot, tb::kErrImagePart);

  const Herror buffers = AllocateFrameBuffers(proc_id, slot, capability);
  if (tb::host::Failed(buffers)) return ReleaseOpenResources(proc_id, slot, buffers);

  StartCamera(slot);
  return tb::kOk;
}

Herror OpenCamera(Hproc_handle proc_id, AcqInstance *fginst) {
  InstanceData *slot = fginst->currInst;

  fginst->async_grab = false;
  slot->bGrabStarted = 0;
  slot->iFrameBufferCount = D::kFrameBufferCount;
  slot->llGrabTimeout = D::kGrabTimeoutMs;
  std::memset(&slot->tResolution, 0, sizeof slot->tResolution);

  if (!EnumerateCameras()) return tb::kErrNoDevice;

  int device_index = -1;
  try {
    device_index = SelectDevice(fginst->open);
  } catch (const std::exception &) {
    return tb::kErrOutOfMemory;
  }
  if (device_index < 0) return tb::kErrNoDevice;

  // The handle reaches the slot only once the camera is initialised, so that a
  // refused initialisation leaves nothing in it to release.
  TbCameraHandle camera = 0;
  if (g_Sdk.CameraInit(&g_DeviceList[device_index], -1, -1, &camera) != kTbOk) return tb::kErrNoDevice;
  slot->hCamera = camera;
  return OpenInitialisedCamera(proc_id, fginst, slot);
}

}  // namespace

Herror ReleaseOpenResources(Hproc_handle proc_id, InstanceData *slot, Herror error) noexcept {
  BoardData *board = slot->board;
  if (board != nullptr) {
    const int32_t buffer_count = FrameBuffersInUse(*slot);
    for (int32_t i = 0; i < buffer_count; ++i) {
      if (board->BoardFrameBuffer[i] == nullptr) continue;
      tb::host::Free(proc_id, board->BoardFrameBuffer[i], tb::host::memcheck::kReleaseFrameBuffer);
      board->BoardFrameBuffer[i] = nullptr;
    }
    tb::host::Free(proc_id, board, tb::host::memcheck::kReleaseBoard);
  }
  slot->board = nullptr;
  if (HasCamera(*slot)) {
    g_Sdk.CameraUnInit(slot->hCamera);
    slot->hCamera = 0;
  }
  return error;
}

Herror FGOpen(Hproc_handle proc_id, AcqInstance *fginst) noexcept {
  if (fginst == nullptr || fginst->currInst == nullptr) return tb::kErrNoDevice;
  try {
    return OpenCamera(proc_id, fginst);
  } catch (...) {
    // Nothing below throws once the camera is held; this only keeps the host boundary clean.
    return tb::kErrOutOfMemory;
  }
}

// Registration with the host and the hand-out of instance slots.
#include <cstring>

#include "halcon/HostErrors.h"
#include "host/Entries.h"
#include "host/HostText.h"
#include "params/Defaults.h"
#include "state/ModuleState.h"

namespace {

// What registration tells the host about the interface. The interface
// version names the record layout the module was built for: a current HALCON
// refuses or misreads a record claiming an older one.
constexpr int32_t kInterfaceVersion = kHalconInterfaceVersion;
constexpr bool kInterfaceAvailable = true;
constexpr int32_t kInstancesAtRegistration = 0;

namespace D = tb::params::defaults;

void ResetSlots() {
  for (int32_t index = 0; index < kMaxInstances; ++index) {
    std::memset(static_cast<void *>(&g_InstanceTable[index]), 0, sizeof g_InstanceTable[index]);
    g_InstanceTable[index].iSlotIndex = index;
  }
}

void WriteEntries(AcqClass *fgclass) {
  fgclass->OpenRequest = FGOpenRequest;
  fgclass->Open = FGOpen;
  fgclass->Close = FGClose;
  fgclass->Grab = FGGrab;
  fgclass->GrabStartAsync = FGGrabStartAsync;
  fgclass->GrabAsync = FGGrabAsync;
  fgclass->GrabData = FGGrabData;
  fgclass->GrabDataAsync = FGGrabDataAsync;
  fgclass->Info = FGInfo;
  fgclass->SetParam = FGSetParam;
  fgclass->GetParam = FGGetParam;
  fgclass->SetLut = SetInstParam;
  fgclass->GetLut = FGGetLut;
  fgclass->Reserved1 = FGReserved;
  fgclass->Reserved2 = reinterpret_cast<FgGetCallbackFn>(FGReserved);
}

void WriteDefaults(AcqOpenParams &defaults) {
  defaults.horizontal_resolution = D::kOpenHorizontalResolution;
  defaults.vertical_resolution = D::kOpenVerticalResolution;
  defaults.image_width = D::kOpenImageWidth;
  defaults.image_height = D::kOpenImageHeight;
  defaults.start_row = D::kOpenStartRow;
  defaults.start_col = D::kOpenStartColumn;
  defaults.field = D::kOpenField;
  defaults.bits_per_channel = D::kOpenBitsPerChannel;
  tb::host::CopyToField(defaults.color_space, D::kOpenColorSpace);
  defaults.gain = D::kOpenGain;
  defaults.external_trigger = D::kOpenExternalTrigger;
  tb::host::CopyToField(defaults.camera_type, D::kOpenCameraType);
  tb::host::CopyToField(defaults.device, D::kOpenDevice);
  defaults.port = D::kOpenPort;
  defaults.line_in = D::kOpenLineIn;
}

}  // namespace

// The module's one export: registers the interface with the host's class record.
extern "C" Herror FGInit(Hproc_handle /*proc_id*/, AcqClass *fgclass) noexcept {
  if (!gbSdkReady || !fgclass) return tb::kErrRefused;

  // Every slot starts over; open handles are dropped, not closed.
  ResetSlots();

  fgclass->interface_version = kInterfaceVersion;
  fgclass->interface_available = kInterfaceAvailable;
  fgclass->current_instances = kInstancesAtRegistration;
  fgclass->num_instances = kMaxInstances;
  WriteEntries(fgclass);
  WriteDefaults(fgclass->defaults);

  giOpenCount = 0;
  fgClass = fgclass;
  return tb::kOk;
}

// Ties a new host handle to the lowest free slot. The slot becomes taken only
// when the open entry gives it a board, so two requests without a successful
// open between them get the same slot.
AcqInstance **FGOpenRequest(Hproc_handle /*proc_id*/, AcqInstance *fginst) noexcept {
  if (!fgClass || !fginst) return nullptr;
  if (giOpenCount >= kMaxInstances) return nullptr;
  for (int32_t index = 0; index < kMaxInstances; ++index) {
    InstanceData &slot = g_InstanceTable[index];
    if (slot.board == nullptr) {
      fginst->currInst = &slot;
      return &fgClass->instance[index];
    }
  }
  return nullptr;
}

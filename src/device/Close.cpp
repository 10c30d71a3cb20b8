// The close entry: releases the camera in the SDK, frees the frame buffers and
// the board through the host allocator, and frees the slot for the next open
// request. Every board belongs to the one slot whose open allocated it.
#include "halcon/HostErrors.h"
#include "host/Entries.h"
#include "host/HostCall.h"
#include "sdk/SdkEntryTable.h"
#include "state/ModuleState.h"

namespace {

namespace traced = tb::host::traced;

Herror CloseSlot(Hproc_handle proc_id, InstanceData *slot) {
  slot->bGrabStarted = 0;
  if (HasCamera(*slot)) {
    tb::sdk::g_Sdk.CameraUnInit(slot->hCamera);
    slot->hCamera = 0;
  }

  // A slot whose open failed has nothing more to free.
  BoardData *board = slot->board;
  if (board == nullptr) return tb::kOk;

  const int32_t buffer_count = FrameBuffersInUse(*slot);
  for (int32_t i = 0; i < buffer_count; ++i) {
    if (board->BoardFrameBuffer[i] == nullptr) continue;
    // A failed free keeps the slot taken: its board is still the host's to account for.
    const Herror status = tb::host::CheckedFree(proc_id, board->BoardFrameBuffer[i], traced::kFreeFrameBuffer);
    if (tb::host::IsHostError(status)) return status;
    board->BoardFrameBuffer[i] = nullptr;
  }

  const Herror status = tb::host::CheckedFree(proc_id, board, traced::kFreeBoard);
  if (tb::host::IsHostError(status)) return status;

  --giOpenCount;
  slot->board = nullptr;
  return tb::kOk;
}

}  // namespace

Herror FGClose(Hproc_handle proc_id, AcqInstance *fginst) noexcept {
  if (fginst == nullptr || fginst->currInst == nullptr) return tb::kErrNoCameraHandle;
  try {
    return CloseSlot(proc_id, fginst->currInst);
  } catch (...) {
    return tb::kErrOutOfMemory;  // nothing here throws; the host boundary stays clean
  }
}

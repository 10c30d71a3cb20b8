// The asynchronous grab entry: the grab of FGGrab with the host record's
// asynchronous-grab flag set, which takes the next frame of the running
// stream instead of triggering one. It requires a grab start (or
// "camera_play"); the flag stays set when it refuses, so the next synchronous
// grab takes the asynchronous trigger handling once.
#include "halcon/HostErrors.h"
#include "host/Entries.h"
#include "host/HostCall.h"
#include "state/InstanceData.h"

Herror FGGrabAsync(Hproc_handle proc_id, AcqInstance *fginst, double /*max_delay*/, AcqImage *image,
                   int32_t *num_image) noexcept {
  InstanceData *inst = fginst ? fginst->currInst : nullptr;
  if (!inst) return tb::kErrNoCameraHandle;
  fginst->async_grab = true;
  if (!inst->bGrabStarted) return tb::kErrNotStarted;
  const Herror err =
      tb::host::CheckedCall(tb::host::traced::kAsyncGrab, [&] { return FGGrab(proc_id, fginst, image, num_image); });
  return err > H_MSG_TRUE ? err : tb::kOk;
}

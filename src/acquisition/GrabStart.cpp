// The grab-start entry: acquisition runs in the camera from the open on, so a
// grab start only records that it happened (and when), which the asynchronous
// grab requires. No SDK function is called.
#include "acquisition/MaxDelay.h"
#include "halcon/HostErrors.h"
#include "host/Entries.h"
#include "host/HostCall.h"
#include "platform/System.h"
#include "state/InstanceData.h"

Herror FGGrabStartAsync(Hproc_handle proc_id, AcqInstance *fginst, double max_delay) noexcept {
  (void)proc_id;
  InstanceData *inst = fginst ? fginst->currInst : nullptr;
  if (!inst) return tb::kErrNoCameraHandle;
  inst->llMaxDelay = tb::acquisition::RoundMaxDelay(max_delay);

  // The first start of a board shared by several handles gives the host's
  // per-handle hook its turn.
  if (!inst->bGrabStarted && inst->board && inst->board->iRefCount > 1) {
    const Herror err = tb::host::CheckedCall(tb::host::traced::kGrabStartHook, [&] { return SetInstParam(fginst); });
    if (err > H_MSG_TRUE) return err;
  }

  const tb::platform::WallClockTime now = tb::platform::NowWithTimeZone();
  inst->tGrabStart.time = now.seconds;
  inst->tGrabStart.millitm = now.millitm;
  inst->tGrabStart.timezone = now.timezone;
  inst->tGrabStart.dstflag = now.dstflag;
  inst->bGrabStarted = 1;
  return tb::kOk;
}

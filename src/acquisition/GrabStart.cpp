// The grab-start entry: acquisition runs in the camera from the open on, so a
// grab start only records that it happened, which the asynchronous grab
// requires. No SDK function is called, and the maximum delay is not used.
#include "halcon/HostErrors.h"
#include "host/Entries.h"
#include "state/InstanceData.h"

Herror FGGrabStartAsync(Hproc_handle /*proc_id*/, AcqInstance *fginst, double /*max_delay*/) noexcept {
  InstanceData *inst = fginst ? fginst->currInst : nullptr;
  if (!inst) return tb::kErrNoCameraHandle;
  inst->bGrabStarted = 1;
  return tb::kOk;
}

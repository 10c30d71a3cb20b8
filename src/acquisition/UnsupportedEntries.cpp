// Entries the interface offers in name only: data grabs, look-up tables and
// the reserved entries. The data grabs still keep the asynchronous-grab flag
// as the image grabs do.
#include "halcon/HostErrors.h"
#include "host/Entries.h"
#include "state/InstanceData.h"

Herror FGGrabData(Hproc_handle, AcqInstance *fginst, AcqImage **, int32_t **, int32_t *, void ***, int32_t *, void ***,
                  int32_t *, Hcpar **, int32_t *) noexcept {
  if (fginst) fginst->async_grab = false;
  return tb::kErrNotOffered;
}

Herror FGGrabDataAsync(Hproc_handle, AcqInstance *fginst, double, AcqImage **, int32_t **, int32_t *, void ***,
                       int32_t *, void ***, int32_t *, Hcpar **, int32_t *) noexcept {
  if (fginst) fginst->async_grab = true;
  return tb::kErrNotOffered;
}

// The per-handle hook and set-LUT entry: nothing to set.
Herror SetInstParam(Hproc_handle, AcqInstance *, int64_t *, int64_t *, int64_t *, int32_t) noexcept {
  return tb::kOk;
}

// An empty table.
Herror FGGetLut(Hproc_handle, AcqInstance *, int64_t *, int64_t *, int64_t *, int32_t *num) noexcept {
  if (num) *num = 0;
  return tb::kOk;
}

Herror FGReserved(Hproc_handle, AcqInstance *, char *, void *, void *) noexcept {
  return tb::kErrNotOffered;
}

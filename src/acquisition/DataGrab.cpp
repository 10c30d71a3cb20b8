// The data grab entries, offered in name only: they refuse with kErrNotOffered and
// still keep the asynchronous-grab flag as the image grabs do.
#include "halcon/HostErrors.h"
#include "host/Entries.h"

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

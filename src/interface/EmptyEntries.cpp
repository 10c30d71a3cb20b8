// The entries of the class record that have nothing to do: the per-handle
// hook, which is also the set-LUT entry, the get-LUT entry and the reserved
// entries.
#include "halcon/HostErrors.h"
#include "host/Entries.h"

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

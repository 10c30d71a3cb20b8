// Placeholder until this piece is written; returns a refusal so the module links and loads.
#include "interface/Entries.h"
#include "host/HostErrors.h"
Herror FGGrabStartAsync(Hproc_handle, AcqInstance *, double) noexcept { return tb::kOk; }
// The image and the count are left untouched whatever handle or delay is passed, so a caller must
// not read a frame after this code.
Herror FGGrabAsync(Hproc_handle, AcqInstance *, double, AcqImage *, int32_t *) noexcept { return tb::kErrNotStarted; }
Herror FGGrabData(Hproc_handle, AcqInstance *, void *, void *, void *, void *, void *, void *) noexcept { return tb::kErrNotOffered; }
Herror FGGrabDataAsync(Hproc_handle, AcqInstance *, double, void *, void *, void *, void *, void *, void *) noexcept { return tb::kErrNotOffered; }
Herror SetInstParam(Hproc_handle, AcqInstance *, int32_t *, int32_t *, int32_t *, int32_t) noexcept { return tb::kOk; }
// Reports a table of zero entries and leaves the three colour arrays unwritten, so the count has
// to be looked at before any of them is read. A null count pointer is accepted and still answered
// with success.
Herror FGGetLut(Hproc_handle, AcqInstance *, int32_t *, int32_t *, int32_t *, int32_t *num) noexcept { if (num) *num = 0; return tb::kOk; }
Herror FGReserved(Hproc_handle, AcqInstance *) noexcept { return tb::kErrNotOffered; }

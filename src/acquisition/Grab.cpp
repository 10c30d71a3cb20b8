// Placeholder until this piece is written; returns a refusal so the module links and loads.
#include "interface/Entries.h"
#include "host/HostErrors.h"
Herror FGGrab(Hproc_handle, AcqInstance *, AcqImage *, int32_t *) noexcept { return tb::kErrGrabTimeout; }

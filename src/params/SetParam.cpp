// Placeholder until this piece is written; returns a refusal so the module links and loads.
#include "interface/Entries.h"
#include "host/HostErrors.h"
Herror FGSetParam(Hproc_handle, AcqInstance *, const char *, Hcpar *) noexcept { return tb::kErrUnknownParam; }

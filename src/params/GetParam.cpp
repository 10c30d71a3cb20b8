// Placeholder until this piece is written; returns a refusal so the module links and loads.
#include "interface/Entries.h"
#include "host/HostErrors.h"
Herror FGGetParam(Hproc_handle, AcqInstance *, const char *, Hcpar *, int32_t *num) noexcept { if (num) *num = 1; return tb::kErrUnknownParam; }

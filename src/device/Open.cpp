// Placeholder until this piece is written; returns a refusal so the module links and loads.
#include "interface/Entries.h"
#include "host/HostErrors.h"
Herror FGOpen(Hproc_handle, AcqInstance *) noexcept { return tb::kErrNoDevice; }

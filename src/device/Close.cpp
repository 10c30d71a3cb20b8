// Placeholder until this piece is written; returns a refusal so the module links and loads.
#include "interface/Entries.h"
Herror FGClose(Hproc_handle, AcqInstance *) noexcept { return H_MSG_TRUE; }

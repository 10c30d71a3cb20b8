// Placeholder until this piece is written; returns a refusal so the module links and loads.
#include "interface/Entries.h"
Herror FGInfo(Hproc_handle, int32_t, const char **info, Hcpar **values, int32_t *num) noexcept { *info = "Unsupported query!"; *values = nullptr; *num = 0; return H_MSG_TRUE; }

// Placeholder until this piece is written; returns a refusal so the module links and loads.
#include "interface/Entries.h"
#include "interface/InstanceSlots.h"
#include "host/HostErrors.h"
InstanceData g_InstanceTable[kMaxInstances];
AcqClass *fgClass = nullptr;
int32_t giOpenCount = 0;
extern "C" Herror FGInit(Hproc_handle, AcqClass *) { return tb::kErrRefused; }
AcqInstance **FGOpenRequest(Hproc_handle, AcqInstance *) noexcept { return nullptr; }

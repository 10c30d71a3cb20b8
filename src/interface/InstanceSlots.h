// The module's 256 instance slots, the saved class record and the count of
// open handles. Written by registration, the open request, the open and the
// close, which the host runs exclusively (Entries.h); a grab or parameter
// entry touches only the slot of its own handle, which no exclusive entry of
// another handle writes.
#pragma once

#include <cstdint>

#include "device/InstanceData.h"
#include "host/HalconTypes.h"

extern InstanceData g_InstanceTable[kMaxInstances];
extern AcqClass *fgClass;
extern int32_t giOpenCount;

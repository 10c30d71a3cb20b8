// The module's 256 instance slots, the saved class record and the count of
// open handles (module-global; the host's thread is the only user).
#pragma once

#include <cstdint>

#include "device/InstanceData.h"
#include "host/HalconTypes.h"

extern InstanceData g_InstanceTable[kMaxInstances];
extern AcqClass *fgClass;
extern int32_t giOpenCount;

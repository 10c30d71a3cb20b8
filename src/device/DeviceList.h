// Display names of the cameras of the last enumeration (the list itself is
// module-wide state, state/ModuleState.h).
#pragma once

#include <string>

#include "state/ModuleState.h"
#include "tbcamsdk/TbSdkTypes.h"

// Display name of a device: its friendly name, or for a network camera the
// friendly name, "@ETH" and the address part of its connection text.
std::string GetDeviceFriendlyName(const TbDeviceInfo &device);

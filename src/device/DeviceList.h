// The cameras of the last enumeration, for the open entry and the information
// entry's camera list (the list itself is module-wide state,
// state/ModuleState.h), and their display names.
#pragma once

#include <string>

#include "state/ModuleState.h"
#include "tbcamsdk/TbSdkTypes.h"

// Enumerates the connected cameras into g_DeviceList and sets giCameraCounts,
// never above the list's kTbMaxDevices records. True when the SDK found at
// least one; false when it found none or refused.
bool EnumerateCameras();

// Display name of a device: its friendly name, or for a network camera the
// friendly name, "@ETH" and the address part of its connection text.
std::string GetDeviceFriendlyName(const TbDeviceInfo &device);

// The cameras found by the last enumeration, and their display names. Written
// and read only by the open and the information entry, which the host runs
// exclusively (Entries.h).
#pragma once

#include <cstdint>
#include <string>

#include "sdk/TbSdkTypes.h"

extern TbDeviceInfo g_DeviceList[kTbMaxDevices];
extern int32_t giCameraCounts;

// Display name of a device: its friendly name, or for a network camera the
// friendly name, "@ETH" and the address part of its connection text.
std::string GetDeviceFriendlyName(const TbDeviceInfo &device);

// Longest display name: 63 + "@ETH" + 63 characters.
constexpr int kMaxDisplayNameLength = 63 + 4 + 63;

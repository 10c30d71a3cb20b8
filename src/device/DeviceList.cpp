// Placeholder until this piece is written; returns a refusal so the module links and loads.
#include "device/DeviceList.h"
TbDeviceInfo g_DeviceList[kTbMaxDevices];
int32_t giCameraCounts = 0;
std::string GetDeviceFriendlyName(const TbDeviceInfo &device) { return device.acFriendlyName; }

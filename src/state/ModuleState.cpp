// Definitions of the module-wide state declared, with its owners, in ModuleState.h.
#include "state/ModuleState.h"

InstanceData g_InstanceTable[kMaxInstances];
AcqClass *fgClass = nullptr;
int32_t giOpenCount = 0;

TbDeviceInfo g_DeviceList[kTbMaxDevices];
int32_t giCameraCounts = 0;
char g_CameraInfoText[kCameraInfoTextSize];
char g_CameraNames[kTbMaxDevices][kCameraNameSize];

int32_t gbSdkReady = 0;
void *ghSdkModule = nullptr;
int32_t giLoadMsgLanguage = kLanguageEnglish;
int32_t giLanguage = kLanguageEnglish;

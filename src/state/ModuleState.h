// The module's state that outlives a call: every module-wide variable, in one
// place, each part with the entries that own it. The host runs registration,
// the open request with the open, the close and the information entry
// exclusively (host/Entries.h); grabs and parameter calls of different handles
// run in parallel and touch only their own handle's slot, board and record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Languages.h"
#include "halcon/HalconTypes.h"
#include "state/InstanceData.h"
#include "tbcamsdk/TbSdkTypes.h"

// ------------------------------------------------------------ slots
// Owner: registration (interface/), which resets them, the open request,
// which ties a record to a slot, and open and close (device/), which take and
// free a slot. A grab or parameter entry reads only its own handle's slot.

extern InstanceData g_InstanceTable[kMaxInstances];  // the 256 instance slots
extern AcqClass *fgClass;                            // the class record of the last registration
extern int32_t giOpenCount;                          // handles open now

// ------------------------------------------------------------ device list
// Owner: the device list (device/DeviceList.cpp), whose EnumerateCameras
// fills it for the open entry and for the information entry's camera list,
// both exclusive entries; the information entry (interface/) keeps the texts
// of its last camera-list answer, which the host reads until the next query.

// Longest display name of a camera: 63 + "@ETH" + 63 characters.
constexpr int kMaxDisplayNameLength = 63 + 4 + 63;
constexpr size_t kCameraInfoTextSize = 64;
constexpr size_t kCameraNameSize = kMaxDisplayNameLength + 2;

extern TbDeviceInfo g_DeviceList[kTbMaxDevices];            // cameras found by the last enumeration
extern int32_t giCameraCounts;                              // how many
extern char g_CameraInfoText[kCameraInfoTextSize];          // the camera list's count message
extern char g_CameraNames[kTbMaxDevices][kCameraNameSize];  // the camera list's display names

// ------------------------------------------------------------ SDK binding and language
// Owner: the module's start and stop (sdk/), which load, bind and release the
// SDK and read the language once; everything else only reads them.

using tb::platform::kLanguageEnglish;
using tb::platform::kLanguageSimplifiedChinese;
using tb::platform::kLanguageTraditionalChinese;

extern int32_t gbSdkReady;         // 1 once the SDK is loaded, bound and initialised
extern void *ghSdkModule;          // the loaded SDK library; null when not loaded
extern int32_t giLoadMsgLanguage;  // language of the load-failure message only
extern int32_t giLanguage;         // kLanguageEnglish, kLanguageSimplifiedChinese or kLanguageTraditionalChinese
// The SDK's entry points, tb::sdk::g_Sdk, have the same owner; the table is
// declared with its type in sdk/SdkEntryTable.h.

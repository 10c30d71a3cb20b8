// One instance slot: the module's state of one host handle.
#pragma once

#include <cstdint>

#include "state/BoardData.h"
#include "tbcamsdk/TbSdkTypes.h"

constexpr int kIoModeNameSize = 64;
constexpr int kNumGpo = 4;

struct InstanceData {
  BoardData *board;                   // null while the slot is free
  uint8_t bGrabStarted;               // acquisition started
  int32_t iSlotIndex;                 // the slot's own index, 0..255
  int64_t llGrabTimeout;              // grab timeout in ms; low 32 bits go to the SDK
  int32_t iFrameBufferCount;          // frame buffers in use (1)
  TbCapability tCapability;           // from CameraGetCapability at open
  TbImageResolution tResolution;      // the camera's current resolution record
  TbCameraHandle hCamera;             // SDK camera handle; 0 = none
  int32_t iGPOState[kNumGpo];         // last values set for GPO0..GPO3
  char szIOMode[3][kIoModeNameSize];  // input 0, output 0, output 1 mode names
  int32_t iPWMOut0Cycle;
  int32_t iPWMOut1Cycle;
  int32_t iPWMOut0Duty;
  int32_t iPWMOut1Duty;
  uint8_t reserved[224];  // pads the slot to its fixed 768 bytes
};
static_assert(sizeof(InstanceData) == 768, "an instance slot is 768 bytes");

// One instance slot: the module's state of one host handle.
#pragma once

#include <cstdint>

#include "state/BoardData.h"
#include "tbcamsdk/TbSdkTypes.h"

constexpr int kIoModeNameSize = 64;
constexpr int kNumGpo = 4;

// The mode names a slot keeps in szIOMode, one per configurable I/O line:
// the places of the In0Mod, Out0Mod and Out1Mod names.
constexpr int kIn0Mod = 0;
constexpr int kOut0Mod = 1;
constexpr int kOut1Mod = 2;
constexpr int kNumIoModeNames = 3;

struct InstanceData {
  BoardData *board;                                 // null while the slot is free
  uint8_t bGrabStarted;                             // acquisition started
  int32_t iSlotIndex;                               // the slot's own index, 0..255
  int64_t llGrabTimeout;                            // grab timeout in ms; low 32 bits go to the SDK
  int32_t iFrameBufferCount;                        // frame buffers in use (1)
  TbCapability tCapability;                         // from CameraGetCapability at open
  TbImageResolution tResolution;                    // the camera's current resolution record
  TbCameraHandle hCamera;                           // SDK camera handle; 0 = none
  int32_t iGPOState[kNumGpo];                       // last values set for GPO0..GPO3
  char szIOMode[kNumIoModeNames][kIoModeNameSize];  // In0Mod, Out0Mod, Out1Mod names
  int32_t iPWMOut0Cycle;
  int32_t iPWMOut1Cycle;
  int32_t iPWMOut0Duty;
  int32_t iPWMOut1Duty;
  uint8_t reserved[224];  // pads the slot to its fixed 768 bytes
};
static_assert(sizeof(InstanceData) == 768, "an instance slot is 768 bytes");

// Whether the slot holds a camera: CameraInit hands out positive handles, and
// 0 (or anything below 1) is none.
inline bool HasCamera(const InstanceData &slot) {
  return slot.hCamera > 0;
}

// The frame buffers the slot's board holds: its count, at most the board's array.
inline int32_t FrameBuffersInUse(const InstanceData &slot) {
  return slot.iFrameBufferCount < kMaxFrameBuffers ? slot.iFrameBufferCount : kMaxFrameBuffers;
}

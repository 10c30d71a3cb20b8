// Per-camera record of an open handle: the opened device's display name and
// the frame buffers the grab processes frames into. Allocated from the host by
// the open entry and owned by that handle; freed by close or a failed open.
#pragma once

#include <cstdint>

#include "halcon/HalconTypes.h"

constexpr int kMaxFrameBuffers = 5;

struct BoardData {
  char szDeviceName[kTextFieldSize];            // display name the handle was opened with
  uint8_t *BoardFrameBuffer[kMaxFrameBuffers];  // host-allocated, FrameBufferBytes(W, H) each
  int32_t iRefCount;                            // handles using this board
};

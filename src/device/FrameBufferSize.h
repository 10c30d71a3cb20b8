// The size of each board frame buffer: the sensor's largest frame as 24-bit
// BGR, plus headroom that leaves room for aligning the processed frame inside
// it. The open entry allocates buffers of this size; the grab checks every
// processed frame against it.
#pragma once

#include <cstdint>

namespace tb::device {

constexpr uint64_t kFrameBufferBytesPerPixel = 3;
constexpr uint64_t kFrameBufferSlack = 1024;

// Bytes of one frame buffer for a sensor of `width` x `height` pixels, in 64
// bits so that a large sensor cannot wrap into a buffer smaller than its frames.
constexpr uint64_t FrameBufferBytes(uint64_t width, uint64_t height) {
  return width * height * kFrameBufferBytesPerPixel + kFrameBufferSlack;
}

}  // namespace tb::device

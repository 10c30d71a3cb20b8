// The identity stamp of a simulated camera whose "stamp" option is on: the
// processed frame a CameraImageProcess call writes carries the camera's index
// in the camera set and the frame's number, so that whoever receives the
// frame can tell a frame of another camera, a repeated frame or a frame made
// of parts of two frames.
//
// Over the bytes of the processed output in image order (rows packed, top row
// first, every byte of every pixel, whatever the output format; a BGR8 frame,
// whose rows are bottom-up in memory, starts at its last row in memory):
//   bytes 0..3   the camera index, 4 bits a byte, most significant first;
//   bytes 4..11  the frame number, 4 bits a byte, most significant first;
//   byte i >= 12 (i + seed) % 251 with seed = (67 camera + 29 frame) % 251.
// No byte is above 250, so an 8-bit gray delivery that caps 255 leaves the
// stamp as it is. Shared by the simulator, which writes it, and the tests
// that read it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tbsim {

constexpr size_t kStampCameraDigits = 4;
constexpr size_t kStampFrameDigits = 8;
constexpr size_t kStampHeaderBytes = kStampCameraDigits + kStampFrameDigits;
constexpr uint32_t kStampModulus = 251;

inline uint32_t StampSeed(uint32_t camera, uint32_t frame) {
  return (67u * (camera % kStampModulus) + 29u * (frame % kStampModulus)) % kStampModulus;
}

// The stamp's byte at offset `i` of a frame of `camera` and `frame`.
inline uint8_t StampByte(size_t i, uint32_t camera, uint32_t frame) {
  if (i < kStampCameraDigits) return static_cast<uint8_t>((camera >> (4 * (kStampCameraDigits - 1 - i))) & 0xF);
  if (i < kStampHeaderBytes) {
    const size_t digit = i - kStampCameraDigits;
    return static_cast<uint8_t>((frame >> (4 * (kStampFrameDigits - 1 - digit))) & 0xF);
  }
  return static_cast<uint8_t>((i % kStampModulus + StampSeed(camera, frame)) % kStampModulus);
}

// Writes the stamp over `rows` rows of `row_bytes` bytes, in image order:
// with `bottom_up` the image's first row is the last in memory.
inline void WriteStamp(uint8_t *out, size_t row_bytes, size_t rows, bool bottom_up, uint32_t camera, uint32_t frame) {
  for (size_t y = 0; y < rows; ++y) {
    uint8_t *row = out + row_bytes * (bottom_up ? rows - 1 - y : y);
    for (size_t k = 0; k < row_bytes; ++k) row[k] = StampByte(y * row_bytes + k, camera, frame);
  }
}

// Camera index and frame number read back from a stamped frame's header;
// false when the frame is shorter than the header or a header byte is not a digit.
inline bool ReadStampHeader(const uint8_t *bytes, size_t size, uint32_t *camera, uint32_t *frame) {
  if (size < kStampHeaderBytes) return false;
  uint32_t c = 0, f = 0;
  for (size_t i = 0; i < kStampHeaderBytes; ++i) {
    if (bytes[i] > 0xF) return false;
    if (i < kStampCameraDigits)
      c = (c << 4) | bytes[i];
    else
      f = (f << 4) | bytes[i];
  }
  *camera = c;
  *frame = f;
  return true;
}

}  // namespace tbsim
